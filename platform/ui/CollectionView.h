#pragma once
// CollectionView: items placed by a CollectionViewLayout (FlowLayout or a subclass), cells
// reused by identifier; only items in the visible rect have cells.
//
// Each layout pass: counts from the data source (after reloadData), prepareLayout when the
// layout was invalidated, the content size from the layout, then cells for the attributes of
// the visible rect (frame, transform, alpha, hidden, zIndex as zPosition). Every bounds change
// — a scroll step or a resize — first asks the layout shouldInvalidateLayoutForBoundsChange.
// When a drag or fling ends (without paging) the resting offset goes through the layout's
// targetContentOffsetForProposedContentOffset before the delegate's scrollViewWillEndDragging,
// which is how a layout snaps items into place.
//
// Taps select as in a table: highlight while down, then didSelectItemAtIndexPath (replacing
// the selection, didDeselectItemAtIndexPath for the old item first) or, with
// allowsMultipleSelection, a toggle. Data source and delegate are held weakly; a delegate
// that is a CollectionViewDelegateFlowLayout also sizes a flow layout's items and sections.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/Checks.h"
#include "ui/CellRecycler.h"
#include "ui/CollectionViewCell.h"
#include "ui/CollectionViewLayout.h"
#include "ui/IndexPath.h"
#include "ui/ItemPress.h"
#include "ui/ItemSelection.h"
#include "ui/ReusePool.h"
#include "ui/ScrollView.h"

namespace ui {

class CollectionView;

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSectionsInCollectionView(CollectionView* /*collectionView*/) { return 1; }
  virtual int numberOfItemsInSection(CollectionView* /*collectionView*/, int /*section*/) { return 0; }
  // Null gives an empty cell.
  virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView* /*collectionView*/,
                                                                     const IndexPath&) {
    return nullptr;
  }
};

class CollectionViewDelegate : public virtual ScrollViewDelegate {
 public:
  virtual void didSelectItemAtIndexPath(CollectionView* /*collectionView*/, const IndexPath&) {}
  virtual void didDeselectItemAtIndexPath(CollectionView* /*collectionView*/, const IndexPath&) {}
  virtual void willDisplayCell(CollectionView* /*collectionView*/, CollectionViewCell* /*cell*/, const IndexPath&) {}
};

// nullopt: the flow layout's own property.
class CollectionViewDelegateFlowLayout : public virtual CollectionViewDelegate {
 public:
  virtual std::optional<Size> sizeForItemAtIndexPath(CollectionView*, CollectionViewLayout*, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView*, CollectionViewLayout*, int /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView*, CollectionViewLayout*,
                                                                    int /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView*, CollectionViewLayout*,
                                                                         int /*section*/) {
    return std::nullopt;
  }
};

enum class CollectionViewScrollPosition { None, Top, CenteredVertically, Bottom, Left, CenteredHorizontally, Right };

class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

  CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
  ~CollectionView() override;

  const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);

  const DelegateRef<CollectionViewDataSource>& dataSource() const { return dataSource_; }
  void setDataSource(DelegateRef<CollectionViewDataSource> ds);
  const DelegateRef<CollectionViewDelegate>& delegate() const { return collectionDelegate_; }
  void setDelegate(DelegateRef<CollectionViewDelegate> d);

  bool allowsSelection() const { return selection_.allowsSelection(); }
  void setAllowsSelection(bool a);
  bool allowsMultipleSelection() const { return selection_.allowsMultiple(); }
  void setAllowsMultipleSelection(bool a);

  // Reuse. A factory's cell gets the identifier as its reuseIdentifier.
  void registerClass(const std::string& identifier, CellFactory factory);
  template <class C>
  void registerClass(const std::string& identifier) {
    static_assert(std::is_base_of_v<CollectionViewCell, C>);
    registerClass(identifier, [] { return std::shared_ptr<CollectionViewCell>(std::make_shared<C>()); });
  }
  // The last top-level object of the interface file `nibName` (ui::Nib), a CollectionViewCell.
  // A file that is missing or holds no cell logs and gives a plain cell.
  void registerNib(const std::string& identifier, const std::string& nibName);
  // A pooled cell (after prepareForReuse) or a new one from the factory; an unknown identifier
  // logs and gives a plain cell.
  std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier, const IndexPath& ip);
  // As above, as the class registered for `identifier`: another class is a programmer error
  // (checked; null where checks are off).
  template <class C>
  std::shared_ptr<C> dequeueReusableCellAs(const std::string& identifier, const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<C>(dequeueReusableCell(identifier, ip));
    BEXO_VERIFY(cell, "CollectionView: the cell dequeued for \"" + identifier + "\" is not of the class asked for");
    return cell;
  }

  void reloadData();
  void reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths);

  int numberOfSections();
  int numberOfItemsInSection(int section);
  // Visible items only (the view lays itself out first).
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleItems();
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& ip);
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell);
  // The item under a point in content coordinates (the topmost when items overlap).
  std::optional<IndexPath> indexPathForItemAtPoint(Point p);
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& ip);
  void scrollToItemAtIndexPath(const IndexPath& ip, CollectionViewScrollPosition position, bool animated);

  void selectItemAtIndexPath(const IndexPath& ip, bool animated,
                             CollectionViewScrollPosition position = CollectionViewScrollPosition::None);
  void deselectItemAtIndexPath(const IndexPath& ip, bool animated);
  std::vector<IndexPath> indexPathsForSelectedItems() const {
    return {selection_.items().begin(), selection_.items().end()};
  }

  void setBounds(const Rect& bounds) override;
  void layoutSubviews() override;
  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;

 protected:
  Point targetContentOffsetForRelease(Point proposed, Point velocity) override;

 private:
  friend class CollectionViewLayout;
  void layoutInvalidated();
  void ensureData();
  bool validPath(const IndexPath& ip) const;
  std::shared_ptr<CollectionViewCell> makeCell(const IndexPath& ip, CollectionViewDataSource* ds);
  void recycleAllCells();
  void setCellSelected(const IndexPath& ip, bool selected);
  void tapItem(const IndexPath& ip);

  std::shared_ptr<CollectionViewLayout> layout_;
  DelegateRef<CollectionViewDataSource> dataSource_;
  DelegateRef<CollectionViewDelegate> collectionDelegate_;
  ItemSelection selection_{[this](const IndexPath& ip, bool on) { setCellSelected(ip, on); }};
  ReusePool<CollectionViewCell> pool_;

  bool dataDirty_ = true;
  bool layoutDirty_ = true;
  bool inLayout_ = false;
  std::vector<int> counts_;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
  CellRecycler<CollectionViewCell> recycler_{*this, pool_, visible_};
  ItemPress<CollectionViewCell> press_;
};

}  // namespace ui
