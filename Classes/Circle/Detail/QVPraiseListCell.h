#pragma once
// The praisers strip of the post detail page ("QVPraiseListCell"): "%lu人赞了" in praiseLabel;
// the page adds one avatar button per praiser below it.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class Label;
}

class QVPraiseListCell : public ui::TableViewCell {
 public:
  QVPraiseListCell() = default;

  std::weak_ptr<ui::Label> praiseLabel;

  static constexpr double kHeight = 80;
};
