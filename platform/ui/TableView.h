#pragma once
// TableView: a vertical list of rows in sections, plain or grouped, with cells reused by
// identifier. Only rows in view have cells.
//
// Data source and delegate are interfaces held weakly (see DelegateRef.h); every method has a
// default, so a class implements what it needs. The delegate is also the scroll view's
// delegate. A class that is the delegate of both a table and a collection view gets one
// ScrollViewDelegate (virtual base); do not list ScrollViewDelegate again beside them.
//
// Geometry: tableHeaderView at the top (its own height), then per section its header, rows and
// footer, then tableFooterView. Row heights, per row: the delegate's estimate or
// estimatedRowHeight when there is one (the exact height is then taken when the row first
// comes into view), else heightForRowAtIndexPath, else rowHeight. automaticDimension (from
// either) asks the row's cell: the table configures the cell through the data source, lays it
// out at the table's width and takes sizeThatFits().height. Heights are cached until the rows
// are reloaded (automatic ones also until the width changes). Section headers and footers:
// the delegate's height; else, with a title, sectionHeaderHeight (default 28 plain, 38
// grouped); else, with a view from viewForHeaderInSection, sectionHeaderHeight or the view's
// own height; else nothing in the plain style and 18 points of spacing in the grouped one
// (the same for footers). Plain headers stay pinned at the top while their section passes
// under them (footers at the bottom).
//
// Changes: reloadData() forgets everything (selection too) and asks again at the next layout;
// reloadRows, insertRows and deleteRows keep the other rows' heights and the selection
// (shifted); when the data source's counts then disagree, the table reloads entirely. No
// change animates.
//
// Touches: a tap on a row highlights it while the finger is down and selects it when the
// finger lifts: with allowsMultipleSelection a tap toggles the row, otherwise it replaces the
// selection (didDeselectRowAtIndexPath for the old row, then didSelectRowAtIndexPath; a tap on
// the selected row selects it again). allowsSelection false: taps select nothing. A touch that
// stops a moving list or turns into a drag selects nothing. selectRow/deselectRow change the
// selection without telling the delegate.
//
// Swipe-to-delete: a left swipe on a row the data source lets edit (canEditRowAtIndexPath,
// default no) reveals a red "删除" button at its right end; tapping it calls
// commitEditingStyle(Delete) (the data source then removes the row and calls deleteRows). A
// tap elsewhere on the table, a right swipe or a drag hides the button.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/Checks.h"
#include "ui/CellRecycler.h"
#include "ui/IndexPath.h"
#include "ui/ItemPress.h"
#include "ui/ItemSelection.h"
#include "ui/ReusePool.h"
#include "ui/ScrollView.h"
#include "ui/TableViewCell.h"

namespace ui {

class TableView;
class SwipeGestureRecognizer;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSeparatorStyle { None, SingleLine };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView* /*tableView*/) { return 1; }
  virtual int numberOfRowsInSection(TableView* /*tableView*/, int /*section*/) { return 0; }
  // Null gives an empty row.
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* /*tableView*/, const IndexPath&) {
    return nullptr;
  }
  // Empty: no title.
  virtual std::string titleForHeaderInSection(TableView* /*tableView*/, int /*section*/) { return {}; }
  virtual std::string titleForFooterInSection(TableView* /*tableView*/, int /*section*/) { return {}; }
  virtual bool canEditRowAtIndexPath(TableView* /*tableView*/, const IndexPath&) { return false; }
  virtual void commitEditingStyle(TableView* /*tableView*/, TableViewCellEditingStyle, const IndexPath&) {}
};

class TableViewDelegate : public virtual ScrollViewDelegate {
 public:
  // nullopt: the table's own setting.
  virtual std::optional<double> heightForRowAtIndexPath(TableView* /*tableView*/, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<double> estimatedHeightForRowAtIndexPath(TableView* /*tableView*/, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<double> heightForHeaderInSection(TableView* /*tableView*/, int /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<double> heightForFooterInSection(TableView* /*tableView*/, int /*section*/) {
    return std::nullopt;
  }
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView* /*tableView*/, int /*section*/) {
    return nullptr;
  }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView* /*tableView*/, int /*section*/) {
    return nullptr;
  }
  virtual void willDisplayCell(TableView* /*tableView*/, TableViewCell* /*cell*/, const IndexPath&) {}
  virtual void didSelectRowAtIndexPath(TableView* /*tableView*/, const IndexPath&) {}
  virtual void didDeselectRowAtIndexPath(TableView* /*tableView*/, const IndexPath&) {}
};

class TableView : public ScrollView {
 public:
  static constexpr double automaticDimension = -1;
  using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;
  using HeaderFooterFactory = std::function<std::shared_ptr<TableViewHeaderFooterView>()>;

  TableView();
  explicit TableView(const Rect& frame, TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  TableViewStyle style() const { return style_; }

  const DelegateRef<TableViewDataSource>& dataSource() const { return dataSource_; }
  void setDataSource(DelegateRef<TableViewDataSource> ds);
  const DelegateRef<TableViewDelegate>& delegate() const { return tableDelegate_; }
  void setDelegate(DelegateRef<TableViewDelegate> d);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double h);
  double estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(double h);
  double sectionHeaderHeight() const;
  void setSectionHeaderHeight(double h);
  double sectionFooterHeight() const;
  void setSectionFooterHeight(double h);

  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle s);
  Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const Color& c);
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& e);

  const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> v);
  const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> v);

  bool allowsSelection() const { return selection_.allowsSelection(); }
  void setAllowsSelection(bool a);
  bool allowsMultipleSelection() const { return selection_.allowsMultiple(); }
  void setAllowsMultipleSelection(bool a);

  // Reuse. A factory's cell gets the identifier as its reuseIdentifier.
  void registerClass(const std::string& identifier, CellFactory factory);
  template <class C>
  void registerClass(const std::string& identifier) {
    static_assert(std::is_base_of_v<TableViewCell, C>);
    registerClass(identifier, [identifier]() -> std::shared_ptr<TableViewCell> {
      if constexpr (std::is_constructible_v<C, TableViewCellStyle, std::string>)
        return std::make_shared<C>(TableViewCellStyle::Default, identifier);
      else
        return std::make_shared<C>();
    });
  }
  // The last top-level object of the interface file `nibName` (ui::Nib), a TableViewCell. A
  // file that is missing or holds no cell logs and gives a default-style cell.
  void registerNib(const std::string& identifier, const std::string& nibName);
  void registerHeaderFooter(const std::string& identifier, HeaderFooterFactory factory);
  void registerHeaderFooterNib(const std::string& identifier, const std::string& nibName);
  template <class H>
  void registerHeaderFooterClass(const std::string& identifier) {
    registerHeaderFooter(identifier, [] { return std::shared_ptr<TableViewHeaderFooterView>(std::make_shared<H>()); });
  }
  // A cell from the pool (after prepareForReuse) or from the registered factory; null when the
  // identifier is unknown and nothing is pooled.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
  // As above, but never null: an unknown identifier logs and gives a default-style cell.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier, const IndexPath& indexPath);
  // As above, as the class registered for `identifier`: another class is a programmer error
  // (checked; null where checks are off).
  template <class C>
  std::shared_ptr<C> dequeueReusableCellAs(const std::string& identifier, const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<C>(dequeueReusableCell(identifier, indexPath));
    BEXO_VERIFY(cell, "TableView: the cell dequeued for \"" + identifier + "\" is not of the class asked for");
    return cell;
  }
  std::shared_ptr<TableViewHeaderFooterView> dequeueReusableHeaderFooterView(const std::string& identifier);

  // The index paths given below, and to select and scroll to, are within the counts the data
  // source last reported (insertions: up to a section's end); others are a programmer error
  // (checked; ignored where checks are off).
  void reloadData();
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths);
  void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths);
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths);

  int numberOfSections();
  int numberOfRowsInSection(int section);
  // Content coordinates; empty for an index path out of range.
  Rect rectForRowAtIndexPath(const IndexPath& ip);
  Rect rectForSection(int section);
  Rect rectForHeaderInSection(int section);
  Rect rectForFooterInSection(int section);
  // The row under a point in content coordinates (the table's bounds).
  std::optional<IndexPath> indexPathForRowAtPoint(Point p);
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell);
  // Visible rows only (the table lays itself out first).
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip);
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  std::shared_ptr<View> headerViewForSection(int section);
  std::shared_ptr<View> footerViewForSection(int section);
  void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated);

  void selectRowAtIndexPath(const IndexPath& ip, bool animated,
                            TableViewScrollPosition position = TableViewScrollPosition::None);
  void deselectRowAtIndexPath(const IndexPath& ip, bool animated);
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const;

  // The row whose delete button shows.
  std::optional<IndexPath> indexPathForDeleteConfirmation() const { return deleting_; }
  void hideDeleteConfirmation(bool animated);

  void layoutSubviews() override;
  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;

 protected:
  void dragWillBegin() override;

 private:
  struct Section {
    int rows = 0;
    int first = 0;  // flat index of row 0
    double y = 0;   // top of the header
    double headerHeight = 0, footerHeight = 0;
    std::string headerTitle, footerTitle;
  };
  void init();
  // Asks for counts and heights again, keeping the selection (settings that change geometry).
  void reloadGeometry();
  void ensureData();
  void recomputeOffsets();
  void refreshFirsts();
  double headerHeightFor(int s, TableViewDataSource* ds, TableViewDelegate* dg);
  double footerHeightFor(int s, TableViewDataSource* ds, TableViewDelegate* dg);
  void initRowHeight(int flat, const IndexPath& ip, TableViewDelegate* dg);
  double measure(int flat, const IndexPath& ip, TableViewCell& cell, TableViewDelegate* dg);
  bool validPath(const IndexPath& ip) const;
  int flatIndex(const IndexPath& ip) const { return sections_[std::size_t(ip.section)].first + ip.row; }
  IndexPath pathForFlat(int flat) const;
  std::pair<int, int> visibleRowRange() const;
  std::shared_ptr<TableViewCell> makeCell(const IndexPath& ip, TableViewDataSource* ds);
  void recycleAllCells();
  void dropSectionViews();
  void recycleSectionView(const std::shared_ptr<View>& v);
  std::shared_ptr<View> sectionView(int s, bool header, TableViewDelegate* dg);
  void layoutRows();
  void layoutSectionViews();
  void layoutTableHeaderFooter();
  bool countsMatchDataSource();
  void setCellSelected(const IndexPath& ip, bool selected);
  void tapRow(const IndexPath& ip);
  void swiped(Point p, bool left);
  void commitDelete(const TableViewCell* cell);
  double defaultSectionHeight(bool header, bool titled) const;

  TableViewStyle style_ = TableViewStyle::Plain;
  DelegateRef<TableViewDataSource> dataSource_;
  DelegateRef<TableViewDelegate> tableDelegate_;
  double rowHeight_ = TableViewCell::kDefaultHeight;
  double estimatedRowHeight_ = 0;
  double sectionHeaderHeight_ = -1;  // -1: the style's default
  double sectionFooterHeight_ = -1;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  Color separatorColor_ = Color::rgb255(200, 199, 204);
  EdgeInsets separatorInset_{0, TableViewCell::kMargin, 0, 0};
  std::shared_ptr<View> tableHeaderView_, tableFooterView_;
  ItemSelection selection_{[this](const IndexPath& ip, bool on) { setCellSelected(ip, on); }};

  ReusePool<TableViewCell> cellPool_;
  ReusePool<TableViewHeaderFooterView> headerFooterPool_;

  bool dataDirty_ = true;
  bool selectionDirty_ = false;
  bool inLayout_ = false;
  std::vector<Section> sections_;
  std::vector<double> rowHeights_, rowTops_;
  std::vector<unsigned char> rowExact_, rowAutomatic_;
  double layoutWidth_ = -1;
  double tableHeaderHeight_ = 0, tableFooterHeight_ = 0, footerViewTop_ = 0;

  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  CellRecycler<TableViewCell> recycler_{*this, cellPool_, visible_};
  std::map<int, std::shared_ptr<View>> headers_, footers_;
  std::map<int, std::shared_ptr<View>> pendingHeaders_, pendingFooters_;

  ItemPress<TableViewCell> press_;
  std::optional<IndexPath> deleting_;
  std::shared_ptr<SwipeGestureRecognizer> swipeLeft_, swipeRight_;
};

}  // namespace ui
