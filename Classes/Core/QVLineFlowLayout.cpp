/*
 * Lays out a horizontal strip that snaps an item to its centre and fades the items at its edges.
 * prepareLayout sets the direction, the spacing and the centring insets from the collection view's
 * width. layoutAttributesForElementsInRect gives each item an alpha from how much of it lies
 * inside the visible bounds. Invalidating on every bounds change makes that fade follow the
 * scroll. The snap target is chosen from those same attributes.
 */
#include "Core/QVLineFlowLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/CollectionView.h"

QVLineFlowLayout::QVLineFlowLayout() = default;

QVLineFlowLayout::~QVLineFlowLayout() = default;

void QVLineFlowLayout::prepareLayout() {
  ui::FlowLayout::prepareLayout();
  setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
  double side = 0;
  // Without a collection view the insets stay 0. For example, a 320-wide strip with 50-wide items
  // gets insets of 135, so the first item's centre lands at 160, the strip's middle.
  if (ui::CollectionView* cv = collectionView()) side = (cv->frame().width() - itemSize().width) / 2;
  setSectionInset({0, side, 0, side});
  setMinimumInteritemSpacing(0);
  setMinimumLineSpacing(0);
}

ui::Point QVLineFlowLayout::targetContentOffsetForProposedContentOffset(ui::Point proposed, ui::Point /*velocity*/) {
  ui::CollectionView* cv = collectionView();
  if (!cv) return proposed;
  const ui::Rect frame = cv->frame();
  const double centreLine = proposed.x + frame.width() / 2;
  // Starts above any real distance, so the first item in view is taken. The strict comparison
  // keeps the earlier item on a tie.
  double adjustment = std::numeric_limits<float>::max();
  bool found = false;
  for (const auto& a : layoutAttributesForElementsInRect({proposed.x, 0, frame.width(), frame.height()})) {
    const double d = a.center().x - centreLine;
    if (std::fabs(adjustment) > std::fabs(d)) {
      adjustment = d;
      found = true;
    }
  }
  if (!found) return proposed;
  return {proposed.x + adjustment, proposed.y};
}

std::vector<ui::CollectionViewLayoutAttributes> QVLineFlowLayout::layoutAttributesForElementsInRect(const ui::Rect& rect) {
  auto items = ui::FlowLayout::layoutAttributesForElementsInRect(rect);
  ui::CollectionView* cv = collectionView();
  if (!cv) return items;
  const ui::Rect seen = cv->bounds();
  for (auto& a : items) {
    const double w = a.frame.width();
    if (w <= 0) continue;
    const double inside = std::min(a.frame.maxX(), seen.maxX()) - std::max(a.frame.minX(), seen.minX());
    const double fraction = std::clamp(inside / w, 0.0, 1.0);
    // For example, an item 95% inside gets (0.95 − 0.9) / 0.1 = 0.5 alpha. An item 90% inside or
    // less gets 0 and is hidden.
    a.alpha = std::clamp((fraction - kWholeFraction) / (1 - kWholeFraction), 0.0, 1.0);
    a.hidden = a.alpha <= 0;
  }
  return items;
}

bool QVLineFlowLayout::shouldInvalidateLayoutForBoundsChange(const ui::Rect& /*newBounds*/) { return true; }
