#pragma once
// The discovery tab's section header: the group's name. Laid out by its interface file.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class Label;
}
class QVDisTypeGroup;

class QVNewDiscoveryHeaderView : public ui::TableViewHeaderFooterView {
 public:
  using ui::TableViewHeaderFooterView::TableViewHeaderFooterView;

  std::weak_ptr<ui::Label> headerTitleLabel;
  std::shared_ptr<QVDisTypeGroup> headerModel;

  static std::shared_ptr<QVNewDiscoveryHeaderView> CreatCellHeaderView();
  void setHeaderModel(std::shared_ptr<QVDisTypeGroup> group);
};
