#include "Core/QVLineFlowLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UiTestSupport.h"
#include "ui/CollectionView.h"
#include "ui/Window.h"

namespace {

struct Days : ui::CollectionViewDataSource, ui::CollectionViewDelegate {
  int count;
  explicit Days(int n) : count(n) {}
  int numberOfItemsInSection(ui::CollectionView*, int) override { return count; }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView* cv, const ui::IndexPath& ip) override {
    return cv->dequeueReusableCell("day", ip);
  }
};

class CountingLayout : public QVLineFlowLayout {
 public:
  int prepares = 0;
  void prepareLayout() override {
    ++prepares;
    QVLineFlowLayout::prepareLayout();
  }
};

class QVLineFlowLayoutTest : public UiTest {
 protected:
  // A history strip of `days` items of 50 × 100 on a 375-point window.
  void makeStrip(int days, double width = 375) {
    layout = std::make_shared<CountingLayout>();
    layout->setItemSize({50, 100});
    data = std::make_shared<Days>(days);
    strip = std::make_shared<ui::CollectionView>(ui::Rect{0, 100, width, 100}, layout);
    strip->registerClass("day", [] { return std::make_shared<ui::CollectionViewCell>(); });
    strip->setDataSource(data);
    strip->setDelegate(data);
    window = std::make_shared<ui::Window>();
    window->addSubview(strip);
    window->makeKeyAndVisible();
    strip->layoutIfNeeded();
  }
  ui::Rect frameOf(int item) {
    auto a = strip->layoutAttributesForItemAtIndexPath(ui::IndexPath::forItem(item, 0));
    return a ? a->frame : ui::Rect{-1, -1, -1, -1};
  }
  ui::Point target(double x, double y = 0, ui::Point velocity = {}) {
    return layout->targetContentOffsetForProposedContentOffset({x, y}, velocity);
  }

  std::shared_ptr<CountingLayout> layout;
  std::shared_ptr<Days> data;
  std::shared_ptr<ui::CollectionView> strip;
};

TEST_F(QVLineFlowLayoutTest, PreparesAHorizontalRowPaddedByHalfTheFreeWidth) {
  makeStrip(30);
  EXPECT_EQ(layout->scrollDirection(), ui::CollectionViewScrollDirection::Horizontal);
  EXPECT_EQ(layout->sectionInset(), (ui::EdgeInsets{0, 162.5, 0, 162.5}));
  EXPECT_EQ(layout->minimumInteritemSpacing(), 0);
  EXPECT_EQ(layout->minimumLineSpacing(), 0);
  EXPECT_EQ(frameOf(0), (ui::Rect{162.5, 0, 50, 100}));
  EXPECT_EQ(frameOf(1), (ui::Rect{212.5, 0, 50, 100}));
  // At offset 0 the first item sits on the strip's centre line; the last can reach it too.
  EXPECT_EQ(strip->contentOffset().x, 0);
  EXPECT_EQ(frameOf(0).midX(), 375 / 2.0);
  EXPECT_EQ(strip->contentSize().width, 162.5 * 2 + 30 * 50);
  EXPECT_EQ(frameOf(29).midX() - 375 / 2.0, strip->contentSize().width - 375);
}

TEST_F(QVLineFlowLayoutTest, SnapsTheNearestItemCentreOntoTheCentreLine) {
  makeStrip(30);
  struct Case {
    double proposed;
    double expected;
  };
  const std::vector<Case> cases = {
      {0, 0},      {20, 0},     // 20 right of item 0's centre, 30 left of item 1's
      {30, 50},                 // nearer item 1
      {25, 0},                  // exactly halfway: the item listed first, the left one
      {275, 250},               // halfway between items 5 and 6
      {320, 300},  {-10, 0},    // a bounce past the start
      {1440, 1450},             // the last item, near the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    EXPECT_EQ(target(c.proposed), (ui::Point{c.expected, 0}));
  }
  // The velocity plays no part; the vertical offset is kept.
  EXPECT_EQ(target(20, 7, {-3000, 0}), (ui::Point{0, 7}));
  EXPECT_EQ(target(20, 0, {3000, 0}), (ui::Point{0, 0}));
}

TEST_F(QVLineFlowLayoutTest, WithoutAnItemInViewTheProposalStands) {
  makeStrip(30);
  EXPECT_EQ(target(5000, 3), (ui::Point{5000, 3}));  // past the content
  makeStrip(0);
  EXPECT_EQ(target(123, 4), (ui::Point{123, 4}));
  // A layout on no collection view at all.
  QVLineFlowLayout loose;
  EXPECT_EQ(loose.targetContentOffsetForProposedContentOffset({17, 2}, {}), (ui::Point{17, 2}));
}

TEST_F(QVLineFlowLayoutTest, ScrollingAndResizingPrepareTheLayoutAgain) {
  makeStrip(30);
  int before = layout->prepares;
  strip->setContentOffset({100, 0});
  strip->layoutIfNeeded();
  EXPECT_GT(layout->prepares, before);

  // A narrower strip: new insets, the first item still reaches the centre line.
  strip->setFrame({0, 100, 320, 100});
  strip->layoutIfNeeded();
  EXPECT_EQ(layout->sectionInset(), (ui::EdgeInsets{0, 135, 0, 135}));
  EXPECT_EQ(frameOf(0), (ui::Rect{135, 0, 50, 100}));
}

TEST_F(QVLineFlowLayoutTest, AFlingComesToRestWithAnItemCentred) {
  makeStrip(30);
  strip->setBounces(false);
  auto& app = ui::Application::shared();
  app.drag({300, 150}, {180, 150}, 10, 0.1);
  runFor(10);
  const double x = strip->contentOffset().x;
  EXPECT_GT(x, 0);
  EXPECT_EQ(std::fmod(x, 50), 0);
  // The item at the strip's centre line is centred on it.
  int item = int(x / 50);
  EXPECT_EQ(frameOf(item).midX(), x + 375 / 2.0);
}

// A day the strip's edge cuts shows no half date: strips of the sport page (335 wide) and of
// the panels (375 wide), at rest with an item centred, show only whole items; one sliding in
// fades in over the last tenth of its width and cannot be tapped while it is hidden.
TEST_F(QVLineFlowLayoutTest, OnlyWholeItemsShowAndAnItemTheEdgeCutsFadesOut) {
  struct Case {
    const char* name;
    double width, offset;
    std::vector<double> alphas;  // items 0 to 8
  };
  const std::vector<Case> cases = {
      // 375 wide at rest on item 4 (offset 200): items 0 and 8 stand 12.5 points outside.
      {"PanelAtRest", 375, 200, {0, 1, 1, 1, 1, 1, 1, 1, 0}},
      // 335 wide at rest on item 4: items 1 and 7 stand 7.5 points outside.
      {"SportPageAtRest", 335, 200, {0, 0, 1, 1, 1, 1, 1, 0, 0}},
      // On the way to item 5: item 1 has lost 2.5 of its 50 points, halfway faded.
      {"SlidingOut", 375, 215, {0, 0.5, 1, 1, 1, 1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeStrip(9, c.width);
    strip->setContentOffset({c.offset, 0});
    strip->layoutIfNeeded();
    std::vector<double> alphas(9, -1);
    for (const auto& a : layout->layoutAttributesForElementsInRect(strip->bounds())) {
      alphas[std::size_t(a.indexPath.item())] = a.alpha;
      EXPECT_EQ(a.hidden, a.alpha == 0) << a.indexPath.item();
    }
    for (std::size_t i = 0; i < alphas.size(); ++i) {
      if (alphas[i] < 0) alphas[i] = 0;  // not in view at all
      EXPECT_NEAR(alphas[i], c.alphas[i], 1e-9) << i;
    }
  }
}

}  // namespace
