#pragma once
// One row of the praisers list ("QVPraiseCell"): avatar, name, sex icon and the relative time
// of the praise.
#include <memory>

#include "Circle/Model/QVPraiseModel.h"
#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class QVPraiseCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  QVPraiseCell() = default;

  std::weak_ptr<ui::ImageView> praiseUserIcon;
  std::weak_ptr<ui::Label> praiseUserNameLabel;
  std::weak_ptr<ui::ImageView> praiseUserSexImageView;
  std::weak_ptr<ui::Label> praiseTimeLabel;

  std::shared_ptr<QVPraiseModel> praise;

  void setPraise(std::shared_ptr<QVPraiseModel> model);
  void awakeFromNib() override;
  void layoutSubviews() override;

  static constexpr double kHeight = 56;
};
