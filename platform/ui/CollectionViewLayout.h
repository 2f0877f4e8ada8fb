#pragma once
// CollectionViewLayout: where a collection view's items go. A collection view holds its layout
// (shared_ptr) and the layout knows its collection view (collectionView(), null when it has
// none).
//
// The collection view calls prepareLayout() before a layout pass whenever the layout was
// invalidated (invalidateLayout(), a reload, a new layout), then collectionViewContentSize()
// and layoutAttributesForElementsInRect(the visible rect). Before every bounds change
// (scrolling, resizing) it asks shouldInvalidateLayoutForBoundsChange(new bounds); yes means
// the layout is prepared again for the next pass. When a drag or fling ends, the offset the
// content would come to rest at is passed through
// targetContentOffsetForProposedContentOffset(proposed, velocity) (velocity in points per
// second), so a layout can snap. All of these are virtual for subclasses; the base lays
// nothing out.
#include <optional>
#include <vector>

#include "ui/Geometry.h"
#include "ui/IndexPath.h"

namespace ui {

class CollectionView;

struct CollectionViewLayoutAttributes {
  IndexPath indexPath;
  Rect frame;
  double alpha = 1;
  AffineTransform transform;
  int zIndex = 0;
  bool hidden = false;

  Point center() const { return frame.center(); }
  Size size() const { return frame.size; }
  void setCenter(Point c) { frame.origin = {c.x - frame.width() / 2, c.y - frame.height() / 2}; }
  void setSize(Size s) {
    Point c = center();
    frame.size = s;
    setCenter(c);
  }
};

class CollectionViewLayout {
 public:
  CollectionViewLayout();
  virtual ~CollectionViewLayout();
  CollectionViewLayout(const CollectionViewLayout&) = delete;
  CollectionViewLayout& operator=(const CollectionViewLayout&) = delete;

  CollectionView* collectionView() const { return collectionView_; }

  virtual void prepareLayout() {}
  virtual Size collectionViewContentSize() { return {}; }
  // Items whose frames meet the rect (content coordinates), in layout order.
  virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect);
  // Default: looked up among the elements of the whole content.
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& ip);
  // Default: `proposed`.
  virtual Point targetContentOffsetForProposedContentOffset(Point proposed, Point velocity);
  // Default: no.
  virtual bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds);
  // Prepares the layout again before the collection view's next layout pass.
  virtual void invalidateLayout();

 private:
  friend class CollectionView;
  CollectionView* collectionView_ = nullptr;
};

}  // namespace ui
