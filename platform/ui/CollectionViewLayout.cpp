/*
 * Base layout behaviour: no items, no snapping and no invalidation on bounds changes. An item's
 * attributes are found by scanning every element.
 */
#include "ui/CollectionViewLayout.h"

#include "ui/CollectionView.h"

namespace ui {

CollectionViewLayout::CollectionViewLayout() = default;

CollectionViewLayout::~CollectionViewLayout() = default;

std::vector<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForElementsInRect(const Rect&) {
  return {};
}

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& ip) {
  Size s = collectionViewContentSize();
  // The rect reaches 1e9 points past the content on each side, so items placed outside the content
  // size are still found.
  for (auto& a : layoutAttributesForElementsInRect({-1e9, -1e9, s.width + 2e9, s.height + 2e9}))
    if (a.indexPath == ip) return a;
  return std::nullopt;
}

Point CollectionViewLayout::targetContentOffsetForProposedContentOffset(Point proposed, Point) { return proposed; }

bool CollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const Rect&) { return false; }

void CollectionViewLayout::invalidateLayout() {
  // A layout with no collection view does nothing here, since only a collection view sets
  // collectionView_.
  if (collectionView_) collectionView_->layoutInvalidated();
}

}  // namespace ui
