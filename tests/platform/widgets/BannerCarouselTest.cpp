/*
 * Tests for a looping banner carousel, driven by simulated time (runFor) and by touches sent
 * through the shared Application. The make() fixture places one carousel at the top of the test
 * window. Its loader records every URL and gives each URL an image of its own. A delegate and an
 * onSelect block both record tapped indexes. Pages hold a copy of the last banner before the first
 * and a copy of the first after the last, so the real first page rests at offset kWidth. Each test
 * must call make() before it touches carousel.
 */
#include "widgets/BannerCarousel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "render/Bitmap.h"
#include "ui/ImageView.h"
#include "ui/PageControl.h"
#include "ui/ScrollView.h"
#include "ui/Visibility.h"

namespace {

using ui::Point;

// kWidth is both the carousel's width and each page's width, so resting offsets are whole
// multiples of it; taps and drags aim at kTop + 50, which lies inside the 139-point-high carousel.
constexpr double kWidth = 375;
constexpr double kTop = 100;

// Delegate that appends every index the carousel reports as selected, in order.
struct Taps : ui::BannerCarouselDelegate {
  std::vector<int> indexes;
  void bannerCarouselDidSelectItem(ui::BannerCarousel&, int index) override { indexes.push_back(index); }
};

class BannerCarouselTest : public WidgetTest {
 protected:
  // A carousel across the top of the window whose loader records each address and shows a
  // picture of its own per address.
  void make(std::vector<std::string> urls) {
    // The loader is set before the URLs, so the loads the tests compare are the ones setImageURLs
    // starts.
    carousel = std::make_shared<ui::BannerCarousel>(ui::Rect{0, kTop, kWidth, 139}, placeholder);
    carousel->setImageLoader([this](const std::shared_ptr<ui::ImageView>& view, const std::string& url,
                                   const ui::ImagePtr& ph) {
      // Each page view must be handed the carousel's own placeholder and still be showing it when
      // its load starts.
      EXPECT_EQ(ph, placeholder);
      loads.push_back(url);
      EXPECT_EQ(view->image(), placeholder);
      view->setImage(pictureOf(url));
    });
    carousel->setImageURLs(std::move(urls));
    carousel->setDelegate(taps);
    // Both selection paths are recorded so tests can check that the delegate and the block report
    // the same indexes.
    carousel->setOnSelect([this](int index) { blockIndexes.push_back(index); });
    // Being in the window is what lets the carousel turn; the removal test shows turning stops
    // once it leaves.
    window->addSubview(carousel);
  }
  // Created on first use and cached, so asking again for the same URL returns the same pointer and
  // image comparisons by pointer hold.
  ui::ImagePtr pictureOf(const std::string& url) {
    auto& p = pictures[url];
    if (!p) p = ui::Image::fromColor(ui::Color::hex(0x102030), {4, 4});
    return p;
  }
  double offset() const { return carousel->scrollView()->contentOffset().x; }
  void tapBanner() { ui::Application::shared().tap({kWidth / 2, kTop + 50}); }

  ui::ImagePtr placeholder = ui::Image::fromColor(ui::Color::hex(0xcccccc), {4, 4});
  std::map<std::string, ui::ImagePtr> pictures;
  std::shared_ptr<ui::BannerCarousel> carousel;
  std::vector<std::string> loads;
  std::shared_ptr<Taps> taps = std::make_shared<Taps>();
  std::vector<int> blockIndexes;
};

// Three URLs give five pages: c (copy), a, b, c, a (copy). Page 1 therefore sits at x = kWidth,
// and the content is 5 × kWidth wide.
TEST_F(BannerCarouselTest, PagesShowTheirBannersWithCopiesAtBothEnds) {
  make({"a", "b", "c"});
  EXPECT_EQ(loads, (std::vector<std::string>{"c", "a", "b", "c", "a"}));
  const auto& pages = carousel->pageViews();
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages[1]->image(), pictureOf("a"));
  EXPECT_EQ(pages[1]->frame(), (ui::Rect{kWidth, 0, kWidth, 139}));
  EXPECT_EQ(carousel->scrollView()->contentSize(), (ui::Size{5 * kWidth, 139}));
  EXPECT_EQ(offset(), kWidth);  // the real first page
  EXPECT_EQ(carousel->currentIndex(), 0);
  EXPECT_EQ(carousel->pageControl()->numberOfPages(), 3);
  EXPECT_TRUE(carousel->pageControl()->showsDots());

  // Without a loader every page keeps the placeholder.
  auto plain = std::make_shared<ui::BannerCarousel>(ui::Rect{0, 0, kWidth, 139}, placeholder);
  // This carousel has no loader and is never added to a window.
  plain->setImageURLs({"a", "b"});
  for (auto& p : plain->pageViews()) EXPECT_EQ(p->image(), placeholder);
}

// Just before the interval nothing has moved; half a second later the slide to index 1 has ended,
// and the page control follows the index.
TEST_F(BannerCarouselTest, TurnsOnTheClockAndWrapsForwardFromTheLastToTheFirst) {
  make({"a", "b", "c"});
  runFor(ui::BannerCarousel::kDefaultAutoScrollInterval - 0.01);
  EXPECT_EQ(offset(), kWidth);
  runFor(0.5);
  EXPECT_EQ(carousel->currentIndex(), 1);
  EXPECT_EQ(carousel->pageControl()->currentPage(), 1);
  runFor(2);
  EXPECT_EQ(carousel->currentIndex(), 2);
  EXPECT_EQ(carousel->pageControl()->currentPage(), 2);

  // The last page slides on to the copy of the first, then rests on the real first page.
  runFor(1.5 + 0.15);
  // Mid-slide, the offset lies between the real last page (3 × kWidth) and the copy of the first
  // (4 × kWidth).
  EXPECT_GT(offset(), 3 * kWidth);
  EXPECT_LT(offset(), 4 * kWidth);
  runFor(0.5);
  // Once the slide ends, the offset is back at the real first page rather than resting on the
  // copy.
  EXPECT_EQ(offset(), kWidth);
  EXPECT_EQ(carousel->currentIndex(), 0);
  EXPECT_EQ(carousel->pageControl()->currentPage(), 0);
  tapBanner();
  EXPECT_EQ(taps->indexes, std::vector<int>{0});
  EXPECT_EQ(blockIndexes, std::vector<int>{0});

  // A longer interval, counted from when it is set.
  carousel->setAutoScrollInterval(3);
  // The new 3-second interval counts from the call, so there is no turn at 2.9 s but there is one
  // by 3.4 s.
  runFor(2.9);
  EXPECT_EQ(carousel->currentIndex(), 0);
  runFor(0.5);
  EXPECT_EQ(carousel->currentIndex(), 1);
}

TEST_F(BannerCarouselTest, TurnsOnlyWhileItCanBeSeen) {
  // The carousel heads a list, as on the tasks tab.
  auto list = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, kWidth, 667});
  list->setContentSize({kWidth, 3000});
  window->addSubview(list);
  make({"a", "b", "c"});
  // The carousel now sits inside the list at y 100–239 of the list's content, so the list's offset
  // decides whether it can be seen.
  list->addSubview(carousel);

  // At offset 800 the carousel is entirely above the visible part of the list.
  list->setContentOffset({0, 800});  // scrolled away
  runFor(7);
  EXPECT_EQ(carousel->currentIndex(), 0);
  EXPECT_EQ(offset(), kWidth) << "not a step of a turn";
  list->setContentOffset({0, 0});
  runFor(2);
  EXPECT_EQ(carousel->currentIndex(), 1);

  // Even while it is in view, the carousel does not turn while the screen is marked as not shown.
  ui::setScreenShown(false);  // the window minimised
  runFor(7);
  EXPECT_EQ(carousel->currentIndex(), 1);
  ui::setScreenShown(true);
  runFor(2.5);  // the next turn and its slide
  EXPECT_EQ(carousel->currentIndex(), 2);
}

TEST_F(BannerCarouselTest, ATapReportsTheBannerShownAlsoAfterDraggingBackPastTheFirst) {
  make({"a", "b", "c"});
  // At rest on the first page, this first tap reports index 0.
  tapBanner();
  auto& app = ui::Application::shared();
  // Back from the first banner onto the copy of the last, slowly, the finger held at the end.
  double t0 = now();
  app.touchBegan({50, kTop + 50}, t0);
  for (int i = 1; i <= 10; ++i) app.touchMoved({50 + 30.0 * i, kTop + 50}, t0 + 0.05 * i);
  app.touchEnded({350, kTop + 50}, t0 + 1);
  runFor(1);
  EXPECT_EQ(offset(), 3 * kWidth);  // rests on the real last page
  EXPECT_EQ(carousel->pageControl()->currentPage(), 2);
  tapBanner();
  EXPECT_EQ(taps->indexes, (std::vector<int>{0, 2}));
  EXPECT_EQ(blockIndexes, (std::vector<int>{0, 2}));
}

// The turn is stopped partway: the offset lies between 1.5 and 2 × kWidth, so page 2 (index 1) is
// nearer and is both reported and settled on.
TEST_F(BannerCarouselTest, ATapDuringATurnReportsTheNearerBannerWhichThenComesToRest) {
  make({"a", "b", "c"});
  runFor(ui::BannerCarousel::kDefaultAutoScrollInterval + 0.2);  // most of the way to "b"
  ASSERT_GT(offset(), 1.5 * kWidth);
  ASSERT_LT(offset(), 2 * kWidth);
  tapBanner();
  EXPECT_EQ(taps->indexes, std::vector<int>{1});
  runFor(0.5);
  EXPECT_EQ(offset(), 2 * kWidth);
  EXPECT_EQ(carousel->pageControl()->currentPage(), 1);
}

TEST_F(BannerCarouselTest, AFingerDraggingStopsTheTurningUntilAFullIntervalAfterItLifts) {
  make({"a", "b", "c"});
  auto& app = ui::Application::shared();
  runFor(1.5);
  double t0 = now();
  // The finger moves 40 points left, so the offset reads kWidth + 40 while it is held.
  app.touchBegan({200, kTop + 50}, t0);
  app.touchMoved({180, kTop + 50}, t0 + 0.1);
  app.touchMoved({160, kTop + 50}, t0 + 0.2);
  EXPECT_TRUE(carousel->scrollView()->isDragging());
  // Dragging switches auto-scrolling off, and the 10 seconds that follow bring no turn.
  EXPECT_FALSE(carousel->isAutoScrolling());
  runFor(10);
  EXPECT_EQ(offset(), kWidth + 40);  // still where the finger holds it
  // Lifting switches it back on. The 40-point offset is under half a page, so the carousel snaps
  // back to the first page. The next turn comes a full interval after the lift, not after the last
  // turn.
  app.touchEnded({160, kTop + 50}, now() + 0.5);  // held still: no fling
  EXPECT_TRUE(carousel->isAutoScrolling());
  runFor(ui::BannerCarousel::kDefaultAutoScrollInterval - 0.1);
  EXPECT_EQ(offset(), kWidth);  // snapped back, not turned
  runFor(0.6);
  EXPECT_EQ(carousel->currentIndex(), 1);
}

TEST_F(BannerCarouselTest, StopsOutOfTheWindowAndLeavesNoTimerOnceGone) {
  make({"a", "b", "c"});
  // Leaving the superview stops auto-scrolling and leaves no pending timer on the main run loop.
  carousel->removeFromSuperview();
  EXPECT_FALSE(carousel->isAutoScrolling());
  EXPECT_FALSE(fnd::RunLoop::main().nextFireDate());
  runFor(10);
  EXPECT_EQ(carousel->currentIndex(), 0);
  // Back in the window, turning resumes; 2.5 s is enough for one turn and its slide.
  window->addSubview(carousel);
  runFor(2.5);
  EXPECT_EQ(carousel->currentIndex(), 1);

  // Released with its window while turning: nothing keeps it alive, and no timer is left.
  std::weak_ptr<ui::BannerCarousel> weak = carousel;
  carousel.reset();
  window->setHidden(true);
  window.reset();
  // Once the test drops its references, the carousel is gone, so neither the timer nor any closure
  // holds it.
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(fnd::RunLoop::main().nextFireDate());
  // Running on afterwards checks that nothing fires into the released carousel.
  runFor(10);
}

// With zero or one URL there is a single page and no copies. The content is exactly one page wide,
// so drags cannot move it, and no timer turns it. A tap reports index 0 only when there is a
// banner.
TEST_F(BannerCarouselTest, NoBannerOrOneBannerNeitherScrollsNorTurns) {
  struct Case {
    std::vector<std::string> urls;
    std::vector<std::string> loads;
    std::vector<int> taps;
  };
  const Case cases[] = {{{}, {}, {}}, {{"a"}, {"a"}, {0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.urls.size());
    // The fixture's records are cleared per case; blockIndexes is not cleared and is not checked
    // here.
    loads.clear();
    taps->indexes.clear();
    make(c.urls);
    ASSERT_EQ(carousel->pageViews().size(), 1u);
    EXPECT_EQ(carousel->pageViews()[0]->image(), c.urls.empty() ? placeholder : pictureOf("a"));
    EXPECT_EQ(loads, c.loads);
    EXPECT_FALSE(carousel->pageControl()->showsDots());
    EXPECT_FALSE(carousel->isAutoScrolling());
    EXPECT_EQ(carousel->scrollView()->contentSize().width, kWidth);
    runFor(10);
    ui::Application::shared().drag({300, kTop + 50}, {100, kTop + 50});
    runFor(1);
    EXPECT_EQ(offset(), 0);
    tapBanner();
    EXPECT_EQ(taps->indexes, c.taps);
    // Removed so that the next case's make() starts from a window without the old carousel.
    carousel->removeFromSuperview();
  }
}

// Two new URLs rebuild four pages (two plus two copies) and return to index 0. Two more turns then
// go 0 → 1 → 0 by wrapping.
TEST_F(BannerCarouselTest, NewAddressesStartAgainFromTheFirst) {
  make({"a", "b", "c"});
  runFor(2.5);
  ASSERT_EQ(carousel->currentIndex(), 1);
  carousel->setImageURLs({"d", "e"});
  EXPECT_EQ(carousel->currentIndex(), 0);
  EXPECT_EQ(carousel->pageControl()->numberOfPages(), 2);
  EXPECT_EQ(carousel->pageControl()->currentPage(), 0);
  EXPECT_EQ(carousel->pageViews().size(), 4u);
  runFor(2.5);
  EXPECT_EQ(carousel->currentIndex(), 1);
  runFor(2.5);
  EXPECT_EQ(carousel->currentIndex(), 0);
}

TEST_F(BannerCarouselTest, PageDotsShowOnLightAndDarkBannersAndTheCurrentOneStandsOut) {
  // A weighted sum of the channels divided by 255, from 0 (black) to 1 (white).
  auto brightness = [](const gfx::Pixel& p) { return (0.3 * p.r + 0.59 * p.g + 0.11 * p.b) / 255; };
  const std::uint32_t banners[] = {0xFFFFFF, 0xFFE08A, 0x7C59C4, 0x1B2659, 0x000000};
  for (std::uint32_t colour : banners) {
    SCOPED_TRACE(colour);
    pictures.clear();
    // Filling pictures before make() makes the loader's pictureOf return these solid-colour images
    // for every page.
    for (const char* url : {"a", "b", "c"}) pictures[url] = ui::Image::fromColor(ui::Color::hex(colour), {4, 4});
    make({"a", "b", "c"});
    const double scale = 2;
    auto shot = window->snapshotImage(scale);
    ASSERT_TRUE(shot && shot->bitmap());
    const gfx::Bitmap& bitmap = *shot->bitmap();
    // The banner's own brightness, sampled at its centre column 40 points below its top and
    // multiplied by the snapshot scale into bitmap pixels.
    const double background = brightness(bitmap.pixel(int(kWidth / 2 * scale), int((kTop + 40) * scale)));
    const ui::PageControl& dots = *carousel->pageControl();
    // Each dot differs somewhere from the banner; the current one's middle from the others'.
    std::vector<double> contrast, middle;
    for (int i = 0; i < 3; ++i) {
      ui::Rect r = dots.dotRect(i);
      // dotRect is in the page control's coordinates, so it is turned into window points and then
      // multiplied by scale to index the bitmap.
      ui::Point origin = dots.convertPointTo({r.x(), r.y()}, window.get());
      double most = 0;
      for (int y = int(origin.y * scale); y < int((origin.y + r.height()) * scale); ++y) {
        for (int x = int(origin.x * scale); x < int((origin.x + r.width()) * scale); ++x) {
          most = std::max(most, std::abs(brightness(bitmap.pixel(x, y)) - background));
        }
      }
      contrast.push_back(most);
      middle.push_back(brightness(
          bitmap.pixel(int((origin.x + r.width() / 2) * scale), int((origin.y + r.height() / 2) * scale))));
    }
    // A change of more than 0.3 in brightness somewhere in each dot's rect keeps every dot
    // visible, on pale and on dark banners alike.
    for (int i = 0; i < 3; ++i) EXPECT_GT(contrast[std::size_t(i)], 0.3) << "dot " << i;
    EXPECT_GT(std::abs(middle[0] - middle[1]), 0.3);  // the first page's dot is the current one
    EXPECT_DOUBLE_EQ(middle[1], middle[2]);
    carousel->removeFromSuperview();
  }
}

}  // namespace
