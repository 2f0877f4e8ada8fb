#include "widgets/DarkBlurView.h"

#include "render/Painter.h"

namespace ui {

DarkBlurView::DarkBlurView() = default;

DarkBlurView::DarkBlurView(const Rect& frame) : View(frame) {}

void DarkBlurView::drawRect(gfx::Painter& painter, const Rect&) {
  if (cornerRadius() > 0)
    painter.fillRoundedRect(bounds(), cornerRadius(), kTint);
  else
    painter.fillRect(bounds(), kTint);
}

}  // namespace ui
