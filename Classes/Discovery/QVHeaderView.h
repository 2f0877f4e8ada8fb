#pragma once
// A section header of the older discovery page: the group's name and a fold arrow over a
// tappable background that folds the group open or shut. Laid out by its interface file.
#include <memory>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
class TableView;
}  // namespace ui
class QVDisTypeGroup;
class QVHeaderView;

class QVHeaderViewDelegate {
 public:
  virtual ~QVHeaderViewDelegate() = default;
  virtual void headViewTouched(QVHeaderView* /*header*/) {}
};

class QVHeaderView : public ui::TableViewHeaderFooterView, public ui::NibAwakable {
 public:
  using ui::TableViewHeaderFooterView::TableViewHeaderFooterView;

  std::weak_ptr<ui::Label> typeNameLabel;
  std::weak_ptr<ui::ImageView> arrowImageView;
  std::weak_ptr<ui::Button> bgView;
  std::weak_ptr<QVHeaderViewDelegate> delegate;

  std::shared_ptr<QVDisTypeGroup> distypeGroup;
  void setDistypeGroup(std::shared_ptr<QVDisTypeGroup> group);

  static std::shared_ptr<QVHeaderView> creatheaderView();
  // A pooled header of the identifier "header", else a new one.
  static std::shared_ptr<QVHeaderView> headerViewWithTableView(ui::TableView& tableView);

  void awakeFromNib() override;
  void layoutSubviews() override;
  void nameclick();
};
