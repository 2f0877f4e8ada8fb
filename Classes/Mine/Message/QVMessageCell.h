#pragma once
// A row of the message centre: the category's icon and title, the latest notice's text and time,
// and a red counter of unread notices. Laid out by its interface file, 70 points high.
#include <memory>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class QVMessageCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  QVMessageCell() = default;

  std::weak_ptr<ui::ImageView> iconImageView;
  std::weak_ptr<ui::Label> titleLabel;
  std::weak_ptr<ui::Label> subTitleLabel;
  std::weak_ptr<ui::Label> timeLabel;
  std::weak_ptr<ui::View> bottomView;
  std::weak_ptr<ui::View> identifierView;
  std::weak_ptr<ui::Label> identifyLabel;

  void awakeFromNib() override;
  // The counter badge grows with its digits, keeping its right edge.
  void layoutSubviews() override;

  static constexpr double kHeight = 70;
};
