/*
 * Tests a table view's layout, cell reuse, selection, swipe-to-delete, row updates and argument
 * checks. TableSource serves named rows as both data source and delegate, counts cell and height
 * requests, and logs selections and deletions. TableStage puts a 375 by 667 table in a key window,
 * wires up the source and registers RowCell under row. Each test builds its own source and stage,
 * changes the source's model before telling the table, and compares frames, counts and logs, with
 * rows 44 points high unless the delegate or an automatic height says otherwise.
 */
#include "ui/TableView.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "UiTestSupport.h"
#include "foundation/Checks.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "ui/TableViewController.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Counts its reuses and reports a chosen height from sizeThatFits, so a test can set automatic row
// heights.
class RowCell : public TableViewCell {
 public:
  RowCell(TableViewCellStyle style, std::string id) : TableViewCell(style, std::move(id)) {}
  int reuses = 0;
  double fit = 44;
  void prepareForReuse() override {
    TableViewCell::prepareForReuse();
    ++reuses;
  }
  Size sizeThatFits(Size s) const override { return {s.width, fit}; }
};

// A data source and delegate whose rows are named; everything it is asked is counted or logged.
struct TableSource : TableViewDataSource, TableViewDelegate {
  std::vector<std::vector<std::string>> sections;
  std::map<int, std::string> headerTitles;
  // Header and footer heights override the view's own; the view maps hold the height of a
  // 10-point-wide view built on request.
  std::map<int, double> headerHeights, footerHeights, headerViews, footerViews;
  std::map<IndexPath, double> rowHeights;  // the delegate's per-row heights
  double fit = 44;                         // what cells measure themselves at
  std::set<std::string> locked;            // rows that cannot be deleted
  std::vector<std::string> log;
  int cellRequests = 0, heightRequests = 0;
  int cellsMade = 0;

  explicit TableSource(std::vector<std::vector<std::string>> s = {}) : sections(std::move(s)) {}
  // Rows named 行0 to 行n-1.
  static std::vector<std::string> names(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("行" + std::to_string(i));
    return v;
  }
  // The factory counts cells built, apart from cellRequests, which counts rows asked for.
  void attach(TableView& tv) {
    tv.registerClass("row", [this] {
      ++cellsMade;
      return std::make_shared<RowCell>(TableViewCellStyle::Default, "row");
    });
  }

  int numberOfSectionsInTableView(TableView*) override { return int(sections.size()); }
  int numberOfRowsInSection(TableView*, int s) override { return int(sections[std::size_t(s)].size()); }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tv, const IndexPath& ip) override {
    ++cellRequests;
    // The static cast relies on row being registered with RowCell in attach.
    auto cell = std::static_pointer_cast<RowCell>(tv->dequeueReusableCell("row", ip));
    cell->textLabel()->setText(sections[std::size_t(ip.section)][std::size_t(ip.row)]);
    // Each cell served takes the source's current fit, so automatic heights follow it.
    cell->fit = fit;
    return cell;
  }
  std::string titleForHeaderInSection(TableView*, int s) override {
    auto it = headerTitles.find(s);
    return it == headerTitles.end() ? std::string() : it->second;
  }
  bool canEditRowAtIndexPath(TableView*, const IndexPath& ip) override {
    // Rows whose name is in locked cannot be edited, so a swipe on them reveals no delete button.
    return !locked.count(sections[std::size_t(ip.section)][std::size_t(ip.row)]);
  }
  // Only deletion is handled. The model row is erased before deleteRowsAtIndexPaths so that the
  // table's recount agrees with the change.
  void commitEditingStyle(TableView* tv, TableViewCellEditingStyle style, const IndexPath& ip) override {
    if (style != TableViewCellEditingStyle::Delete) return;
    auto& rows = sections[std::size_t(ip.section)];
    log.push_back("delete " + rows[std::size_t(ip.row)]);
    rows.erase(rows.begin() + ip.row);
    tv->deleteRowsAtIndexPaths({ip});
  }

  // nullopt leaves the height to the table; every call is counted, answered or not.
  std::optional<double> heightForRowAtIndexPath(TableView*, const IndexPath& ip) override {
    ++heightRequests;
    auto it = rowHeights.find(ip);
    if (it == rowHeights.end()) return std::nullopt;
    return it->second;
  }
  std::optional<double> heightForHeaderInSection(TableView*, int s) override {
    auto it = headerHeights.find(s);
    if (it == headerHeights.end()) return std::nullopt;
    return it->second;
  }
  std::optional<double> heightForFooterInSection(TableView*, int s) override {
    auto it = footerHeights.find(s);
    if (it == footerHeights.end()) return std::nullopt;
    return it->second;
  }
  std::shared_ptr<View> viewForHeaderInSection(TableView*, int s) override {
    auto it = headerViews.find(s);
    // The view's own height stands only when the delegate gives none for that section.
    return it == headerViews.end() ? nullptr : std::make_shared<View>(Rect{0, 0, 10, it->second});
  }
  std::shared_ptr<View> viewForFooterInSection(TableView*, int s) override {
    auto it = footerViews.find(s);
    return it == footerViews.end() ? nullptr : std::make_shared<View>(Rect{0, 0, 10, it->second});
  }
  // Logs only the row, which is enough for the single-section tests that read the log.
  void didSelectRowAtIndexPath(TableView*, const IndexPath& ip) override { log.push_back("select " + std::to_string(ip.row)); }
  void didDeselectRowAtIndexPath(TableView*, const IndexPath& ip) override {
    log.push_back("deselect " + std::to_string(ip.row));
  }
};

struct TableStage {
  // Each stage owns its window, shown at construction and hidden when the stage ends.
  std::shared_ptr<Window> window = std::make_shared<Window>();
  std::shared_ptr<TableView> table;
  std::shared_ptr<TableSource> source;
  Application& app = Application::shared();
  explicit TableStage(std::shared_ptr<TableSource> src, TableViewStyle style = TableViewStyle::Plain)
      : table(std::make_shared<TableView>(Rect{0, 0, 375, 667}, style)), source(std::move(src)) {
    source->attach(*table);
    table->setDataSource(source);
    table->setDelegate(source);
    window->addSubview(table);
    window->makeKeyAndVisible();
  }
  ~TableStage() { window->setHidden(true); }
  // nullptr when the row has no cell, for example when it is scrolled out of view.
  std::shared_ptr<RowCell> cell(int row, int section = 0) {
    return std::static_pointer_cast<RowCell>(table->cellForRowAtIndexPath(IndexPath::forRow(row, section)));
  }
  std::string text(int row, int section = 0) {
    auto c = cell(row, section);
    return c ? c->textLabel()->text() : "(none)";
  }
  // The centre of a row, in window points.
  Point at(int row, int section = 0) {
    Rect r = table->rectForRowAtIndexPath(IndexPath::forRow(row, section));
    // A nullptr target converts to window coordinates, where app taps are given.
    return table->convertPointTo(r.center(), nullptr);
  }
};

}  // namespace

using TableViewTest = UiTest;

TEST_F(TableViewTest, SectionsHeadersFootersAndRowsStackInOrder) {
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d", "e"}});
  src->headerTitles[0] = "第一组";
  src->rowHeights[IndexPath::forRow(0, 0)] = 40;
  src->rowHeights[IndexPath::forRow(1, 0)] = 60;
  src->footerHeights[0] = 10;
  src->footerViews[0] = 99;  // its own height is overridden by the delegate's
  src->headerHeights[1] = 45;
  src->headerViews[1] = 20;
  TableStage s(src);
  s.table->setTableHeaderView(std::make_shared<View>(Rect{0, 0, 375, 100}));
  s.table->setTableFooterView(std::make_shared<View>(Rect{0, 0, 375, 30}));
  s.table->layoutIfNeeded();

  // The stack, worked out: the table header runs 0 to 100 and the titled header is 28 high at 100.
  // Rows of 40 and 60 start at 128, and a footer of 10 sits at 228. Section 1's header of 45 sits
  // at 238, its three 44-point rows run from 283 to 415, and the 30-point table footer ends the
  // 445 points of content.
  EXPECT_EQ(s.table->rectForHeaderInSection(0), (Rect{0, 100, 375, 28}));
  EXPECT_EQ(s.cell(0)->frame(), (Rect{0, 128, 375, 40}));
  EXPECT_EQ(s.cell(1)->frame(), (Rect{0, 168, 375, 60}));
  EXPECT_EQ(s.table->footerViewForSection(0)->frame(), (Rect{0, 228, 375, 10}));
  EXPECT_EQ(s.table->headerViewForSection(1)->frame(), (Rect{0, 238, 375, 45}));
  for (int r = 0; r < 3; ++r) EXPECT_EQ(s.cell(r, 1)->frame(), (Rect{0, 283 + 44.0 * r, 375, 44}));
  EXPECT_EQ(s.table->tableHeaderView()->frame(), (Rect{0, 0, 375, 100}));
  EXPECT_EQ(s.table->tableFooterView()->frame(), (Rect{0, 415, 375, 30}));
  EXPECT_EQ(s.table->contentSize(), (Size{375, 445}));
  auto title = std::dynamic_pointer_cast<TableViewHeaderFooterView>(s.table->headerViewForSection(0));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->textLabel()->text(), "第一组");
  EXPECT_EQ(s.table->footerViewForSection(1), nullptr);
  // y 170 lies in row 1 (168 to 228); y 230 lies in section 0's footer (228 to 238), which is no
  // row.
  EXPECT_EQ(s.table->indexPathForRowAtPoint({100, 170}), IndexPath::forRow(1, 0));
  EXPECT_EQ(s.table->indexPathForRowAtPoint({100, 230}), std::nullopt);  // a footer
}

TEST_F(TableViewTest, PlainHeadersStayPinnedUntilTheirSectionPushesThemUp) {
  auto src = std::make_shared<TableSource>(
      std::vector<std::vector<std::string>>{TableSource::names(4), TableSource::names(20)});
  src->headerTitles = {{0, "甲"}, {1, "乙"}};
  for (auto style : {TableViewStyle::Plain, TableViewStyle::Grouped}) {
    bool plain = style == TableViewStyle::Plain;
    SCOPED_TRACE(plain ? "plain" : "grouped");
    TableStage s(src, style);
    // Plain headers are 28 high and grouped ones 38; sectionEnd is where section 0 stops, 28 + 176
    // = 204 when plain.
    double h = plain ? 28 : 38;
    double sectionEnd = h + 4 * 44 + (plain ? 0 : 18);  // grouped sections end with a footer gap
    // At 60 points down, a plain header holds at the top edge while a grouped one has scrolled
    // off.
    s.table->setContentOffset({0, 60});
    auto header = s.table->headerViewForSection(0);
    if (!plain) {
      EXPECT_EQ(header, nullptr);  // scrolled away with its section
      continue;
    }
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame().y(), 60);
    // Above the rows passing under it.
    auto& subs = s.table->subviews();
    auto headerAt = std::find(subs.begin(), subs.end(), header);
    // Visible cells come before the header among the subviews, so the header draws over rows
    // passing under it.
    for (auto& c : s.table->visibleCells()) EXPECT_LT(std::find(subs.begin(), subs.end(), c), headerAt);
    s.table->setContentOffset({0, sectionEnd - 10});
    // Near the end, at 194, the header is pushed up so its bottom meets the section's end: 204 -
    // 28 = 176.
    EXPECT_EQ(s.table->headerViewForSection(0)->frame().y(), sectionEnd - h);
  }
}

TEST_F(TableViewTest, GroupedSectionsAreSpacedOnAGreyBackground) {
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{{"a"}, {"b", "c"}});
  TableStage s(src, TableViewStyle::Grouped);
  EXPECT_EQ(s.table->style(), TableViewStyle::Grouped);
  EXPECT_EQ(s.table->backgroundColor(), Color::rgb255(239, 239, 244));
  EXPECT_EQ(s.table->rectForRowAtIndexPath(IndexPath::forRow(0, 0)).y(), 18);
  // Section 1 starts after row 0 (18 + 44), the footer gap of 18 and the next header gap of 18, at
  // 98.
  EXPECT_EQ(s.table->rectForRowAtIndexPath(IndexPath::forRow(0, 1)).y(), 18 + 44 + 18 + 18);
  EXPECT_EQ(s.cell(0)->backgroundColor(), Color::white());
  // Four 18-point gaps and three rows: 72 + 132 = 204.
  EXPECT_EQ(s.table->contentSize().height, 4 * 18 + 3 * 44);
}

TEST_F(TableViewTest, OnlyVisibleRowsHaveCellsAndScrollingReusesThem) {
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{TableSource::names(1000)});
  TableStage s(src);
  auto cells = s.table->visibleCells();
  EXPECT_EQ(cells.size(), 16u);  // rows 0…15 meet the 667 points
  EXPECT_EQ(src->cellRequests, 16);
  EXPECT_EQ(src->cellsMade, 16);
  // 1000 rows at 44 points each make 44000 points.
  EXPECT_EQ(s.table->contentSize().height, 44000);

  // 440 points is ten rows, so rows 10 to 25 show, since 25 * 44 = 1100 is below 440 + 667 = 1107.
  s.table->setContentOffset({0, 440});
  auto rows = s.table->indexPathsForVisibleRows();
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows.front(), IndexPath::forRow(10, 0));
  EXPECT_EQ(rows.back(), IndexPath::forRow(25, 0));
  EXPECT_EQ(src->cellsMade, 16);  // the ten rows that left were reused for the ten that came
  int reuses = 0;
  for (auto& c : s.table->visibleCells()) reuses += std::static_pointer_cast<RowCell>(c)->reuses;
  EXPECT_EQ(reuses, 10);
  EXPECT_EQ(s.cell(0), nullptr);
  EXPECT_EQ(s.text(25), "行25");
  // Only the cells are subviews of the table here.
  EXPECT_EQ(int(s.table->subviews().size()), 16);

  s.table->scrollToRowAtIndexPath(IndexPath::forRow(500, 0), TableViewScrollPosition::Top, false);
  // Row 500 at the top: 500 * 44 = 22000.
  EXPECT_EQ(s.table->contentOffset().y, 22000);
  EXPECT_EQ(s.cell(500)->frame().y(), 22000);
  // y 22050 falls in row 501, which spans 22044 to 22088.
  EXPECT_EQ(s.table->indexPathForRowAtPoint({10, 22050}), IndexPath::forRow(501, 0));
  EXPECT_EQ(src->cellsMade, 16);
  // Centring row 999 would run past the content's end, so the offset stops at 43333.
  s.table->scrollToRowAtIndexPath(IndexPath::forRow(999, 0), TableViewScrollPosition::Middle, false);
  EXPECT_EQ(s.table->contentOffset().y, 44000 - 667);  // held inside the content
}

// Reloaded with fewer rows than reach its offset, the table shows its last rows, not the blank
// below them.
TEST_F(TableViewTest, AReloadWithFewerRowsShowsTheLastOnes) {
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{TableSource::names(100)});
  TableStage s(src);
  // 3000 is beyond what the 20 rows below will hold.
  s.table->setContentOffset({0, 3000});
  s.table->layoutIfNeeded();
  src->sections[0].resize(20);  // 880 points
  s.table->reloadData();
  s.table->layoutIfNeeded();
  // 880 - 667 = 213 is the furthest the offset can go with 880 points of content.
  EXPECT_EQ(s.table->contentOffset().y, 880 - 667);
  auto rows = s.table->indexPathsForVisibleRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), IndexPath::forRow(19, 0));
  EXPECT_EQ(s.text(19), "行19");
}

TEST_F(TableViewTest, EstimatedRowsAreMeasuredWhenTheyComeIntoView) {
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{TableSource::names(1000)});
  src->fit = 100;
  TableStage s(src);
  // Heights now come from the cells' sizeThatFits, 100 here, and rows not yet measured count at
  // 44.
  s.table->setRowHeight(TableView::automaticDimension);
  s.table->setEstimatedRowHeight(44);
  s.table->layoutIfNeeded();
  EXPECT_EQ(s.table->visibleCells().size(), 7u);  // 0…6 at 100 points each
  EXPECT_EQ(src->cellRequests, 7);
  EXPECT_EQ(src->heightRequests, 7);  // only the rows built; the rest keep the estimate
  // Seven measured rows and 993 rows at the estimate.
  EXPECT_EQ(s.table->contentSize().height, 7 * 100 + 993 * 44);
  EXPECT_EQ(s.table->rectForRowAtIndexPath(IndexPath::forRow(3, 0)), (Rect{0, 300, 375, 100}));
  // Row 500 sits after rows 0 to 6 at 100 and rows 7 to 499, 493 of them, at 44.
  EXPECT_EQ(s.table->rectForRowAtIndexPath(IndexPath::forRow(500, 0)).y(), 700 + 493 * 44);
  // Scrolling on measures the rows that come into view.
  s.table->setContentOffset({0, 700});
  s.table->layoutIfNeeded();
  EXPECT_EQ(s.table->rectForRowAtIndexPath(IndexPath::forRow(8, 0)), (Rect{0, 800, 375, 100}));
  // Offset 700 brings rows 7 to 13 into view, seven more height requests.
  EXPECT_EQ(src->heightRequests, 14);
  // A new width measures the visible rows again.
  int before = src->heightRequests;
  // Only rows with cells are measured again at the new width.
  s.table->setFrame({0, 0, 320, 667});
  s.table->layoutIfNeeded();
  EXPECT_EQ(src->heightRequests, before + int(s.table->visibleCells().size()));
}

TEST_F(TableViewTest, HeightsWithoutEstimatesAreAllKnownAtReload) {
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{TableSource::names(1000)});
  // Odd rows are 30 and even rows 50, so every pair is 80 points.
  for (int r = 0; r < 1000; ++r) src->rowHeights[IndexPath::forRow(r, 0)] = r % 2 ? 30 : 50;
  TableStage s(src);
  // Row 999 is odd: it starts after 499 pairs and row 998's 50, at 39970, and is 30 tall.
  EXPECT_EQ(s.table->rectForRowAtIndexPath(IndexPath::forRow(999, 0)), (Rect{0, 499 * 80 + 50, 375, 30}));
  EXPECT_EQ(s.table->contentSize().height, 500 * 80);
  // Without an estimate, every row height is asked for at reload, before any cell exists.
  EXPECT_EQ(src->heightRequests, 1000);
  EXPECT_EQ(src->cellRequests, 0);  // no cell is built until the table lays out
  s.table->layoutIfNeeded();
  EXPECT_EQ(src->cellRequests, int(s.table->visibleCells().size()));
}

TEST_F(TableViewTest, TapsSelectByTheSelectionSettings) {
  // allows and multiple set the selection flags, taps lists the rows tapped in order, and selected
  // and log are the expected end state and delegate calls.
  struct Case {
    const char* name;
    bool allows, multiple;
    std::vector<int> taps;
    std::vector<int> selected;
    std::vector<std::string> log;
  } cases[] = {
      {"single", true, false, {0, 2}, {2}, {"select 0", "deselect 0", "select 2"}},
      {"single, same row twice", true, false, {1, 1}, {1}, {"select 1", "select 1"}},
      {"multiple toggles", true, true, {0, 2, 0}, {2}, {"select 0", "select 2", "deselect 0"}},
      {"none", false, false, {0, 1}, {}, {}},
  };
  // In single selection, the old row's deselect comes before the new row's select, and a tap on
  // the selected row selects it again. In multiple selection such a tap toggles it off, and with
  // selection off nothing is logged.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{TableSource::names(5)});
    TableStage s(src);
    s.table->setAllowsSelection(c.allows);
    s.table->setAllowsMultipleSelection(c.multiple);
    for (int r : c.taps) s.app.tap(s.at(r));
    EXPECT_EQ(src->log, c.log);
    std::vector<int> selected;
    for (auto& ip : s.table->indexPathsForSelectedRows()) selected.push_back(ip.row);
    EXPECT_EQ(selected, c.selected);
    // Every visible cell's selected flag matches the expected rows.
    for (int r = 0; r < 5; ++r)
      EXPECT_EQ(s.cell(r)->isSelected(), std::count(c.selected.begin(), c.selected.end(), r) > 0) << r;
  }
}

TEST_F(TableViewTest, ARowHighlightsUnderTheFingerAndADragSelectsNothing) {
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{TableSource::names(40)});
  TableStage s(src);
  // A touch that has not ended highlights the row and puts the selected background view into the
  // cell.
  s.app.touchBegan(s.at(1));
  EXPECT_TRUE(s.cell(1)->isHighlighted());
  EXPECT_TRUE(s.cell(1)->selectedBackgroundView()->superview() == s.cell(1).get());
  s.app.touchEnded(s.at(1));
  EXPECT_FALSE(s.cell(1)->isHighlighted());
  // Lifting the finger removes the highlight and selects the row.
  EXPECT_TRUE(s.cell(1)->isSelected());
  src->log.clear();
  Point from = s.at(5);
  // A 100-point upward drag scrolls by 100, selects nothing and leaves no row highlighted.
  s.app.drag(from, from + Point{0, -100});
  EXPECT_TRUE(src->log.empty());
  EXPECT_EQ(s.table->contentOffset().y, 100);
  for (auto& c : s.table->visibleCells()) EXPECT_FALSE(c->isHighlighted());
  // No highlight look with the selection style None; the row still selects.
  s.table->setContentOffset({0, 0});
  runFor(5);
  s.cell(3)->setSelectionStyle(TableViewCellSelectionStyle::None);
  s.app.tap(s.at(3));
  EXPECT_EQ(src->log.back(), "select 3");
  // The row is selected, but its selected background view is not added to the cell.
  EXPECT_NE(s.cell(3)->selectedBackgroundView()->superview(), s.cell(3).get());
}

TEST_F(TableViewTest, SelectAndDeselectCallsDoNotTellTheDelegate) {
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{TableSource::names(100)});
  TableStage s(src);
  s.table->selectRowAtIndexPath(IndexPath::forRow(2, 0), false);
  s.table->selectRowAtIndexPath(IndexPath::forRow(80, 0), false);  // single selection: replaces row 2
  EXPECT_TRUE(src->log.empty());
  EXPECT_EQ(s.table->indexPathForSelectedRow(), IndexPath::forRow(80, 0));
  EXPECT_FALSE(s.cell(2)->isSelected());
  s.table->scrollToRowAtIndexPath(IndexPath::forRow(80, 0), TableViewScrollPosition::Bottom, false);
  EXPECT_TRUE(s.cell(80)->isSelected());  // a cell coming into view shows the selection
  // Scrolled to the bottom, the row ends at the visible bottom edge: 81 * 44 = 3564, so the offset
  // is 2897.
  EXPECT_EQ(s.cell(80)->frame().maxY(), s.table->contentOffset().y + 667);
  // A new row height keeps the selection; reloading the data drops it.
  s.table->setRowHeight(50);
  EXPECT_EQ(s.table->indexPathForSelectedRow(), IndexPath::forRow(80, 0));
  // At 50 points a row, row 80 starts at 4000.
  EXPECT_EQ(s.table->rectForRowAtIndexPath(IndexPath::forRow(80, 0)).y(), 4000);
  s.table->deselectRowAtIndexPath(IndexPath::forRow(80, 0), false);
  EXPECT_EQ(s.table->indexPathForSelectedRow(), std::nullopt);
  EXPECT_TRUE(src->log.empty());
  s.table->selectRowAtIndexPath(IndexPath::forRow(3, 0), false);
  // reloadData keeps the row count but clears the selection.
  s.table->reloadData();
  EXPECT_EQ(s.table->numberOfRowsInSection(0), 100);
  EXPECT_EQ(s.table->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(TableViewTest, SwipeLeftRevealsDeleteAndItsTapCommits) {
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{{"甲", "乙", "丙", "丁"}});
  src->locked = {"乙"};
  TableStage s(src);
  Point row0 = s.at(0);
  // A leftward drag of 150 points across row 0, in 5 steps over 0.1 seconds.
  s.app.drag({300, row0.y}, {150, row0.y}, 5, 0.1);
  ASSERT_EQ(s.table->indexPathForDeleteConfirmation(), IndexPath::forRow(0, 0));
  auto cell = s.cell(0);
  ASSERT_TRUE(cell->isShowingDeleteConfirmation());
  auto button = cell->deleteConfirmationButton();
  EXPECT_EQ(button->currentTitle(), "删除");
  EXPECT_EQ(button->backgroundColor(), Color::rgb255(255, 59, 48));
  cell->layoutIfNeeded();
  // The content slides left by the delete button's width to make room for it.
  EXPECT_EQ(cell->contentView()->frame().x(), -TableViewCell::kDeleteButtonWidth);
  EXPECT_EQ(s.table->contentOffset().y, 0);  // a sideways swipe does not scroll
  // The tap lands at the button's centre, converted to window points.
  s.app.tap(button->convertPointTo(button->bounds().center(), nullptr));
  EXPECT_EQ(src->log, (std::vector<std::string>{"delete 甲"}));
  // The tap commits a Delete, the source erases 甲, and the table drops to three rows with 乙 now at
  // row 0.
  EXPECT_EQ(s.table->numberOfRowsInSection(0), 3);
  EXPECT_EQ(s.text(0), "乙");
  EXPECT_FALSE(s.cell(0)->isShowingDeleteConfirmation());
  EXPECT_EQ(s.table->indexPathForDeleteConfirmation(), std::nullopt);

  // A row the data source keeps cannot be swiped.
  s.app.drag({300, row0.y}, {150, row0.y}, 5, 0.1);
  // Row 0 is now 乙, which the source locks, so the swipe reveals nothing.
  EXPECT_EQ(s.table->indexPathForDeleteConfirmation(), std::nullopt);
  // A tap elsewhere only hides a revealed button; the next tap selects.
  Point row1 = s.at(1);
  s.app.drag({300, row1.y}, {150, row1.y}, 5, 0.1);
  ASSERT_TRUE(s.cell(1)->isShowingDeleteConfirmation());
  src->log.clear();
  // This first tap only hides row 1's button and reaches no delegate.
  s.app.tap(s.at(2));
  EXPECT_FALSE(s.cell(1)->isShowingDeleteConfirmation());
  EXPECT_TRUE(src->log.empty());
  s.app.tap(s.at(2));
  EXPECT_EQ(src->log, (std::vector<std::string>{"select 2"}));
}

TEST_F(TableViewTest, InsertAndDeleteKeepTheOtherRowsAndShiftTheSelection) {
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{{"A", "B", "C", "D", "E"}});
  TableStage s(src);
  s.table->selectRowAtIndexPath(IndexPath::forRow(3, 0), false);  // D
  auto& rows = src->sections[0];
  rows.erase(rows.begin() + 1);
  s.table->deleteRowsAtIndexPaths({IndexPath::forRow(1, 0)});
  // Deleting B moves D from row 3 to row 2, and the selection moves with it.
  EXPECT_EQ(s.table->indexPathForSelectedRow(), IndexPath::forRow(2, 0));
  EXPECT_EQ(s.text(2), "D");
  EXPECT_TRUE(s.cell(2)->isSelected());
  rows.insert(rows.begin(), "Z");
  s.table->insertRowsAtIndexPaths({IndexPath::forRow(0, 0)});
  // Inserting Z at the top moves D, and the selection, to row 3.
  EXPECT_EQ(s.table->indexPathForSelectedRow(), IndexPath::forRow(3, 0));
  EXPECT_EQ(s.text(0), "Z");
  // Five rows again, Z A C D E: 5 * 44 = 220.
  EXPECT_EQ(s.table->contentSize().height, 5 * 44);
  // Counts that disagree with the change: everything is asked again (the selection goes).
  rows.erase(rows.begin(), rows.begin() + 2);
  // Two rows left the model but only one deletion is reported, so the expected 5 - 1 = 4 disagrees
  // with the 3 remaining.
  s.table->deleteRowsAtIndexPaths({IndexPath::forRow(0, 0)});
  EXPECT_EQ(s.table->numberOfRowsInSection(0), 3);
  EXPECT_EQ(s.table->indexPathForSelectedRow(), std::nullopt);
  // The reload leaves C D E, so row 0 is C.
  EXPECT_EQ(s.text(0), "C");
}

TEST_F(TableViewTest, ReloadingRowsAsksForThemAgain) {
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{{"A", "B", "C"}});
  TableStage s(src);
  s.table->layoutIfNeeded();
  int before = src->cellRequests;
  src->sections[0][1] = "B2";
  src->rowHeights[IndexPath::forRow(1, 0)] = 80;
  s.table->reloadRowsAtIndexPaths({IndexPath::forRow(1, 0)});
  EXPECT_EQ(s.text(1), "B2");
  // Only the reloaded row is asked for again.
  EXPECT_EQ(src->cellRequests, before + 1);
  // Row 2 follows row 0's 44 and row 1's new 80.
  EXPECT_EQ(s.cell(2)->frame().y(), 44 + 80);
}

TEST_F(TableViewTest, CellsAreReusedByIdentifier) {
  TableView tv(Rect{0, 0, 375, 667});
  // Without an index path, an unregistered identifier gives nullptr; with one, it gives a plain
  // cell carrying the identifier.
  EXPECT_EQ(tv.dequeueReusableCell("nothing"), nullptr);
  auto fallback = tv.dequeueReusableCell("nothing", IndexPath::forRow(0, 0));
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->reuseIdentifier(), "nothing");
  tv.registerClass<RowCell>("rc");
  auto cell = tv.dequeueReusableCell("rc");
  ASSERT_TRUE(std::dynamic_pointer_cast<RowCell>(cell));
  EXPECT_EQ(cell->reuseIdentifier(), "rc");
  EXPECT_NE(tv.dequeueReusableCell("rc"), cell);  // not pooled until the table lets go of it
}

TEST_F(TableViewTest, CellsComeFromInterfaceFiles) {
  struct FileCell : TableViewCell, NibAwakable {
    bool awake = false;
    void awakeFromNib() override { awake = true; }
  };
  // Registers a builder under the interface name; it yields one 130-point cell with a label outlet
  // named taskLabel.
  Nib::registerBuilder("TestTaskCell", [](Responder*) {
    auto cell = std::make_shared<FileCell>();
    cell->setFrame({0, 0, 375, 130});
    cell->contentView()->addSubview(Nib::outlet(std::make_shared<Label>(Rect{10, 10, 200, 20}), "taskLabel"));
    return std::vector<NibObject>{cell};
  });
  TableView tv(Rect{0, 0, 375, 667});
  tv.registerNib("taskCell", "TestTaskCell");
  auto cell = std::dynamic_pointer_cast<FileCell>(tv.dequeueReusableCell("taskCell", IndexPath::forRow(0, 0)));
  ASSERT_TRUE(cell);
  // Cells built from an interface file get awakeFromNib.
  EXPECT_TRUE(cell->awake);
  EXPECT_EQ(cell->reuseIdentifier(), "taskCell");
  EXPECT_TRUE(cell->viewWithIdentifier("taskLabel"));
  // A name with no builder still yields a plain cell with the identifier.
  tv.registerNib("gone", "NoSuchFile");
  auto fallback = tv.dequeueReusableCell("gone", IndexPath::forRow(0, 0));
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->reuseIdentifier(), "gone");
  // The builder is removed so it does not outlast this test.
  Nib::unregisterBuilder("TestTaskCell");
}

TEST_F(TableViewTest, DataSourceIsHeldWeakly) {
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{{"A", "B"}});
  TableStage s(src);
  EXPECT_EQ(s.table->visibleCells().size(), 2u);
  // The weak pointer expires once the test's two owners are dropped, which shows the table held no
  // owning reference.
  std::weak_ptr<TableSource> weak = src;
  s.source.reset();
  src.reset();
  EXPECT_TRUE(weak.expired());
  // With the source gone, a reload finds no sections and clears the cells.
  s.table->reloadData();
  EXPECT_EQ(s.table->visibleCells().size(), 0u);
  EXPECT_EQ(s.table->numberOfSections(), 0);
  s.app.tap({100, 20});  // nothing to select, nobody to tell
}

TEST_F(TableViewTest, BuiltInCellStylesLayOutTheirLabels) {
  auto value1 = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "v");
  value1->setFrame({0, 0, 375, 49});
  value1->textLabel()->setText("昵称");
  value1->detailTextLabel()->setText("小明");
  value1->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
  value1->layoutIfNeeded();
  double cw = value1->contentView()->width();
  // The disclosure indicator takes width away from the content view.
  EXPECT_LT(cw, 375 - 8);  // room for the chevron
  EXPECT_EQ(value1->textLabel()->frame().x(), 15);
  // Value1 puts the title 15 points in from the left and right-aligns the detail 15 points from
  // the content's edge.
  EXPECT_EQ(value1->detailTextLabel()->frame().maxX(), cw - 15);
  EXPECT_EQ(value1->detailTextLabel()->textAlignment(), TextAlignment::Right);
  EXPECT_LT(value1->textLabel()->frame().maxX(), value1->detailTextLabel()->frame().x());

  auto subtitle = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "s");
  subtitle->setFrame({0, 0, 375, 60});
  subtitle->textLabel()->setText("标题");
  subtitle->detailTextLabel()->setText("说明");
  subtitle->layoutIfNeeded();
  EXPECT_LE(subtitle->textLabel()->frame().maxY(), subtitle->detailTextLabel()->frame().y());
  // Two stacked labels need the standard 44 points, within a point.
  EXPECT_GT(subtitle->sizeThatFits({375, 0}).height, 44 - 1);

  auto plain = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "d");
  // The Default style has no detail label.
  EXPECT_EQ(plain->detailTextLabel(), nullptr);
  plain->textLabel()->setNumberOfLines(0);
  plain->textLabel()->setText(std::string(400, 'x'));
  EXPECT_GT(plain->sizeThatFits({375, 0}).height, 60);  // automatic heights grow with the text
}

TEST_F(TableViewTest, TableViewControllerServesItsOwnTable) {
  class Screen : public TableViewController {
   public:
    Screen() : TableViewController(TableViewStyle::Grouped) {}
    // The subclass answers as data source itself: three rows in any section.
    int numberOfRowsInSection(TableView*, int) override { return 3; }
  };
  auto screen = std::make_shared<Screen>();
  auto tv = screen->tableView();
  ASSERT_TRUE(tv);
  // The controller's view is the table it built.
  EXPECT_EQ(screen->view(), tv);
  EXPECT_EQ(tv->style(), TableViewStyle::Grouped);
  EXPECT_EQ(tv->numberOfRowsInSection(0), 3);
  tv->selectRowAtIndexPath(IndexPath::forRow(1, 0), false);
  screen->viewWillAppear(false);
  // Appearing clears a selection left on the table.
  EXPECT_EQ(tv->indexPathForSelectedRow(), std::nullopt);
}

// Index paths beyond what the data source reported, and a cell of another class than the one
// registered, are programmer errors the checks stop at.
TEST_F(TableViewTest, IndexPathsBeyondTheDataSourceAndWrongCellClassesAbort) {
  // With checks compiled out the calls would run on, so the test is skipped.
  if (!BEXO_CHECKS_ON) GTEST_SKIP() << "checks are compiled away in this build";
  // The threadsafe style runs each death statement in a freshly started copy of the test binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto src = std::make_shared<TableSource>(std::vector<std::vector<std::string>>{TableSource::names(3)});
  TableStage s(src);
  ASSERT_EQ(s.table->numberOfRowsInSection(0), 3);
  // Row 3 is one past the three rows, and section 1 does not exist.
  const IndexPath past = IndexPath::forRow(3, 0), noSection = IndexPath::forRow(0, 1);
  struct Case {
    const char* said;
    std::function<void()> act;
  };
  // Row -1 comes before the first row, and an insertion at 5 skips past the end at 3; the last
  // case asks for a Button from a RowCell registration.
  const Case cases[] = {
      {"a row to select beyond", [&] { s.table->selectRowAtIndexPath(past, false); }},
      {"a row to scroll to beyond", [&] { s.table->scrollToRowAtIndexPath(noSection, TableViewScrollPosition::Top, false); }},
      {"a row to reload beyond", [&] { s.table->reloadRowsAtIndexPaths({past}); }},
      {"a row to delete beyond", [&] { s.table->deleteRowsAtIndexPaths({IndexPath::forRow(-1, 0)}); }},
      {"a row to insert beyond", [&] { s.table->insertRowsAtIndexPaths({IndexPath::forRow(5, 0)}); }},
      {"the cell dequeued for \"row\" is not of the class asked for",
       [&] { (void)s.table->dequeueReusableCellAs<Button>("row", past); }},
  };
  // Each action must abort with the check's message: the fixed prefix followed by the case's text.
  for (auto& c : cases) EXPECT_DEATH(c.act(), std::string("BEXO_VERIFY failed: TableView: ") + c.said) << c.said;
  // Within the counts (an insertion at the end included) nothing stops.
  s.table->selectRowAtIndexPath(IndexPath::forRow(2, 0), false);
  src->sections[0].push_back("行3");
  // Inserting at index 3, just after the last row, is within the counts once the model has a
  // fourth row.
  s.table->insertRowsAtIndexPaths({past});
  EXPECT_EQ(s.table->numberOfRowsInSection(0), 4);
  // The class asked for matches the registration, so the cast succeeds.
  EXPECT_TRUE(s.table->dequeueReusableCellAs<RowCell>("row", past));
}
