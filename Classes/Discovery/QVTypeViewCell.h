#pragma once
// A service row of the older discovery page: icon and name. Laid out by its interface file.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
class TableView;
}  // namespace ui
class QVDisType;

class QVTypeViewCell : public ui::TableViewCell {
 public:
  static constexpr double kHeight = 50;

  std::weak_ptr<ui::ImageView> typeiconView;
  std::weak_ptr<ui::Label> typeLabel;

  std::shared_ptr<QVDisType> distype;
  void setDistype(std::shared_ptr<QVDisType> service);

  // A cell of the identifier "type".
  static std::shared_ptr<QVTypeViewCell> friendCellWithTableView(ui::TableView& tableView);
};
