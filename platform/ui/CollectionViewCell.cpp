/*
 * Builds a cell from a content view that fills it and two optional backgrounds kept beneath that
 * content. The backgroundView is always at index 0, while the selectedBackgroundView is a subview
 * only while the cell is selected or highlighted. setSelected, setHighlighted and
 * setSelectedBackgroundView all end in refresh, which adds or removes that selected background,
 * and layoutSubviews sizes all three to the bounds.
 */
#include "ui/CollectionViewCell.h"

namespace ui {

CollectionViewCell::CollectionViewCell() { init(); }

CollectionViewCell::CollectionViewCell(const Rect& frame) : View(frame) { init(); }

CollectionViewCell::~CollectionViewCell() = default;

void CollectionViewCell::init() {
  contentView_ = std::make_shared<View>(bounds());
  // Follows the cell even when a subclass lays out without calling the base.
  contentView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  addSubview(contentView_);
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  // Index 0 puts the background under the content view and under anything added to the cell.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(v);
  refresh();
}

void CollectionViewCell::setSelected(bool selected) {
  // The early return means setting an unchanged state never calls refresh, so an override calling
  // the base costs nothing extra.
  if (selected == selected_) return;
  selected_ = selected;
  refresh();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  refresh();
}

void CollectionViewCell::refresh() {
  if (!selectedBackgroundView_) return;
  if (selected_ || highlighted_) {
    if (selectedBackgroundView_->superview() != this) {
      // Index 1 puts it just above a background view that is a subview, keeping the order
      // background, selected background, content; with no background view it goes to index 0.
      std::size_t index = backgroundView_ && backgroundView_->superview() == this ? 1 : 0;
      insertSubview(selectedBackgroundView_, index);
    }
    selectedBackgroundView_->setFrame(bounds());
  } else {
    selectedBackgroundView_->removeFromSuperview();
  }
}

void CollectionViewCell::prepareForReuse() {
  // Going through the setters, not the fields, also takes the selected background out before the
  // cell is shown again.
  setHighlighted(false);
  setSelected(false);
}

void CollectionViewCell::layoutSubviews() {
  contentView_->setFrame(bounds());
  if (backgroundView_) backgroundView_->setFrame(bounds());
  if (selectedBackgroundView_ && selectedBackgroundView_->superview() == this) selectedBackgroundView_->setFrame(bounds());
}

}  // namespace ui
