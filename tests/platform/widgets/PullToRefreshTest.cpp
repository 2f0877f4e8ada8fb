/*
 * Tests pull-to-refresh controls attached to a scroll view: a header that starts a refresh when
 * pulled past its height and released, and a footer below the content that loads more when
 * scrolled fully into view or tapped. The fixture drives timed touch sequences so the scroll view
 * sees drags, held releases and flicks, and it counts how often each control's action runs. The
 * header adds a top inset while refreshing and must give it back on every kind of end; the
 * footer's bottom inset follows its visibility, and its no-more-data state blocks loading until
 * reset.
 */
#include "widgets/PullToRefresh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "foundation/Date.h"
#include "ui/CollectionView.h"
#include "ui/FlowLayout.h"
#include "ui/ScrollView.h"
#include "ui/TableView.h"

using namespace ui;

namespace {

// Delegate calls of the scroll view, in order, consecutive scrolls as one.
struct CallLog : ScrollViewDelegate {
  std::vector<std::string> calls;
  void add(const std::string& c) {
    // Only repeats of scroll are folded, so the expected sequence stays short however many scroll
    // calls one drag makes.
    if (c == "scroll" && !calls.empty() && calls.back() == "scroll") return;
    calls.push_back(c);
  }
  void scrollViewDidScroll(ScrollView*) override { add("scroll"); }
  void scrollViewWillBeginDragging(ScrollView*) override { add("willBeginDragging"); }
  void scrollViewWillEndDragging(ScrollView*, Point, Point*) override { add("willEndDragging"); }
  void scrollViewDidEndDragging(ScrollView*, bool) override { add("didEndDragging"); }
};

// `count` rows or items in one section, whichever kind of list asks.
struct Counted : TableViewDataSource, CollectionViewDataSource {
  // The last tests change count and reload to empty or fill a table or collection view.
  int count = 0;
  int numberOfRowsInSection(TableView*, int) override { return count; }
  int numberOfItemsInSection(CollectionView*, int) override { return count; }
};

}  // namespace

// A 375 × 600 list of 1,000 points of content at the top of the window.
class PullToRefreshTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    scroll = std::make_shared<ScrollView>(Rect{0, 0, 375, 600});
    scroll->setContentSize({375, 1000});
    window->addSubview(scroll);
  }

  RefreshHeader& installHeader() {
    // The fixture keeps only the newest header; its action just counts calls, so tests can check
    // how often a refresh began.
    header = RefreshHeader::install(*scroll, [this] { ++headerCalls; });
    return *header;
  }
  RefreshFooter& installFooter() {
    footer = RefreshFooter::install(*scroll, [this] { ++footerCalls; });
    return *footer;
  }

  // A finger comes down at `from` and moves by `dys` in turn (ten moves each, 0.05 s apart).
  void press(Point from) {
    finger_ = from;
    t_ = now();
    app().touchBegan(from, t_);
  }
  void moveBy(double dy) {
    Point to = finger_ + Point{0, dy};
    // Ten steps of a tenth of dy each, 0.05 s apart, so a move takes 0.5 s and the scroll view
    // sees a steady drag rather than a jump.
    for (int i = 1; i <= 10; ++i) app().touchMoved(finger_ + Point{0, dy * i / 10}, t_ += 0.05);
    finger_ = to;
  }
  // Lifts the finger after holding it still (no fling), then lets the content settle.
  void lift(double settle = 1) {
    // Ending 0.5 s after the last move with the finger still leaves no speed to fling with, so the
    // content stays where the finger left it.
    app().touchEnded(finger_, t_ + 0.5);
    runFor(settle);
  }
  // A quick flick upwards by `dy` points; the content glides on.
  void flickUp(double dy) {
    press({200, 500});
    moveBy(-dy);
    // Lifting at the time of the last move keeps the drag's speed, so the content decelerates on;
    // three seconds let it come to rest.
    app().touchEnded(finger_, t_);
    runFor(3);
  }
  // A slow drag by `dy` (positive: down) that stops where the finger stops.
  void slowDrag(double dy) {
    // Downward drags start near the top and upward ones near the bottom, so the finger stays on
    // the 600-tall list throughout.
    press({200, dy > 0 ? 100.0 : 550.0});
    moveBy(dy);
    lift();
  }
  static Application& app() { return Application::shared(); }

  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<RefreshHeader> header;
  std::shared_ptr<RefreshFooter> footer;
  int headerCalls = 0, footerCalls = 0;

 private:
  Point finger_;
  double t_ = 0;
};

// ---- header ----

TEST_F(PullToRefreshTest, HeaderFollowsThePullAndRefreshesOnlyWhenReleasedPastItsHeight) {
  // Pulling down at the top moves the content half as far as the finger.
  struct Case {
    double finger;
    RefreshState held;
    const char* heldText;
    RefreshState released;
    int calls;
    double restY;
  };
  // The list moves half as far as the finger, so the header's 54-point height is crossed at a
  // finger of 108: 104 gives −52 and stays idle, 112 gives −56 and pulls.
  const Case cases[] = {
      {60, RefreshState::Idle, "下拉可以刷新", RefreshState::Idle, 0, 0},
      {104, RefreshState::Idle, "下拉可以刷新", RefreshState::Idle, 0, 0},
      {112, RefreshState::Pulling, "松开立即刷新", RefreshState::Refreshing, 1, -54},
      {400, RefreshState::Pulling, "松开立即刷新", RefreshState::Refreshing, 1, -54},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.finger);
    scroll->setContentOffset({0, 0});
    headerCalls = 0;
    installHeader();
    EXPECT_EQ(header->stateLabel()->text(), "下拉可以刷新");
    press({200, 100});
    moveBy(c.finger);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -c.finger / 2);
    EXPECT_EQ(header->state(), c.held);
    EXPECT_EQ(header->stateLabel()->text(), c.heldText);
    lift();
    EXPECT_EQ(header->state(), c.released);
    EXPECT_EQ(headerCalls, c.calls);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.restY) << "the header stays in view while it refreshes";
    // The −54 rest is held by a top inset of 54 that the header adds while refreshing; idle cases
    // keep an inset of 0.
    EXPECT_DOUBLE_EQ(scroll->contentInset().top, -c.restY);
    if (c.released == RefreshState::Refreshing) {
      EXPECT_EQ(header->stateLabel()->text(), "正在刷新数据中...");
      header->endRefreshing();
    }
  }
}

TEST_F(PullToRefreshTest, PushedBackAboveTheHeaderBeforeReleaseDoesNotRefresh) {
  installHeader();
  press({200, 100});
  moveBy(200);
  EXPECT_EQ(header->state(), RefreshState::Pulling);
  // The finger is now 80 down and the content at −40, back inside the header's height, so the
  // state falls back to idle.
  moveBy(-120);
  EXPECT_EQ(header->state(), RefreshState::Idle);
  EXPECT_EQ(header->stateLabel()->text(), "下拉可以刷新");
  lift();
  EXPECT_EQ(headerCalls, 0);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
}

TEST_F(PullToRefreshTest, HeaderRefreshesOnceAndEndingSlidesItAwayAndRecordsTheTime) {
  clock->set(*fnd::makeDate(2026, 3, 5, 9, 7, 0, "UTC"));
  scroll->setContentInset({64, 0, 0, 0});  // a list under a navigation bar
  scroll->setContentOffset({0, -64});
  installHeader();
  EXPECT_EQ(header->lastUpdatedTimeLabel()->text(), "最后更新：无记录");

  slowDrag(300);
  ASSERT_EQ(header->state(), RefreshState::Refreshing);
  // The refresh inset stacks on the bar's inset, so the list rests at −(64 + 54).
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -64 - 54);
  // Pulling again while it refreshes calls nothing more.
  slowDrag(300);
  EXPECT_EQ(headerCalls, 1);

  // Ending restores the old inset at once and lets the offset slide back over the next second; the
  // label takes the clock time of the end.
  header->endRefreshing();
  EXPECT_EQ(header->state(), RefreshState::Idle);
  EXPECT_DOUBLE_EQ(scroll->contentInset().top, 64) << "the inset the list had";
  runFor(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -64);
  EXPECT_EQ(header->lastUpdatedTimeLabel()->text(), "最后更新：09:07");
  header->endRefreshing();
  EXPECT_DOUBLE_EQ(scroll->contentInset().top, 64) << "a second end takes nothing back";

  double ended = header->lastUpdatedTime();
  // The end time plus 14 hours is still the same day and shows only the time; plus 15 hours passes
  // midnight and adds month and day.
  EXPECT_EQ(header->lastUpdatedText(ended + 14 * 3600), "最后更新：09:07") << "later the same day";
  EXPECT_EQ(header->lastUpdatedText(ended + 15 * 3600), "最后更新：03-05 09:07") << "the next day";
}

TEST_F(PullToRefreshTest, AFailedRefreshSlidesAwayButKeepsTheLastUpdatedTime) {
  clock->set(*fnd::makeDate(2026, 3, 5, 9, 7, 0, "UTC"));
  installHeader();
  for (bool refreshedBefore : {false, true}) {
    SCOPED_TRACE(refreshedBefore);
    if (refreshedBefore) {
      header->beginRefreshing();
      header->endRefreshing();
      runFor(1);
    }
    const double before = header->lastUpdatedTime();
    const std::string shown = header->lastUpdatedTimeLabel()->text();
    // Ten minutes pass before each pull, so a successful end would show a new time; a failed end
    // must keep both time and label, whether none was ever recorded or one was.
    clock->advance(600);
    slowDrag(300);
    ASSERT_EQ(header->state(), RefreshState::Refreshing);
    header->endRefreshing(false);
    EXPECT_EQ(header->state(), RefreshState::Idle);
    runFor(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(header->lastUpdatedTime(), before);
    EXPECT_EQ(header->lastUpdatedTimeLabel()->text(), shown);
  }
}

TEST_F(PullToRefreshTest, BeginRefreshingInCodeShowsTheHeaderAndCallsTheActionOnce) {
  installHeader();
  header->beginRefreshing();
  // The second call comes while refreshing, so the action still runs once.
  header->beginRefreshing();
  EXPECT_EQ(header->state(), RefreshState::Refreshing);
  EXPECT_EQ(headerCalls, 1);
  runFor(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -RefreshHeader::kHeight);
  header->endRefreshing();
  runFor(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
  EXPECT_DOUBLE_EQ(scroll->contentInset().top, 0);
}

// Once a refresh has ended, however it began and whenever the reply came, the header is out of
// sight and the list rests at its top: a list loads its first page from code as its page opens
// (on screen or not yet), or after a pull, and a quick reply can end it before the header has
// moved at all.
struct RestCase {
  const char* name;
  double topInset;       // a list under a navigation bar has one
  double contentHeight;  // a long list, a short one, an empty one
  bool pulled;           // the user pulled; otherwise the page started it from code
  bool offScreen;        // started before the list was in a window
  double replyAfter;     // seconds between the start and the end
};

// Lets failure messages name the case instead of printing its bytes.
void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }

class HeaderRestTest : public PullToRefreshTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(HeaderRestTest, EndingLeavesTheListAtItsTopWithTheHeaderOutOfSight) {
  const RestCase& c = GetParam();
  scroll->setContentSize({375, c.contentHeight});
  scroll->setContentInset({c.topInset, 0, 0, 0});
  scroll->setContentOffset({0, -c.topInset});
  // Out of the window, the header starts its refresh with nothing on screen; the list goes back in
  // before the checks.
  if (c.offScreen) scroll->removeFromSuperview();
  installHeader();
  header->setAutomaticallyChangeAlpha(true);
  if (c.pulled)
    slowDrag(300);
  else
    header->beginRefreshing();
  if (c.offScreen) window->addSubview(scroll);
  ASSERT_TRUE(header->isRefreshing());
  EXPECT_EQ(headerCalls, 1);
  // replyAfter 0 ends the refresh in the turn it began, 0.1 while the header still slides in, 1
  // after it has come to rest.
  runFor(c.replyAfter);
  header->endRefreshing();
  runFor(1);
  EXPECT_EQ(header->state(), RefreshState::Idle);
  EXPECT_DOUBLE_EQ(scroll->contentInset().top, c.topInset);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -c.topInset);
  EXPECT_FALSE(scroll->isScrollAnimating() || scroll->isDecelerating());
  // Nothing of the header shows below the list's top edge.
  EXPECT_LE(header->frame().maxY(), scroll->contentOffset().y + c.topInset);
  EXPECT_FLOAT_EQ(header->alpha(), 0);
  // And the next pull refreshes again.
  slowDrag(300);
  EXPECT_TRUE(header->isRefreshing());
  EXPECT_EQ(headerCalls, 2);
}

// The last argument names each instance after its name field, so gtest reports which situation
// failed.
INSTANTIATE_TEST_SUITE_P(
    Situations, HeaderRestTest,
    ::testing::Values(RestCase{"InitialLoadAnsweredAtOnce", 0, 1000, false, false, 0},
                      RestCase{"InitialLoadAnsweredAtOnceUnderABar", 64, 1000, false, false, 0},
                      RestCase{"InitialLoadOfAShortListAnsweredAtOnce", 0, 300, false, false, 0},
                      RestCase{"InitialLoadOfAnEmptyListAnsweredAtOnce", 0, 0, false, false, 0},
                      RestCase{"InitialLoadAnsweredWhileTheHeaderSlidesIn", 0, 1000, false, false, 0.1},
                      RestCase{"ShortListAnsweredWhileTheHeaderSlidesIn", 0, 300, false, false, 0.1},
                      RestCase{"EmptyListAnsweredWhileTheHeaderSlidesIn", 0, 0, false, false, 0.1},
                      RestCase{"InitialLoadAnsweredOnceTheHeaderShows", 64, 1000, false, false, 1},
                      RestCase{"StartedOffScreenAnsweredAtOnce", 0, 1000, false, true, 0},
                      RestCase{"StartedOffScreenAnsweredWhileSliding", 0, 1000, false, true, 0.1},
                      RestCase{"PullAnsweredAtOnce", 0, 1000, true, false, 0},
                      RestCase{"PullAnsweredLater", 64, 1000, true, false, 1},
                      RestCase{"PullOnAShortListAnsweredAtOnce", 0, 300, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader scrolled on while the first page was coming: the end leaves the list where it is.
TEST_F(PullToRefreshTest, EndingAfterTheReaderScrolledOnKeepsTheirPlace) {
  installHeader();
  header->beginRefreshing();
  runFor(1);
  // The upward drag starts from the refreshing rest and leaves the list more than 100 points down.
  slowDrag(-300);
  const double place = scroll->contentOffset().y;
  ASSERT_GT(place, 100);
  header->endRefreshing();
  runFor(1);
  // The end takes back only the header's inset and does not pull the reader to the top.
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, place);
  EXPECT_DOUBLE_EQ(scroll->contentInset().top, 0);
}

TEST_F(PullToRefreshTest, EndingWithoutARefreshMovesNothing) {
  scroll->setContentOffset({0, 400});
  installHeader();
  // With no refresh under way the end moves nothing and records no time.
  header->endRefreshing();
  runFor(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 400);
  EXPECT_DOUBLE_EQ(scroll->contentInset().top, 0);
  EXPECT_EQ(header->lastUpdatedTimeLabel()->text(), "最后更新：无记录");
}

TEST_F(PullToRefreshTest, AlphaFollowsThePulledFractionWhenAsked) {
  installHeader();
  EXPECT_FLOAT_EQ(header->alpha(), 1) << "off by default";
  header->setAutomaticallyChangeAlpha(true);
  EXPECT_FLOAT_EQ(header->alpha(), 0);
  press({200, 100});
  // 54 of finger moves the content 27, half the header's height, giving alpha 0.5; further pulling
  // caps it at 1.
  moveBy(54);  // pulled 27 of 54
  EXPECT_FLOAT_EQ(header->alpha(), 0.5f);
  moveBy(100);
  EXPECT_FLOAT_EQ(header->alpha(), 1);
  lift();
  ASSERT_TRUE(header->isRefreshing());
  EXPECT_FLOAT_EQ(header->alpha(), 1);
  header->endRefreshing();
  runFor(1);
  EXPECT_FLOAT_EQ(header->alpha(), 0);
}

TEST_F(PullToRefreshTest, InstallingAgainReplacesTheHeaderAndTheDelegateKeepsItsCalls) {
  auto log = std::make_shared<CallLog>();
  scroll->setDelegate(log);
  installHeader();
  auto first = header;
  installHeader();
  // RefreshHeader::of finds the newest header, the first one is out of the view tree, and exactly
  // one header subview is left.
  EXPECT_EQ(RefreshHeader::of(*scroll), header.get());
  EXPECT_FALSE(first->superview());
  int headers = 0;
  for (auto& v : scroll->subviews()) headers += dynamic_cast<RefreshHeader*>(v.get()) != nullptr;
  EXPECT_EQ(headers, 1);

  slowDrag(300);
  EXPECT_EQ(headerCalls, 1) << "the old header no longer listens";
  // The delegate set before both installs still sees every call in order; the final scroll is the
  // content settling after release.
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"willBeginDragging", "scroll", "willEndDragging", "didEndDragging", "scroll"}));
}

// ---- footer ----

TEST_F(PullToRefreshTest, FooterSitsBelowTheContentAndFollowsItsSize) {
  installFooter();
  // The footer starts at the content's bottom edge and is 44 tall; that height goes into the
  // bottom inset so the list can scroll it into view.
  EXPECT_EQ(footer->frame(), (Rect{0, 1000, 375, 44}));
  EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, 44);
  EXPECT_EQ(footer->stateLabel()->text(), "点击或上拉加载更多");
  scroll->setContentSize({375, 1500});
  EXPECT_DOUBLE_EQ(footer->y(), 1500);
  footer->setHidden(true);
  EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, 0) << "hidden: no inset";
  footer->setHidden(false);
  EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, 44);
}

TEST_F(PullToRefreshTest, FooterFiresOnceWhenScrolledFullyIntoView) {
  installFooter();
  // Offset 400: the footer (1000…1044) shows only its top.
  slowDrag(-400);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 400);
  EXPECT_EQ(footerCalls, 0);
  // The flick carries the list to 444, the end of its range, where the whole footer shows.
  flickUp(300);
  EXPECT_EQ(footerCalls, 1);
  EXPECT_EQ(footer->state(), RefreshState::Refreshing);
  EXPECT_EQ(footer->stateLabel()->text(), "正在加载更多的数据...");
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 444) << "rests with the footer in view";
  flickUp(300);
  EXPECT_EQ(footerCalls, 1) << "not again while it loads";

  // More rows came: the next time the end comes into view it loads again.
  scroll->setContentSize({375, 1300});
  footer->endRefreshing();
  EXPECT_EQ(footer->stateLabel()->text(), "点击或上拉加载更多");
  EXPECT_EQ(footerCalls, 1);
  flickUp(400);
  EXPECT_EQ(footerCalls, 2);
}

TEST_F(PullToRefreshTest, FooterNeverFiresHiddenAndNoMoreDataSticksUntilReset) {
  installFooter();
  footer->setHidden(true);
  flickUp(500);
  EXPECT_EQ(footerCalls, 0) << "hidden";
  // Hidden, the footer adds no inset, so the range ends at 1000 − 600 = 400.
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 400) << "and the list ends at its content";
  footer->setHidden(false);
  scroll->setContentOffset({0, 0});

  footer->endRefreshingWithNoMoreData();
  EXPECT_EQ(footer->stateLabel()->text(), "已经全部加载完毕");
  // The title is set for the state the footer is in, so the label changes at once.
  footer->setTitle("没有更多了", RefreshState::NoMoreData);
  EXPECT_EQ(footer->stateLabel()->text(), "没有更多了");
  flickUp(500);
  footer->endRefreshing();
  // A point 20 down in the 44-tall footer, turned into screen coordinates for the tap.
  app().tap(footer->convertToScreen({100, 20}));
  EXPECT_EQ(footerCalls, 0) << "no more data: neither scrolling, ending nor a tap loads";
  EXPECT_EQ(footer->state(), RefreshState::NoMoreData);

  // Only resetNoMoreData leaves that state; the list is then put back at the top so the flick
  // scrolls the footer into view anew.
  footer->resetNoMoreData();
  EXPECT_EQ(footer->state(), RefreshState::Idle);
  scroll->setContentOffset({0, 0});
  flickUp(500);
  EXPECT_EQ(footerCalls, 1);
}

TEST_F(PullToRefreshTest, TapOnTheIdleFooterLoads) {
  installFooter();
  scroll->setContentOffset({0, 444});
  EXPECT_EQ(footerCalls, 0) << "an offset set in code is not the user scrolling";
  const Point onFooter = footer->convertToScreen({100, 20});
  app().tap(onFooter);
  EXPECT_EQ(footerCalls, 1);
  EXPECT_TRUE(footer->isRefreshing());
  // A second tap while loading starts nothing.
  app().tap(onFooter);
  EXPECT_EQ(footerCalls, 1);
}

TEST_F(PullToRefreshTest, ShortListLoadsMoreOnADragUpButNotWhileTheHeaderRefreshes) {
  // 300 of content in a 600-tall list: the footer at 300 is in view from the start, so only a drag
  // up can ask for more.
  scroll->setContentSize({375, 300});
  installHeader();
  installFooter();
  // Pulling the header down does not load more as well.
  slowDrag(300);
  EXPECT_EQ(headerCalls, 1);
  EXPECT_EQ(footerCalls, 0);
  slowDrag(-40);
  EXPECT_EQ(footerCalls, 0) << "the header refreshes";
  header->endRefreshing();
  runFor(1);
  slowDrag(-40);
  EXPECT_EQ(footerCalls, 1);
}

// A list that empties and fills again, of each kind that counts its rows.
TEST_F(PullToRefreshTest, AnAutomaticallyHiddenFooterHidesWhileItsListHasNoRows) {
  // One data source serves both lists; count changes between reloads, and layoutIfNeeded lets each
  // list take the new row count before the footer is checked.
  auto counted = std::make_shared<Counted>();
  auto table = std::make_shared<TableView>(Rect{0, 0, 375, 600});
  table->setDataSource(counted);
  auto flow = std::make_shared<FlowLayout>();
  flow->setItemSize({100, 50});
  auto collection = std::make_shared<CollectionView>(Rect{0, 0, 375, 600}, flow);
  collection->setDataSource(counted);
  struct Case {
    const char* name;
    ScrollView* list;
    std::function<void()> reload;
  };
  const Case cases[] = {
      {"table", table.get(), [&] { table->reloadData(); }},
      {"collection view", collection.get(), [&] { collection->reloadData(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each list enters the window in turn and leaves at the end of the loop, so the two cases
    // never share a window.
    window->addSubview(c.list->shared());
    counted->count = 0;
    c.reload();
    c.list->layoutIfNeeded();
    footer = RefreshFooter::install(*c.list, [this] { ++footerCalls; });
    EXPECT_FALSE(footer->isHidden()) << "off by default";
    footer->setAutomaticallyHidden(true);
    EXPECT_TRUE(footer->isHidden());
    // A footer hidden by this setting gives back its bottom inset, as a footer hidden by hand
    // does.
    EXPECT_DOUBLE_EQ(c.list->contentInset().bottom, 0);

    counted->count = 30;
    c.reload();
    c.list->layoutIfNeeded();
    EXPECT_FALSE(footer->isHidden()) << "rows came";
    EXPECT_DOUBLE_EQ(c.list->contentInset().bottom, RefreshFooter::kHeight);

    counted->count = 0;
    c.reload();
    c.list->layoutIfNeeded();
    EXPECT_TRUE(footer->isHidden()) << "the rows went";
    c.list->removeFromSuperview();
  }
}

TEST_F(PullToRefreshTest, AutomaticallyHiddenLeavesAListWithoutRowsAlone) {
  installFooter();
  footer->setAutomaticallyHidden(true);
  // Content height 0 on a plain scroll view does not count as having no rows, so the footer stays
  // shown.
  scroll->setContentSize({375, 0});
  EXPECT_FALSE(footer->isHidden()) << "a plain scroll view has no rows to count";
}
