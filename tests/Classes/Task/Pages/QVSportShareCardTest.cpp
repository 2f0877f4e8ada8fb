/*
 * Tests the share card over the task page. SetUp builds the task info from a task id, a target
 * text, circle 42, a tag list and one coloured figure placed on the page. `open` builds a card,
 * counts the share callback, shows the cover and settles. Button tags 0 to 3 lead to the circle
 * composer, WeChat, QQ and Moments. The tests check the card's layout and its snapshot around the
 * figures, the images handed to the share service, the nickname gate before composing, and closing
 * the card by tapping outside it.
 */
#include "Task/Pages/QVSportShareCard.h"

#include "../Remind/RemindScreenTestSupport.h"

#include "Circle/QVHealthCircleController.h"
#include "Circle/QVPulishController.h"
#include "Mine/QVPerfectInfoController.h"
#include "Task/Home/QVTaskUserModel.h"
#include "TestPaths.h"
#include "foundation/UserDefaults.h"
#include "render/Bitmap.h"
#include "services/Share.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/TextField.h"

#include <filesystem>
#include <fstream>

namespace {

class QVSportShareCardTest : public RemindScreenTest {
 protected:
  void SetUp() override {
    RemindScreenTest::SetUp();
    auto tag = std::make_shared<nlohmann::json>(
        nlohmann::json::array({{{"tid", 3000}, {"tn", "每天走路"}, {"tgid", 300001}, {"tgd", "每天8000步"}}}));
    // Circle 42 reappears as the composer's circle id, and the tag list as its `ti`.
    info = {kTaskIdWalkSteps, "每天8000步", 42, tag, {}};
    // Something to see in the snapshot.
    auto mark = std::make_shared<ui::View>(ui::Rect{100, 250, 100, 100});
    mark->setBackgroundColor(ui::Color::rgb255(124, 89, 196));
    taskPage->view()->addSubview(mark);
    // The snapshot area is the mark's frame grown by 8 on each side: {92, 242, 116, 116}.
    info.figures = {mark};
  }
  void TearDown() override {
    card.reset();
    RemindScreenTest::TearDown();
  }

  void open(int taskID = kTaskIdWalkSteps) {
    info.taskID = taskID;
    card = std::make_shared<QVSportShareCard>(taskPage, info);
    // The counter also rises when the profile page comes first instead of the composer.
    card->setOnShared([this] { ++shared; });
    card->ShareBtnClick();
    headless->settle();
  }
  // The cover counts only while it is attached to a window.
  bool coverShows() { return card->SharecoverView() && card->SharecoverView()->window(); }
  void tapShare(int tag) {
    ASSERT_TRUE(headless->tapIdentifier("shareButton" + std::to_string(tag)));
    settleScreens();
  }

  QVSportShareCard::TaskInfo info;
  std::shared_ptr<QVSportShareCard> card;
  int shared = 0;
};

TEST_F(QVSportShareCardTest, CardAsksTheTasksQuestionOverASnapshotOfTheRingsSquare) {
  const std::pair<int, const char*> questions[] = {{kTaskIdWalkSteps, "今天你完成步行任务了吗？"},
                                                   {kTaskIdRunning, "今天你完成跑步任务了吗？"},
                                                   {kTaskIdRiding, "今天你完成骑行任务了吗？"}};
  for (auto [taskID, question] : questions) {
    open(taskID);
    EXPECT_TRUE(coverShows());
    const std::string screen = headless->dump();
    EXPECT_NE(screen.find(question), std::string::npos) << screen;
    EXPECT_NE(screen.find("\"每天8000步\""), std::string::npos);
    card->removeShareCover();
  }
  // The card from the loop's last pass, the riding task.
  const auto& bg = card->bgimageView();
  EXPECT_EQ(bg->frame().x(), 25);
  // These equal a tenth and eight tenths of 667.
  EXPECT_NEAR(bg->frame().y(), 66.7, 1e-9);
  EXPECT_EQ(bg->frame().width(), 325);
  EXPECT_NEAR(bg->frame().height(), 533.6, 1e-9);
  // Four round buttons along the bottom, evenly spaced; their pictures are bundle PNGs.
  const double gap = (325 - 180) / 5.0;
  for (int i = 0; i < 4; ++i) {
    auto* b = dynamic_cast<ui::Button*>(bg->viewWithIdentifier("shareButton" + std::to_string(i)));
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->frame().x(), gap + (gap + 45) * i, 1e-9);
    EXPECT_NEAR(b->frame().y(), 533.6 - 70, 1e-9);
    auto image = b->backgroundImage(ui::ControlState::Normal);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->isPlaceholder());
  }
  // Given figures, the snapshot is the part of the page around them (the margin of 8 points).
  auto* shot = dynamic_cast<ui::ImageView*>(bg->viewWithIdentifier("shareSnapshot"));
  ASSERT_TRUE(shot && shot->image());
  EXPECT_EQ(card->snapshotArea(), (ui::Rect{92, 242, 116, 116}));
  auto pixels = shot->image()->bitmap();
  const double s = shot->image()->scale();
  // Point 58 is the centre of the 116-point area, which lies on the mark, so its pixel carries the
  // mark's colour.
  EXPECT_EQ(pixels->pixel(int(58 * s), int(58 * s)), (gfx::Pixel{124, 89, 196, 255}));
}

TEST_F(QVSportShareCardTest, WeChatGetsOneImageAndTheCardGoes) {
  open();
  // Tag 1 sends a single image with no text to the WeChat session, then the card closes.
  tapShare(1);
  EXPECT_FALSE(coverShows());
  EXPECT_EQ(shared, 1);
  const auto history = svc::Share::history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].platform, "wxsession");
  EXPECT_EQ(history[0].messageType, 2);
  EXPECT_TRUE(history[0].content.text.empty());
  auto picture = gfx::Bitmap::decode(history[0].content.image.data(), history[0].content.image.size());
  ASSERT_TRUE(picture);
  // The composed picture has the background's size.
  auto background = ui::Image::named("bg_share_thirdparty");
  EXPECT_EQ(picture->width(), background->pixelWidth());
  // Platforms without their application are hidden from then on.
  EXPECT_TRUE(svc::Share::isPlatformHidden("wxtimeline") || svc::Share::isInstalled("wxtimeline"));
}

TEST_F(QVSportShareCardTest, QQAndMomentsShareImagesToo) {
  // History builds up across passes, hence a size of i + 1. QQ uses message type 1 and Moments
  // type 2.
  const std::pair<int, const char*> targets[] = {{2, "qq"}, {3, "wxtimeline"}};
  const int types[] = {1, 2};
  for (int i = 0; i < 2; ++i) {
    open();
    tapShare(targets[i].first);
    const auto history = svc::Share::history();
    ASSERT_EQ(history.size(), std::size_t(i + 1));
    EXPECT_EQ(history.back().platform, targets[i].second);
    EXPECT_EQ(history.back().messageType, types[i]);
    EXPECT_FALSE(history.back().content.image.empty());
  }
}

TEST_F(QVSportShareCardTest, CircleTargetComposesWithOnePictureOnceTheProfileIsComplete) {
  // A nickname in UserDefaults passes the gate to the composer.
  fnd::UserDefaults::standard().setString("user_name", "小明");
  open();
  tapShare(0);
  auto compose = std::dynamic_pointer_cast<QVPulishController>(stack().back());
  ASSERT_TRUE(compose);
  EXPECT_EQ(compose->circle_id(), 42);
  EXPECT_EQ(compose->ti(), *info.limitSnacksArrayM);
  EXPECT_EQ(compose->publishFrom(), 1);
  ASSERT_EQ(compose->selectedPhotos().size(), 1u);
  EXPECT_EQ(compose->selectedPhotos()[0]->size(), ui::Image::named("bg_share_quovia")->size());
  EXPECT_NE(headless->dump().find("#每天走路"), std::string::npos);
  // Posting to the circle does not go through the share service.
  EXPECT_TRUE(svc::Share::history().empty());
  EXPECT_EQ(shared, 1);

  // A second share starts from an empty list again.
  nav->popViewController(false);
  open();
  tapShare(0);
  EXPECT_EQ(card->limitSnacksSelectedPhotos().size(), 1u);
}

TEST_F(QVSportShareCardTest, WithoutANicknameTheProfilePageComesFirst) {
  // An account with an empty name sends the circle share to the profile page, yet the share
  // callback still fires.
  QVAccount::accountWithDict({{"token", "tokR"}, {"user_id", 7}, {"user_name", ""}})->save();
  open();
  tapShare(0);
  auto profile = std::dynamic_pointer_cast<QVPerfectInfoController>(stack().back());
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->title(), "完善信息");
  EXPECT_EQ(shared, 1);

  // A nickname the completion page stored passes the gate next time.
  fnd::UserDefaults::standard().setString("user_name", "小明");
  nav->popViewController(false);
  settleScreens();
  EXPECT_EQ(stack().back(), taskPage);
  open();
  tapShare(0);
  EXPECT_TRUE(std::dynamic_pointer_cast<QVPulishController>(stack().back()));
}

TEST_F(QVSportShareCardTest, ANicknameInTheAccountPassesTheGate) {
  // A name stored only in the account is enough, with no UserDefaults value.
  QVAccount::accountWithDict({{"token", "tokR"}, {"user_id", 7}, {"user_name", "小红"}})->save();
  open();
  tapShare(0);
  EXPECT_TRUE(std::dynamic_pointer_cast<QVPulishController>(stack().back()));
}

TEST_F(QVSportShareCardTest, TappingBesideTheButtonsClosesTheCardWithoutSharing) {
  open();
  // (10, 10) lies outside the card's background, which starts at x 25 and y 66.7.
  ASSERT_TRUE(headless->tap({10, 10}));
  headless->settle();
  EXPECT_FALSE(coverShows());
  EXPECT_TRUE(svc::Share::history().empty());
  EXPECT_EQ(shared, 0);
}

TEST_F(QVSportShareCardTest, CircleButtonOpensTheTasksCircle) {
  // The static helper pushes the circle with the given id from the controller it is passed.
  QVSportShareCard::friendGroup(*taskPage, 42);
  settleScreens();
  auto circle = std::dynamic_pointer_cast<QVHealthCircleController>(stack().back());
  ASSERT_TRUE(circle);
  EXPECT_EQ(circle->circleID(), 42);
}

}  // namespace

namespace {

// Every picture the card, the strip and the ride screen name is ours, at the size they lay it out.
TEST(SportArt, EveryNamedPictureIsInTheBundleAtItsSize) {
  // This plain TEST has no fixture, so it binds the main run loop itself.
  fnd::RunLoop::main().bindToCurrentThread();
  struct Case {
    const char* name;
    double width, height;
  };
  // Sizes are in points. The share icons are looked up with their ".png" extension.
  const Case cases[] = {
      {"line", 317, 1},
      {"bg_task_share", 325, 534},
      {"bg_share_thirdparty", 325, 434},
      {"bg_share_quovia", 325, 434},
      {"ic_task_share_quovia.png", 90, 90},
      {"ic_task_share_weixin.png", 90, 90},
      {"ic_task_share_qq.png", 90, 90},
      {"ic_task_share_circle.png", 90, 90},
      {"ic_nextstep", 7, 13},
      {"ic_taskdetails_target", 32, 32},
      {"ic_taskdetails_gold", 32, 32},
      {"ic_taskdetails_share", 30, 30},
      {"ic_taskdetails_circle", 30, 30},
      {"ic_taskdetails_pk", 30, 30},
  };
  for (const auto& c : cases) {
    auto image = ui::Image::named(c.name);
    ASSERT_TRUE(image) << c.name;
    EXPECT_FALSE(image->isPlaceholder()) << c.name;
    EXPECT_EQ(image->size(), (ui::Size{c.width, c.height})) << c.name;
  }
  // The share buttons' pictures are PNG files of exactly those names.
  const std::filesystem::path images = std::filesystem::path(testpaths::resourceDir()) / "Images";
  for (const char* png : {"ic_task_share_quovia.png", "ic_task_share_weixin.png", "ic_task_share_qq.png",
                          "ic_task_share_circle.png"}) {
    std::ifstream f(images / png, std::ios::binary);
    char magic[4] = {};
    f.read(magic, 4);
    // A PNG file starts with one byte and then the letters "PNG", per the PNG signature.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG") << png;
  }
}

}  // namespace
