#pragma once
// CollectionViewCell: one item of a collection view. Content goes in contentView(), which fills
// the cell. Selection and highlight are states only (no look of their own) unless a
// selectedBackgroundView is set, which then shows behind the content; override setSelected /
// setHighlighted to restyle. A collection view keeps cells that leave the visible rect by
// reuseIdentifier and hands them back after prepareForReuse(), which clears both states.
#include <memory>
#include <string>

#include "ui/CollectionViewLayout.h"
#include "ui/View.h"

namespace ui {

class CollectionViewCell : public View {
 public:
  CollectionViewCell();
  explicit CollectionViewCell(const Rect& frame);
  ~CollectionViewCell() override;

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
  const std::shared_ptr<View>& contentView() const { return contentView_; }

  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> v);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);

  virtual void prepareForReuse();
  // Called with the attributes the cell was just placed by.
  virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes&) {}

  void layoutSubviews() override;

 private:
  void init();
  void refresh();
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_, backgroundView_, selectedBackgroundView_;
  bool selected_ = false, highlighted_ = false;
};

}  // namespace ui
