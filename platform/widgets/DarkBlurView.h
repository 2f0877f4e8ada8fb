#pragma once
// DarkBlurView: the dark frosted backdrop of covers and sheets. What lies beneath is not
// blurred; it shows through a near-black layer at kTint's alpha, which reads the same at a
// glance and costs one fill. Rounded by the view's corner radius; takes touches like any view,
// so a cover made of it keeps taps from what is underneath.
#include "ui/View.h"

namespace ui {

class DarkBlurView : public View {
 public:
  static constexpr Color kTint = Color::rgb255(28, 28, 30, 0.72f);

  DarkBlurView();
  explicit DarkBlurView(const Rect& frame);

  void drawRect(gfx::Painter& painter, const Rect& rect) override;
};

}  // namespace ui
