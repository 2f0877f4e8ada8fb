#pragma once
// DarkBlurView: the dark frosted backdrop of covers and sheets. It shows what lies beneath it
// (the windows below, its ancestors' own drawing and the siblings drawn before it; never its
// own subviews) blurred and darkened by kTint, so nothing beneath can be read. The picture
// beneath is taken at a reduced scale on a drawn frame after any change of the display, and
// blurred only when it differs from the last one: a sheet scrolling over a still page costs a
// small render per frame, not a blur.
// Drawn from model values: an animation beneath shows at its end. Rounded by the view's corner
// radius; takes touches like any view, so a cover made of it keeps taps from what is underneath.
#include <cstdint>
#include <memory>

#include "ui/View.h"

namespace gfx {
class Bitmap;
}

namespace ui {

class DarkBlurView : public View {
 public:
  static constexpr Color kTint = Color::rgb255(28, 28, 30, 0.72f);
  // Pixels per point of the picture beneath, and how far (in points) each of the blur's three
  // box passes reaches.
  static constexpr double kSampleScale = 0.5;
  static constexpr double kBlurRadius = 8;

  DarkBlurView();
  explicit DarkBlurView(const Rect& frame);
  ~DarkBlurView() override;

  void drawRect(gfx::Painter& painter, const Rect& rect) override;

  // How many times a changed picture beneath has been blurred.
  std::uint64_t blurCount() const { return blurs_; }

 protected:
  bool showsWhatLiesBeneath() const override { return true; }

 private:
  std::shared_ptr<gfx::Bitmap> captureBeneath();

  std::shared_ptr<gfx::Bitmap> beneath_;  // the last picture taken, to tell a change
  std::shared_ptr<gfx::Bitmap> frosted_;  // it blurred and darkened
  std::uint64_t blurs_ = 0;
  unsigned long long lookedAt_ = 0;  // the display generation of the last picture taken
};

}  // namespace ui
