#pragma once
// The code scanner ("扫一扫"): the camera picture behind a 248-point scan window whose line runs
// down every 0.02 seconds, reading EAN-13, EAN-8, Code 128 and QR codes anywhere in the picture.
// The first code read goes to scanSuccessHandler and ends the scan; a report without a code does
// not. Without a camera the app may use, a hint stands on the orange background and nothing runs.
#include <functional>
#include <memory>
#include <string>

#include "foundation/RunLoop.h"
#include "services/Camera.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class QVQRCodeScanController : public ui::ViewController, public svc::camera::MetadataOutputDelegate {
 public:
  using ScanSuccessHandler = std::function<void(QVQRCodeScanController& scanner, const std::string& code)>;

  static constexpr double kWindowSide = 248;
  static constexpr double kLineSide = 242;
  static constexpr double kLineStep = 0.02;
  static constexpr const char* kHint = "将条形码图像置于矩形方框内，离手机摄像头10厘米左右，系统会自动识别。";
  static constexpr const char* kNoCamera = "请在访问限制中打开相机。";

  QVQRCodeScanController();
  ~QVQRCodeScanController() override;

  // The views of the screen (null while not made): the scan window, its hint, and the label shown
  // in their place without a usable camera.
  const std::shared_ptr<ui::ImageView>& scanWindow() const { return scanWindow_; }
  const std::shared_ptr<ui::Label>& hintLabel() const { return hintLabel_; }
  const std::shared_ptr<ui::Label>& noCameraLabel() const { return noCameraLabel_; }

  void setScanSuccessHandler(ScanSuccessHandler handler) { scanSuccessHandler_ = std::move(handler); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Built on first use; null again once a code has been read.
  std::shared_ptr<svc::camera::CaptureSession> session();
  // The session without building it.
  const std::shared_ptr<svc::camera::CaptureSession>& currentSession() const { return session_; }

  void rescanQRCode();
  void setupScanAnimation();
  void invalidTimer();
  void animation1();  // one step of the scan line
  void back();        // closes the scanner without a result

  void didOutputMetadataObjects(svc::camera::MetadataOutput& output,
                                const std::vector<svc::camera::MetadataObject>& objects) override;

 private:
  void stopScanning();

  int num_ = 0;
  bool upOrdown_ = false;  // false: the line moves on, true: it comes back
  std::shared_ptr<fnd::Timer> timer_;
  std::shared_ptr<svc::camera::CaptureDevice> device_;
  std::shared_ptr<svc::camera::CaptureDeviceInput> input_;
  std::shared_ptr<svc::camera::MetadataOutput> output_;
  std::shared_ptr<svc::camera::VideoPreviewLayer> previewLayer_;
  std::shared_ptr<ui::ImageView> line_;
  ScanSuccessHandler scanSuccessHandler_;

  std::shared_ptr<svc::camera::CaptureSession> session_;
  std::shared_ptr<ui::ImageView> scanWindow_;
  std::shared_ptr<ui::Label> hintLabel_;
  std::shared_ptr<ui::Label> noCameraLabel_;
  std::shared_ptr<ui::Button> backButton_;
};
