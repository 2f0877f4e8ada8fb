/*
 * Drives the photo check-ins of the meals and fruit panels through the headless screen. A tap on a
 * panel's camera image either raises the profile alert or presents the camera picker. The shutter
 * and use-photo taps replace the picker with a pushed compose page. Tapping "发布" then sends an
 * upload and a message post. SetUp fixes the clock, makes the camera available and stubs both
 * endpoints before any panel is opened. The fixture helpers read the picker off the presented
 * controller and the compose page off the top of the navigation stack.
 */
#include "Circle/QVPulishController.h"
#include "Mine/QVPerfectInfoController.h"
#include "Task/CheckIn/QVMealsView.h"
#include "Task/CheckIn/QVTakephotosFruitView.h"

#include "PanelHostScreen.h"

#include "foundation/UserDefaults.h"
#include "services/ImagePicker.h"
#include "services/Photos.h"
#include "ui/AlertController.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

using nlohmann::json;

class PhotoCheckInTest : public PanelHostTest {
 protected:
  void SetUp() override {
    PanelHostTest::SetUp();
    // Set before any panel is opened, so every panel in this fixture is built at this local time.
    clock->set(local(2026, 3, 5, 7, 30));
    // The camera is on by default; the no-camera test turns it off after SetUp has run.
    svc::Photos::setCameraAvailable(true);
    // The upload reply's "url" is what the meal post test later expects in the message's "images"
    // parameter.
    server.on("POST", "/upload/flhzyi", json{{"message", "ok"}, {"url", "/u/breakfast.png"}});
    server.on("POST", QVPulishController::kMessagePath, ok({{"coin", 0}}));
  }
  void TearDown() override {
    // Clears the photo service so the camera flag and the album saves from one test do not carry
    // into the next, for example the album count of 1 checked in the meal test.
    svc::Photos::reset();
    PanelHostTest::TearDown();
  }

  std::shared_ptr<QVMealsView> openMeals() {
    return openPanel<QVMealsView>(task(1003, "1", 1003, "三餐"), json::object(), 2);
  }
  std::shared_ptr<QVTakephotosFruitView> openFruit() {
    return openPanel<QVTakephotosFruitView>(task(1004, "1", 1004, "吃水果"), json::object(), 2);
  }
  void settleScreens() {
    runFor(1);
    headless->settle();
  }
  std::shared_ptr<svc::ImagePickerController> picker() {
    // The picker is presented modally, so it is read from presentedViewController; the cast gives
    // null when nothing is shown or something else is shown.
    return std::dynamic_pointer_cast<svc::ImagePickerController>(nav->presentedViewController());
  }
  // Shutter, then "使用照片"; the picker goes and the compose page comes.
  void takePhoto() {
    ASSERT_TRUE(headless->tapIdentifier("shutterButton"));
    settleScreens();
    ASSERT_TRUE(headless->tapIdentifier("usePhotoButton"));
    settleScreens();
  }
  std::shared_ptr<QVPulishController> compose() {
    // The compose page is pushed, so it is the last controller on the stack; the cast gives null
    // when the top is any other page.
    return std::dynamic_pointer_cast<QVPulishController>(nav->viewControllers().back());
  }
  static void saveAccount(const std::string& name) {
    // Only user_name varies between callers; the profile gate test reads it together with the
    // "user_name" default.
    QVAccount::accountWithDict({{"token", "tokP"}, {"user_id", 7}, {"user_name", name}})->save();
  }
};

TEST_F(PhotoCheckInTest, ProfileGateComesBeforeTheCamera) {
  struct Case {
    const char* accountName;
    const char* savedName;  // the "user_name" default; nullptr: none
    bool gated;
  };
  // Only an empty account name with no saved default is gated; a saved default, even an empty one,
  // or a non-empty account name goes straight to the camera.
  const Case cases[] = {{"", nullptr, true}, {"", "小红", false}, {"", "", false}, {"小明", nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.accountName << "' / " << (c.savedName ? c.savedName : "none"));
    saveAccount(c.accountName);
    auto& defaults = fnd::UserDefaults::standard();
    // Written or removed before the panel opens, so the tap sees this case's state and not the
    // previous case's.
    if (c.savedName) defaults.setString("user_name", c.savedName);
    else defaults.removeObjectForKey("user_name");
    auto panel = openMeals();
    ASSERT_TRUE(headless->tapIdentifier("threeMealsImg"));
    settleScreens();
    auto* alert = ui::AlertController::current();
    EXPECT_EQ(alert != nullptr, c.gated);
    EXPECT_EQ(picker() != nullptr, !c.gated);
    if (alert) {
      EXPECT_EQ(alert->title(), "");
      EXPECT_EQ(alert->message(), "亲，您还未完善个人资料，完善后就可以拍照了~");
      ASSERT_EQ(alert->actions().size(), 2u);
      EXPECT_EQ(alert->actions()[0]->title(), "取消");
      EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Cancel);
      EXPECT_EQ(alert->actions()[1]->title(), "去完善");
      // The second action pushes the profile page, which the next lines find on top of the stack.
      ASSERT_TRUE(headless->tapText("去完善"));
      settleScreens();
      auto profile = std::dynamic_pointer_cast<QVPerfectInfoController>(nav->viewControllers().back());
      ASSERT_TRUE(profile);
      EXPECT_EQ(profile->title(), "完善信息");
      // Returns to the root so the next case taps on a fresh panel.
      nav->popToRootViewController(false);
    } else {
      // Closes the camera picker that an ungated tap presented.
      nav->dismissViewController(false);
    }
    settleScreens();
  }
}

// With no camera the tap must present nothing, raise no alert and show no HUD text.
TEST_F(PhotoCheckInTest, WithoutACameraTheTapDoesNothing) {
  svc::Photos::setCameraAvailable(false);
  auto panel = openFruit();
  ASSERT_TRUE(headless->tapIdentifier("fruitYellowImgView"));
  settleScreens();
  EXPECT_FALSE(nav->presentedViewController());
  EXPECT_FALSE(ui::AlertController::current());
  EXPECT_EQ(hudText(), "");
}

TEST_F(PhotoCheckInTest, MealPhotoGoesToComposeAndItsPostChecksTheMealIn) {
  auto panel = openMeals();
  ASSERT_FALSE(panel->threeMealsImg.lock()->isHidden());
  ASSERT_TRUE(headless->tapIdentifier("threeMealsImg"));
  settleScreens();
  ASSERT_TRUE(picker());
  // The meal flow uses the camera with editing on, which is why the photo reaching compose is
  // square.
  EXPECT_EQ(picker()->sourceType(), svc::Photos::Source::Camera);
  EXPECT_TRUE(picker()->allowsEditing());
  takePhoto();

  EXPECT_FALSE(nav->presentedViewController());
  auto page = compose();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->publishFrom(), 0);
  EXPECT_EQ(page->circle_id(), 42);
  EXPECT_EQ(page->ti(), panel->mealsArrayM());
  // Compares the list objects, not their contents, so later changes to the page's list are also
  // changes to the panel's list.
  EXPECT_EQ(page->selectedPhotoList(), panel->mealsSelectedPhotos()) << "the panel's list itself";
  ASSERT_EQ(page->selectedPhotos().size(), 1u);
  // The framed photo: a square.
  EXPECT_EQ(page->selectedPhotos()[0]->pixelWidth(), page->selectedPhotos()[0]->pixelHeight());
  EXPECT_EQ(svc::Photos::albumPhotos().size(), 1u);

  ASSERT_TRUE(headless->tapText("发布"));
  // One settle for the upload and one for the message post that carries the upload's url.
  settleNetwork();
  settleNetwork();
  headless->settle();
  auto post = server.lastRequest("POST", QVPulishController::kMessagePath);
  ASSERT_TRUE(post);
  EXPECT_EQ(post->param("from"), "1");
  EXPECT_EQ(post->param("images"), "/u/breakfast.png");
  EXPECT_EQ(post->param("task_info"), panel->mealsArrayM().dump());
  EXPECT_EQ(hudText(), "发布成功");
  // The block ran: a once-a-day task's camera gave way to the disabled one.
  EXPECT_TRUE(panel->threeMealsImg.lock()->isHidden());
  EXPECT_FALSE(panel->threeMealsImgDisable.lock()->isHidden());
  settleScreens();
  EXPECT_EQ(nav->viewControllers().back(), root);
}

// The fruit picker has editing off, so the photo keeps its non-square shape; the second round
// checks that it lands in the same list as the first.
TEST_F(PhotoCheckInTest, ASecondFruitPhotoJoinsTheFirst) {
  auto panel = openFruit();
  ASSERT_TRUE(headless->tapIdentifier("fruitYellowImgView"));
  settleScreens();
  ASSERT_TRUE(picker());
  EXPECT_FALSE(picker()->allowsEditing());
  takePhoto();
  ASSERT_TRUE(compose());
  const ui::ImagePtr first = compose()->selectedPhotos().at(0);
  EXPECT_NE(first->pixelWidth(), first->pixelHeight()) << "the photo as taken";

  // Left without posting; the page has not rebuilt the panel yet.
  nav->popViewController(false);
  settleScreens();
  ASSERT_TRUE(headless->tapIdentifier("fruitYellowImgView"));
  settleScreens();
  takePhoto();
  auto page = compose();
  ASSERT_TRUE(page);
  ASSERT_EQ(page->selectedPhotos().size(), 2u);
  // The first photo stays at index 0 and the new one is added after it.
  EXPECT_EQ(page->selectedPhotos()[0], first);
  EXPECT_EQ(server.count("POST", QVPulishController::kMessagePath), 0u);
  EXPECT_FALSE(panel->takePhotoLable.lock()->text() == "已拍") << "nothing posted yet";
}

TEST_F(PhotoCheckInTest, PKButtonsOpenTheDietArena) {
  // Stubbed for every case; only the button and target_days change between cases.
  server.on("GET", "/rest/3.0/task/pk/num/", ok({{"limit", 3}, {"left", 2}}));
  struct Case {
    const char* button;
    int targetDays;
    bool opens;
  };
  // target_days 5 opens the arena from either button, while 2 shows the "至少达标三次" notice instead.
  const Case cases[] = {{"pkBtnClick", 5, true}, {"fruitPKBtnClick", 5, true}, {"pkBtnClick", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " " << c.targetDays);
    auto model = task(std::string(c.button) == "pkBtnClick" ? 1003 : 1004, "1");
    model.target_days = c.targetDays;
    auto panel = openPanel<QVCheckInPanel>(model, json::object(), 2);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(headless->tapIdentifier(c.button));
    headless->settle();
    EXPECT_EQ(panel->pkBgView() && panel->pkBgView()->superview(), c.opens);
    if (c.opens) {
      EXPECT_EQ(panel->pkBgView()->pkTaskLabel.lock()->text(), "饮食健康竞技场");
      // The cover holds the card.
      if (ui::View* cover = panel->pkBgView()->superview()) cover->removeFromSuperview();
    } else {
      EXPECT_TRUE(headless->findText("至少达标三次才可以参加哦～"));
    }
    // Lets the arena request finish and advances the clock before the next panel is opened.
    settleNetwork();
    runFor(2);
  }
}

}  // namespace
