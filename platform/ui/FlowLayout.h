#pragma once
// FlowLayout: items in lines, line after line along the scroll direction (vertical: rows
// filling the width, stacked downwards; horizontal: columns filling the height, placed
// rightwards), in section order, each section inside its sectionInset.
//
// A line takes items while they fit the available cross extent (the collection view's width or
// height less its content insets and the section's insets) with at least
// minimumInteritemSpacing between them; lines are minimumLineSpacing apart. Within a line: a
// single item is centred across the line; several items spread to fill it (equal gaps), except
// on a section's last line, where they keep the minimum spacing from the leading edge. Items
// thinner than their line are centred in it. An empty section takes no space. With
// FlowLineAlignment::Leading every line is packed from the leading edge at the minimum spacing,
// as a tag cloud or a grid that grows item by item reads.
//
// Sizes and spacings come from the collection view's delegate when it is a
// CollectionViewDelegateFlowLayout and answers (sizeForItemAtIndexPath, insetForSectionAtIndex,
// minimumLineSpacingForSectionAtIndex, minimumInteritemSpacingForSectionAtIndex), else from
// the properties. Defaults: items 50 × 50, spacings 10, no insets, vertical.
//
// The layout is computed on first use after prepareLayout() or any change, so a subclass may
// set properties in its prepareLayout() after calling this one's. A change of the collection
// view's size invalidates the layout.
#include <vector>

#include "ui/CollectionViewLayout.h"

namespace ui {

enum class CollectionViewScrollDirection { Vertical, Horizontal };
enum class FlowLineAlignment { Justified, Leading };

class FlowLayout : public CollectionViewLayout {
 public:
  FlowLayout();
  ~FlowLayout() override;

  Size itemSize() const { return itemSize_; }
  void setItemSize(Size s);
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double s);
  double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double s);
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(const EdgeInsets& e);
  CollectionViewScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(CollectionViewScrollDirection d);
  FlowLineAlignment lineAlignment() const { return alignment_; }
  void setLineAlignment(FlowLineAlignment a);

  void prepareLayout() override;
  Size collectionViewContentSize() override;
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& ip) override;
  bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) override;
  void invalidateLayout() override;

 private:
  void compute();
  void ensure() {
    if (dirty_) compute();
  }
  void changed();

  Size itemSize_{50, 50};
  double lineSpacing_ = 10;
  double interitemSpacing_ = 10;
  EdgeInsets sectionInset_;
  CollectionViewScrollDirection direction_ = CollectionViewScrollDirection::Vertical;
  FlowLineAlignment alignment_ = FlowLineAlignment::Justified;

  bool dirty_ = true;
  std::vector<CollectionViewLayoutAttributes> items_;
  std::vector<std::size_t> sectionStarts_;  // index in items_ of each section's first item
  Size contentSize_;
};

}  // namespace ui
