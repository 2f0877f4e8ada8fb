/*
 * Runs the camera code scanner. viewDidLoad either shows the no-camera label and stops there, or
 * lays out the scan window, hint and line and calls rescanQRCode, which builds the capture session
 * through session(), starts it and starts a repeating timer that moves the line. The first report
 * holding a code hands its text to the handler, stops the session and the timer and drops the
 * session, so a later rescanQRCode builds a fresh one. back and the destructor stop both as well.
 */
#include "Device/QVQRCodeScanController.h"

#include <algorithm>
#include <cmath>

#include "Core/QVNavigationController.h"
#include "foundation/Log.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/View.h"

namespace {

constexpr ui::Color kScanBackground = ui::Color::orange();
constexpr ui::Color kNoCameraNote = ui::Color::gray();      // the note that the camera is off limits

}  // namespace

namespace camera = svc::camera;

namespace {

// Taken as the height of the navigation bar when the window is centred.
constexpr double kBarHeight = 64;
constexpr double kBorderCap = 25;
constexpr double kLineInset = 3;
// Half of kLineSide (242); the line's frame height and the offset of its top from the window's top
// edge.
constexpr double kHalfLine = 121;

// Only Restricted and Denied make the camera unusable; every other status passes.
bool cameraUsable() {
  if (!camera::hasCamera()) return false;
  const auto status = camera::authorizationStatus();
  return status != camera::AuthorizationStatus::Restricted && status != camera::AuthorizationStatus::Denied;
}

}  // namespace

QVQRCodeScanController::QVQRCodeScanController() = default;

QVQRCodeScanController::~QVQRCodeScanController() {
  // The run loop keeps a repeating timer until it is invalidated.
  if (timer_) timer_->invalidate();
  if (session_) session_->stopRunning();
}

void QVQRCodeScanController::viewDidLoad() {
  setTitle("扫一扫");
  view()->setBackgroundColor(kScanBackground);

  // The back button reaches the controller only through this weak pointer.
  std::weak_ptr<QVQRCodeScanController> weakSelf = sharedAs<QVQRCodeScanController>();
  backButton_ = QVNavigationController::makeBackButton();
  backButton_->setIdentifier("backBtn");
  backButton_->addTarget(weakSelf, &QVQRCodeScanController::back, ui::ControlEvents::TouchUpInside);
  navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(backButton_));

  if (!cameraUsable()) {
    fnd::log("相机被限制");
    const auto centre = view()->bounds().center();
    // Placed 80 points left of the centre and 60 above it; the width is settled below.
    noCameraLabel_ = std::make_shared<ui::Label>(ui::Rect{centre.x - 80, centre.y - 60, 200, 40});
    noCameraLabel_->setIdentifier("noCameraLabel");
    noCameraLabel_->setText(kNoCamera);
    noCameraLabel_->setTextColor(kNoCameraNote);
    // 200 points cut the sentence before its key word: as wide as its line, within the screen,
    // and wrapped should a narrower screen still not hold it.
    const double room = view()->bounds().width() - noCameraLabel_->frame().x();
    // E.g. on a 320-point screen x is 80, so room is 240; a sentence needing 260 points gets 240
    // and wraps onto a second line.
    noCameraLabel_->setWidth(std::min(room, std::max(200.0, std::ceil(noCameraLabel_->sizeThatFits({1000, 40}).width))));
    noCameraLabel_->setNumberOfLines(0);
    view()->addSubview(noCameraLabel_);
    return;
  }

  const auto screen = ui::Application::screenSize();
  // Centred across the screen, and vertically in the height left below the 64-point bar: on
  // 375×667 the window's origin is (63.5, 177.5).
  scanWindow_ = std::make_shared<ui::ImageView>(ui::Rect{(screen.width - kWindowSide) / 2,
                                                         (screen.height - kBarHeight - kWindowSide) / 2, kWindowSide,
                                                         kWindowSide});
  scanWindow_->setIdentifier("scanWindow");
  if (auto border = ui::Image::named("qrcode_border"))
    scanWindow_->setImage(border->resizable({kBorderCap, kBorderCap, kBorderCap, kBorderCap}));
  // Clipping hides the line wherever it lies outside the window.
  scanWindow_->setClipsToBounds(true);
  view()->addSubview(scanWindow_);

  upOrdown_ = false;
  num_ = 0;
  // Starts a full line above the window, hidden by the clipping.
  line_ = std::make_shared<ui::ImageView>(ui::Rect{kLineInset, -kLineSide, kLineSide, kLineSide});
  line_->setIdentifier("line");
  line_->setImage(ui::Image::named("qrcode_scanline_barcode"));
  scanWindow_->addSubview(line_);

  const auto w = scanWindow_->frame();
  // Sits 5 points under the window, as wide as it.
  hintLabel_ = std::make_shared<ui::Label>(ui::Rect{w.x(), w.maxY() + 5, kWindowSide, 40});
  hintLabel_->setIdentifier("hintLabel");
  hintLabel_->setNumberOfLines(2);
  hintLabel_->setBackgroundColor(ui::Color::clear());
  hintLabel_->setTextColor(ui::Color::white());
  hintLabel_->setFont(ui::Font::system(13));
  hintLabel_->setCornerRadius(3);
  hintLabel_->setText(kHint);
  view()->addSubview(hintLabel_);

  rescanQRCode();
}

void QVQRCodeScanController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, animated);
}

// Later calls return the same session until a read drops it. The input is added only when it could
// be made and the session accepts it.
std::shared_ptr<camera::CaptureSession> QVQRCodeScanController::session() {
  if (session_) return session_;
  device_ = camera::CaptureDevice::defaultVideoDevice();
  input_ = camera::CaptureDeviceInput::make(device_);
  output_ = std::make_shared<camera::MetadataOutput>();
  output_->setDelegate(ui::DelegateRef<camera::MetadataOutputDelegate>(this));
  session_ = std::make_shared<camera::CaptureSession>();
  session_->setPresetHigh();
  if (input_ && session_->canAddInput(input_)) session_->addInput(input_);
  if (session_->canAddOutput(output_)) session_->addOutput(output_);
  output_->setMetadataObjectTypes(
      {camera::CodeType::EAN13, camera::CodeType::EAN8, camera::CodeType::Code128, camera::CodeType::QR});
  // The preview of a session dropped after a read is removed before a new one is made.
  if (previewLayer_) previewLayer_->removeFromSuperview();
  previewLayer_ = std::make_shared<camera::VideoPreviewLayer>(session_);
  previewLayer_->setIdentifier("previewLayer");
  previewLayer_->setFrame(view()->bounds());
  previewLayer_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  // Index 0 puts the picture behind the window and the labels.
  view()->insertSubview(previewLayer_, 0);
  return session_;
}

void QVQRCodeScanController::rescanQRCode() {
  session()->startRunning();
  setupScanAnimation();
}

void QVQRCodeScanController::setupScanAnimation() {
  // Stopping the earlier timer first keeps repeated rescans from running two timers at once.
  invalidTimer();
  std::weak_ptr<QVQRCodeScanController> weakSelf = sharedAs<QVQRCodeScanController>();
  // The timer reaches the controller through a weak pointer, so a controller that is gone gets no
  // more steps.
  timer_ = fnd::Timer::make(kLineStep, true, fnd::weakly(weakSelf, [](const auto& self, fnd::Timer&) {
    self->animation1();
  }));
  timer_->add(fnd::RunLoopMode::Common);
}

void QVQRCodeScanController::invalidTimer() {
  if (!timer_) return;
  if (timer_->isValid()) timer_->invalidate();
  timer_.reset();
}

// The line's top moves down two points a step, from −119 to 121, then starts again at the top.
void QVQRCodeScanController::animation1() {
  // Without a camera there is no line to move.
  if (!line_) return;
  if (!upOrdown_) {
    num_ += 1;
    // num 1 puts the top at 2 − 121 = −119; at num 121 (2·121 ≥ 242) it is at 121 and the phase
    // flips.
    line_->setFrame({kLineInset, 2.0 * num_ - kHalfLine, kLineSide, kHalfLine});
    if (2 * num_ >= kLineSide) upOrdown_ = true;
  } else {
    // The frame mirrors the first phase, so num 120 puts the top back at −119 and num 0 at 121:
    // the line always runs downward.
    num_ -= 1;
    line_->setFrame({kLineInset, kHalfLine - 2.0 * num_, kLineSide, kHalfLine});
    if (num_ <= 0) upOrdown_ = false;
  }
}

void QVQRCodeScanController::didOutputMetadataObjects(camera::MetadataOutput& from,
                                                      const std::vector<camera::MetadataObject>& objects) {
  // A report of an earlier session, or one after the scan has ended, reads nothing.
  if (&from != output_.get() || !session_ || !session_->isRunning()) return;
  // A picture without a code: the camera and the line go on.
  if (objects.empty()) return;
  // Only the first object is read; others in the same report are ignored.
  const std::string scanResult = objects.front().stringValue;
  fnd::log("ReadableCode = " + scanResult);
  // Held strongly so that a handler that closes the scanner cannot destroy it before stopScanning
  // runs.
  auto keep = sharedAs<QVQRCodeScanController>();
  if (scanSuccessHandler_) scanSuccessHandler_(*this, scanResult);
  stopScanning();
  // Without a session, later reports fail the check above, and the next rescan builds a new one.
  session_.reset();
}

void QVQRCodeScanController::stopScanning() {
  if (session_) session_->stopRunning();
  invalidTimer();
}

// The camera and the timer stop before the page is dismissed.
void QVQRCodeScanController::back() {
  stopScanning();
  dismissViewController(true);
}
