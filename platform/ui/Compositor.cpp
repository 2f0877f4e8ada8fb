#include "ui/Compositor.h"

#include <cmath>

#include "foundation/RunLoop.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

Compositor::Compositor() : Compositor(Application::screenSize(), Application::screenScale()) {}

Size Compositor::pixelSize(Size screen, double scale) {
  if (!(scale > 0)) scale = 1;
  return {std::ceil(screen.width * scale - 1e-6), std::ceil(screen.height * scale - 1e-6)};
}

Compositor::Compositor(Size screen, double scale) : screen_(screen), scale_(scale > 0 ? scale : 1) {
  const Size pixels = pixelSize(screen, scale_);
  bitmap_ = gfx::Bitmap::create(int(pixels.width), int(pixels.height));
}

Compositor::~Compositor() = default;

void Compositor::setClearColor(const Color& c) {
  clear_ = c;
  drawnOnce_ = false;
}

bool Compositor::needsRender() const {
  if (!drawnOnce_ || layoutPending()) return true;
  if (displayGeneration() != drawnGeneration_) return true;
  // Something animated was still moving when the last frame was drawn.
  return drawnAt_ < lastAnimationEnd();
}

bool Compositor::render() {
  if (layoutPending()) Application::shared().layoutIfNeeded();
  if (!needsRender()) return false;
  renderNow();
  return true;
}

void Compositor::renderNow() {
  Application::shared().layoutIfNeeded();
  double now = fnd::Clock::current().now();
  {
    gfx::Painter p(bitmap_, scale_);
    p.clear(clear_);
    auto windows = Application::shared().windows();
    for (auto& w : windows) w->render(p, now);
  }
  View::trimRetainedContent();
  drawnGeneration_ = displayGeneration();
  drawnAt_ = now;
  drawnOnce_ = true;
  ++frames_;
}

}  // namespace ui
