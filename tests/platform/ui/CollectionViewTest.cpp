/*
 * Tests CollectionView with FlowLayout and a snapping subclass inside a real window. Stage builds
 * a window holding one collection view whose data source and delegate are both an Items object.
 * Items takes section counts, per-item sizes and section insets from plain containers that the
 * test fills, and logs selection and scrolling callbacks. Frames are read through layout
 * attributes, cell creation is counted in the registered factory, and drags go through Application
 * touch events on the test clock. The worked geometry in each test follows from how the flow
 * layout spreads full rows, packs last rows and centres lone items.
 */
#include "ui/CollectionView.h"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <map>

#include "UiTestSupport.h"
#include "foundation/Checks.h"
#include "ui/Label.h"
#include "ui/FlowLayout.h"
#include "ui/Nib.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Remembers the index path it was last given, so a test can tell which item a reused cell now
// shows.
class ItemCell : public CollectionViewCell {
 public:
  int reuses = 0;
  IndexPath shown;
  void prepareForReuse() override {
    CollectionViewCell::prepareForReuse();
    ++reuses;
  }
};

// Serves as both the data source and the flow delegate. An empty sizes or insets entry returns
// nullopt, which leaves the layout's own values in effect.
struct Items : CollectionViewDataSource, CollectionViewDelegateFlowLayout {
  std::vector<int> counts;
  std::map<IndexPath, Size> sizes;
  std::map<int, EdgeInsets> insets;
  std::vector<std::string> log;
  std::optional<Point> willEndTarget;
  int made = 0, requests = 0;

  explicit Items(std::vector<int> c) : counts(std::move(c)) {}
  // made counts the cells the view had to create instead of reuse.
  void attach(CollectionView& cv) {
    cv.registerClass("cell", [this] {
      ++made;
      return std::make_shared<ItemCell>();
    });
  }
  int numberOfSectionsInCollectionView(CollectionView*) override { return int(counts.size()); }
  int numberOfItemsInSection(CollectionView*, int s) override { return counts[std::size_t(s)]; }
  // Every request goes through dequeue: requests counts the asks, while made counts only the new
  // cells.
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView* cv, const IndexPath& ip) override {
    ++requests;
    auto cell = std::static_pointer_cast<ItemCell>(cv->dequeueReusableCell("cell", ip));
    cell->shown = ip;
    return cell;
  }
  std::optional<Size> sizeForItemAtIndexPath(CollectionView*, CollectionViewLayout*, const IndexPath& ip) override {
    auto it = sizes.find(ip);
    if (it == sizes.end()) return std::nullopt;
    return it->second;
  }
  std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView*, CollectionViewLayout*, int s) override {
    auto it = insets.find(s);
    if (it == insets.end()) return std::nullopt;
    return it->second;
  }
  void didSelectItemAtIndexPath(CollectionView*, const IndexPath& ip) override {
    log.push_back("select " + std::to_string(ip.item()));
  }
  void didDeselectItemAtIndexPath(CollectionView*, const IndexPath& ip) override {
    log.push_back("deselect " + std::to_string(ip.item()));
  }
  // Records the target after the layout has snapped it, so a test sees the offset where scrolling
  // will stop.
  void scrollViewWillEndDragging(ScrollView*, Point, Point* target) override { willEndTarget = *target; }
  void scrollViewDidEndDecelerating(ScrollView*) override { log.push_back("rest"); }
  void scrollViewDidEndScrollingAnimation(ScrollView*) override { log.push_back("animation end"); }
};

// A one-row strip that always comes to rest on a multiple of its 50-point items, its row padded
// so the first and last item can reach the middle; prepared again on every bounds change.
class SnapLayout : public FlowLayout {
 public:
  // prepares counts prepareLayout calls and targets counts snap queries. invalidateOnBounds
  // decides whether every bounds change triggers a new prepare.
  int prepares = 0, targets = 0;
  bool invalidateOnBounds = true;
  void prepareLayout() override {
    FlowLayout::prepareLayout();
    ++prepares;
    setScrollDirection(CollectionViewScrollDirection::Horizontal);
    // Pads each side by half the width left beside one item, for example (375 − 50) / 2 = 162.5,
    // so that the first and last items can reach the middle.
    double pad = (collectionView()->frame().width() - itemSize().width) / 2;
    setSectionInset({0, pad, 0, pad});
    setMinimumLineSpacing(0);
    setMinimumInteritemSpacing(0);
  }
  Point targetContentOffsetForProposedContentOffset(Point p, Point) override {
    ++targets;
    // Rounds x to the nearest multiple of 50: a proposed 30 becomes 50, and 649.5 becomes 650.
    return {std::round(p.x / 50) * 50, p.y};
  }
  bool shouldInvalidateLayoutForBoundsChange(const Rect&) override { return invalidateOnBounds; }
};

// Builds one window holding one collection view and wires the Items object in as both its data
// source and its delegate.
struct Stage {
  std::shared_ptr<Window> window = std::make_shared<Window>();
  std::shared_ptr<CollectionView> cv;
  std::shared_ptr<Items> items;
  Application& app = Application::shared();
  Stage(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout, std::shared_ptr<Items> it)
      : cv(std::make_shared<CollectionView>(frame, std::move(layout))), items(std::move(it)) {
    items->attach(*cv);
    cv->setDataSource(items);
    cv->setDelegate(items);
    window->addSubview(cv);
    window->makeKeyAndVisible();
  }
  // Hides the window so it does not stay visible after the test.
  ~Stage() { window->setHidden(true); }
  Rect frameOf(int item, int section = 0) {
    auto a = cv->layoutAttributesForItemAtIndexPath(IndexPath::forItem(item, section));
    // An item without attributes yields the rect (-1, -1, -1, -1), which no expected frame
    // matches.
    return a ? a->frame : Rect{-1, -1, -1, -1};
  }
  // Ten moves, 0.05 s apart, reach the end point at 0.5 s. Lifting at 1.5 s, after a one-second
  // pause, leaves the release without speed.
  void slowDrag(Point from, Point to) {
    double t0 = fnd::Clock::current().now();
    app.touchBegan(from, t0);
    for (int i = 1; i <= 10; ++i) app.touchMoved(from + (to - from) * (i / 10.0), t0 + 0.05 * i);
    app.touchEnded(to, t0 + 1.5);
  }
};

// Builds a FlowLayout with the given item size, line and interitem spacing, section inset and
// scroll direction.
std::shared_ptr<FlowLayout> flow(Size item, double line, double inter, EdgeInsets inset,
                                 CollectionViewScrollDirection dir = CollectionViewScrollDirection::Vertical) {
  auto f = std::make_shared<FlowLayout>();
  f->setItemSize(item);
  f->setMinimumLineSpacing(line);
  f->setMinimumInteritemSpacing(inter);
  f->setSectionInset(inset);
  f->setScrollDirection(dir);
  return f;
}

}  // namespace

using CollectionViewTest = UiTest;

TEST_F(CollectionViewTest, VerticalFlowFillsRowsAndSpreadsAllButTheLast) {
  Stage s({0, 0, 375, 667}, flow({100, 50}, 10, 10, {10, 10, 10, 10}), std::make_shared<Items>(std::vector<int>{5, 1}));
  // 355 points wide: three items a row, the spare 55 points shared by the two gaps.
  EXPECT_EQ(s.frameOf(0), (Rect{10, 10, 100, 50}));
  // Each gap becomes 10 + 27.5 = 37.5, so x runs 10, 137.5, 265.
  EXPECT_EQ(s.frameOf(1), (Rect{137.5, 10, 100, 50}));
  EXPECT_EQ(s.frameOf(2), (Rect{265, 10, 100, 50}));
  // The section's last row keeps the minimum spacing.
  EXPECT_EQ(s.frameOf(3), (Rect{10, 70, 100, 50}));
  // The second row starts at y 10 + 50 + 10 = 70, with the items packed from the left.
  EXPECT_EQ(s.frameOf(4), (Rect{120, 70, 100, 50}));
  // The next section starts below this one's bottom inset; a lone item is centred.
  EXPECT_EQ(s.frameOf(0, 1), (Rect{137.5, 140, 100, 50}));
  // Height 200: section 0 ends at 120, plus its bottom inset 10, plus section 1's top inset 10,
  // its 50-point row and its bottom inset 10.
  EXPECT_EQ(s.cv->collectionViewLayout()->collectionViewContentSize(), (Size{375, 200}));
  s.cv->layoutIfNeeded();
  // The view's own contentSize and cells are read after a layout pass has applied the layout.
  EXPECT_EQ(s.cv->contentSize(), (Size{375, 200}));
  EXPECT_EQ(s.cv->cellForItemAtIndexPath(IndexPath::forItem(4, 0))->frame(), (Rect{120, 70, 100, 50}));
}

TEST_F(CollectionViewTest, LeadingLinesArePackedFromTheLeftAtTheMinimumSpacing) {
  struct Case {
    const char* name;
    int count;
    std::vector<Rect> frames;
  };
  // 355 points wide with three 100-point items a row; nothing spreads, nothing is centred.
  const Case cases[] = {
      {"ALoneItem", 1, {{10, 10, 100, 50}}},
      {"AFullRowThenALoneItem", 4, {{10, 10, 100, 50}, {120, 10, 100, 50}, {230, 10, 100, 50}, {10, 70, 100, 50}}},
      {"TwoRows", 5, {{10, 10, 100, 50}, {120, 10, 100, 50}, {230, 10, 100, 50}, {10, 70, 100, 50}, {120, 70, 100, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = flow({100, 50}, 10, 10, {10, 10, 10, 10});
    // Leading alignment turns off both the spreading of full rows and the centring of a lone item.
    layout->setLineAlignment(FlowLineAlignment::Leading);
    Stage s({0, 0, 375, 667}, layout, std::make_shared<Items>(std::vector<int>{c.count}));
    for (std::size_t i = 0; i < c.frames.size(); ++i) EXPECT_EQ(s.frameOf(int(i)), c.frames[i]) << i;
  }
}

TEST_F(CollectionViewTest, TheDelegateSizesItemsAndSections) {
  auto items = std::make_shared<Items>(std::vector<int>{3});
  items->sizes[IndexPath::forItem(0, 0)] = {100, 40};
  items->sizes[IndexPath::forItem(1, 0)] = {100, 60};
  items->sizes[IndexPath::forItem(2, 0)] = {300, 30};
  items->insets[0] = {5, 0, 0, 0};
  Stage s({0, 0, 375, 667}, flow({50, 50}, 10, 10, {}), items);
  // Items 0 and 1 take 100 + 10 + 100 = 210 of 375 points, and item 2's 300 would overflow. The
  // row is 60 high, so item 0 sits at 5 + (60 − 40) / 2 = 15.
  EXPECT_EQ(s.frameOf(0), (Rect{0, 15, 100, 40}));   // centred in its 60-point row
  EXPECT_EQ(s.frameOf(1), (Rect{275, 5, 100, 60}));  // spread to the row's end
  // The next row starts at 5 + 60 + 10 = 75, and the lone item is centred at (375 − 300) / 2 =
  // 37.5.
  EXPECT_EQ(s.frameOf(2), (Rect{37.5, 75, 300, 30}));
}

TEST_F(CollectionViewTest, HorizontalFlowPlacesColumnsLeftToRight) {
  struct Case {
    const char* name;
    Rect frame;
    Size item;
    EdgeInsets inset;
    Rect first, second;
    Size content;
  } cases[] = {
      {"day strip", {0, 0, 375, 100}, {50, 100}, {0, 162.5, 0, 162.5}, {162.5, 0, 50, 100}, {212.5, 0, 50, 100}, {825, 100}},
      {"short items centred", {0, 0, 375, 90}, {50, 50}, {0, 10, 0, 10}, {10, 20, 50, 50}, {60, 20, 50, 50}, {520, 90}},
      {"two items a column", {0, 0, 375, 120}, {50, 50}, {10, 10, 10, 10}, {10, 10, 50, 50}, {10, 60, 50, 50}, {270, 120}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s(c.frame, flow(c.item, 0, 0, c.inset, CollectionViewScrollDirection::Horizontal),
            std::make_shared<Items>(std::vector<int>{10}));
    EXPECT_EQ(s.frameOf(0), c.first);
    EXPECT_EQ(s.frameOf(1), c.second);
    s.cv->layoutIfNeeded();
    EXPECT_EQ(s.cv->contentSize(), c.content);
  }
}

TEST_F(CollectionViewTest, OnlyVisibleItemsHaveCellsAndScrollingReusesThem) {
  auto items = std::make_shared<Items>(std::vector<int>{100});
  Stage s({0, 0, 375, 100}, flow({50, 100}, 0, 0, {0, 162.5, 0, 162.5}, CollectionViewScrollDirection::Horizontal),
          items);
  auto first = s.cv->indexPathsForVisibleItems();
  ASSERT_EQ(first.size(), 5u);  // items 0…4 meet x < 375
  EXPECT_EQ(first.back(), IndexPath::forItem(4, 0));
  EXPECT_EQ(items->made, 5);
  // The visible range is now 1000–1375. Item i spans 162.5 + 50i to 212.5 + 50i, so items 16
  // (962.5–1012.5) through 24 (1362.5–1412.5) meet it.
  s.cv->setContentOffset({1000, 0});
  auto now = s.cv->indexPathsForVisibleItems();
  ASSERT_EQ(now.size(), 9u);  // items 16…24
  EXPECT_EQ(now.front(), IndexPath::forItem(16, 0));
  EXPECT_EQ(items->made, 9);  // five reused, four new
  auto cell = std::static_pointer_cast<ItemCell>(s.cv->cellForItemAtIndexPath(IndexPath::forItem(16, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->shown, IndexPath::forItem(16, 0));
  EXPECT_EQ(cell->frame(), (Rect{962.5, 0, 50, 100}));
  // Item 0 is off screen, so it has no cell, and only the nine visible cells remain as subviews.
  EXPECT_EQ(s.cv->cellForItemAtIndexPath(IndexPath::forItem(0, 0)), nullptr);
  EXPECT_EQ(int(s.cv->subviews().size()), 9);
}

TEST_F(CollectionViewTest, ItemsAreFoundByPointAndSelectedByTaps) {
  // With single selection each tap deselects the previous item before selecting the new one. With
  // multiple selection, tapping a selected item deselects it.
  for (bool multiple : {false, true}) {
    SCOPED_TRACE(multiple ? "multiple" : "single");
    auto items = std::make_shared<Items>(std::vector<int>{6});
    Stage s({0, 0, 375, 667}, flow({100, 100}, 10, 10, {}), items);
    s.cv->setAllowsMultipleSelection(multiple);
    EXPECT_EQ(s.cv->indexPathForItemAtPoint({50, 50}), IndexPath::forItem(0, 0));
    // (50, 160) is in the second row, which runs from y 110 to 210, and holds item 3.
    EXPECT_EQ(s.cv->indexPathForItemAtPoint({50, 160}), IndexPath::forItem(3, 0));
    EXPECT_EQ(s.cv->indexPathForItemAtPoint({50, 105}), std::nullopt);  // the gap between rows
    s.app.tap({50, 50});
    s.app.tap({50, 160});
    s.app.tap({50, 50});
    if (multiple) {
      EXPECT_EQ(items->log, (std::vector<std::string>{"select 0", "select 3", "deselect 0"}));
      EXPECT_EQ(s.cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath::forItem(3, 0)}));
    } else {
      EXPECT_EQ(items->log, (std::vector<std::string>{"select 0", "deselect 0", "select 3", "deselect 3", "select 0"}));
      EXPECT_EQ(s.cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath::forItem(0, 0)}));
    }
    // Item 0 ends selected only in single-selection mode.
    EXPECT_EQ(s.cv->cellForItemAtIndexPath(IndexPath::forItem(0, 0))->isSelected(), !multiple);
  }
}

TEST_F(CollectionViewTest, ACustomLayoutSnapsWhereADragOrFlingComesToRest) {
  auto layout = std::make_shared<SnapLayout>();
  layout->setItemSize({50, 100});
  auto items = std::make_shared<Items>(std::vector<int>{30});
  Stage s({0, 0, 375, 100}, layout, items);
  // Without bouncing, the offset cannot pass the content edges while the drags and flings settle.
  s.cv->setBounces(false);
  // The insets the layout sets while preparing count in the same pass.
  EXPECT_EQ(s.frameOf(0), (Rect{162.5, 0, 50, 100}));

  // A slow drag of 30 points: no velocity, yet it settles on the nearest multiple.
  s.slowDrag({300, 50}, {270, 50});
  // The release asks the layout once; the proposed offset of 30 rounds to 50.
  EXPECT_EQ(layout->targets, 1);
  EXPECT_EQ(items->willEndTarget, (Point{50, 0}));
  EXPECT_TRUE(s.cv->isDecelerating());
  runFor(5);
  EXPECT_EQ(s.cv->contentOffset(), (Point{50, 0}));

  // A fling: the layout's target, not the projection, is where it stops.
  s.app.drag({300, 50}, {200, 50}, 10, 0.1);  // 1000 points per second
  runFor(10);
  // The fling starts from offset 50 and drags 100 points, so the flick begins at 150. The
  // expression projects where the fling would rest from 1000 points per second and rounds it as
  // the layout does: 150 + 499.5 = 649.5, which gives 650.
  EXPECT_EQ(s.cv->contentOffset().x, std::round((150 + 1000 / (-std::log(0.998) * 1000)) / 50) * 50);
  EXPECT_EQ(items->willEndTarget, s.cv->contentOffset());
  EXPECT_EQ(items->log.back(), "rest");
  EXPECT_EQ(std::fmod(s.cv->contentOffset().x, 50), 0);
}

TEST_F(CollectionViewTest, BoundsChangesPrepareTheLayoutAgainWhenItAsks) {
  for (bool invalidate : {true, false}) {
    SCOPED_TRACE(invalidate ? "invalidating" : "not invalidating");
    auto layout = std::make_shared<SnapLayout>();
    layout->setItemSize({50, 100});
    layout->invalidateOnBounds = invalidate;
    Stage s({0, 0, 375, 100}, layout, std::make_shared<Items>(std::vector<int>{30}));
    s.cv->layoutIfNeeded();
    int prepared = layout->prepares;
    // Each offset change moves the bounds' origin. The snap layout asks to be prepared again every
    // time, so five changes give five prepares.
    for (int x = 10; x <= 50; x += 10) {
      s.cv->setContentOffset({double(x), 0});
      s.cv->layoutIfNeeded();
    }
    EXPECT_EQ(layout->prepares - prepared, invalidate ? 5 : 0);
    // A new width: prepared again either way when it asks, with the new padding.
    s.cv->setFrame({0, 0, 300, 100});
    s.cv->layoutIfNeeded();
    // With invalidation the new padding is (300 − 50) / 2 = 125; without it the old 162.5 stays.
    EXPECT_EQ(s.frameOf(0).x(), invalidate ? 125 : 162.5);
  }
  // The plain flow layout asks to be prepared again on a new size only.
  auto plain = flow({100, 50}, 10, 10, {});
  Stage s({0, 0, 375, 667}, plain, std::make_shared<Items>(std::vector<int>{6}));
  // A moved origin with the same size does not invalidate, but a new width does.
  EXPECT_FALSE(plain->shouldInvalidateLayoutForBoundsChange({0, 100, 375, 667}));
  EXPECT_TRUE(plain->shouldInvalidateLayoutForBoundsChange({0, 0, 320, 667}));
  s.cv->setFrame({0, 0, 220, 667});
  // At 220 wide, two 100-point items and a 10-point gap fit in 210. The spare 10 widens the gap,
  // putting item 1 at 220 − 100 = 120.
  EXPECT_EQ(s.frameOf(1), (Rect{120, 0, 100, 50}));  // two a row now, spread to the edges
}

TEST_F(CollectionViewTest, ScrollToItemAlignsItAndClampsToTheContent) {
  auto items = std::make_shared<Items>(std::vector<int>{30});
  Stage s({0, 0, 375, 100}, flow({50, 100}, 0, 0, {0, 162.5, 0, 162.5}, CollectionViewScrollDirection::Horizontal),
          items);
  // Item 10 spans 662.5–712.5. Centring its midpoint, 687.5, in 375 points gives offset 687.5 −
  // 187.5 = 500.
  s.cv->scrollToItemAtIndexPath(IndexPath::forItem(10, 0), CollectionViewScrollPosition::CenteredHorizontally, false);
  EXPECT_EQ(s.cv->contentOffset(), (Point{500, 0}));
  s.cv->scrollToItemAtIndexPath(IndexPath::forItem(4, 0), CollectionViewScrollPosition::Left, true);
  runFor(1);
  // Left alignment puts item 4's x, 162.5 + 200 = 362.5, at the left edge. The animated scroll
  // reports one "animation end" and no deceleration.
  EXPECT_EQ(s.cv->contentOffset(), (Point{362.5, 0}));
  EXPECT_EQ(items->log, (std::vector<std::string>{"animation end"}));
  s.cv->scrollToItemAtIndexPath(IndexPath::forItem(29, 0), CollectionViewScrollPosition::Left, false);
  // Item 29 would need offset 1612.5, but the content is 1825 wide, so the offset stops at 1825 −
  // 375 = 1450.
  EXPECT_EQ(s.cv->contentOffset(), (Point{1450, 0}));  // the end of the content
}

TEST_F(CollectionViewTest, ReloadAsksForTheNewItems) {
  auto items = std::make_shared<Items>(std::vector<int>{3});
  Stage s({0, 0, 375, 667}, flow({100, 100}, 10, 10, {}), items);
  EXPECT_EQ(s.cv->visibleCells().size(), 3u);
  s.cv->selectItemAtIndexPath(IndexPath::forItem(1, 0), false);
  items->counts = {1};
  s.cv->reloadData();
  EXPECT_EQ(s.cv->numberOfItemsInSection(0), 1);
  EXPECT_EQ(s.cv->visibleCells().size(), 1u);
  // The selection of item 1 does not survive a reload.
  EXPECT_TRUE(s.cv->indexPathsForSelectedItems().empty());
  items->counts = {};
  s.cv->reloadData();
  EXPECT_EQ(s.cv->visibleCells().size(), 0u);
  // With no sections, the content keeps the view's width at zero height, and no point finds an
  // item.
  EXPECT_EQ(s.cv->contentSize(), (Size{375, 0}));
  EXPECT_EQ(s.cv->indexPathForItemAtPoint({50, 50}), std::nullopt);
}

TEST_F(CollectionViewTest, CellsComeFromInterfaceFiles) {
  // The builder returns a fresh ItemCell for every load of "TestChartCell".
  Nib::registerBuilder("TestChartCell", [](Responder*) {
    return std::vector<NibObject>{std::make_shared<ItemCell>()};
  });
  auto items = std::make_shared<Items>(std::vector<int>{2});
  Stage s({0, 0, 375, 100}, flow({50, 100}, 0, 0, {}), items);
  s.cv->registerNib("cell", "TestChartCell");  // replaces the class registered by the data source
  auto cells = s.cv->visibleCells();
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<ItemCell>(cells[0]));
  EXPECT_EQ(cells[0]->reuseIdentifier(), "cell");
  // No cell came from the class factory that Items registered; the nib builder made them all.
  EXPECT_EQ(items->made, 0);
  // Unregistered so that the builder does not carry over into other tests.
  Nib::unregisterBuilder("TestChartCell");
}

// A layout placing an item the data source did not report, an index path beyond its counts and
// a cell of another class than the one registered are programmer errors the checks stop at.
TEST_F(CollectionViewTest, IndexPathsBeyondTheDataSourceAndWrongCellClassesAbort) {
  // Without checks compiled in, no call can die, so there is nothing to test.
  if (!BEXO_CHECKS_ON) GTEST_SKIP() << "checks are compiled away in this build";
  // The threadsafe style runs each death test by re-executing the test binary instead of forking a
  // process that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Places one item more than there are.
  struct OneTooMany : FlowLayout {
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) override {
      auto all = FlowLayout::layoutAttributesForElementsInRect(rect);
      CollectionViewLayoutAttributes extra;
      // Adds an item at index all.size(), one past the last item whenever the rect covers them
      // all.
      extra.indexPath = IndexPath::forItem(int(all.size()), 0);
      extra.frame = {0, 0, 10, 10};
      all.push_back(extra);
      return all;
    }
  };
  // Three items in a single section, so item 3 is already beyond the data source.
  Stage s({0, 0, 375, 667}, flow({100, 50}, 10, 10, {}), std::make_shared<Items>(std::vector<int>{3}));
  s.cv->layoutIfNeeded();
  const IndexPath past = IndexPath::forItem(3, 0);
  struct Case {
    const char* said;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"an item to select beyond", [&] { s.cv->selectItemAtIndexPath(past, false); }},
      {"an item to scroll to beyond",
       [&] { s.cv->scrollToItemAtIndexPath(past, CollectionViewScrollPosition::Top, false); }},
      {"an item to reload beyond", [&] { s.cv->reloadItemsAtIndexPaths({IndexPath::forItem(0, 1)}); }},
      {"its layout placed an item beyond", [&] {
         s.cv->setCollectionViewLayout(std::make_shared<OneTooMany>());
         s.cv->layoutIfNeeded();
       }},
      {"the cell dequeued for \"cell\" is not of the class asked for",
       [&] { (void)s.cv->dequeueReusableCellAs<ui::Label>("cell", past); }},
  };
  // Each action must abort with the fixed prefix followed by its own case's wording.
  for (auto& c : cases) EXPECT_DEATH(c.act(), std::string("BEXO_VERIFY failed: CollectionView: ") + c.said) << c.said;
  // Reloading an item of counts not yet asked again is no fault.
  s.items->counts = {5};
  s.cv->reloadData();
  // After reloadData the view knows five items, so item 4 can be reloaded and selected, and index
  // 3 can be dequeued.
  s.cv->reloadItemsAtIndexPaths({IndexPath::forItem(4, 0)});
  s.cv->selectItemAtIndexPath(IndexPath::forItem(4, 0), false);
  // Asking for the registered cell class returns the cell instead of aborting.
  EXPECT_TRUE(s.cv->dequeueReusableCellAs<ItemCell>("cell", past));
}
