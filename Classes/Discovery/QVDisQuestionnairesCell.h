#pragma once
// Three questionnaire entries as one table row: two halves and a strip beneath. Registered by the
// discovery tab but shown by no screen; it has no tap actions. Laid out by its interface file.
#include <memory>
#include <vector>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui
class QVDisType;

class QVDisQuestionnairesCell : public ui::TableViewCell {
 public:
  std::weak_ptr<ui::ImageView> leftImgView;
  std::weak_ptr<ui::Label> leftTitleLabel;
  std::weak_ptr<ui::Label> leftDescLabel;
  std::weak_ptr<ui::ImageView> rightImgView;
  std::weak_ptr<ui::Label> rightTitleLabel;
  std::weak_ptr<ui::Label> rightDescLabel;
  std::weak_ptr<ui::ImageView> bottomImgView;
  std::weak_ptr<ui::Label> bottomLabel;

  std::vector<std::shared_ptr<QVDisType>> cellModelArray;
  // Entries 0, 1 and 2; a missing entry leaves its area blank.
  void setCellModelArray(std::vector<std::shared_ptr<QVDisType>> entries);
};
