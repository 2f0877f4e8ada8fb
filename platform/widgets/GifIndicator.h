#pragma once
// GifIndicator: the loading indicator shown around requests. A 100 × 100 point rounded square
// (corner radius 10, a faint border) in the middle of the key window, above what was there,
// playing the bundle's "tiaozhuanjiazai2.gif" over and over. Class calls; show() while it
// shows and dismiss() while it does not change nothing. It covers only its square: touches
// elsewhere go to the screen. Main thread only; without a key window show() does nothing.
#include <memory>

#include "ui/View.h"

namespace ui {

class ImageView;

class GifIndicator : public View {
 public:
  static void show();
  static void dismiss();
  static bool isShowing();
  // The indicator on screen (null when none shows).
  static std::shared_ptr<GifIndicator> current();

  static constexpr const char* kImageName = "tiaozhuanjiazai2.gif";
  static constexpr double kSide = 100;
  static constexpr double kCornerRadius = 10;

  GifIndicator();
  ~GifIndicator() override;
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

 private:
  std::shared_ptr<ImageView> imageView_;
};

}  // namespace ui
