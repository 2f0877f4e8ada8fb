/*
 * Draws a row of page dots and lets a tap step the page. Setters clamp their input, store it and
 * request a redraw. Drawing centres one dot or image per page in the bounds, kDotSpacing apart. A
 * tap on the left or right half of the control moves one page back or forward, and sends
 * ValueChanged only when the page really changes.
 */
#include "ui/PageControl.h"

#include <algorithm>

#include "render/Painter.h"

namespace ui {

// Height 37 matches the height sizeForNumberOfPages reports.
PageControl::PageControl() : PageControl(Rect{0, 0, 0, 37}) {}
PageControl::PageControl(const Rect& frame) : Control(frame) {}
PageControl::~PageControl() = default;

void PageControl::setNumberOfPages(int n) {
  pages_ = std::max(0, n);
  // Keeps the current page in range: with 5 pages on page 4, setting 3 pages moves to page 2; with
  // 0 pages it becomes 0.
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
  setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
  // Out-of-range pages are clamped rather than refused: page 9 of 3 becomes 2, and an unchanged
  // page does not redraw.
  page = std::clamp(page, 0, std::max(0, pages_ - 1));
  if (page == current_) return;
  current_ = page;
  setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool h) {
  hidesForSingle_ = h;
  setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(const Color& c) {
  dotColor_ = c;
  setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(const Color& c) {
  currentColor_ = c;
  setNeedsDisplay();
}

void PageControl::setPageImage(ImagePtr image) {
  pageImage_ = std::move(image);
  setNeedsDisplay();
}

void PageControl::setCurrentPageImage(ImagePtr image) {
  currentImage_ = std::move(image);
  setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int n) {
  if (n <= 0) return {0, 37};
  // Width: the spans between dot centres, one full dot, and an 8-point margin on each side; 3
  // pages give 2 × kDotSpacing + kDotSize + 16.
  return {(n - 1) * kDotSpacing + kDotSize + 2 * 8, 37};
}

Size PageControl::sizeThatFits(Size) const { return sizeForNumberOfPages(pages_); }

bool PageControl::showsDots() const { return pages_ > 1 || (pages_ == 1 && !hidesForSingle_); }

Rect PageControl::dotRect(int index) const {
  Rect b = bounds();
  double total = (pages_ - 1) * kDotSpacing;
  // The centres are spread evenly around midX: for 3 pages they fall at midX − kDotSpacing, midX
  // and midX + kDotSpacing.
  double cx = b.midX() - total / 2 + index * kDotSpacing;
  // The current page uses its own image when set, else the shared page image; with no image the
  // dot is a kDotSize square.
  ImagePtr img = index == current_ ? (currentImage_ ? currentImage_ : pageImage_) : pageImage_;
  Size s = img ? img->size() : Size{kDotSize, kDotSize};
  return {cx - s.width / 2, b.midY() - s.height / 2, s.width, s.height};
}

void PageControl::drawRect(gfx::Painter& p, const Rect&) {
  if (!showsDots()) return;
  for (int i = 0; i < pages_; ++i) {
    Rect r = dotRect(i);
    bool cur = i == current_;
    ImagePtr img = cur ? (currentImage_ ? currentImage_ : pageImage_) : pageImage_;
    if (img)
      img->draw(p, r);
    else
      p.fillEllipse(r, cur ? currentColor_ : dotColor_);
  }
}

void PageControl::touchesEnded(const TouchSet& touches) {
  const Touch* t = anyTouch(touches);
  // The strong reference keeps the control alive while its action handlers run, even if one of
  // them removes it.
  auto self = weak_from_this().lock();
  if (t && isEnabled() && showsDots() && bounds().contains(t->locationIn(this))) {
    int next = t->locationIn(this).x < bounds().midX() ? current_ - 1 : current_ + 1;
    // showsDots() has ensured at least one page, so pages_ − 1 is not below 0 and the clamp range
    // is valid; a tap left of centre on page 0 gives −1, clamps to 0 and sends nothing.
    next = std::clamp(next, 0, pages_ - 1);
    if (next != current_) {
      setCurrentPage(next);
      sendActionsForControlEvents(ControlEvents::ValueChanged);
    }
  }
  // The base handler runs whether or not the page changed.
  Control::touchesEnded(touches);
}

}  // namespace ui
