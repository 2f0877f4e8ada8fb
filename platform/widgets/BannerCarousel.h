#pragma once
// BannerCarousel: banners paged sideways that turn by themselves, with page dots (each ringed in
// the other shade, so they show on light and dark banners alike), reporting
// the index of the banner tapped.
//
// Pages: one image view a banner address in a paging scroll view, with a copy of the last
// banner before the first and of the first after the last, so turning on from the last banner
// slides on to the first (and back from the first to the last) and the carousel then puts
// itself on the real page without a visible jump. An empty list shows the placeholder image;
// a single banner neither scrolls nor turns, and shows no dots.
//
// Images: this area sits below net, so it loads nothing itself. The app supplies the loader
// (net::setImageWithURL fits it); it is handed every page's image view with its address and
// the placeholder, after the placeholder is shown. Without one, every page shows the placeholder.
//
// Turning: every autoScrollInterval seconds on the fnd::Clock the next page slides in. A
// finger dragging the banners stops the turning; it starts again, a full interval later,
// when the finger lifts. The timer runs only while the carousel is in a window and holds the
// carousel weakly, so a carousel that leaves its window stops and one that is released is gone.
// A turn is skipped while nobody can see the carousel (ui::canBeSeen: scrolled off the screen,
// clipped away, the window minimised), which would redraw the screen for nothing.
//
// Taps: the delegate's bannerCarouselDidSelectItem and the onSelect block get the index of the
// banner shown (0 … count − 1), whichever copy shows it; an empty carousel reports nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/DelegateRef.h"
#include "ui/Image.h"
#include "ui/ScrollView.h"

namespace fnd {
class Timer;
}

namespace ui {

class BannerCarousel;
class ImageView;
class PageControl;

class BannerCarouselDelegate {
 public:
  virtual ~BannerCarouselDelegate() = default;
  virtual void bannerCarouselDidSelectItem(BannerCarousel& carousel, int index) = 0;
};

class BannerCarousel : public View, public ScrollViewDelegate {
 public:
  static constexpr double kDefaultAutoScrollInterval = 2.0;
  // The shape of net::setImageWithURL: `carousel->setImageLoader([](auto& v, auto& url, auto& ph) {
  // net::setImageWithURL(v, url, ph); });`
  using ImageLoader =
      std::function<void(const std::shared_ptr<ImageView>& view, const std::string& url, const ImagePtr& placeholder)>;

  BannerCarousel();
  explicit BannerCarousel(const Rect& frame, ImagePtr placeholder = nullptr);
  ~BannerCarousel() override;

  const std::vector<std::string>& imageURLs() const { return urls_; }
  // Rebuilds the pages and shows the first banner.
  void setImageURLs(std::vector<std::string> urls);
  const ImagePtr& placeholderImage() const { return placeholder_; }
  void setPlaceholderImage(ImagePtr image);
  // Set before the addresses, or they are loaded again with the new loader.
  void setImageLoader(ImageLoader loader);

  double autoScrollInterval() const { return interval_; }
  // Seconds between turns; 0 or less stops the turning.
  void setAutoScrollInterval(double seconds);

  const DelegateRef<BannerCarouselDelegate>& delegate() const { return delegate_; }
  void setDelegate(DelegateRef<BannerCarouselDelegate> d) { delegate_ = std::move(d); }
  void setOnSelect(std::function<void(int index)> block) { onSelect_ = std::move(block); }

  // Index of the banner shown (0 with none).
  int currentIndex() const;
  // Whether the carousel turns by itself now.
  bool isAutoScrolling() const;

  ScrollView* scrollView() const { return scroll_.get(); }
  PageControl* pageControl() const { return dots_.get(); }
  // The image views of the pages in order, copies included (count + 2 of them with two or more
  // banners).
  const std::vector<std::shared_ptr<ImageView>>& pageViews() const { return pages_; }

  void layoutSubviews() override;
  void didMoveToWindow() override;

  void scrollViewDidScroll(ScrollView* scrollView) override;
  void scrollViewWillBeginDragging(ScrollView* scrollView) override;
  void scrollViewDidEndDragging(ScrollView* scrollView, bool decelerate) override;
  void scrollViewDidEndDecelerating(ScrollView* scrollView) override;
  void scrollViewDidEndScrollingAnimation(ScrollView* scrollView) override;

 private:
  void init();
  void rebuildPages();
  void loadImages();
  bool wraps() const { return urls_.size() > 1; }
  int pageAt() const;  // page of the scroll view nearest its offset
  void showPage(int page);
  void settle();       // from a copy onto the real page
  void turn();
  void startTimer();
  void stopTimer();
  void tapped();

  std::vector<std::string> urls_;
  ImagePtr placeholder_;
  ImageLoader loader_;
  double interval_ = kDefaultAutoScrollInterval;
  DelegateRef<BannerCarouselDelegate> delegate_;
  std::function<void(int)> onSelect_;

  std::shared_ptr<ScrollView> scroll_;
  std::shared_ptr<PageControl> dots_;
  std::vector<std::shared_ptr<ImageView>> pages_;
  std::shared_ptr<fnd::Timer> timer_;
  double laidOutWidth_ = -1;
};

}  // namespace ui
