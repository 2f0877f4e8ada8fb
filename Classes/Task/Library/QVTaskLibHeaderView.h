#pragma once
// The section header of the task library, laid out by its interface file
// ("QVTaskLibHeaderView"): the task type's name.
#include <memory>

#include "ui/View.h"

namespace ui {
class Label;
}

class QVTaskLibHeaderView : public ui::View {
 public:
  using ui::View::View;

  std::weak_ptr<ui::Label> taskTypeLabel;

  // A new header from the interface file.
  static std::shared_ptr<QVTaskLibHeaderView> taskLibHeaderView();

  static constexpr double kHeight = 45;
};
