#pragma once
// A coin-activity notice: the coins in a small orange tag beside the text (at most 200 points
// wide, as many lines as it needs) and the time under it, on a white card. Laid out by its
// interface file; the row's height follows the text.
#include <memory>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class Label;
}
class QVIntegralMessageList;

class QVIntegralCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  QVIntegralCell() = default;

  std::weak_ptr<ui::Label> integralCoinLabel;
  std::weak_ptr<ui::Label> contentLabel;
  std::weak_ptr<ui::Label> integralTimeLabel;

  std::shared_ptr<QVIntegralMessageList> integralMessageModel;
  // The widest the text wraps to.
  double contentPreferredMaxLayoutWidth = 0;

  void setIntegralMessageModel(std::shared_ptr<QVIntegralMessageList> notice);
  void awakeFromNib() override;
  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;
};
