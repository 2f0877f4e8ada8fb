#pragma once
// A coin record's row, laid out in the interface file "energyCell": what for, when, how many.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class Label;
}

class energyCell : public ui::TableViewCell {
 public:
  static constexpr double kHeight = 62;

  energyCell();

  // A new row from the interface file, each time (rows are not reused).
  static std::shared_ptr<energyCell> loadEnergyCell();

  std::weak_ptr<ui::Label> nameLabel;   // outlet
  std::weak_ptr<ui::Label> timeLabel;   // outlet
  std::weak_ptr<ui::Label> moneyLabel;  // outlet
};
