/*
 * Builds the weekday row from its interface-file recipe and hands out rows, pooled or newly
 * loaded. The recipe registers the label and icon as named outlets and keeps only weak references
 * to them in the cell, so setChecked changes the icon's image only while the icon still exists.
 */
#include "Task/Remind/QVRemindCell.h"

#include "Core/QVPalette.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "ui/TableView.h"

BEXO_NIB(QVRemindCell) {
  const double W = 375, H = 45;
  auto cell = std::make_shared<QVRemindCell>();
  cell->setFrame({0, 0, W, H});
  cell->setReuseIdentifier(QVRemindCell::kReuseIdentifier);

  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{20, 0, 200, H}), "weekLabel");
  label->setFont(ui::Font::system(15));
  label->setTextColor(QVPalette::kTextPrimary);
  cell->contentView()->addSubview(label);

  const double side = 26;
  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Image::named(QVRemindCell::kUncheckedImage)),
                              "checkIcon");
  // Right-aligned with a 20-point margin and centred vertically: on the 45-high row the 26-point
  // icon sits at y 9.5. The flexible left margin keeps it at the right edge when the cell widens.
  icon->setFrame({W - 20 - side, (H - side) / 2, side, side});
  icon->setAutoresizingMask(ui::FlexibleLeftMargin);
  cell->contentView()->addSubview(icon);

  cell->weekLabel = label;
  cell->checkIcon = icon;
  return {cell};
}

std::shared_ptr<QVRemindCell> QVRemindCell::remindCell(ui::TableView& tableView) {
  if (auto pooled = std::dynamic_pointer_cast<QVRemindCell>(tableView.dequeueReusableCell(kReuseIdentifier)))
    return pooled;
  return ui::Nib::loadAs<QVRemindCell>("QVRemindCell");
}

void QVRemindCell::setChecked(bool checked) {
  if (auto icon = checkIcon.lock()) icon->setImage(ui::Image::named(checked ? kCheckedImage : kUncheckedImage));
}
