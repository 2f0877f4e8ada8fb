#pragma once
// A system message: its time above a white panel holding the text, which wraps to as many lines
// as it needs. Laid out by its interface file; the row's height follows the text.
#include <memory>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class Label;
}
class QVIntegralMessageList;

class QVSystemMessageCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  QVSystemMessageCell() = default;

  std::weak_ptr<ui::Label> systemListContentLabel;
  std::weak_ptr<ui::Label> systemListTimeLabel;
  std::weak_ptr<ui::View> systemMessageNoticeView;

  std::shared_ptr<QVIntegralMessageList> systemMessageModel;

  void setSystemMessageModel(std::shared_ptr<QVIntegralMessageList> notice);
  void awakeFromNib() override;
  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;
};
