#pragma once
// A header for changing a task's device, laid out by its interface file. Kept with the device
// views for a screen to come: nothing shows it yet.
#include <memory>

#include "ui/View.h"

class QVChangeDeviceHeaderView : public ui::View {
 public:
  using ui::View::View;

  // The last top-level object of the interface file "QVChangeDeviceHeaderView".
  static std::shared_ptr<QVChangeDeviceHeaderView> createChangeDeviceHeaderView();
};
