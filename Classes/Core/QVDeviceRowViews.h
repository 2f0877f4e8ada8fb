#pragma once
// The partner row both the device list and a task's data-source page show: the logo, the name
// and the one-line title on the left, a 1-point line along the bottom (the tables draw no
// separators); each page puts its own button on the right.
#include <memory>

#include "ui/ImageView.h"
#include "ui/Label.h"

struct QVDeviceRowViews {
  std::shared_ptr<ui::ImageView> icon;  // outlet "deviceIcon"
  std::shared_ptr<ui::Label> name;      // outlet "deviceName"
  std::shared_ptr<ui::Label> desc;      // outlet "deviceDesc"
};

// Adds the logo, name and title to `content`, a cell's content view `width` points wide.
QVDeviceRowViews QVAddDeviceRowViews(ui::View& content, double width);
// Adds the bottom line, last, above whatever the page put on the right.
void QVAddDeviceRowLine(ui::View& content, double width, double height);
