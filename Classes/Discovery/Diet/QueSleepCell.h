#pragma once
// A row with a title and a time, laid out by its interface file ("QueSleepCell"); the
// questionnaire registers it for its sleep variant.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class Label;
}

class QueSleepCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  ~QueSleepCell() override;

  std::weak_ptr<ui::Label> titleLabel;
  std::weak_ptr<ui::Label> timeLabel;
};
