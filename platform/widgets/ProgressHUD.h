#pragma once
// ProgressHUD: the modal status indicator. A dark rounded panel in the middle of the key
// window, above everything on it, with a turning wheel (busy), a mark (information, success,
// error) or a given image, and a status text below.
//
// Class calls only; one indicator at a time: a new call replaces what shows (its style, text,
// mask and timer). Busy stays until dismiss(); information, success, error and image go away
// by themselves after displayDuration(text) on the fnd::Clock. Fade in and out take 0.15 s;
// a dismissed indicator stops taking touches at once.
//
// Masks: None lets every touch through (the panel too); Clear takes every touch and draws
// nothing; Black (also called Dark) dims the whole window with black at 50 % and takes every
// touch. The keyboard, a window of its own, is masked alike while it is up. A tap on the mask of
// an indicator that goes by itself takes it away at once (the tap is seen, and the next one
// reaches the screen); a busy indicator keeps every touch. Calls without a mask use the default
// mask (None unless set).
//
// Main thread only. Without a key window the calls do nothing.
#include <memory>
#include <string>
#include <string_view>

#include "ui/View.h"

namespace fnd {
class Timer;
}

namespace ui {

class Label;
class ImageView;
class ActivityIndicatorView;

enum class ProgressHUDMaskType { None = 1, Clear = 2, Black = 3, Dark = Black };
enum class ProgressHUDStyle { Busy, Info, Success, Error, Image };

class ProgressHUD : public View {
 public:
  static void showBusy(std::string_view status = {});
  static void showBusy(std::string_view status, ProgressHUDMaskType mask);
  static void showInfo(std::string_view status);
  static void showInfo(std::string_view status, ProgressHUDMaskType mask);
  static void showSuccess(std::string_view status);
  static void showSuccess(std::string_view status, ProgressHUDMaskType mask);
  static void showError(std::string_view status);
  static void showError(std::string_view status, ProgressHUDMaskType mask);
  // A bundle image or any image (null: no picture) with a status; goes away like a success.
  static void showImage(ImagePtr image, std::string_view status);
  static void showImage(ImagePtr image, std::string_view status, ProgressHUDMaskType mask);
  static void dismiss();

  static bool isVisible();
  // The indicator on screen (null when none shows).
  static std::shared_ptr<ProgressHUD> current();
  static void setDefaultMaskType(ProgressHUDMaskType mask);
  static ProgressHUDMaskType defaultMaskType();
  // How long a self-dismissing indicator stays: 0.5 s + 0.06 s a character, at least 1.5 s
  // and at most 5 s.
  static double displayDuration(std::string_view status);

  static constexpr double kFadeDuration = 0.15;
  static constexpr double kMaskAlpha = 0.5;

  ProgressHUD();
  ~ProgressHUD() override;

  ProgressHUDStyle style() const { return style_; }
  const std::string& status() const { return status_; }
  ProgressHUDMaskType maskType() const { return mask_; }
  // The panel in the middle (its frame is current after layoutIfNeeded()).
  const std::shared_ptr<View>& panel() const { return panel_; }

  View* hitTest(Point point) override;
  void layoutSubviews() override;
  void drawRect(gfx::Painter& p, const Rect& rect) override;

 private:
  static void show(ProgressHUDStyle style, ImagePtr image, std::string_view status, ProgressHUDMaskType mask);
  void apply(ProgressHUDStyle style, ImagePtr image, std::string_view status, ProgressHUDMaskType mask);
  void fadeOut();

  ProgressHUDStyle style_ = ProgressHUDStyle::Busy;
  std::string status_;
  ProgressHUDMaskType mask_ = ProgressHUDMaskType::None;
  std::shared_ptr<View> panel_;
  std::shared_ptr<ImageView> mark_;
  std::shared_ptr<ActivityIndicatorView> wheel_;
  std::shared_ptr<Label> label_;
  std::shared_ptr<fnd::Timer> timer_;
  bool showing_ = false;
  unsigned long long showSerial_ = 0;
};

}  // namespace ui
