/*
 * Shows a set of images full screen in a window of its own, one page per image in a paging scroll
 * view, with a "k/n" label above them. show() builds the window, pager, pages and label, places
 * the pager at index_ and fades in; the scroll callback keeps index_ and the label in step with
 * swipes; dismiss() fades out and hides the window. Index and count may be set in any order before
 * show(), which is where the index is finally clamped to the count.
 */
#include "widgets/ImageBrowser.h"

#include <algorithm>
#include <cmath>

#include "ui/Animation.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace ui {

namespace {
constexpr double kLabelTop = 30;
constexpr double kLabelHeight = 30;
}  // namespace

ImageBrowser::ImageBrowser() {
  setBackgroundColor(Color::black());
  setIdentifier("imageBrowser");
  setAutoresizingMask(FlexibleWidth | FlexibleHeight);
}

ImageBrowser::~ImageBrowser() = default;

void ImageBrowser::setCurrentImageIndex(int index) {
  // Before show() there is no pager, so only the lower bound applies here; show() clamps to the
  // count, e.g. index 7 with 4 images becomes 3.
  index_ = std::max(0, index);
  if (!pager_) return;
  index_ = std::min(index_, std::max(0, count_ - 1));
  pager_->setContentOffset({index_ * pager_->width(), 0});
  refreshLabel();
}

void ImageBrowser::setImageCount(int count) { count_ = std::max(0, count); }

ImageView* ImageBrowser::imageViewAt(int index) const {
  return index >= 0 && std::size_t(index) < pages_.size() ? pages_[std::size_t(index)].get() : nullptr;
}

void ImageBrowser::show() {
  // With no images, or while the last window is still alive, this does nothing, so repeated calls
  // build one window.
  if (count_ <= 0 || !window_.expired()) return;
  index_ = std::min(index_, count_ - 1);
  closing_ = false;

  auto window = std::make_shared<Window>();
  window->setWindowLevel(kWindowLevel);
  window->setBackgroundColor(Color::clear());
  setFrame(window->bounds());
  window->addSubview(shared());

  pager_ = std::make_shared<ScrollView>(bounds());
  pager_->setPagingEnabled(true);
  pager_->setShowsHorizontalScrollIndicator(false);
  pager_->setShowsVerticalScrollIndicator(false);
  pager_->setScrollsToTop(false);
  addSubview(pager_);
  pages_.clear();
  for (int i = 0; i < count_; ++i) {
    auto page = std::make_shared<ImageView>();
    page->setContentMode(ContentMode::ScaleAspectFit);
    page->setClipsToBounds(true);
    if (auto d = delegate_.lock()) page->setImage(d->placeholderImageForIndex(*this, i));
    pager_->addSubview(page);
    pages_.push_back(std::move(page));
  }

  indexLabel_ = std::make_shared<Label>();
  indexLabel_->setTextColor(Color::white());
  indexLabel_->setFont(Font::boldSystem(18));
  indexLabel_->setTextAlignment(TextAlignment::Center);
  indexLabel_->setIdentifier("imageBrowserIndex");
  addSubview(indexLabel_);

  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->addTarget(this, &ImageBrowser::dismiss);
  addGestureRecognizer(tap);

  window_ = window;
  layoutSubviews();
  // The delegate is attached only after layout, so scroll callbacks from the frame and
  // content-size changes, if any, cannot overwrite index_ before setCurrentImageIndex places the
  // pager.
  pager_->setDelegate(this);
  setCurrentImageIndex(index_);

  setAlpha(0);
  window->setHidden(false);
  animate(kFadeDuration, [this] { setAlpha(1); });
}

void ImageBrowser::dismiss() {
  if (closing_ || window_.expired()) return;
  closing_ = true;
  // The completion holds a strong reference so the browser outlives the fade; closing_ stops a
  // second tap from starting another fade.
  auto self = std::static_pointer_cast<ImageBrowser>(shared());
  animate(kFadeDuration, [this] { setAlpha(0); }, [self](bool) {
    if (auto w = self->window_.lock()) w->setHidden(true);
    self->removeFromSuperview();
  });
}

void ImageBrowser::layoutSubviews() {
  View::layoutSubviews();
  if (!pager_) return;
  Rect b = bounds();
  pager_->setFrame(b);
  pager_->setContentSize({b.width() * count_, b.height()});
  for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->setFrame({b.width() * double(i), 0, b.width(), b.height()});
  indexLabel_->setFrame({0, kLabelTop, b.width(), kLabelHeight});
}

void ImageBrowser::scrollViewDidScroll(ScrollView* scrollView) {
  double w = scrollView->width();
  if (w <= 0 || count_ <= 0) return;
  // The page under most of the screen wins: width 375 and offset 600 give 1.6, rounded to page 2,
  // label "3/n".
  int index = std::clamp(int(std::lround(scrollView->contentOffset().x / w)), 0, count_ - 1);
  if (index == index_) return;
  index_ = index;
  refreshLabel();
}

void ImageBrowser::refreshLabel() {
  if (indexLabel_) indexLabel_->setText(std::to_string(index_ + 1) + "/" + std::to_string(count_));
}

}  // namespace ui
