/*
 * Shows sections of rows from a data source and a delegate inside a scroll view. `reloadData` and
 * `reloadGeometry` only mark the data dirty. `ensureData`, which runs from layout and the queries,
 * asks for counts, titles and heights and fills flat per-row arrays (height, top, exact,
 * automatic) indexed by the section's `first` plus the row. Heights start as estimates or fixed
 * values; `layoutRows` measures inexact rows as they come into view and recomputes every offset.
 * `layoutSubviews` runs in this order: data, width check, rows, section views, then the table
 * header and footer. Row inserts and deletes edit the arrays in place and fall back to a full
 * reload when the counts disagree with the data source.
 */
#include "ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "foundation/Checks.h"
#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Label.h"

namespace ui {

namespace {

// This tolerance is used both for comparing a measured height with the stored one and for
// detecting a width change.
constexpr double kHeightEpsilon = 1e-6;
// This is the reuse identifier for the built-in title views used for titled headers and footers.
const char* const kTitleHeaderId = "\x01title";

// Callers treat NaN, infinities and negatives as "not given" or as an automatic height.
bool finiteNonNegative(double v) { return std::isfinite(v) && v >= 0; }

}  // namespace

TableView::TableView() { init(); }

// `style_` is set before `init()` because the background colour depends on it.
TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) { init(); }

TableView::~TableView() = default;

void TableView::init() {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style_ == TableViewStyle::Grouped ? Color::rgb255(239, 239, 244) : Color::white());
  swipeLeft_ = std::make_shared<SwipeGestureRecognizer>();
  swipeLeft_->setDirection(SwipeLeft);
  swipeLeft_->addAction([](GestureRecognizer& g) {
    // The recognizers find the table through `g.view()` instead of capturing `this`. A left swipe
    // offers delete and a right swipe dismisses it.
    if (auto* tv = dynamic_cast<TableView*>(g.view())) tv->swiped(g.locationInView(tv), true);
  });
  addGestureRecognizer(swipeLeft_);
  swipeRight_ = std::make_shared<SwipeGestureRecognizer>();
  swipeRight_->setDirection(SwipeRight);
  swipeRight_->addAction([](GestureRecognizer& g) {
    if (auto* tv = dynamic_cast<TableView*>(g.view())) tv->swiped(g.locationInView(tv), false);
  });
  addGestureRecognizer(swipeRight_);
}

// ---- settings ----

void TableView::setDataSource(DelegateRef<TableViewDataSource> ds) {
  // A new data source or delegate forces a full reload, which also clears the selection.
  dataSource_ = std::move(ds);
  reloadData();
}

void TableView::setDelegate(DelegateRef<TableViewDelegate> d) {
  ScrollView::setDelegate(d);
  tableDelegate_ = std::move(d);
  reloadData();
}

// This value is not clamped: a negative or non-finite height means automatic (see
// `initRowHeight`).
void TableView::setRowHeight(double h) {
  rowHeight_ = h;
  reloadGeometry();
}

void TableView::setEstimatedRowHeight(double h) {
  // The value is clamped so that 0 means "no estimate".
  estimatedRowHeight_ = std::max(0.0, h);
  reloadGeometry();
}

// A negative own height means none is set, so the style decides: 38 or 28 for titled sections and
// 18 or 0 otherwise (grouped or plain).
double TableView::defaultSectionHeight(bool header, bool titled) const {
  double own = header ? sectionHeaderHeight_ : sectionFooterHeight_;
  if (own >= 0) return own;
  if (titled) return style_ == TableViewStyle::Grouped ? 38 : 28;
  return style_ == TableViewStyle::Grouped ? 18 : 0;
}

double TableView::sectionHeaderHeight() const { return defaultSectionHeight(true, true); }
double TableView::sectionFooterHeight() const { return defaultSectionHeight(false, true); }

void TableView::setSectionHeaderHeight(double h) {
  sectionHeaderHeight_ = std::max(0.0, h);
  reloadGeometry();
}

void TableView::setSectionFooterHeight(double h) {
  sectionFooterHeight_ = std::max(0.0, h);
  reloadGeometry();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
  separatorStyle_ = s;
  // Only visible cells change here; cells made later get the setting in `makeCell`.
  for (auto& [ip, cell] : visible_) cell->setSeparatorVisible(s != TableViewCellSeparatorStyle::None, separatorColor_, separatorInset_);
}

void TableView::setSeparatorColor(const Color& c) {
  separatorColor_ = c;
  setSeparatorStyle(separatorStyle_);
}

void TableView::setSeparatorInset(const EdgeInsets& e) {
  separatorInset_ = e;
  setSeparatorStyle(separatorStyle_);
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
  // The old view is removed only if it is still this table's subview.
  if (tableHeaderView_ && tableHeaderView_->superview() == this) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(v);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
  if (tableFooterView_ && tableFooterView_->superview() == this) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(v);
  if (tableFooterView_) addSubview(tableFooterView_);
  setNeedsLayout();
}

void TableView::setAllowsSelection(bool a) { selection_.setAllowsSelection(a); }

void TableView::setAllowsMultipleSelection(bool a) { selection_.setAllowsMultiple(a); }

// ---- reuse ----

void TableView::registerClass(const std::string& identifier, CellFactory factory) {
  cellPool_.registerFactory(identifier, std::move(factory));
}

void TableView::registerHeaderFooter(const std::string& identifier, HeaderFooterFactory factory) {
  headerFooterPool_.registerFactory(identifier, std::move(factory));
}

void TableView::registerNib(const std::string& identifier, const std::string& nibName) {
  cellPool_.registerNib(identifier, nibName, "TableView", "table cell");
}

void TableView::registerHeaderFooterNib(const std::string& identifier, const std::string& nibName) {
  headerFooterPool_.registerNib(identifier, nibName, "TableView", "header or footer view");
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
  return cellPool_.dequeue(identifier);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier, const IndexPath&) {
  if (auto cell = dequeueReusableCell(identifier)) return cell;
  fnd::log("TableView: no cell registered for identifier \"" + identifier + "\"");
  // The data source always gets a cell: a default-style cell is made after the log line.
  return std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
}

std::shared_ptr<TableViewHeaderFooterView> TableView::dequeueReusableHeaderFooterView(const std::string& identifier) {
  auto v = headerFooterPool_.dequeue(identifier);
  // A pool miss makes a fresh view only for the built-in title identifier; any other identifier
  // returns null.
  if (!v && identifier == kTitleHeaderId) {
    v = std::make_shared<TableViewHeaderFooterView>();
    v->setReuseIdentifier(identifier);
  }
  return v;
}

void TableView::recycleAllCells() {
  recycler_.recycleAll();
  // A pending press is dropped because the cell it tracks may just have been recycled.
  press_.reset();
}

void TableView::recycleSectionView(const std::shared_ptr<View>& v) {
  if (v->superview() == this) v->removeFromSuperview();
  if (auto hf = std::dynamic_pointer_cast<TableViewHeaderFooterView>(v)) headerFooterPool_.put(std::move(hf));
}

void TableView::dropSectionViews() {
  for (auto* m : {&headers_, &footers_}) {
    // The map is moved out and cleared before recycling, so the member is empty whatever the
    // moved-from state.
    auto views = std::move(*m);
    m->clear();
    for (auto& [s, v] : views) recycleSectionView(v);
  }
  // Views cached by the height pass are discarded; the next `ensureData` asks for them again.
  pendingHeaders_.clear();
  pendingFooters_.clear();
}

// ---- data ----

void TableView::reloadData() {
  dataDirty_ = true;
  // Only a full reload clears the selection; `reloadGeometry` keeps it, remapped to the paths that
  // remain valid.
  selectionDirty_ = true;
  setNeedsLayout();
}

void TableView::reloadGeometry() {
  dataDirty_ = true;
  setNeedsLayout();
}

// The order is: an explicit delegate height (invalid gives the titled default), then a title, then
// a delegate view (the set height, else the view's height, else the titled default), else the
// untitled default. For example, a grouped section with nothing set gets 18.
double TableView::headerHeightFor(int s, TableViewDataSource* ds, TableViewDelegate* dg) {
  Section& sec = sections_[std::size_t(s)];
  sec.headerTitle = ds ? ds->titleForHeaderInSection(this, s) : std::string();
  if (dg)
    if (auto h = dg->heightForHeaderInSection(this, s)) return finiteNonNegative(*h) ? *h : defaultSectionHeight(true, true);
  if (!sec.headerTitle.empty()) return defaultSectionHeight(true, true);
  if (dg)
    if (auto v = dg->viewForHeaderInSection(this, s)) {
      // The view is cached so `sectionView` hands out this same view instead of asking the
      // delegate again.
      pendingHeaders_[s] = v;
      if (sectionHeaderHeight_ >= 0) return sectionHeaderHeight_;
      return v->height() > 0 ? v->height() : defaultSectionHeight(true, true);
    }
  return defaultSectionHeight(true, false);
}

double TableView::footerHeightFor(int s, TableViewDataSource* ds, TableViewDelegate* dg) {
  Section& sec = sections_[std::size_t(s)];
  sec.footerTitle = ds ? ds->titleForFooterInSection(this, s) : std::string();
  if (dg)
    if (auto h = dg->heightForFooterInSection(this, s)) return finiteNonNegative(*h) ? *h : defaultSectionHeight(false, true);
  if (!sec.footerTitle.empty()) return defaultSectionHeight(false, true);
  if (dg)
    if (auto v = dg->viewForFooterInSection(this, s)) {
      pendingFooters_[s] = v;
      if (sectionFooterHeight_ >= 0) return sectionFooterHeight_;
      return v->height() > 0 ? v->height() : defaultSectionHeight(false, true);
    }
  return defaultSectionHeight(false, false);
}

// An estimate (the delegate's, then `estimatedRowHeight_`) wins and is stored as inexact.
// Otherwise a fixed height is stored as exact, and an automatic one gets a placeholder that is
// measured later. For example, an estimated row height of 44 gives 44, inexact, so `layoutRows`
// calls `measure` for it.
void TableView::initRowHeight(int flat, const IndexPath& ip, TableViewDelegate* dg) {
  std::optional<double> est = dg ? dg->estimatedHeightForRowAtIndexPath(this, ip) : std::nullopt;
  if (!est && estimatedRowHeight_ > 0) est = estimatedRowHeight_;
  auto i = std::size_t(flat);
  // `rowAutomatic_` is set only by `measure`, once a row is actually sized by its cell.
  rowAutomatic_[i] = 0;
  if (est && finiteNonNegative(*est)) {
    rowHeights_[i] = *est;
    rowExact_[i] = 0;
    return;
  }
  std::optional<double> h = dg ? dg->heightForRowAtIndexPath(this, ip) : std::nullopt;
  if (!h) h = rowHeight_;
  if (!std::isfinite(*h) || *h < 0) {  // automatic: measured when the row comes into view
    rowHeights_[i] = TableViewCell::kDefaultHeight;
    rowExact_[i] = 0;
    return;
  }
  rowHeights_[i] = *h;
  rowExact_[i] = 1;
}

double TableView::measure(int flat, const IndexPath& ip, TableViewCell& cell, TableViewDelegate* dg) {
  auto i = std::size_t(flat);
  // A fixed height is checked again here, so a row that had an estimate can still resolve to a
  // fixed value.
  std::optional<double> h = dg ? dg->heightForRowAtIndexPath(this, ip) : std::nullopt;
  if (!h) h = rowHeight_;
  if (std::isfinite(*h) && *h >= 0) {
    rowAutomatic_[i] = 0;
    return *h;
  }
  // Marked automatic, the row is measured again after a width change.
  rowAutomatic_[i] = 1;
  double w = bounds().width();
  // The cell is framed at the table's width before layout, so `sizeThatFits` measures at that
  // width.
  cell.setFrame({0, rowTops_[i], w, rowHeights_[i]});
  cell.layoutIfNeeded();
  double fit = cell.sizeThatFits({w, 0}).height;
  return std::isfinite(fit) && fit >= 0 ? fit : TableViewCell::kDefaultHeight;
}

// For example, rows 3, 0, 2 give firsts 0, 3, 3.
void TableView::refreshFirsts() {
  int first = 0;
  for (auto& sec : sections_) {
    sec.first = first;
    first += sec.rows;
  }
}

// For example, a table header of 10, a section header of 28 and rows of 44 and 44 give `sec.y` 10,
// tops 38 and 82, and the section ends at 126.
void TableView::recomputeOffsets() {
  double y = tableHeaderHeight_;
  for (auto& sec : sections_) {
    sec.y = y;
    y += sec.headerHeight;
    for (int r = 0; r < sec.rows; ++r) {
      auto i = std::size_t(sec.first + r);
      rowTops_[i] = y;
      y += rowHeights_[i];
    }
    y += sec.footerHeight;
  }
  footerViewTop_ = y;
  // The content width follows the bounds, so only vertical scrolling has range.
  setContentSize({bounds().width(), y + tableFooterHeight_});
}

void TableView::ensureData() {
  if (!dataDirty_) return;
  dataDirty_ = false;
  // Cells and section views are dropped first because their index paths refer to the old counts.
  recycleAllCells();
  dropSectionViews();
  if (selectionDirty_) selection_.clear();
  selectionDirty_ = false;
  deleting_.reset();
  auto ds = dataSource_.lock();
  auto dg = tableDelegate_.lock();
  // Negative counts from the data source are clamped to 0.
  int ns = ds ? std::max(0, ds->numberOfSectionsInTableView(this)) : 0;
  sections_.assign(std::size_t(ns), Section{});
  for (int s = 0; s < ns; ++s) sections_[std::size_t(s)].rows = std::max(0, ds->numberOfRowsInSection(this, s));
  refreshFirsts();
  std::size_t total = 0;
  for (auto& sec : sections_) total += std::size_t(sec.rows);
  rowHeights_.assign(total, 0);
  rowTops_.assign(total, 0);
  rowExact_.assign(total, 0);
  rowAutomatic_.assign(total, 0);
  // The remap runs after `sections_` is rebuilt, so `validPath` checks the new counts.
  selection_.remap([this](const IndexPath& ip) { return validPath(ip) ? std::optional(ip) : std::nullopt; });
  for (int s = 0; s < ns; ++s) {
    Section& sec = sections_[std::size_t(s)];
    sec.headerHeight = headerHeightFor(s, ds.get(), dg.get());
    sec.footerHeight = footerHeightFor(s, ds.get(), dg.get());
    for (int r = 0; r < sec.rows; ++r) initRowHeight(sec.first + r, IndexPath::forRow(r, s), dg.get());
  }
  tableHeaderHeight_ = tableHeaderView_ ? tableHeaderView_->height() : 0;
  tableFooterHeight_ = tableFooterView_ ? tableFooterView_->height() : 0;
  // The width used is recorded, so `layoutSubviews` re-measures automatic rows only after a later
  // width change.
  layoutWidth_ = bounds().width();
  recomputeOffsets();
}

bool TableView::validPath(const IndexPath& ip) const {
  return ip.section >= 0 && ip.section < int(sections_.size()) && ip.row >= 0 &&
         ip.row < sections_[std::size_t(ip.section)].rows;
}

IndexPath TableView::pathForFlat(int flat) const {
  // For example, with firsts 0, 3, 3 (rows 3, 0, 2), flat index 4 passes both sections that start
  // at 3 and gives section 2, row 1; the empty section is skipped.
  auto it = std::upper_bound(sections_.begin(), sections_.end(), flat,
                             [](int f, const Section& sec) { return f < sec.first; });
  // The last section starting at or before `flat` that has rows there.
  int s = int(it - sections_.begin()) - 1;
  while (s > 0 && sections_[std::size_t(s)].rows == 0) --s;
  return IndexPath::forRow(flat - sections_[std::size_t(s)].first, s);
}

int TableView::numberOfSections() {
  ensureData();
  return int(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
  ensureData();
  if (section < 0 || section >= int(sections_.size())) return 0;
  return sections_[std::size_t(section)].rows;
}

// This asks the data source again and compares the answers with the table's own counts.
bool TableView::countsMatchDataSource() {
  auto ds = dataSource_.lock();
  int ns = ds ? std::max(0, ds->numberOfSectionsInTableView(this)) : 0;
  if (ns != int(sections_.size())) return false;
  for (int s = 0; s < ns; ++s)
    if (std::max(0, ds->numberOfRowsInSection(this, s)) != sections_[std::size_t(s)].rows) return false;
  return true;
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths) {
  // While dirty, a full rebuild is pending, so this edit is dropped.
  if (dataDirty_) return;  // everything is asked again anyway
  auto dg = tableDelegate_.lock();
  for (auto& ip : paths) {
    BEXO_VERIFY(validPath(ip), "TableView: a row to reload beyond the data source's counts");
    if (!validPath(ip)) continue;
    // The row's cell is recycled, so the next layout asks for a new one at a re-initialised
    // height.
    recycler_.recycleAt(ip);
    if (deleting_ == ip) deleting_.reset();
    initRowHeight(flatIndex(ip), ip, dg.get());
  }
  recomputeOffsets();
  setNeedsLayout();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths) {
  if (dataDirty_) return;
  hideDeleteConfirmation(false);
  // Every cell is recycled because the paths after each inserted row shift.
  recycleAllCells();
  std::vector<IndexPath> sorted(paths);
  // Paths are sorted, deduplicated and applied in order, so each one uses the numbering after the
  // earlier inserts. For example, inserting rows 1 and 2 into a section of 3 leaves new rows at 1
  // and 2.
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  auto dg = tableDelegate_.lock();
  for (auto& ip : sorted) {
    bool inRange = ip.section >= 0 && ip.section < int(sections_.size()) && ip.row >= 0 &&
                   ip.row <= sections_[std::size_t(ip.section)].rows;
    BEXO_VERIFY(inRange, "TableView: a row to insert beyond the data source's counts");
    if (!inRange) continue;
    Section& sec = sections_[std::size_t(ip.section)];
    auto at = std::ptrdiff_t(sec.first + ip.row);
    rowHeights_.insert(rowHeights_.begin() + at, 0);
    rowTops_.insert(rowTops_.begin() + at, 0);
    rowExact_.insert(rowExact_.begin() + at, 0);
    rowAutomatic_.insert(rowAutomatic_.begin() + at, 0);
    ++sec.rows;
    refreshFirsts();
    selection_.remap([&ip](IndexPath p) {
      // Selected paths at or after the insert move down; for example, selected row 1 becomes row 2
      // after an insert at row 1.
      if (p.section == ip.section && p.row >= ip.row) ++p.row;
      return std::optional(p);
    });
    initRowHeight(int(at), ip, dg.get());
  }
  // If the data source's counts disagree after the edit, a full reload replaces it and clears the
  // selection.
  if (!countsMatchDataSource()) {
    fnd::log("TableView: row counts changed otherwise than inserted; reloading");
    reloadData();
    return;
  }
  recomputeOffsets();
  setNeedsLayout();
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths) {
  if (dataDirty_) return;
  hideDeleteConfirmation(false);
  recycleAllCells();
  std::vector<IndexPath> sorted(paths);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // Deletes run from last to first, so each path keeps its meaning in the numbering before the
  // deletes. For example, deleting rows 1 and 2 removes row 2 first, then row 1.
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    const IndexPath& ip = *it;
    BEXO_VERIFY(validPath(ip), "TableView: a row to delete beyond the data source's counts");
    if (!validPath(ip)) continue;
    auto at = std::ptrdiff_t(flatIndex(ip));
    rowHeights_.erase(rowHeights_.begin() + at);
    rowTops_.erase(rowTops_.begin() + at);
    rowExact_.erase(rowExact_.begin() + at);
    rowAutomatic_.erase(rowAutomatic_.begin() + at);
    --sections_[std::size_t(ip.section)].rows;
    refreshFirsts();
    selection_.remap([&ip](IndexPath p) -> std::optional<IndexPath> {
      // A deleted selected row leaves the selection, and later rows in its section move up one.
      if (p == ip) return std::nullopt;
      if (p.section == ip.section && p.row > ip.row) --p.row;
      return p;
    });
  }
  if (!countsMatchDataSource()) {
    fnd::log("TableView: row counts changed otherwise than deleted; reloading");
    reloadData();
    return;
  }
  recomputeOffsets();
  setNeedsLayout();
}

// ---- geometry queries ----

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) {
  ensureData();
  if (!validPath(ip)) return {};
  auto i = std::size_t(flatIndex(ip));
  return {0, rowTops_[i], bounds().width(), rowHeights_[i]};
}

Rect TableView::rectForSection(int s) {
  ensureData();
  if (s < 0 || s >= int(sections_.size())) return {};
  const Section& sec = sections_[std::size_t(s)];
  double h = sec.headerHeight + sec.footerHeight;
  for (int r = 0; r < sec.rows; ++r) h += rowHeights_[std::size_t(sec.first + r)];
  return {0, sec.y, bounds().width(), h};
}

Rect TableView::rectForHeaderInSection(int s) {
  ensureData();
  if (s < 0 || s >= int(sections_.size())) return {};
  const Section& sec = sections_[std::size_t(s)];
  return {0, sec.y, bounds().width(), sec.headerHeight};
}

Rect TableView::rectForFooterInSection(int s) {
  Rect r = rectForSection(s);
  // `rectForSection` returns an empty rect for a bad section. The width check keeps a valid
  // section of height 0 from being treated as missing.
  if (r.isEmpty() && r.width() <= 0) return {};
  double fh = sections_[std::size_t(s)].footerHeight;
  return {0, r.maxY() - fh, r.width(), fh};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
  ensureData();
  if (p.x < 0 || p.x >= bounds().width() || rowTops_.empty()) return std::nullopt;
  // First row whose bottom is below p.y.
  std::size_t lo = 0, hi = rowTops_.size();
  // The binary search relies on `rowTops_` rising, which holds because every stored height is
  // non-negative.
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (rowTops_[mid] + rowHeights_[mid] <= p.y)
      lo = mid + 1;
    else
      hi = mid;
  }
  // A point above the found row (in a header gap) or on a zero-height row hits nothing. For
  // example, rows at 38 and 82 and y = 20 give no row.
  if (lo >= rowTops_.size() || rowTops_[lo] > p.y || rowHeights_[lo] <= 0) return std::nullopt;
  return pathForFlat(int(lo));
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) {
  // Only visible cells have a path.
  for (auto& [ip, c] : visible_)
    if (c.get() == cell) return ip;
  return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) {
  // A pending layout runs first, so `visible_` matches the current data and offset.
  layoutIfNeeded();
  auto it = visible_.find(ip);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (auto& [ip, c] : visible_) out.push_back(c);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  std::vector<IndexPath> out;
  for (auto& [ip, c] : visible_) out.push_back(ip);
  return out;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) {
  layoutIfNeeded();
  auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) {
  layoutIfNeeded();
  auto it = footers_.find(section);
  return it == footers_.end() ? nullptr : it->second;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
  ensureData();
  BEXO_VERIFY(validPath(ip), "TableView: a row to scroll to beyond the data source's counts");
  if (!validPath(ip)) return;
  Rect r = rectForRowAtIndexPath(ip);
  EdgeInsets in = contentInset();
  double visTop = contentOffset().y + in.top;
  double visH = bounds().height() - in.vertical();
  // A pinned header covers the top of its section.
  double pinned = style_ == TableViewStyle::Plain ? sections_[std::size_t(ip.section)].headerHeight : 0;
  if (position == TableViewScrollPosition::None) {
    if (r.y() - pinned >= visTop && r.maxY() <= visTop + visH) return;
    // With `None`, a fully visible row causes no scroll; otherwise the table scrolls the shorter
    // way, to Top or Bottom.
    position = r.y() - pinned < visTop ? TableViewScrollPosition::Top : TableViewScrollPosition::Bottom;
  }
  double top = visTop;
  switch (position) {
    case TableViewScrollPosition::Top: top = r.y() - pinned; break;
    case TableViewScrollPosition::Middle: top = r.midY() - visH / 2; break;
    case TableViewScrollPosition::Bottom: top = r.maxY() - visH; break;
    default: break;
  }
  // For example, a row at y 500 under a 28-point pinned header with no inset gives an offset of
  // 472 for Top, then the clamp to the scroll limits.
  double y = std::clamp(top - in.top, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset({contentOffset().x, y}, animated);
}

// ---- selection ----

void TableView::setCellSelected(const IndexPath& ip, bool selected) {
  if (auto it = visible_.find(ip); it != visible_.end()) it->second->setSelected(selected);
}

void TableView::selectRowAtIndexPath(const IndexPath& ip, bool animated, TableViewScrollPosition position) {
  ensureData();
  BEXO_VERIFY(validPath(ip), "TableView: a row to select beyond the data source's counts");
  // When selection is off or the path is invalid, nothing changes and the table does not scroll.
  if (!selection_.allowsSelection() || !validPath(ip)) return;
  selection_.select(ip);
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(ip, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool) { selection_.deselect(ip); }

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selection_.items().empty()) return std::nullopt;
  return *selection_.items().begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
  return {selection_.items().begin(), selection_.items().end()};
}

void TableView::tapRow(const IndexPath& ip) {
  // The table is kept alive while delegate callbacks run, since they may release it.
  auto keep = weak_from_this().lock();
  auto dg = tableDelegate_.lock();
  selection_.tap(ip, [&](const IndexPath& p) { if (dg) dg->didSelectRowAtIndexPath(this, p); },
                 [&](const IndexPath& p) { if (dg) dg->didDeselectRowAtIndexPath(this, p); });
}

// ---- touches ----

void TableView::touchesBegan(const TouchSet& touches) {
  press_.reset();
  const Touch* t = anyTouch(touches);
  if (!t) return;
  // A touch while a delete button shows only hides the button; no press begins.
  if (deleting_) {
    hideDeleteConfirmation(true);
    return;
  }
  // A touch that stops scrolling, or any touch while selection is off, never becomes a press.
  if (touchStoppedScrolling() || !selection_.allowsSelection()) return;
  press_.begin(*t, this, visible_);
}

void TableView::touchesMoved(const TouchSet&) {}

void TableView::touchesEnded(const TouchSet& touches) {
  // `press_` returns a path only when the touch ends as a tap on a cell.
  if (auto ip = press_.end(touches, visible_)) tapRow(*ip);
}

void TableView::touchesCancelled(const TouchSet&) { press_.cancel(visible_); }

// ---- swipe-to-delete ----

void TableView::dragWillBegin() { hideDeleteConfirmation(true); }

void TableView::hideDeleteConfirmation(bool animated) {
  if (!deleting_) return;
  IndexPath ip = *deleting_;
  // `deleting_` is reset before the cell is told to hide, so a re-entrant call sees nothing to
  // hide.
  deleting_.reset();
  if (auto it = visible_.find(ip); it != visible_.end()) it->second->showDeleteConfirmation(false, animated);
}

void TableView::swiped(Point p, bool left) {
  if (!left) {
    hideDeleteConfirmation(true);
    return;
  }
  // Layout runs first so the point lookup and `visible_` use current offsets.
  layoutIfNeeded();
  auto ip = indexPathForRowAtPoint(p);
  if (!ip) return;
  auto ds = dataSource_.lock();
  if (!ds || !ds->canEditRowAtIndexPath(this, *ip)) return;
  auto it = visible_.find(*ip);
  if (it == visible_.end()) return;
  // One confirmation shows at a time; a different row's confirmation is hidden first.
  if (deleting_ && *deleting_ != *ip) hideDeleteConfirmation(true);
  deleting_ = *ip;
  auto cell = it->second;
  cell->setHighlighted(false);
  cell->showDeleteConfirmation(true, true);
  // The action keeps a raw cell pointer. `commitDelete` looks the path up when the button is
  // tapped, so a cell that is no longer visible does nothing.
  const TableViewCell* raw = cell.get();
  cell->deleteConfirmationButton()->addAction(
      [token = lifetimeToken(), this, raw](Control&) {
        if (!token.expired()) commitDelete(raw);
      },
      ControlEvents::TouchUpInside);
}

void TableView::commitDelete(const TableViewCell* cell) {
  auto keep = weak_from_this().lock();
  auto ip = indexPathForCell(cell);
  if (!ip) return;
  hideDeleteConfirmation(false);
  // The table itself removes no row here; the data source's `commitEditingStyle` decides.
  if (auto ds = dataSource_.lock()) ds->commitEditingStyle(this, TableViewCellEditingStyle::Delete, *ip);
}

// ---- layout ----

std::pair<int, int> TableView::visibleRowRange() const {
  // The bounds are in content coordinates, so this is the scrolled window. The result is
  // half-open: rows with tops 0, 44, 88 (44 each) and bounds 50–100 give [1, 3).
  Rect vis = bounds();
  std::size_t n = rowTops_.size();
  std::size_t lo = 0, hi = n;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (rowTops_[mid] + rowHeights_[mid] <= vis.minY())
      lo = mid + 1;
    else
      hi = mid;
  }
  std::size_t end = lo;
  while (end < n && rowTops_[end] < vis.maxY()) ++end;
  return {int(lo), int(end)};
}

std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& ip, TableViewDataSource* ds) {
  BEXO_VERIFY(validPath(ip), "TableView: asking its data source for a row beyond its counts");
  // A null cell from the data source is replaced by a plain cell.
  std::shared_ptr<TableViewCell> cell = ds ? ds->cellForRowAtIndexPath(this, ip) : nullptr;
  if (!cell) cell = std::make_shared<TableViewCell>();
  recycler_.adopt(cell);
  cell->setSelected(selection_.contains(ip));
  cell->setSeparatorVisible(separatorStyle_ != TableViewCellSeparatorStyle::None, separatorColor_, separatorInset_);
  // The cell is inserted at the back, so section views and the table header and footer draw over
  // it.
  if (cell->superview() != this) insertSubview(cell, 0);
  return cell;
}

void TableView::layoutRows() {
  auto ds = dataSource_.lock();
  auto dg = tableDelegate_.lock();
  double w = bounds().width();
  std::vector<IndexPath> fresh;
  // Cells whose paths are invalid or outside [lo, hi) are recycled.
  auto dropOutside = [this](int lo, int hi) {
    recycler_.recycleUnless([&](const IndexPath& ip) {
      int f = validPath(ip) ? flatIndex(ip) : -1;
      return f >= lo && f < hi;
    });
  };
  // Measuring can change which rows are visible (shorter rows pull more into view), so passes
  // repeat until nothing changes, at most 8 times.
  for (int pass = 0; pass < 8; ++pass) {
    auto [lo, hi] = visibleRowRange();
    dropOutside(lo, hi);
    bool changed = false;
    for (int i = lo; i < hi; ++i) {
      IndexPath ip = pathForFlat(i);
      auto it = visible_.find(ip);
      if (it == visible_.end()) {
        auto cell = makeCell(ip, ds.get());
        cell->setFrame({0, rowTops_[std::size_t(i)], w, rowHeights_[std::size_t(i)]});
        it = visible_.emplace(ip, std::move(cell)).first;
        fresh.push_back(ip);
      }
      if (!rowExact_[std::size_t(i)]) {
        double h = measure(i, ip, *it->second, dg.get());
        // The row is marked exact, so it is measured once until a width change clears the flag.
        rowExact_[std::size_t(i)] = 1;
        if (std::abs(h - rowHeights_[std::size_t(i)]) > kHeightEpsilon) {
          // Rows above stay put; the end of the visible range moves with this one.
          rowHeights_[std::size_t(i)] = h;
          recomputeOffsets();
          // Only rows below this one move, so `lo` stays and just `hi` is recomputed.
          hi = visibleRowRange().second;
          changed = true;
        }
      }
    }
    if (!changed) break;
  }
  auto [lo, hi] = visibleRowRange();
  dropOutside(lo, hi);
  // Frames are set after all passes because row tops may have moved during measuring.
  for (auto& [ip, cell] : visible_) {
    auto i = std::size_t(flatIndex(ip));
    cell->setFrame({0, rowTops_[i], w, rowHeights_[i]});
  }
  // `willDisplayCell` reaches only cells created in this call that are still visible after the
  // final range.
  if (dg)
    for (auto& ip : fresh)
      if (auto it = visible_.find(ip); it != visible_.end()) dg->willDisplayCell(this, it->second.get(), ip);
}

std::shared_ptr<View> TableView::sectionView(int s, bool header, TableViewDelegate* dg) {
  // A view cached by the height pass is used once and removed. Otherwise the delegate is asked,
  // then a built-in title view is used, else null.
  auto& pending = header ? pendingHeaders_ : pendingFooters_;
  if (auto it = pending.find(s); it != pending.end()) {
    auto v = it->second;
    pending.erase(it);
    return v;
  }
  std::shared_ptr<View> v;
  if (dg) v = header ? dg->viewForHeaderInSection(this, s) : dg->viewForFooterInSection(this, s);
  if (v) return v;
  const Section& sec = sections_[std::size_t(s)];
  const std::string& title = header ? sec.headerTitle : sec.footerTitle;
  if (title.empty()) return nullptr;
  auto hf = dequeueReusableHeaderFooterView(kTitleHeaderId);
  hf->textLabel()->setText(title);
  hf->setBackgroundColor(style_ == TableViewStyle::Plain ? Color::rgb255(247, 247, 247) : Color::clear());
  return hf;
}

void TableView::layoutSectionViews() {
  auto dg = tableDelegate_.lock();
  Rect vis = bounds();
  double w = vis.width();
  // These are the visible edges inside the insets, where plain-style views stick.
  double top = vis.minY() + contentInset().top, bottom = vis.maxY() - contentInset().bottom;
  bool plain = style_ == TableViewStyle::Plain;
  std::map<int, std::shared_ptr<View>> keepHeaders, keepFooters;
  for (int s = 0; s < int(sections_.size()); ++s) {
    const Section& sec = sections_[std::size_t(s)];
    double rows = 0;
    if (sec.rows > 0) {
      auto last = std::size_t(sec.first + sec.rows - 1);
      // This is the height of the section's rows alone, from the first row's top to the last row's
      // bottom.
      rows = rowTops_[last] + rowHeights_[last] - (sec.y + sec.headerHeight);
    }
    double footerTop = sec.y + sec.headerHeight + rows;
    double end = footerTop + sec.footerHeight;
    // Sections are ordered by y, so the loop stops at the first one below the view.
    if (sec.y >= vis.maxY()) break;
    if (end <= vis.minY()) continue;
    for (bool header : {true, false}) {
      double h = header ? sec.headerHeight : sec.footerHeight;
      if (h <= 0) continue;
      double y = header ? sec.y : footerTop;
      // The header sticks to the top but is pushed up by its section's end. For example, `sec.y`
      // 100, height 28, footerTop 400: top 250 gives 250, and top 390 gives 372.
      if (plain && header) y = std::min(std::max(sec.y, top), std::max(sec.y, footerTop - h));
      // The footer sticks to the bottom edge but never rises above the section's first row.
      if (plain && !header) y = std::max(std::min(footerTop, bottom - h), sec.y + sec.headerHeight);
      Rect r{0, y, w, h};
      if (!r.intersects(vis)) continue;
      auto& current = header ? headers_ : footers_;
      std::shared_ptr<View> v;
      // A view already shown is taken out of the current map, so only the views left over are
      // recycled below.
      if (auto it = current.find(s); it != current.end()) {
        v = it->second;
        current.erase(it);
      } else {
        v = sectionView(s, header, dg.get());
      }
      if (!v) continue;
      if (v->superview() != this) addSubview(v);
      v->setFrame(r);
      (header ? keepHeaders : keepFooters)[s] = v;
    }
  }
  // These views belong to sections no longer in view.
  for (auto* m : {&headers_, &footers_})
    for (auto& [s, v] : *m) recycleSectionView(v);
  headers_ = std::move(keepHeaders);
  footers_ = std::move(keepFooters);
  // Pinned headers and footers cover the rows passing under them.
  if (plain)
    for (auto* m : {&headers_, &footers_})
      for (auto& [s, v] : *m) bringSubviewToFront(v.get());
}

void TableView::layoutTableHeaderFooter() {
  double w = bounds().width();
  if (tableHeaderView_) tableHeaderView_->setFrame({0, 0, w, tableHeaderHeight_});
  if (tableFooterView_) tableFooterView_->setFrame({0, footerViewTop_, w, tableFooterHeight_});
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // This stops re-entry, since measuring cells or setting frames may ask the table to lay out
  // again.
  if (inLayout_) return;
  inLayout_ = true;
  // The table is kept alive while data source and delegate callbacks run during layout.
  auto keep = weak_from_this().lock();
  ensureData();
  double hh = tableHeaderView_ ? tableHeaderView_->height() : 0;
  double fh = tableFooterView_ ? tableFooterView_->height() : 0;
  double w = bounds().width();
  bool widthChanged = std::abs(w - layoutWidth_) > kHeightEpsilon;
  if (widthChanged) {
    layoutWidth_ = w;
    // After a width change, only cell-measured rows are marked inexact so they are measured again
    // at the new width.
    for (std::size_t i = 0; i < rowAutomatic_.size(); ++i)
      if (rowAutomatic_[i]) rowExact_[i] = 0;
  }
  // A change in the header or footer view's height shifts every offset.
  if (widthChanged || hh != tableHeaderHeight_ || fh != tableFooterHeight_) {
    tableHeaderHeight_ = hh;
    tableFooterHeight_ = fh;
    recomputeOffsets();
  }
  layoutTableHeaderFooter();
  layoutRows();
  layoutSectionViews();
  layoutTableHeaderFooter();  // rows measured on the way may have moved the footer
  inLayout_ = false;
}

}  // namespace ui
