#pragma once
// A footer for changing a task's device: a confirm button (tag 0) and a bind button (tag 1),
// laid out by its interface file. Kept with the device views for a screen to come: nothing
// shows it yet, and its buttons do nothing beyond reading which one was tapped.
#include <memory>

#include "ui/Nib.h"
#include "ui/View.h"

namespace ui {
class Button;
}

class QVChangeDeviceFooterView : public ui::View, public ui::NibAwakable {
 public:
  using ui::View::View;

  std::weak_ptr<ui::Button> confirmButton;  // outlets
  std::weak_ptr<ui::Button> bingingButton;

  // The last top-level object of the interface file "QVChangeDeviceFooterView".
  static std::shared_ptr<QVChangeDeviceFooterView> createChangeDeviceFooterView();

  void awakeFromNib() override;
  void changDeviceClickButton(ui::Button* sender);
};
