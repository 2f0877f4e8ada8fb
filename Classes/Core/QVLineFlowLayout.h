#pragma once
// QVLineFlowLayout: the horizontal day strips of the task pages. One row of equal items that
// scrolls sideways and always comes to rest with one item exactly in the middle of the strip;
// the row is padded on both sides by half the strip's free width, so the first and the last
// item can reach the middle too. Only whole items show: one the strip's edge cuts fades out
// over the last tenth of its width, so no day is read from half a date.
//
//   auto layout = std::make_shared<QVLineFlowLayout>();
//   layout->setItemSize({50, 100});
//   auto strip = std::make_shared<ui::CollectionView>(frame, layout);
#include "ui/FlowLayout.h"

class QVLineFlowLayout : public ui::FlowLayout {
 public:
  // With less of its width than this inside the strip an item is hidden; above it, it fades in
  // until it is whole.
  static constexpr double kWholeFraction = 0.9;

  QVLineFlowLayout();
  ~QVLineFlowLayout() override;

  // Horizontal, no spacing, left and right insets of (strip width − item width) / 2.
  void prepareLayout() override;
  // Moves the proposed offset so that the item whose centre lies nearest the strip's centre
  // line (among the items seen at that offset; the earlier one on a tie) sits on it. The
  // velocity plays no part; with no item in view the proposal stands.
  ui::Point targetContentOffsetForProposedContentOffset(ui::Point proposed, ui::Point velocity) override;
  // The flow layout's items, each faded by how much of it the strip's edges cut off (hidden,
  // and so not tappable, once gone).
  std::vector<ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const ui::Rect& rect) override;
  // Every bounds change (scroll or resize) prepares the layout again.
  bool shouldInvalidateLayoutForBoundsChange(const ui::Rect& newBounds) override;
};
