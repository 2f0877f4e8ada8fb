#pragma once
// A health-assistant item as a table row: picture, text and date. Registered by the discovery
// tab but shown by no screen. Laid out by its interface file.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui
class QVDisInfosModel;

class QVHealthCell : public ui::TableViewCell {
 public:
  std::weak_ptr<ui::ImageView> iconImageView;
  std::weak_ptr<ui::Label> contentLabel;
  std::weak_ptr<ui::Label> timeLabel;

  std::shared_ptr<QVDisInfosModel> cellModel;
  // The picture's `i` is taken as a whole address (no image host, no placeholder).
  void setCellModel(std::shared_ptr<QVDisInfosModel> model);
};
