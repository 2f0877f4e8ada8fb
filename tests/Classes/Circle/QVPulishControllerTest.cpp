#include "QVPulishController.h"

#include "PanelHostScreen.h"

#include "foundation/Date.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "widgets/GifIndicator.h"

#include <atomic>
#include <set>

namespace {

using nlohmann::json;

class QVPulishControllerTest : public PanelHostTest {
 protected:
  static constexpr const char* kUpload = "/upload/flhzyi";

  void SetUp() override {
    PanelHostTest::SetUp();
    server.on("POST", kUpload, [this](const FixtureServer::Request&) {
      const int n = ++uploads;
      return FixtureServer::Reply{200, "application/json",
                                  json{{"message", "ok"}, {"url", "/u/photo" + std::to_string(n) + ".png"}}.dump()};
    });
    server.on("POST", QVPulishController::kMessagePath, ok({{"coin", 0}}));
  }

  // Opens the page the way a photo check-in does and returns it.
  std::shared_ptr<QVPulishController> open(int from, std::size_t photos, const std::string& text = "") {
    compose = std::make_shared<QVPulishController>();
    compose->setPublishFrom(from);
    compose->setCircle_id(42);
    compose->setTi(ti);
    for (std::size_t i = 0; i < photos; ++i)
      list->push_back(ui::Image::render({40, 30}, 1, [](gfx::Painter&) {}));
    compose->setSelectedPhotos(list);
    compose->detailVCMethod([this] { ++blockRuns; });
    nav->pushViewController(compose, false);
    headless->settle();
    if (!text.empty()) compose->textView->setText(text);
    return compose;
  }
  void publish() {
    ASSERT_TRUE(headless->tapText("发布"));
    settleNetwork();
    settleNetwork();
    headless->settle();
  }

  const json ti = json::array({{{"tid", 1004}, {"tn", "吃水果"}, {"tgid", 10041}, {"tgd", "每天拍一次"}},
                               {{"tid", 1003}, {"tn", "三餐"}, {"tgid", 10031}, {"tgd", "按时吃饭"}}});
  QVPhotoList list = std::make_shared<std::vector<ui::ImagePtr>>();
  std::shared_ptr<QVPulishController> compose;
  std::atomic<int> uploads{0};
  int blockRuns = 0;
};

TEST_F(QVPulishControllerTest, ShowsTheTitleTheTagsAndThePhotos) {
  open(0, 2);
  EXPECT_EQ(compose->title(), "发动态");
  auto* tags = dynamic_cast<ui::Label*>(compose->view()->viewWithIdentifier("userTaskInfolabel"));
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->text(), "#吃水果 - 每天拍一次#三餐 - 按时吃饭");
  EXPECT_EQ(compose->selectedPhotoList(), list) << "the opener's list itself";
  const std::string screen = headless->dump();
  std::size_t shown = 0;
  for (auto at = screen.find("#selectedPhoto"); at != std::string::npos; at = screen.find("#selectedPhoto", at + 1))
    ++shown;
  EXPECT_EQ(shown, 2u);
}

TEST_F(QVPulishControllerTest, PhotoCheckInUploadsThePhotosThenPostsWithFrom) {
  open(0, 2, "今天的水果");
  publish();
  EXPECT_EQ(server.count("POST", kUpload), 2u);
  auto post = server.lastRequest("POST", QVPulishController::kMessagePath);
  ASSERT_TRUE(post);
  EXPECT_EQ(post->param("token"), "tokP");
  EXPECT_EQ(post->param("circle_id"), "42");
  EXPECT_EQ(post->param("message"), "今天的水果");
  EXPECT_EQ(post->param("task_info"), ti.dump());
  EXPECT_EQ(post->param("from"), "1");
  // The photos' paths in the order their uploads finished.
  const std::string images = post->param("images");
  EXPECT_TRUE(images == "/u/photo1.png,/u/photo2.png" || images == "/u/photo2.png,/u/photo1.png") << images;

  EXPECT_EQ(blockRuns, 1);
  EXPECT_EQ(hudText(), "发布成功");
  EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Black);
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  runFor(1);
  EXPECT_EQ(nav->viewControllers().back(), root) << "the page closes";
}

TEST_F(QVPulishControllerTest, OtherOpenersPostWithoutFrom) {
  open(1, 0, "一句话");
  publish();
  auto post = server.lastRequest("POST", QVPulishController::kMessagePath);
  ASSERT_TRUE(post);
  EXPECT_FALSE(post->hasParam("from"));
  EXPECT_EQ(post->param("images"), "");
  EXPECT_EQ(server.count("POST", kUpload), 0u);
  EXPECT_EQ(blockRuns, 1);
}

TEST_F(QVPulishControllerTest, ARefusedOrFailedPostClosesThePageWithoutTheBlock) {
  struct Case {
    const char* name;
    std::function<void(FixtureServer&)> arrange;
  };
  const Case cases[] = {
      {"refused", [](FixtureServer& s) { s.on("POST", QVPulishController::kMessagePath, refusal("不行")); }},
      {"no status", [](FixtureServer& s) { s.on("POST", QVPulishController::kMessagePath, json{{"msg", ""}}); }},
      {"dropped",
       [](FixtureServer& s) { s.setFault("POST", QVPulishController::kMessagePath, FixtureServer::Fault::Drop); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(server);
    blockRuns = 0;
    open(0, 1);
    publish();
    EXPECT_EQ(server.count("POST", QVPulishController::kMessagePath) > 0, true);
    EXPECT_EQ(hudText(), "发布失败");
    EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Error);
    EXPECT_EQ(blockRuns, 0);
    runFor(1);
    EXPECT_EQ(nav->viewControllers().back(), root);
    clearMessage();
    server.clearRequests();
  }
}

TEST_F(QVPulishControllerTest, NothingToPostIsRefusedOnThePage) {
  open(0, 0);
  publish();
  EXPECT_EQ(hudText(), "发布内容不能为空！");
  EXPECT_EQ(server.count("POST", QVPulishController::kMessagePath), 0u);
  EXPECT_EQ(nav->viewControllers().back(), compose);
}

TEST_F(QVPulishControllerTest, AFailedUploadSendsNoPost) {
  server.on("POST", kUpload, json{{"message", "refused"}});
  open(0, 1, "文字");
  publish();
  EXPECT_EQ(server.count("POST", kUpload), 1u);
  EXPECT_EQ(server.count("POST", QVPulishController::kMessagePath), 0u);
  EXPECT_EQ(blockRuns, 0);
  EXPECT_EQ(nav->viewControllers().back(), compose);
}

TEST_F(QVPulishControllerTest, SaveKeyNamesTheUserAndTheMillisecond) {
  const double at = local(2016, 5, 7, 8, 9, 10) + 0.123;
  EXPECT_EQ(QVPulishController::getSaveKeyWith(12345, at), "/u/82/12345/m/201605/20160507080910123.png");
  // A digest starting with "0" keeps it.
  EXPECT_EQ(QVPulishController::getSaveKeyWith(27, local(2026, 3, 1, 0, 0)), "/u/02/27/m/202603/20260301000000000.png");
}

}  // namespace
