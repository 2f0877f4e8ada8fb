#pragma once
// PageControl: a row of dots, one per page, the current one highlighted. Dots are 7 points
// across, 16 points apart, centred in the bounds; custom images may replace them (pageImage for
// the others, currentPageImage for the current page). A tap left or right of the middle moves
// one page back or on and sends ValueChanged (screens that only show the dots switch user
// interaction off). Hidden with a single page when hidesForSinglePage is set, and with none.
#include "ui/Control.h"
#include "ui/Image.h"

namespace ui {

class PageControl : public Control {
 public:
  static constexpr double kDotSize = 7;
  static constexpr double kDotSpacing = 16;  // centre to centre

  PageControl();
  explicit PageControl(const Rect& frame);
  ~PageControl() override;

  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int n);
  // Kept within 0 … numberOfPages − 1.
  int currentPage() const { return current_; }
  void setCurrentPage(int page);
  bool hidesForSinglePage() const { return hidesForSingle_; }
  void setHidesForSinglePage(bool h);

  Color pageIndicatorTintColor() const { return dotColor_; }
  void setPageIndicatorTintColor(const Color& c);
  Color currentPageIndicatorTintColor() const { return currentColor_; }
  void setCurrentPageIndicatorTintColor(const Color& c);
  const ImagePtr& pageImage() const { return pageImage_; }
  void setPageImage(ImagePtr image);
  const ImagePtr& currentPageImage() const { return currentImage_; }
  void setCurrentPageImage(ImagePtr image);

  // Room the dots of n pages take.
  static Size sizeForNumberOfPages(int n);
  // Where dot i is drawn, in the control's coordinates.
  Rect dotRect(int index) const;
  // Whether the control draws anything (not hidden for a single page, some page).
  bool showsDots() const;

  Size sizeThatFits(Size size) const override;
  void drawRect(gfx::Painter& p, const Rect& rect) override;
  void touchesEnded(const TouchSet& touches) override;

 private:
  int pages_ = 0;
  int current_ = 0;
  bool hidesForSingle_ = false;
  Color dotColor_ = Color::white(1, 0.35f);
  Color currentColor_ = Color::white();
  ImagePtr pageImage_, currentImage_;
};

}  // namespace ui
