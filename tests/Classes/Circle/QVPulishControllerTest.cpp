/*
 * Tests the publish page by opening a QVPulishController on the host's navigation stack and typing
 * into its emotion text view. They tap the publish button, then check the requests the fixture
 * server recorded along with the HUD, the popup and the navigation state that result. SetUp
 * installs success handlers for the upload and message endpoints, and single tests replace them
 * with server.on. Holding and releasing uploads lets a test choose the order in which replies
 * reach the page. The server, the photo list and the navigation stack are shared across a test's
 * cases. So each case that loops pops the page, calls clearMessage and clears the recorded
 * requests before the next case.
 */
#include "Circle/QVPulishController.h"
#include "ViewLookup.h"

#include "PanelHostScreen.h"

#include "Circle/Emotion/QVEmotionKeyboard.h"
#include "Circle/Emotion/QVEmotionTextView.h"
#include "Circle/Emotion/QVEmotionTools.h"
#include "Core/QVUploadStorage.h"
#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "services/Photos.h"
#include "ui/AlertController.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "widgets/GifIndicator.h"
#include "widgets/PhotoPicker.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;

// Where the fixture stores an upload: named after its size, which tells the test's photos apart
// (each is larger than the one before it).
std::string storedPath(const FixtureServer::Request& r) { return "/u/" + r.header("content-length") + ".png"; }

// Keeps the page under test in `compose` and the photo list it was given in `list`. It also
// records how often the detail block ran and whether the coin popup was already on screen at that
// moment.
class QVPulishControllerTest : public PanelHostTest {
 protected:
  // kUpload is the storage upload endpoint. W is the width passed to gridHeight and used to derive
  // the expected row size (W − 30) / 4 = 86.25.
  static constexpr const char* kUpload = "/upload/flhzyi";
  static constexpr double W = 375;

  // Every test starts with uploads stored and posts answered with a coin of 0. A test that needs
  // another answer calls server.on again for the same endpoint.
  void SetUp() override {
    PanelHostTest::SetUp();
    uploadsOk();
    server.on("POST", QVPulishController::kMessagePath, ok({{"coin", 0}}));
  }
  // The shared keyboard outlives each test, so it is reset here to keep typing state from carrying
  // into the next test.
  void TearDown() override {
    ui::Keyboard::shared().reset();
    compose.reset();
    PanelHostTest::TearDown();
  }

  // Replies "ok" with a url built from the request's content-length, so each photo gets a distinct
  // stored path. Cases that install a refusal call this again to restore the default.
  void uploadsOk() {
    server.on("POST", kUpload, [](const FixtureServer::Request& r) {
      return FixtureServer::Reply{200, "application/json", json{{"message", "ok"}, {"url", storedPath(r)}}.dump()};
    });
  }

  // Each call builds a new controller but appends to the fixture's `list`. Looping tests replace
  // `list` first, or photos from earlier cases would pile up. The text is typed only when it is
  // non-empty, because typing makes the text view first responder.
  std::shared_ptr<QVPulishController> open(int from, std::size_t photos, const std::string& text = "") {
    compose = std::make_shared<QVPulishController>();
    compose->setPublishFrom(from);
    compose->setCircle_id(42);
    compose->setTi(ti);
    // photo(i) for growing i gives every photo a distinct size, so content-length tells the
    // uploads apart.
    for (std::size_t i = 0; i < photos; ++i) list->push_back(photo(i));
    compose->setSelectedPhotos(list);
    // The block counts its runs and checks the screen dump for the coin popup text at the moment
    // it runs. This is how the coin test proves the block comes before the popup.
    compose->detailVCMethod([this] {
      ++blockRuns;
      popupShownBeforeBlock = headless->dump().find("每日首次发布动态") != std::string::npos;
    });
    nav->pushViewController(compose, false);
    headless->settle();
    if (!text.empty()) type(text);
    return compose;
  }
  // Photo i is larger than photo i − 1, so its upload is too.
  static ui::ImagePtr photo(std::size_t i = 0) {
    // The sizes grow by 120×90 per step: photo 0 is 40×30 and photo 2 is 280×210.
    return ui::Image::render({40.0 + 120 * double(i), 30.0 + 90 * double(i)}, 1, [](gfx::Painter&) {});
  }

  std::shared_ptr<QVEmotionTextView> text() const {
    // Returns null when no view named "textView" is found. Callers that dereference it assume the
    // page is open.
    auto* t = viewNamed<QVEmotionTextView>(*compose, "textView");
    return t ? t->sharedAs<QVEmotionTextView>() : nullptr;
  }
  // The photo grid's height as laid out.
  double gridShownHeight() const {
    // Lays out first so the frame reflects the constraints after photos were added. Returns −1
    // when the grid is not found.
    compose->view()->layoutIfNeeded();
    auto* grid = viewNamed<ui::CollectionView>(*compose, "photosCollectionView");
    return grid ? grid->frame().height() : -1;
  }
  void type(const std::string& s) {
    // Focus comes first because the shared keyboard types into the current first responder.
    text()->becomeFirstResponder();
    ui::Keyboard::shared().type(s);
  }
  // ASSERT_TRUE in a void helper only returns from the helper, so a missing button fails the test
  // without stopping the caller.
  void tapPublish() { ASSERT_TRUE(headless->tapText("发布")); }
  // Runs the network twice: once for the uploads and once for the message post that follows them.
  // It then settles the UI so the HUD, popup and pop are visible.
  void publish() {
    tapPublish();
    settleNetwork();
    settleNetwork();
    headless->settle();
  }
  // Becomes false after a successful publish closes the page.
  bool onTop() const { return nav->viewControllers().back() == compose; }
  // The post follows the last upload's reply through the main loop: on a loaded machine it can
  // start after the network has looked quiet once.
  void settleUntilPosted() {
    // Waits up to 10 for the first message post to appear, then lets its reply settle.
    runUntil([&] { return server.count("POST", QVPulishController::kMessagePath) > 0; }, 10);
    settleNetwork();
  }
  // Splits the post's comma-separated images field. For example, "a,b" gives at=0, comma=1 → "a",
  // then at=2 and comma=npos → "b". An empty or missing field gives an empty vector, not one empty
  // string.
  std::vector<std::string> postedImages() {
    auto post = server.lastRequest("POST", QVPulishController::kMessagePath);
    if (!post || post->param("images").empty()) return {};
    std::vector<std::string> out;
    std::string images = post->param("images");
    for (std::size_t at = 0;;) {
      auto comma = images.find(',', at);
      out.push_back(images.substr(at, comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    return out;
  }

  // Two tasks. The header label joins each as "#tn - tgd", and the post's task_info must equal
  // this array's dump.
  const json ti = json::array({{{"tid", 1004}, {"tn", "吃水果"}, {"tgid", 10041}, {"tgd", "每天拍一次"}},
                               {{"tid", 1003}, {"tn", "三餐"}, {"tgid", 10031}, {"tgd", "按时吃饭"}}});
  // The controller is given this same shared list, and tests compare pointer identity and watch
  // its size grow.
  QVPhotoList list = std::make_shared<std::vector<ui::ImagePtr>>();
  std::shared_ptr<QVPulishController> compose;
  int blockRuns = 0;
  bool popupShownBeforeBlock = false;
};

TEST_F(QVPulishControllerTest, ShowsTheTitleTheTagsAndTheOpenersList) {
  open(0, 2);
  EXPECT_EQ(compose->title(), "发动态");
  auto tags = viewNamed<ui::Label>(*compose, "userTaskInfolabel");
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->text(), "#吃水果 - 每天拍一次#三餐 - 按时吃饭");
  // This is pointer equality, so the page works on the opener's vector rather than on a copy.
  EXPECT_EQ(compose->selectedPhotoList(), list) << "the opener's list itself";
  EXPECT_EQ(viewNamed<ui::Label>(*compose, "lenthLabel")->text(), "500/500");
  EXPECT_EQ(compose->leftCount(), 9);
}

// Each case pushes a bare controller with only task info and an empty list, skipping open(), so no
// text or block is set up.
TEST_F(QVPulishControllerTest, ManyTaskTagsWrapAndTheBarGrowsToShowThemAll) {
  struct Case {
    const char* name;
    json ti;
    bool wraps;
  };
  json many = json::array();
  for (int i = 0; i < 5; ++i) many.push_back({{"tid", 1000 + i}, {"tn", "每日走路"}, {"tgid", i}, {"tgd", "每天8000步"}});
  // One task fits on one line. Five tasks of identical text must wrap, and a label taller than 20
  // is taken as wrapped.
  const Case cases[] = {{"OneTask", json::array({ti[0]}), false}, {"FiveTasks", many, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    compose = std::make_shared<QVPulishController>();
    compose->setTi(c.ti);
    compose->setSelectedPhotos(list);
    nav->pushViewController(compose, false);
    headless->settle();
    auto tags = viewNamed<ui::Label>(*compose, "userTaskInfolabel");
    ASSERT_TRUE(tags);
    const ui::Rect frame = tags->frame();
    // The 0.5 absorbs rounding between the laid-out frame and the measured text height.
    EXPECT_GE(frame.height() + 0.5, ui::textSize(tags->text(), tags->font(), {frame.width(), 1e9}).height)
        << "nothing cut";
    EXPECT_EQ(frame.height() > 20, c.wraps);
    // Lines break between tags only: each line is whole tags, on one line.
    const double lineHeight = ui::textSize("#", tags->font()).height;
    std::stringstream lines(tags->text());
    std::string line;
    while (std::getline(lines, line)) {
      EXPECT_TRUE(line.starts_with("#")) << line;
      EXPECT_LE(ui::textSize(line, tags->font(), {frame.width(), 1e9}).height, lineHeight) << line;
    }
    // The bar holds the whole label and stays on the page's bottom edge.
    auto bar = tags->superview();
    EXPECT_GE(bar->height(), frame.maxY());
    EXPECT_DOUBLE_EQ(bar->frame().maxY(), compose->view()->bounds().height());
    // The page is popped so the next case starts from the host's root.
    nav->popViewController(false);
    headless->settle();
  }
}

TEST_F(QVPulishControllerTest, GridHasAnAddCellWhereTheNextPhotoGoesUntilNinePhotosAndGrowsByRows) {
  // With W = 375, a row is (375 − 30) / 4 = 86.25. The +13 in each expected height is the grid's
  // top inset.
  const double row = (W - 30) / 4;
  struct Case {
    std::size_t photos;
    int items;
    double height;
  };
  // The item count is photos + 1 until nine photos, when the add cell disappears. For example, 4
  // photos → 5 items on two rows → 2 × 86.25 + 13 = 185.5.
  const Case cases[] = {{0, 1, row + 13}, {3, 4, row + 13}, {4, 5, 2 * row + 13}, {8, 9, 3 * row + 13}, {9, 9, 3 * row + 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photos);
    list = std::make_shared<std::vector<ui::ImagePtr>>();
    // open() appends to `list`, so a fresh list per case keeps the count at c.photos.
    open(1, c.photos);
    auto grid = viewNamed<ui::CollectionView>(*compose, "photosCollectionView");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->numberOfItemsInSection(0), c.items);
    auto add = grid->viewWithIdentifier("addPhotoCell");
    EXPECT_EQ(add != nullptr, c.photos < 9);
    // The add cell stands where the next photo will go: rows of four from the left.
    if (add) {
      // The next slot is column photos % 4 and row photos / 4. For example, 5 photos → (86.25,
      // 86.25).
      EXPECT_EQ(add->frame().origin, (ui::Point{double(c.photos % 4) * row, double(c.photos / 4) * row}));
      // On screen, inside the grid's inset of 17 on the left and 13 on top.
      const ui::Point gridOrigin = grid->superview()->convertToScreen(grid->frame().origin);
      const ui::Point shown = add->convertToScreen({0, 0});
      EXPECT_DOUBLE_EQ(shown.x - gridOrigin.x, 17 + double(c.photos % 4) * row);
      // Only first-row cases check y, where the add cell sits exactly at the top inset.
      if (c.photos < 4) {
        EXPECT_DOUBLE_EQ(shown.y - gridOrigin.y, 13);
      }
    }
    EXPECT_DOUBLE_EQ(gridShownHeight(), c.height);
    nav->popViewController(false);
    headless->settle();
  }
  // Ten photos leave the height as it was.
  EXPECT_FALSE(QVPulishController::gridHeight(10, W));
}

// The first character goes where the placeholder stood, so the line does not jump as typing starts.
TEST_F(QVPulishControllerTest, TypingStartsWhereThePlaceholderStands) {
  open(1, 0);
  text()->becomeFirstResponder();
  const ui::Rect caret = text()->caretRect();
  // 5 and 8 are where the placeholder's text begins inside the text view.
  EXPECT_DOUBLE_EQ(caret.x(), 5);
  EXPECT_DOUBLE_EQ(caret.y(), 8);
}

TEST_F(QVPulishControllerTest, LengthLabelCountsDownAndTurnsRedPastFiveHundred) {
  open(1, 0);
  type("abc");
  // The label shows 500 minus the typed length: "abc" → 497.
  EXPECT_EQ(viewNamed<ui::Label>(*compose, "lenthLabel")->text(), "497/500");
  // An emoticon counts as one character.
  text()->insertEmotion(QVEmotionTools::defaultEmotions().at(0));
  fnd::NotificationCenter::defaultCenter().post(QVEmotionKeyboard::kDidSelectNotification, nullptr,
                                                {{"selectEmotion", QVEmotionTools::defaultEmotions().at(1).toJson()}});
  EXPECT_EQ(viewNamed<ui::Label>(*compose, "lenthLabel")->text(), "495/500");
  // 495 more characters reach exactly 500, so the label shows 0 and stays gray.
  type(std::string(495, 'x'));
  EXPECT_EQ(viewNamed<ui::Label>(*compose, "lenthLabel")->text(), "0/500");
  EXPECT_EQ(viewNamed<ui::Label>(*compose, "lenthLabel")->textColor(), ui::Color::gray());
  // At 501 the label does not go below 0. Only the colour turns red.
  type("y");
  EXPECT_EQ(viewNamed<ui::Label>(*compose, "lenthLabel")->text(), "0/500") << "keeps its last count";
  EXPECT_EQ(viewNamed<ui::Label>(*compose, "lenthLabel")->textColor(), ui::Color::red());
}

// Only a page opened with from 0 adds a "from" field, and its value is "1". A page opened with
// from 1 sends none.
TEST_F(QVPulishControllerTest, FormFieldsCarryTheCodesTheTasksAndFromOnlyForACheckIn) {
  struct Case {
    int from;
    bool hasFrom;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.from);
    open(c.from, 0, "早餐");
    // The keyboard's selection notification appends the emoticon's text after the typed text,
    // giving "早餐[微笑]".
    fnd::NotificationCenter::defaultCenter().post(QVEmotionKeyboard::kDidSelectNotification, nullptr,
                                                  {{"selectEmotion", QVEmotions{"[微笑]", "face_01"}.toJson()}});
    publish();
    auto post = server.lastRequest("POST", QVPulishController::kMessagePath);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->param("token"), "tokP");
    EXPECT_EQ(post->param("circle_id"), "42");
    EXPECT_EQ(post->param("message"), "早餐[微笑]");
    EXPECT_EQ(post->param("task_info"), ti.dump());
    EXPECT_EQ(post->param("images"), "");
    EXPECT_EQ(post->hasParam("from"), c.hasFrom);
    if (c.hasFrom) {
      EXPECT_EQ(post->param("from"), "1");
    }
    // With no photos, nothing is uploaded and images is sent empty.
    EXPECT_EQ(server.count("POST", kUpload), 0u);
    EXPECT_FALSE(onTop());
    // clearMessage and clearRequests reset the HUD and the recorded requests, so the next case
    // starts from zero counts.
    clearMessage();
    server.clearRequests();
  }
}

TEST_F(QVPulishControllerTest, AMissingTaskInfoArrayIsSentAsEmpty) {
  // A task info that is an object rather than an array is posted as an empty array.
  compose = std::make_shared<QVPulishController>();
  compose->setTi(json::object());
  nav->pushViewController(compose, false);
  headless->settle();
  type("x");
  publish();
  auto post = server.lastRequest("POST", QVPulishController::kMessagePath);
  ASSERT_TRUE(post);
  EXPECT_EQ(post->param("task_info"), "[]");
}

TEST_F(QVPulishControllerTest, TextChecksComeBeforeAnyUpload) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t photos;
    const char* refusal;  // null: posted
  };
  // Only empty input with no photos, or more than 500 characters, is refused. Whitespace, exactly
  // 500 characters, or photos without text all post. The 501-character case carries photos to show
  // that the length check runs before any upload.
  const Case cases[] = {
      {"nothing", "", 0, "发布内容不能为空！"},
      {"501 with photos", std::string(501, 'a'), 2, "最多可输入500字"},
      {"500", std::string(500, 'a'), 0, nullptr},
      {"blanks", "   ", 0, nullptr},
      {"photos only", "", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh list per case keeps the upload count equal to c.photos.
    list = std::make_shared<std::vector<ui::ImagePtr>>();
    open(1, c.photos, c.text);
    publish();
    if (c.refusal) {
      EXPECT_EQ(hudText(), c.refusal);
      EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Info);
      EXPECT_EQ(server.count("POST", kUpload), 0u) << "no upload for a refused text";
      EXPECT_EQ(server.count("POST", QVPulishController::kMessagePath), 0u);
      EXPECT_TRUE(onTop());
      // A refused page stays open, so it is popped by hand before the next case.
      nav->popViewController(false);
    } else {
      EXPECT_EQ(server.count("POST", QVPulishController::kMessagePath), 1u);
      // Every photo is uploaded once before the single post.
      EXPECT_EQ(server.count("POST", kUpload), c.photos);
      EXPECT_FALSE(onTop());
    }
    clearMessage();
    server.clearRequests();
  }
}

TEST_F(QVPulishControllerTest, ASingleEmoticonIsAPost) {
  // No text is typed, so the emoticon alone makes the message non-empty.
  open(1, 0);
  text()->becomeFirstResponder();
  fnd::NotificationCenter::defaultCenter().post(QVEmotionKeyboard::kDidSelectNotification, nullptr,
                                                {{"selectEmotion", QVEmotions{"[大笑]", "face_02"}.toJson()}});
  publish();
  auto post = server.lastRequest("POST", QVPulishController::kMessagePath);
  ASSERT_TRUE(post);
  EXPECT_EQ(post->param("message"), "[大笑]");
}

TEST_F(QVPulishControllerTest, ImagesGoInGridOrderWhateverOrderTheUploadsFinish) {
  // Uploads are held so the test decides when each reply reaches the page.
  server.hold("POST", kUpload);
  open(1, 3, "三张");
  tapPublish();
  ASSERT_TRUE(server.waitForHeld("POST", kUpload, 3));
  EXPECT_TRUE(ui::GifIndicator::isShowing());
  // Grid order is size order; finish the uploads backwards.
  std::vector<std::pair<long, std::string>> sized;
  for (const auto& r : server.requests("POST", kUpload))
    sized.emplace_back(std::stol(r.header("content-length")), storedPath(r));
  std::sort(sized.begin(), sized.end());
  std::vector<std::string> keys;
  for (const auto& [size, path] : sized) keys.push_back(path);
  ASSERT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 3u);
  // k runs 2, 1, 0. Each step releases the held request at position k, waits until k remain held,
  // then gives the page 0.05 to handle that reply before the next.
  for (std::size_t k = 3; k-- > 0;) {
    ASSERT_TRUE(server.releaseHeld("POST", kUpload, k));
    runUntil([&] { return server.heldCount("POST", kUpload) == k; }, 5);
    runFor(0.05);
  }
  settleUntilPosted();
  EXPECT_EQ(postedImages(), keys);
  // The loading indicator shown while uploading is gone once the post has gone out.
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  // The storage service stores for signed-in users only: every upload names the account's token.
  // Each is a JPEG, and its key says so.
  for (const auto& r : server.requests("POST", kUpload)) {
    EXPECT_EQ(r.formField("token"), "tokP");
    EXPECT_EQ(r.formField("file").substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_TRUE(r.formField("save-key").ends_with(".jpg")) << r.formField("save-key");
  }
}

TEST_F(QVPulishControllerTest, CoinPopupFollowsTheBlockThenThePageClosesAfterOnePointSevenFiveSeconds) {
  // A positive coin in the reply is what shows the popup.
  server.on("POST", QVPulishController::kMessagePath, ok({{"coin", 10}}));
  open(0, 0, "第一次");
  publish();
  EXPECT_EQ(blockRuns, 1);
  EXPECT_FALSE(popupShownBeforeBlock) << "the block runs before the popup";
  EXPECT_NE(headless->dump().find("每日首次发布动态 +10 金币"), std::string::npos);
  // At 1.4 the popup is still shown. By 1.55 it is gone, yet the page stays until about 1.85.
  runFor(1.4);
  EXPECT_NE(headless->dump().find("每日首次发布动态 +10 金币"), std::string::npos);
  runFor(0.15);
  headless->settle();
  EXPECT_EQ(headless->dump().find("每日首次发布动态"), std::string::npos) << "gone after 1.5 s";
  EXPECT_TRUE(onTop());
  runFor(0.3);
  headless->settle();
  EXPECT_FALSE(onTop()) << "closed 0.25 s later";
}

TEST_F(QVPulishControllerTest, NoCoinShowsSuccessAndClosesAtOnce) {
  // Results that are not a positive number: a numeric 0, the string "0", an array, a bare string,
  // and a reply with no result at all. Each counts as success without a coin.
  const json results[] = {json{{"coin", 0}}, json{{"coin", "0"}}, json::array({1}), json("5"), json()};
  for (const json& result : results) {
    SCOPED_TRACE(result.dump());
    blockRuns = 0;
    server.on("POST", QVPulishController::kMessagePath,
              result.is_null() ? json{{"status", 0}, {"msg", ""}} : ok(result));
    open(0, 0, "一句话");
    publish();
    EXPECT_EQ(blockRuns, 1);
    EXPECT_EQ(hudText(), "发布成功");
    // The success HUD uses the black mask.
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Black);
    EXPECT_FALSE(onTop());
    clearMessage();
  }
}

TEST_F(QVPulishControllerTest, AFailedUploadOrPostStaysOnThePageWithoutTheBlock) {
  struct Case {
    const char* name;
    std::function<void(FixtureServer&)> arrange;
    const char* shown;
  };
  // A refused upload and a post refused without msg, without status, or dropped all show the
  // generic failure text. Only a refusal that carries a msg shows that msg.
  const Case cases[] = {
      {"upload refused", [](FixtureServer& s) { s.on("POST", kUpload, json{{"message", "refused"}}); }, "发布失败"},
      {"post refused",
       [](FixtureServer& s) { s.on("POST", QVPulishController::kMessagePath, refusal("今天发得太多了")); },
       "今天发得太多了"},
      {"refused without msg",
       [](FixtureServer& s) {
         s.on("POST", QVPulishController::kMessagePath, json{{"status", 3}, {"msg", ""}});
       },
       "发布失败"},
      {"no status", [](FixtureServer& s) { s.on("POST", QVPulishController::kMessagePath, json{{"msg", ""}}); },
       "发布失败"},
      {"dropped",
       [](FixtureServer& s) { s.setFault("POST", QVPulishController::kMessagePath, FixtureServer::Fault::Drop); },
       "发布失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // arrange installs the failure for this case. The lines at the end of the loop undo it for the
    // next case.
    c.arrange(server);
    blockRuns = 0;
    list = std::make_shared<std::vector<ui::ImagePtr>>();
    open(0, 2, "文字");
    publish();
    EXPECT_EQ(hudText(), c.shown);
    EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Error);
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    EXPECT_EQ(blockRuns, 0);
    clearMessage();
    EXPECT_TRUE(onTop()) << "the page stays";
    EXPECT_EQ(text()->text(), "文字");
    EXPECT_EQ(compose->selectedPhotos().size(), 2u);
    // isPublishing must be cleared on failure, or the next tap would be ignored.
    EXPECT_FALSE(compose->isPublishing()) << "a new attempt may start";
    nav->popViewController(false);
    headless->settle();
    // The fault, the post answer and the upload answer are all restored, because the cases change
    // different ones.
    server.setFault("POST", QVPulishController::kMessagePath, FixtureServer::Fault::None);
    server.on("POST", QVPulishController::kMessagePath, ok({{"coin", 0}}));
    uploadsOk();
    server.clearRequests();
  }
}

TEST_F(QVPulishControllerTest, PublishIsIgnoredWhileAnAttemptRuns) {
  server.hold("POST", kUpload);
  open(1, 2, "两张");
  tapPublish();
  // The first tap's two uploads are held, so the attempt is still running.
  ASSERT_TRUE(server.waitForHeld("POST", kUpload, 2));
  ui::GifIndicator::dismiss();  // the indicator's mask would swallow the tap
  headless->settle();
  tapPublish();
  runFor(0.3);
  // Still two held means the second tap sent no new uploads.
  EXPECT_EQ(server.heldCount("POST", kUpload), 2u);
  server.unhold("POST", kUpload);
  // Two rounds: one for the released uploads and one for the post that follows.
  settleNetwork();
  settleNetwork();
  EXPECT_EQ(server.count("POST", kUpload), 2u);
  EXPECT_EQ(server.count("POST", QVPulishController::kMessagePath), 1u);
  EXPECT_EQ(postedImages().size(), 2u);
}

// An upload of the failed attempt that comes back during the retry is the same photo under the
// same key: it counts wherever it lands among the retry's own replies, the post goes once, and
// the retry's upload of a photo stored that way may fail without failing the post.
TEST_F(QVPulishControllerTest, ARetryCountsTheFailedAttemptsLateUploads) {
  // P is the photo whose first upload was refused, Q the one whose first upload is still under way.
  enum Upload { LateQ, RetryP, RetryQ };
  // A step releases one held upload and chooses whether its reply stores the photo under that
  // upload's fixed path.
  struct Step {
    Upload upload;
    bool stored;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* postedQ;  // the path the post names for Q
  };
  // A late Q upload that is stored names Q in the post unless the retry's own Q reply came first.
  // When the late one is refused, the retry's Q is used.
  const Case cases[] = {
      {"late first", {{LateQ, true}, {RetryP, true}, {RetryQ, true}}, "/u/lateQ.png"},
      {"late between the retry's", {{RetryP, true}, {LateQ, true}, {RetryQ, true}}, "/u/lateQ.png"},
      {"late last", {{RetryP, true}, {RetryQ, true}, {LateQ, true}}, "/u/retryQ.png"},
      {"late, then the retry's Q refused", {{LateQ, true}, {RetryP, true}, {RetryQ, false}}, "/u/lateQ.png"},
      {"late between, the retry's Q refused", {{RetryP, true}, {LateQ, true}, {RetryQ, false}}, "/u/lateQ.png"},
      {"late refused", {{LateQ, false}, {RetryP, true}, {RetryQ, true}}, "/u/retryQ.png"},
  };
  // Indexed by Upload, so the path in a reply tells which upload it came from.
  const char* const paths[] = {"/u/lateQ.png", "/u/retryP.png", "/u/retryQ.png"};
  // Runs until only `held` uploads are in flight and the page has seen every other reply.
  auto settleHolding = [&](std::size_t held) {
    // settleReplies(held) must report that only `held` requests remain in flight, and its result
    // is checked.
    EXPECT_TRUE(settleReplies(int(held)));
    headless->settle();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    server.hold("POST", kUpload);
    // A fresh list per case, so each attempt has exactly two photos.
    list = std::make_shared<std::vector<ui::ImagePtr>>();
    open(1, 2, "再来");
    tapPublish();
    ASSERT_TRUE(server.waitForHeld("POST", kUpload, 2));
    // From here, any upload released is refused. The first release (position 0, the first arrival,
    // P) fails the attempt while Q stays held.
    server.on("POST", kUpload, json{{"message", "refused"}});
    ASSERT_TRUE(server.releaseHeld("POST", kUpload, 0));
    settleHolding(1);
    ASSERT_EQ(hudText(), "发布失败");
    clearMessage();
    // The retry sends new uploads of both photos while Q's first upload is still held, giving
    // three held requests.
    tapPublish();
    ASSERT_TRUE(server.waitForHeld("POST", kUpload, 3));
    // The held queue keeps the arrival order: the first attempt's Q, then the retry's two.
    const auto sent = server.requests("POST", kUpload);
    ASSERT_EQ(sent.size(), 4u);
    // sent[0] is P's first upload. The retry's P is recognised by reusing its save-key.
    const std::string keyP = sent[0].formField("save-key");
    // Grid order is size order, so comparing the first two uploads' sizes tells whether P comes
    // first in the post.
    const bool pFirstInGrid = std::stoul(sent[0].header("content-length")) < std::stoul(sent[1].header("content-length"));
    // `held` mirrors the server's held queue in arrival order, so a step's position in it is the
    // index to release.
    std::vector<Upload> held = {LateQ, sent[2].formField("save-key") == keyP ? RetryP : RetryQ};
    held.push_back(held[1] == RetryP ? RetryQ : RetryP);
    for (const Step& step : c.steps) {
      // The answer is the one set when the upload is let go; each is seen by the page before the next.
      server.on("POST", kUpload,
                step.stored ? json{{"message", "ok"}, {"url", paths[step.upload]}} : json{{"message", "refused"}});
      const auto at = std::find(held.begin(), held.end(), step.upload);
      ASSERT_TRUE(server.releaseHeld("POST", kUpload, std::size_t(at - held.begin())));
      // After a release the queue closes up, so the mirror drops the same entry.
      held.erase(at);
      settleHolding(held.size());
    }
    // Stops holding so any later upload passes straight through.
    server.unhold("POST", kUpload);
    settleNetwork();
    EXPECT_EQ(server.count("POST", QVPulishController::kMessagePath), 1u);
    // The retry's P path sits in P's grid slot and the Q path expected by the case in the other.
    const std::vector<std::string> posted =
        pFirstInGrid ? std::vector<std::string>{"/u/retryP.png", c.postedQ}
                     : std::vector<std::string>{c.postedQ, "/u/retryP.png"};
    EXPECT_EQ(postedImages(), posted);
    EXPECT_EQ(hudText(), "发布成功");
    EXPECT_FALSE(onTop());
    clearMessage();
  }
}

// A retry with the same photos sends only the uploads that did not come back, under the keys
// they had (the uploads still under way when the attempt failed count), and posts every photo in
// grid order.
TEST_F(QVPulishControllerTest, ARetrySendsOnlyThePhotosNotStoredYetUnderTheirFirstKeys) {
  // The first upload to arrive is refused; every other is stored.
  std::mutex mutex;
  std::string refused;
  // The first upload to arrive is refused, so the attempt fails, and every later upload is stored
  // under its size-based path.
  server.on("POST", kUpload, [&](const FixtureServer::Request& r) {
    // The lock guards `refused` in case the handler runs for several uploads at once.
    std::lock_guard<std::mutex> lock(mutex);
    if (refused.empty()) {
      refused = storedPath(r);
      return FixtureServer::Reply{200, "application/json", json{{"message", "refused"}}.dump()};
    }
    return FixtureServer::Reply{200, "application/json", json{{"message", "ok"}, {"url", storedPath(r)}}.dump()};
  });
  open(1, 3, "三张");
  publish();
  ASSERT_EQ(hudText(), "发布失败");
  clearMessage();
  EXPECT_EQ(server.count("POST", QVPulishController::kMessagePath), 0u);
  // Keyed by size, so iterating the map visits the photos in grid order.
  std::map<std::size_t, std::pair<std::string, std::string>> first;  // size → stored path, save-key
  for (const auto& r : server.requests("POST", kUpload))
    first[std::stoul(r.header("content-length"))] = {storedPath(r), r.formField("save-key")};
  // Three entries means every photo was sent once in the first attempt.
  ASSERT_EQ(first.size(), 3u);
  server.clearRequests();

  // The second attempt uploads only the refused photo. The post then lists all three in grid
  // order.
  publish();
  const auto again = server.requests("POST", kUpload);
  ASSERT_EQ(again.size(), 1u) << "only the photo not stored";
  const auto& retried = first.at(std::stoul(again[0].header("content-length")));
  EXPECT_EQ(retried.first, refused);
  EXPECT_EQ(again[0].formField("save-key"), retried.second) << "under the key it had";
  std::vector<std::string> inGridOrder;
  for (const auto& [size, upload] : first) inGridOrder.push_back(upload.first);
  EXPECT_EQ(postedImages(), inGridOrder);
  EXPECT_EQ(server.count("POST", QVPulishController::kMessagePath), 1u);
}

TEST_F(QVPulishControllerTest, SaveKeysNameTheUserAndTheMillisecondAndNeverRepeat) {
  const double at = local(2016, 5, 7, 8, 9, 10) + 0.123;
  // The first call at ...10.123 gives 123. A second call in the same millisecond takes 124. A call
  // at .124 finds 124 already issued and moves on to 125.
  EXPECT_EQ(QVUploadSaveKey(12345, at), "/u/82/12345/m/201605/20160507080910123.png");
  // The same millisecond again moves on to the next free one.
  EXPECT_EQ(QVUploadSaveKey(12345, at), "/u/82/12345/m/201605/20160507080910124.png");
  EXPECT_EQ(QVUploadSaveKey(12345, at + 0.001), "/u/82/12345/m/201605/20160507080910125.png");
  // A digest starting with "0" keeps it; the first of a month carries the new month.
  EXPECT_EQ(QVUploadSaveKey(27, local(2026, 3, 1, 0, 0)), "/u/02/27/m/202603/20260301000000000.png");
  // A second key in the same millisecond, with extension "jpg", moves from 000 to 001 and ends in
  // .jpg.
  EXPECT_EQ(QVUploadSaveKey(27, local(2026, 3, 1, 0, 0), "jpg"), "/u/02/27/m/202603/20260301000000001.jpg");
}

TEST_F(QVPulishControllerTest, LeavingAsksFirst) {
  open(1, 0, "草稿");
  // Text on the page makes leaving ask for confirmation.
  ASSERT_TRUE(headless->tapIdentifier("backBtn"));
  headless->settle();
  auto* alert = ui::AlertController::current();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "确定要退出编辑吗？");
  ASSERT_TRUE(headless->tapText("取消"));
  // Cancel keeps the page. Confirm pops it after the alert is dismissed.
  runFor(1);
  headless->settle();
  EXPECT_TRUE(onTop());
  ASSERT_TRUE(headless->tapIdentifier("backBtn"));
  headless->settle();
  ASSERT_TRUE(headless->tapText("确定"));
  runFor(1);
  headless->settle();
  EXPECT_FALSE(onTop());
}

TEST_F(QVPulishControllerTest, AnEmptyPostLeavesAtOnce) {
  open(1, 0);
  ASSERT_TRUE(headless->tapIdentifier("backBtn"));
  headless->settle();
  // With nothing typed and no photos, there is no alert and the page pops.
  EXPECT_EQ(ui::AlertController::current(), nullptr);
  runFor(1);
  headless->settle();
  EXPECT_FALSE(onTop());
}

TEST_F(QVPulishControllerTest, PhotoSheetOffersTheCameraOnlyWhenThereIsOne) {
  for (bool camera : {true, false}) {
    SCOPED_TRACE(camera);
    // setCameraAvailable overrides camera detection. nullopt at the end restores it for later
    // tests.
    svc::Photos::setCameraAvailable(camera);
    open(1, 0);
    ASSERT_TRUE(headless->tapIdentifier("addPhotoCell"));
    headless->settle();
    const std::string screen = headless->dump();
    EXPECT_NE(screen.find("手机相册选择"), std::string::npos);
    EXPECT_NE(screen.find("取消"), std::string::npos);
    // The camera entry is listed only when a camera is available.
    EXPECT_EQ(screen.find("拍照") != std::string::npos, camera);
    ASSERT_TRUE(headless->tapText("取消"));
    runFor(0.5);
    headless->settle();
    EXPECT_EQ(headless->dump().find("手机相册选择"), std::string::npos);
    EXPECT_TRUE(onTop());
    nav->popViewController(false);
    headless->settle();
  }
  svc::Photos::setCameraAvailable(std::nullopt);
}

TEST_F(QVPulishControllerTest, AlbumOffersWhatIsLeftAndFillsTheGrid) {
  // Eight photos leave one slot, so the picker is limited to one photo and no originals.
  open(1, 8);
  ASSERT_TRUE(headless->tapIdentifier("addPhotoCell"));
  headless->settle();
  ASSERT_TRUE(headless->tapText("手机相册选择"));
  runFor(1);
  headless->settle();
  // The picker may be presented by the page or by the navigation controller, so both are checked.
  auto presented = compose->presentedViewController() ? compose->presentedViewController() : nav->presentedViewController();
  auto picker = std::dynamic_pointer_cast<ui::PhotoPickerController>(presented);
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->maxCount(), 1);
  EXPECT_FALSE(picker->allowPickingOriginalPhoto());
  ASSERT_TRUE(headless->tapIdentifier("photoPickerCell0"));
  ASSERT_TRUE(headless->tapIdentifier("photoPickerDone"));
  runFor(1);
  headless->settle();
  // The picked photo lands in the opener's shared list, making nine with no add cell and three
  // rows.
  EXPECT_EQ(list->size(), 9u) << "added to the opener's list";
  auto grid = viewNamed<ui::CollectionView>(*compose, "photosCollectionView");
  EXPECT_EQ(grid->numberOfItemsInSection(0), 9) << "no add cell at nine";
  EXPECT_DOUBLE_EQ(gridShownHeight(), (W - 30) / 4 * 3 + 13);
}

TEST_F(QVPulishControllerTest, ACameraPhotoIsSavedAndAdded) {
  svc::Photos::setCameraAvailable(true);
  // Three photos plus the camera's makes four, which is two rows.
  open(1, 3);
  ASSERT_TRUE(headless->tapIdentifier("addPhotoCell"));
  headless->settle();
  ASSERT_TRUE(headless->tapText("拍照"));
  runFor(1);
  headless->settle();
  ASSERT_TRUE(headless->tapIdentifier("shutterButton"));
  headless->settle();
  ASSERT_TRUE(headless->tapIdentifier("usePhotoButton"));
  runFor(1);
  headless->settle();
  EXPECT_EQ(list->size(), 4u);
  // The taken photo is also saved to the album.
  EXPECT_EQ(svc::Photos::albumPhotos().size(), 1u);
  EXPECT_DOUBLE_EQ(gridShownHeight(), (W - 30) / 4 * 2 + 13);
  svc::Photos::setCameraAvailable(std::nullopt);
}

TEST_F(QVPulishControllerTest, EmoticonButtonSwapsTheKeyboards) {
  open(1, 0);
  text()->becomeFirstResponder();
  auto button = viewNamed<ui::Button>(*compose, "emoticonBtn");
  ASSERT_TRUE(button);
  ASSERT_TRUE(headless->tapIdentifier("emoticonBtn"));
  // The first tap installs the emotion keyboard as input view and swaps the button image. The text
  // view becomes first responder again 0.1 later.
  runFor(0.2);
  EXPECT_TRUE(std::dynamic_pointer_cast<QVEmotionKeyboard>(text()->inputView()));
  EXPECT_EQ(button->currentBackgroundImage(), ui::Image::named("ic_details_keyboard"));
  EXPECT_TRUE(text()->isFirstResponder()) << "back 0.1 s later";
  ASSERT_TRUE(headless->tapIdentifier("emoticonBtn"));
  runFor(0.2);
  // A second tap clears the input view and restores the expression image.
  EXPECT_FALSE(text()->inputView());
  EXPECT_EQ(button->currentBackgroundImage(), ui::Image::named("ic_details_expression"));
}

TEST_F(QVPulishControllerTest, EmoticonKeysLeaveAnInputThatIsNotFirstResponderAlone) {
  open(1, 0);
  type("草稿");
  text()->resignFirstResponder();
  // Selection and delete notifications both change nothing while the text view is not first
  // responder.
  fnd::NotificationCenter::defaultCenter().post(QVEmotionKeyboard::kDidSelectNotification, nullptr,
                                                {{"selectEmotion", QVEmotions{"[微笑]", "face_01"}.toJson()}});
  fnd::NotificationCenter::defaultCenter().post(QVEmotionKeyboard::kDidDeleteNotification);
  EXPECT_EQ(text()->fullTextView(), "草稿");
}

}  // namespace
