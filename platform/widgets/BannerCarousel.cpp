/*
 * Builds a wrapping, paging carousel from a scroll view, a row of image views and a page control,
 * and drives it from the scroll view's delegate callbacks and a repeating timer. rebuildPages
 * creates the pages and forces a layout, which sizes the content and puts the offset on the first
 * real banner. While wrapping, page numbers (pageAt) are one more than banner numbers
 * (currentIndex), and settle jumps from either copy to the matching real page once a scroll comes
 * to rest. The timer calls turn, which settles first and then animates one page on.
 */
#include "widgets/BannerCarousel.h"

#include <cmath>

#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "render/Painter.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/PageControl.h"
#include "ui/Visibility.h"

namespace ui {

namespace {

// Height of the band along the bottom of the carousel where the page control lies over the
// banners.
constexpr double kDotsHeight = 20;

// A page dot of `fill` in a ring of `ring`: white dots alone vanish on a light banner, dark ones on
// a dark banner, so each dot carries both shades.
ImagePtr ringedDot(const Color& fill, const Color& ring) {
  const double d = PageControl::kDotSize;
  return Image::render({d, d}, Application::screenScale(), [&](gfx::Painter& p) {
    // The ring fills the whole dot and the fill is inset one point on each side, so the ring shows
    // as a one-point border.
    p.fillEllipse({0, 0, d, d}, ring);
    p.fillEllipse({1, 1, d - 2, d - 2}, fill);
  });
}

}  // namespace

BannerCarousel::BannerCarousel() { init(); }

BannerCarousel::BannerCarousel(const Rect& frame, ImagePtr placeholder)
    : View(frame), placeholder_(std::move(placeholder)) {
  init();
}

BannerCarousel::~BannerCarousel() { stopTimer(); }

void BannerCarousel::init() {
  setClipsToBounds(true);
  scroll_ = std::make_shared<ScrollView>(bounds());
  scroll_->setPagingEnabled(true);
  scroll_->setBounces(false);
  scroll_->setShowsHorizontalScrollIndicator(false);
  scroll_->setShowsVerticalScrollIndicator(false);
  scroll_->setScrollsToTop(false);
  scroll_->setDelegate(this);
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->addTarget(this, &BannerCarousel::tapped);
  scroll_->addGestureRecognizer(tap);
  addSubview(scroll_);

  dots_ = std::make_shared<PageControl>();
  dots_->setUserInteractionEnabled(false);
  dots_->setHidesForSinglePage(true);
  dots_->setPageImage(ringedDot(Color::white(0, 0.45f), Color::white(1, 0.9f)));
  dots_->setCurrentPageImage(ringedDot(Color::white(), Color::white(0, 0.45f)));
  addSubview(dots_);
  // Runs last because it uses both scroll_ and dots_.
  rebuildPages();
}

void BannerCarousel::setImageURLs(std::vector<std::string> urls) {
  urls_ = std::move(urls);
  rebuildPages();
  // startTimer itself does nothing with fewer than two banners.
  if (window()) startTimer();
}

void BannerCarousel::setPlaceholderImage(ImagePtr image) {
  placeholder_ = std::move(image);
  loadImages();
}

void BannerCarousel::setImageLoader(ImageLoader loader) {
  loader_ = std::move(loader);
  loadImages();
}

void BannerCarousel::setAutoScrollInterval(double seconds) {
  // NaN and infinities become 0, which startTimer treats as no turning.
  interval_ = std::isfinite(seconds) ? seconds : 0;
  if (window()) startTimer();
}

void BannerCarousel::rebuildPages() {
  for (auto& p : pages_) p->removeFromSuperview();
  pages_.clear();
  // The two copies are added only when wrapping; an empty or single-banner list still gets one
  // page, so the placeholder shows.
  std::size_t count = wraps() ? urls_.size() + 2 : 1;
  for (std::size_t i = 0; i < count; ++i) {
    auto page = std::make_shared<ImageView>();
    page->setContentMode(ContentMode::ScaleAspectFill);
    page->setClipsToBounds(true);
    scroll_->addSubview(page);
    pages_.push_back(std::move(page));
  }
  dots_->setNumberOfPages(int(urls_.size()));
  dots_->setCurrentPage(0);
  loadImages();
  // -1 matches no real width, so the layout below resets the content size and moves to the first
  // banner even if the width is unchanged.
  laidOutWidth_ = -1;
  setNeedsLayout();
  layoutIfNeeded();
}

void BannerCarousel::loadImages() {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const auto& page = pages_[i];
    page->setImage(placeholder_);
    if (urls_.empty()) continue;
    // Page 0 and the last page of a wrapping carousel are the copies of the last and first banner.
    std::size_t n = urls_.size();
    // With 3 banners, pages 0 to 4 show banners 2, 0, 1, 2, 0.
    std::size_t banner = wraps() ? (i + n - 1) % n : i;
    if (loader_) loader_(page, urls_[banner], placeholder_);
  }
}

void BannerCarousel::layoutSubviews() {
  View::layoutSubviews();
  Rect b = bounds();
  // Read before the scroll view is resized, because pageAt divides the old offset by the scroll
  // view's width; a width change then keeps the same banner.
  int index = laidOutWidth_ < 0 ? 0 : currentIndex();  // new pages start at the first banner
  scroll_->setFrame({0, 0, b.width(), b.height()});
  for (std::size_t i = 0; i < pages_.size(); ++i)
    pages_[i]->setFrame({double(i) * b.width(), 0, b.width(), b.height()});
  dots_->setFrame({0, b.height() - kDotsHeight, b.width(), kDotsHeight});
  // Frames follow every layout, but the content size and offset are reset only when the width
  // changes, so a layout pass during a scroll leaves the offset alone.
  if (b.width() == laidOutWidth_) return;
  laidOutWidth_ = b.width();
  scroll_->setContentSize({b.width() * double(pages_.size()), b.height()});
  showPage(wraps() ? index + 1 : 0);
}

int BannerCarousel::pageAt() const {
  double w = scroll_->bounds().width();
  // With no width yet the offset means nothing, so this reports the first banner's page.
  if (w <= 0) return wraps() ? 1 : 0;
  return int(std::lround(scroll_->contentOffset().x / w));
}

int BannerCarousel::currentIndex() const {
  if (!wraps()) return 0;
  int n = int(urls_.size());
  // Adding n keeps the remainder non-negative: with 3 banners, page 0 gives ((-1 % 3) + 3) % 3 =
  // 2, and page 4 gives 0.
  return ((pageAt() - 1) % n + n) % n;
}

void BannerCarousel::showPage(int page) { scroll_->setContentOffset({page * scroll_->bounds().width(), 0}); }

void BannerCarousel::settle() {
  if (!wraps()) return;
  int page = pageAt();
  // Only the copies (page 0 and page n + 1) move. The jump is not animated and the copy shows the
  // same image, so nothing visible changes.
  if (page <= 0 || page >= int(urls_.size()) + 1) showPage(currentIndex() + 1);
}

void BannerCarousel::turn() {
  if (!wraps() || scroll_->isTracking() || scroll_->isDragging()) return;
  // A turn nobody sees would only redraw the screen for nothing: scrolled away, or the window
  // minimised. The next turn after it shows again moves on.
  if (!canBeSeen(*this)) return;
  // Settling first keeps the step inside the content: from the copy at page n + 1 it moves from
  // page 1 to 2 instead of past the end.
  settle();
  // This scroll is animated; scrollViewDidEndScrollingAnimation settles it if it lands on a copy.
  scroll_->setContentOffset({(pageAt() + 1) * scroll_->bounds().width(), 0}, true);
}

bool BannerCarousel::isAutoScrolling() const { return timer_ && timer_->isValid(); }

void BannerCarousel::startTimer() {
  // Any running timer goes first, so at most one timer exists and each start waits a full
  // interval.
  stopTimer();
  if (!wraps() || interval_ <= 0 || !window()) return;
  // The timer's block reaches the carousel only through this weak pointer.
  std::weak_ptr<BannerCarousel> weak = weakAs<BannerCarousel>();
  timer_ = fnd::Timer::scheduled(interval_, true, fnd::weakly(weak, [](const auto& self, fnd::Timer&) { self->turn(); }));
}

void BannerCarousel::stopTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void BannerCarousel::didMoveToWindow() {
  View::didMoveToWindow();
  if (window())
    startTimer();
  else
    stopTimer();
}

void BannerCarousel::tapped() {
  if (urls_.empty()) return;
  // The index comes from the page nearest the current offset, which is the same page the snap
  // below moves to.
  int index = currentIndex();
  // A tap during a turn stops the content between two pages; it comes to rest on the one
  // reported.
  double w = scroll_->bounds().width();
  if (wraps() && w > 0 && scroll_->contentOffset().x != pageAt() * w) {
    scroll_->setContentOffset({pageAt() * w, 0}, true);
  }
  if (auto d = delegate_.lock()) d->bannerCarouselDidSelectItem(*this, index);
  if (onSelect_) onSelect_(index);
}

// A copy maps to its banner, so the dot is already right while a turn passes through a copy.
void BannerCarousel::scrollViewDidScroll(ScrollView*) { dots_->setCurrentPage(currentIndex()); }

void BannerCarousel::scrollViewWillBeginDragging(ScrollView*) { stopTimer(); }

void BannerCarousel::scrollViewDidEndDragging(ScrollView*, bool decelerate) {
  // Without deceleration, no didEndDecelerating will follow, so a drag that ends on a copy is
  // settled here.
  if (!decelerate) settle();
  startTimer();
}

void BannerCarousel::scrollViewDidEndDecelerating(ScrollView*) { settle(); }

void BannerCarousel::scrollViewDidEndScrollingAnimation(ScrollView*) { settle(); }

}  // namespace ui
