#include "Device/QVQRCodeScanController.h"

#include "Device/QVScanWebController.h"
#include "ScanTestSupport.h"
#include "ViewLookup.h"
#include "render/Bitmap.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"

#include <cstdlib>

namespace camera = svc::camera;

namespace {

class QVQRCodeScanControllerTest : public ScanScreenTest {
 protected:
  std::shared_ptr<ui::NavigationController> scannerNav() const {
    return std::dynamic_pointer_cast<ui::NavigationController>(presented());
  }
  std::shared_ptr<QVQRCodeScanController> scanner() const {
    auto n = scannerNav();
    return n ? std::dynamic_pointer_cast<QVQRCodeScanController>(n->topViewController()) : nullptr;
  }
  std::shared_ptr<QVScanWebController> scanPage() const {
    return std::dynamic_pointer_cast<QVScanWebController>(nav->topViewController());
  }
  static ui::ImageView* line(QVQRCodeScanController& s) { return viewNamed<ui::ImageView>(s, "line"); }
  static std::string blankPng() {
    auto b = gfx::Bitmap::create(320, 240);
    b->fill(gfx::Pixel{255, 255, 255, 255});
    const auto bytes = b->encodePNG();
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(QVQRCodeScanControllerTest, LaysOutTheScanWindowOverTheRunningCamera) {
  openScanner();
  auto s = scanner();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->title(), "扫一扫");
  EXPECT_EQ(s->view()->backgroundColor(), ui::Color::orange());
  EXPECT_FALSE(scannerNav()->isNavigationBarHidden());

  auto w = s->scanWindow();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->frame(), (ui::Rect{63.5, 177.5, 248, 248}));
  EXPECT_TRUE(w->clipsToBounds());
  ASSERT_TRUE(w->image());
  EXPECT_EQ(w->image()->name(), "qrcode_border");
  EXPECT_EQ(w->image()->capInsets(), (ui::EdgeInsets{25, 25, 25, 25}));
  auto* scanLine = line(*s);
  ASSERT_TRUE(scanLine);
  EXPECT_EQ(scanLine->superview(), w.get());
  ASSERT_TRUE(scanLine->image());
  EXPECT_EQ(scanLine->image()->name(), "qrcode_scanline_barcode");

  auto hint = s->hintLabel();
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->frame(), (ui::Rect{63.5, 430.5, 248, 40}));
  EXPECT_EQ(hint->text(), "将条形码图像置于矩形方框内，离手机摄像头10厘米左右，系统会自动识别。");
  EXPECT_EQ(hint->numberOfLines(), 2);
  EXPECT_EQ(hint->textColor(), ui::Color::white());
  EXPECT_EQ(hint->font(), ui::Font::system(13));
  EXPECT_FALSE(s->noCameraLabel());

  // The camera picture lies beneath everything else, the whole view over.
  auto* preview = viewNamed<camera::VideoPreviewLayer>(*s, "previewLayer");
  ASSERT_TRUE(preview);
  ASSERT_FALSE(s->view()->subviews().empty());
  EXPECT_EQ(s->view()->subviews().front().get(), preview);
  EXPECT_EQ(preview->frame(), s->view()->bounds());
  auto session = s->currentSession();
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->isRunning());
  EXPECT_TRUE(session->isPresetHigh());
  EXPECT_EQ(preview->session(), session);
  ASSERT_EQ(session->outputs().size(), 1u);
  EXPECT_EQ(session->outputs()[0]->metadataObjectTypes(),
            (std::vector<camera::CodeType>{camera::CodeType::EAN13, camera::CodeType::EAN8, camera::CodeType::Code128,
                                          camera::CodeType::QR}));
  EXPECT_EQ(session->inputs().size(), 1u);
  const ui::Rect before = scanLine->frame();
  runFor(QVQRCodeScanController::kLineStep);
  EXPECT_NE(scanLine->frame(), before) << "the line runs";
}

TEST_F(QVQRCodeScanControllerTest, TheLineStepsDownTwoPointsEveryTickAndStartsAgainAtTheTop) {
  // The line starts with the screen's view, from a known time.
  auto s = std::make_shared<QVQRCodeScanController>();
  s->view();
  const double start = now();
  auto* scanLine = line(*s);
  ASSERT_TRUE(scanLine);
  // The line as the screen first shows it, above the window, before its first tick.
  EXPECT_EQ(scanLine->frame(), (ui::Rect{3, -242, 242, 242}));
  struct Step {
    int ticks;
    double top, height;
  };
  const std::vector<Step> steps = {
      {1, -119, 121},  {60, -1, 121},   {120, 119, 121}, {121, 121, 121},
      {122, -119, 121}, {241, 119, 121}, {242, 121, 121}, {243, -119, 121},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.ticks);
    runFor(start + st.ticks * QVQRCodeScanController::kLineStep + 0.005 - now());
    EXPECT_EQ(scanLine->frame(), (ui::Rect{3, st.top, 242, st.height}));
  }
}

TEST_F(QVQRCodeScanControllerTest, WithoutAUsableCameraOnlyTheHintShowsAndNothingIsRead) {
  for (const char* setting : {"none", "denied", "restricted"}) {
    SCOPED_TRACE(setting);
    ::setenv("BEXO_CAMERA", setting, 1);
    std::string scanned;
    openScanner();
    auto s = scanner();
    ASSERT_TRUE(s);
    s->setScanSuccessHandler([&](QVQRCodeScanController&, const std::string& code) { scanned = code; });
    auto label = s->noCameraLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "请在访问限制中打开相机。");
    const auto c = s->view()->bounds().center();
    EXPECT_EQ(label->frame().origin, (ui::Point{c.x - 80, c.y - 60}));
    EXPECT_EQ(label->frame().height(), 40);
    // Whole, up to its key word: wide enough for its one line.
    EXPECT_GE(label->frame().width(), 200);
    EXPECT_GE(label->frame().width(), label->sizeThatFits({1000, 40}).width);
    EXPECT_LE(label->frame().maxX(), s->view()->bounds().width());
    EXPECT_EQ(label->textColor(), ui::Color::gray());
    EXPECT_EQ(s->view()->backgroundColor(), ui::Color::orange());
    EXPECT_FALSE(s->scanWindow());
    EXPECT_FALSE(s->currentSession());
    EXPECT_FALSE(viewNamed(*s, "previewLayer"));
    EXPECT_FALSE(line(*s)) << "no line to run";
    EXPECT_TRUE(holdQR("<quovia>aio011001#v120"));
    EXPECT_EQ(scanned, "");
    EXPECT_EQ(presented(), scannerNav());
    s->back();
    settle();
    EXPECT_FALSE(presented());
  }
}

// Each code goes through the dispatch: the page is pushed beneath the scanner, which then goes.
TEST_F(QVQRCodeScanControllerTest, AHeldCodeOpensItsScanPageAndTheScannerGoes) {
  struct Case {
    const char* name;
    std::string picture;
    std::string code;
    std::string urlString;
    std::string title;
  };
  const std::string base = server.baseUrl();
  const std::vector<Case> cases = {
      {"marked own link", camera::qrCodePng("<quovia>" + base + "/page/scan?from=scan"),
       "<quovia>" + base + "/page/scan?from=scan", base + "/page/scan?from=scan&token=tokS", "page /page/scan"},
      {"all-in-one", camera::qrCodePng("<quovia>aio011001#v120&m=3"), "<quovia>aio011001#v120&m=3",
       base + "/rest/3.0/device/aio/1001/scan/?v=120&m=3&token=tokS", "page /rest/3.0/device/aio/1001/scan/"},
      {"plain text", camera::qrCodePng("早上好，扫码"), "早上好，扫码", "早上好，扫码", "扫一扫"},
      {"bar code", camera::ean13Png("690123456789"), "6901234567892", "6901234567892", "扫一扫"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openScanner();
    std::weak_ptr<QVQRCodeScanController> weakScanner = scanner();
    std::shared_ptr<camera::CaptureSession> session;
    if (auto s = weakScanner.lock()) session = s->currentSession();
    ASSERT_TRUE(session);
    ASSERT_TRUE(holdPicture(c.picture));
    auto page = scanPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(page->scanString(), c.code);
    EXPECT_EQ(page->urlString(), c.urlString);
    EXPECT_EQ(page->title(), c.title);
    EXPECT_FALSE(presented());
    EXPECT_FALSE(session->isRunning());
    // Nothing holds the scanner once it has gone.
    EXPECT_TRUE(weakScanner.expired());
    nav->popViewController(false);
    settle();
  }
  // The own link got the token, the camera reads no more.
  auto r = server.lastRequest("GET", "/page/scan");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->param("token"), "tokS");
  EXPECT_EQ(r->param("from"), "scan");
  EXPECT_TRUE(holdQR("<quovia>" + base + "/page/scan"));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(QVQRCodeScanControllerTest, OnlyTheFirstReportWithACodeIsRead) {
  openScanner();
  auto s = scanner();
  ASSERT_TRUE(s);
  std::vector<std::string> scanned;
  s->setScanSuccessHandler([&](QVQRCodeScanController&, const std::string& code) { scanned.push_back(code); });
  // A picture without a code: the camera and the line go on.
  ASSERT_TRUE(holdPicture(blankPng()));
  EXPECT_TRUE(scanned.empty());
  ASSERT_TRUE(s->currentSession());
  EXPECT_TRUE(s->currentSession()->isRunning());
  auto* scanLine = line(*s);
  ASSERT_TRUE(scanLine);
  const ui::Rect before = scanLine->frame();
  runFor(0.1);
  EXPECT_NE(scanLine->frame(), before);
  EXPECT_EQ(presented(), scannerNav());

  // Then a code is read once; the session is dropped and the line stops.
  ASSERT_EQ(s->currentSession()->outputs().size(), 1u);
  auto output = s->currentSession()->outputs()[0];
  ASSERT_TRUE(holdQR("第一个"));
  EXPECT_EQ(scanned, std::vector<std::string>{"第一个"});
  EXPECT_FALSE(s->currentSession());
  const ui::Rect stopped = scanLine->frame();
  runFor(0.1);
  EXPECT_EQ(scanLine->frame(), stopped) << "the line stops";
  // A late report of the ended session reads nothing.
  s->didOutputMetadataObjects(*output, {{camera::CodeType::QR, "第二个"}});
  ASSERT_TRUE(holdQR("第三个"));
  EXPECT_EQ(scanned, std::vector<std::string>{"第一个"});
}

TEST_F(QVQRCodeScanControllerTest, BackTurnsTheCameraOffAndStopsTheLine) {
  openScanner();
  auto s = scanner();
  ASSERT_TRUE(s);
  auto session = s->currentSession();
  ASSERT_TRUE(session);
  auto* scanLine = line(*s);
  ASSERT_TRUE(scanLine);
  bool scanned = false;
  s->setScanSuccessHandler([&](QVQRCodeScanController&, const std::string&) { scanned = true; });
  auto outcome = headless->tapIdentifier("backBtn");
  ASSERT_TRUE(outcome) << outcome.why;
  settle();
  EXPECT_FALSE(presented());
  EXPECT_FALSE(session->isRunning());
  const ui::Rect stopped = scanLine->frame();
  runFor(1);
  EXPECT_EQ(scanLine->frame(), stopped) << "the line stops";
  ASSERT_TRUE(holdQR("<quovia>aio011001#v120"));
  EXPECT_FALSE(scanned);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace
