#pragma once
// A habit chip of the picker: the label's name on a rounded pill. Laid out by its interface file
// ("QVSelecteCell"); the picker registers it as "selectCell" and paints it chosen or not.
#include <memory>

#include "Task/Select/QVHabitLabel.h"
#include "ui/CollectionViewCell.h"
#include "ui/Nib.h"

namespace ui {
class Label;
}

class QVSelecteCell : public ui::CollectionViewCell, public ui::NibAwakable {
 public:
  QVSelecteCell();
  ~QVSelecteCell() override;

  // Outlet of the interface file.
  std::weak_ptr<ui::Label> contentLabel;

  QVHabitLabel habitLabel;
  // Shows the label's name.
  void setHabitLabel(const QVHabitLabel& label);

  // A pill: clipped, corner radius 15, a 1-point border of 999999.
  void awakeFromNib() override;

  static constexpr double kHeight = 30;
};
