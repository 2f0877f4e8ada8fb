#pragma once
// A row of the profile editor: its title on the left, its value on the right. Laid out by its
// interface file, whose texts ("昵称", "请填写") stay where a row sets only one of the two.
#include <memory>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class Label;
}

class QVEditPersonalOthersCell : public ui::TableViewCell {
 public:
  std::weak_ptr<ui::Label> nickNameLabel;
  std::weak_ptr<ui::Label> infoLabel;

  static std::shared_ptr<QVEditPersonalOthersCell> editPersionOthersCell();
};
