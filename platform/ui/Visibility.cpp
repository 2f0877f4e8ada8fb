/*
 * Decides whether a person can see a view. visibleScreenRect needs the view and every ancestor
 * shown, a Window that is not hidden at the root, and a non-empty box once trimmed by the screen
 * and by each clipping ancestor. A process-wide flag adds whether the host shows the screen at
 * all, and a process reset sets it back to true.
 */
#include "ui/Visibility.h"

#include <algorithm>

#include "foundation/ProcessReset.h"
#include "ui/Application.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

namespace {
bool g_screenShown = true;
}  // namespace

bool isShown(const View& v) { return !v.isHidden() && v.alpha() >= 0.01f; }

Rect screenRect(const View& v) {
  Rect b = v.bounds();
  // All four corners are mapped because a rotating transform can put any one of them at an
  // extreme; the min/max box of the four then covers the rotated bounds.
  Point c[4] = {v.convertToScreen({b.minX(), b.minY()}), v.convertToScreen({b.maxX(), b.minY()}),
                v.convertToScreen({b.minX(), b.maxY()}), v.convertToScreen({b.maxX(), b.maxY()})};
  double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<Rect> visibleScreenRect(const View& view) {
  for (const View* v = &view; v; v = v->superview())
    if (!isShown(*v)) return std::nullopt;
  const View* root = &view;
  while (root->superview()) root = root->superview();
  auto* window = dynamic_cast<const Window*>(root);
  if (!window || window->isHidden()) return std::nullopt;
  Rect r = screenRect(view).intersection(Application::screenBounds());
  // The walk stops once the rectangle is empty, since further intersections cannot make it grow
  // again.
  for (const View* v = view.superview(); v && !r.isEmpty(); v = v->superview())
    if (v->clipsToBounds()) r = r.intersection(screenRect(*v));
  if (r.isEmpty()) return std::nullopt;
  return r;
}

bool isScreenShown() { return g_screenShown; }

void setScreenShown(bool shown) {
  if (shown == g_screenShown) return;
  g_screenShown = shown;
  // What waited for the screen draws now.
  markDisplayChanged();
}

namespace {
const bool screenShownResetRegistered =
    fnd::registerProcessReset(fnd::ResetLayer::UI, [] { g_screenShown = true; });
}  // namespace

}  // namespace ui
