#pragma once
// An older no-task view, kept though no screen shows it: the mascot and a button that asks for
// the task library with the broadcast "jumptaskVc". Laid out by its interface file
// ("QVNoTaskView").
#include <memory>

#include "ui/View.h"

namespace ui {
class ImageView;
}

class QVNoTaskView : public ui::View {
 public:
  using ui::View::View;

  static std::shared_ptr<QVNoTaskView> noTaskView();

  std::weak_ptr<ui::ImageView> bexoIcon;  // outlet

  void receiveBtn();
};
