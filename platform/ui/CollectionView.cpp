/*
 * Implements a scroll view whose items come from a data source and are placed by a
 * CollectionViewLayout. Two flags make the work lazy. dataDirty_ makes ensureData ask for the
 * counts again, which drops every cell and the selection. layoutDirty_ makes layoutSubviews call
 * prepareLayout again. layoutSubviews asks the layout for the items in the current bounds,
 * recycles cells no longer wanted, creates missing ones through the data source and applies the
 * attributes. Queries call layoutIfNeeded first so they see current cells, and selection_ and
 * press_ hold the selection and tap tracking.
 */
#include "ui/CollectionView.h"

#include <algorithm>

#include "foundation/Checks.h"
#include "foundation/Log.h"

namespace ui {

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout) : ScrollView(frame) {
  setCollectionViewLayout(std::move(layout));
}

CollectionView::~CollectionView() {
  // The back pointer is cleared only if it still points here, so a layout now attached to another
  // view is left alone.
  if (layout_ && layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
  // Setting the same layout again does nothing and avoids needless invalidation.
  if (layout == layout_) return;
  if (layout_ && layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
  layout_ = std::move(layout);
  if (layout_) layout_->collectionView_ = this;
  layoutInvalidated();
}

void CollectionView::layoutInvalidated() {
  layoutDirty_ = true;
  setNeedsLayout();
}

void CollectionView::setDataSource(DelegateRef<CollectionViewDataSource> ds) {
  dataSource_ = std::move(ds);
  reloadData();
}

void CollectionView::setDelegate(DelegateRef<CollectionViewDelegate> d) {
  ScrollView::setDelegate(d);
  collectionDelegate_ = std::move(d);
  layoutInvalidated();  // a flow layout may take its sizes from the delegate
}

void CollectionView::setAllowsSelection(bool a) { selection_.setAllowsSelection(a); }

void CollectionView::setAllowsMultipleSelection(bool a) { selection_.setAllowsMultiple(a); }

// ---- reuse ----

void CollectionView::registerClass(const std::string& identifier, CellFactory factory) {
  pool_.registerFactory(identifier, std::move(factory));
}

void CollectionView::registerNib(const std::string& identifier, const std::string& nibName) {
  pool_.registerNib(identifier, nibName, "CollectionView", "collection cell");
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier,
                                                                        const IndexPath&) {
  // An identifier that was never registered is logged and gets a plain cell carrying that
  // identifier, so callers always receive a cell.
  if (auto cell = pool_.dequeue(identifier)) return cell;
  fnd::log("CollectionView: no cell registered for identifier \"" + identifier + "\"");
  auto cell = std::make_shared<CollectionViewCell>();
  cell->setReuseIdentifier(identifier);
  return cell;
}

void CollectionView::recycleAllCells() {
  recycler_.recycleAll();
  // The cells are gone, so any press in progress is dropped with them.
  press_.reset();
}

// ---- data ----

void CollectionView::reloadData() {
  // Only marks the data; the counts are asked for again at the next ensureData.
  dataDirty_ = true;
  layoutInvalidated();
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
  for (auto& ip : paths) {
    // Counts not yet asked again are no measure.
    BEXO_VERIFY(dataDirty_ || validPath(ip), "CollectionView: an item to reload beyond the data source's counts");
    // Only the visible cell is dropped; the next layout pass asks the data source for it again.
    recycler_.recycleAt(ip);
  }
  layoutInvalidated();
}

void CollectionView::ensureData() {
  if (!dataDirty_) return;
  dataDirty_ = false;
  recycleAllCells();
  selection_.clear();
  auto ds = dataSource_.lock();
  // A missing data source gives zero sections, and negative counts become 0 here and for each
  // section below.
  int ns = ds ? std::max(0, ds->numberOfSectionsInCollectionView(this)) : 0;
  counts_.assign(std::size_t(ns), 0);
  for (int s = 0; s < ns; ++s) counts_[std::size_t(s)] = std::max(0, ds->numberOfItemsInSection(this, s));
  layoutDirty_ = true;
}

int CollectionView::numberOfSections() {
  ensureData();
  return int(counts_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
  ensureData();
  // An out-of-range section answers 0 instead of failing.
  return section >= 0 && section < int(counts_.size()) ? counts_[std::size_t(section)] : 0;
}

bool CollectionView::validPath(const IndexPath& ip) const {
  return ip.section >= 0 && ip.section < int(counts_.size()) && ip.row >= 0 && ip.row < counts_[std::size_t(ip.section)];
}

// ---- layout ----

void CollectionView::setBounds(const Rect& b) {
  // The layout decides whether a bounds change such as a scroll needs it prepared again; unchanged
  // bounds never invalidate.
  if (layout_ && b != bounds() && layout_->shouldInvalidateLayoutForBoundsChange(b)) layoutInvalidated();
  ScrollView::setBounds(b);
}

std::shared_ptr<CollectionViewCell> CollectionView::makeCell(const IndexPath& ip, CollectionViewDataSource* ds) {
  BEXO_VERIFY(validPath(ip), "CollectionView: asking its data source for an item beyond its counts");
  // A missing data source or a null cell gives a blank cell, so every wanted path gets a view.
  std::shared_ptr<CollectionViewCell> cell = ds ? ds->cellForItemAtIndexPath(this, ip) : nullptr;
  if (!cell) cell = std::make_shared<CollectionViewCell>();
  // If the data source hands back a cell already shown at another path, that path loses it before
  // it is stored here.
  recycler_.adopt(cell);
  cell->setSelected(selection_.contains(ip));
  // Index 0 puts cells at the back of the subview list, below any other subviews.
  if (cell->superview() != this) insertSubview(cell, 0);
  return cell;
}

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // Guards against re-entry while cells are being made or the delegate is called, either of which
  // can trigger layout again.
  if (inLayout_) return;
  inLayout_ = true;
  // A strong reference keeps the view alive if a callback drops its last owner.
  auto keep = weak_from_this().lock();
  ensureData();
  if (layoutDirty_ && layout_) {
    layoutDirty_ = false;  // a layout that invalidates itself while preparing gets another pass
    layout_->prepareLayout();
  }
  setContentSize(layout_ ? layout_->collectionViewContentSize() : Size{});
  std::map<IndexPath, CollectionViewLayoutAttributes> wanted;
  if (layout_) {
    for (auto& a : layout_->layoutAttributesForElementsInRect(bounds())) {
      BEXO_VERIFY(validPath(a.indexPath), "CollectionView: its layout placed an item beyond the data source's counts");
      // Attributes for paths outside the counts are reported by the check above and then skipped.
      if (validPath(a.indexPath)) wanted.emplace(a.indexPath, a);
    }
  }
  // Unwanted cells return to the pool first, so they can be dequeued for new paths in this same
  // pass.
  recycler_.recycleUnless([&](const IndexPath& ip) { return wanted.count(ip) > 0; });
  auto ds = dataSource_.lock();
  std::vector<IndexPath> fresh;
  for (auto& [ip, a] : wanted) {
    auto it = visible_.find(ip);
    if (it == visible_.end()) {
      it = visible_.emplace(ip, makeCell(ip, ds.get())).first;
      fresh.push_back(ip);
    }
    CollectionViewCell& cell = *it->second;
    // Resetting to identity first means the frame is applied untransformed; the layout's transform
    // is set afterwards.
    cell.setTransform(AffineTransform::identity());
    cell.setFrame(a.frame);
    cell.setTransform(a.transform);
    cell.setAlpha(float(a.alpha));
    cell.setHidden(a.hidden);
    cell.setZPosition(a.zIndex);
    cell.applyLayoutAttributes(a);
  }
  // willDisplayCell runs only for newly made cells, after every cell is placed. Each path is
  // looked up again, since earlier callbacks may have changed the visible cells.
  if (auto dg = collectionDelegate_.lock())
    for (auto& ip : fresh)
      if (auto it = visible_.find(ip); it != visible_.end()) dg->willDisplayCell(this, it->second.get(), ip);
  inLayout_ = false;
}

Point CollectionView::targetContentOffsetForRelease(Point proposed, Point velocity) {
  if (!layout_) return proposed;
  layoutIfNeeded();  // the layout answers from its state at the current bounds
  return layout_->targetContentOffsetForProposedContentOffset(proposed, velocity);
}

// ---- queries ----

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<CollectionViewCell>> out;
  for (auto& [ip, c] : visible_) out.push_back(c);
  return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  layoutIfNeeded();
  std::vector<IndexPath> out;
  for (auto& [ip, c] : visible_) out.push_back(ip);
  return out;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& ip) {
  layoutIfNeeded();
  auto it = visible_.find(ip);
  return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) {
  // Searches only the cells visible now, without a layout pass, and compares pointers.
  for (auto& [ip, c] : visible_)
    if (c.get() == cell) return ip;
  return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) {
  layoutIfNeeded();
  if (!layout_) return std::nullopt;
  std::optional<CollectionViewLayoutAttributes> best;
  // Probes a 1×1 rect around the point. Among visible hits the highest zIndex wins, and on a tie
  // the later attribute wins because of >=.
  for (auto& a : layout_->layoutAttributesForElementsInRect({p.x - 0.5, p.y - 0.5, 1, 1})) {
    if (a.hidden || !validPath(a.indexPath) || !a.frame.contains(p)) continue;
    if (!best || a.zIndex >= best->zIndex) best = a;
  }
  if (!best) return std::nullopt;
  return best->indexPath;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItemAtIndexPath(const IndexPath& ip) {
  layoutIfNeeded();
  if (!layout_ || !validPath(ip)) return std::nullopt;
  return layout_->layoutAttributesForItemAtIndexPath(ip);
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& ip, CollectionViewScrollPosition position, bool animated) {
  auto a = layoutAttributesForItemAtIndexPath(ip);
  BEXO_VERIFY(!layout_ || validPath(ip), "CollectionView: an item to scroll to beyond the data source's counts");
  // The lookup answers nullopt for a path outside the counts or when there is no layout, so the
  // call does nothing.
  if (!a) return;
  Rect f = a->frame;
  if (position == CollectionViewScrollPosition::None) {
    scrollRectToVisible(f, animated);
    return;
  }
  Point off = contentOffset();
  Size b = bounds().size;
  EdgeInsets in = contentInset();
  switch (position) {
    case CollectionViewScrollPosition::Top: off.y = f.y() - in.top; break;
    // Example: bounds height 600, top inset 20, bottom inset 0 and an item midY of 1000 give off.y
    // = 1000 − 290 − 20 = 690.
    case CollectionViewScrollPosition::CenteredVertically: off.y = f.midY() - (b.height - in.vertical()) / 2 - in.top; break;
    case CollectionViewScrollPosition::Bottom: off.y = f.maxY() - b.height + in.bottom; break;
    case CollectionViewScrollPosition::Left: off.x = f.x() - in.left; break;
    case CollectionViewScrollPosition::CenteredHorizontally: off.x = f.midX() - (b.width - in.horizontal()) / 2 - in.left; break;
    case CollectionViewScrollPosition::Right: off.x = f.maxX() - b.width + in.right; break;
    default: break;
  }
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  // The offset is clamped to the scrollable range, so items near either end scroll only as far as
  // the content allows.
  setContentOffset({std::clamp(off.x, lo.x, hi.x), std::clamp(off.y, lo.y, hi.y)}, animated);
}

// ---- selection ----

void CollectionView::setCellSelected(const IndexPath& ip, bool selected) {
  // Only a visible cell is updated; cells made later take their state from selection_ in makeCell.
  if (auto it = visible_.find(ip); it != visible_.end()) it->second->setSelected(selected);
}

void CollectionView::selectItemAtIndexPath(const IndexPath& ip, bool animated, CollectionViewScrollPosition position) {
  ensureData();
  BEXO_VERIFY(validPath(ip), "CollectionView: an item to select beyond the data source's counts");
  // A path outside the counts, or any select while selection is off, is ignored.
  if (!selection_.allowsSelection() || !validPath(ip)) return;
  selection_.select(ip);
  if (position != CollectionViewScrollPosition::None) scrollToItemAtIndexPath(ip, position, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& ip, bool) { selection_.deselect(ip); }

void CollectionView::tapItem(const IndexPath& ip) {
  // Keeps the view alive while the delegate callbacks run.
  auto keep = weak_from_this().lock();
  auto dg = collectionDelegate_.lock();
  selection_.tap(ip, [&](const IndexPath& p) { if (dg) dg->didSelectItemAtIndexPath(this, p); },
                 [&](const IndexPath& p) { if (dg) dg->didDeselectItemAtIndexPath(this, p); });
}

// ---- touches ----

void CollectionView::touchesBegan(const TouchSet& touches) {
  press_.reset();
  const Touch* t = anyTouch(touches);
  // A touch that stopped a scroll does not start a press, and neither does any touch while
  // selection is off.
  if (!t || touchStoppedScrolling() || !selection_.allowsSelection()) return;
  press_.begin(*t, this, visible_);
}

void CollectionView::touchesMoved(const TouchSet&) {}

void CollectionView::touchesEnded(const TouchSet& touches) {
  // A tap is delivered only when the press tracker returns a path for this ending touch.
  if (auto ip = press_.end(touches, visible_)) tapItem(*ip);
}

void CollectionView::touchesCancelled(const TouchSet&) { press_.cancel(visible_); }

}  // namespace ui
