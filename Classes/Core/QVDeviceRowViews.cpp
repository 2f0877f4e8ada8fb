/*
 * Builds a partner row's views into a cell's content view, framed from the given width and height.
 */
#include "Core/QVDeviceRowViews.h"

#include "Core/QVPalette.h"
#include "ui/Nib.h"

QVDeviceRowViews QVAddDeviceRowViews(ui::View& content, double W) {
  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, 14, 46, 46}), "deviceIcon");
  icon->setCornerRadius(8);
  icon->setClipsToBounds(true);
  content.addSubview(icon);

  // The name and title stop 100 points short of the right edge, leaving room for the page's
  // button, and stretch with the cell's width.
  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{73, 15, W - 73 - 100, 20}), "deviceName");
  name->setFont(ui::Font::system(16));
  name->setTextColor(QVPalette::kTextPrimary);
  name->setAutoresizingMask(ui::FlexibleWidth);
  content.addSubview(name);

  auto desc = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{73, 41, W - 73 - 100, 17}), "deviceDesc");
  desc->setFont(ui::Font::system(13));
  desc->setTextColor(QVPalette::kTextHint);
  desc->setAutoresizingMask(ui::FlexibleWidth);
  content.addSubview(desc);
  return {icon, name, desc};
}

void QVAddDeviceRowLine(ui::View& content, double W, double H) {
  // A 1-point line along the bottom that stays there as the cell grows.
  auto gap = std::make_shared<ui::View>(ui::Rect{0, H - 1, W, 1});
  gap->setBackgroundColor(QVPalette::kBackground);
  gap->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  content.addSubview(gap);
}
