/*
 * Builds in code the layout of the task library row, registered under its class name. The cell is
 * 375 wide and 49 high. Its content holds the rounded icon, the task name, the hidden new-task
 * mark, the right-aligned "got" label and a bottom hairline. Each part is named as an outlet and
 * stored in the cell's weak fields, and the library fills them for each row.
 */
#include "Task/Library/QVTaskLibCell.h"

#include "Core/QVPalette.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVTaskLibCell) {
  const double W = 375, H = QVTaskLibCell::kHeight;
  auto cell = std::make_shared<QVTaskLibCell>(ui::Rect{0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  const auto& content = cell->contentView();

  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, 7, 35, 35}), "taskLib_icon");
  icon->setContentMode(ui::ContentMode::ScaleAspectFill);
  icon->setCornerRadius(6);
  icon->setClipsToBounds(true);
  content->addSubview(icon);

  // The name starts right of the 35-wide icon at x 62 and leaves 80 points on the right for the
  // got label. It stretches with the cell's width while the got label keeps to the right edge.
  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{62, 0, W - 62 - 80, H}), "taskTypeLabel");
  name->setFont(ui::Font::system(15));
  name->setTextColor(QVPalette::kTextPrimary);
  name->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(name);

  // The mark sits on the icon's upper right corner.
  auto mark = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{36, 3, 24, 12}), "newicon");
  mark->setImage(ui::Image::named("ic_task_new"));
  mark->setHidden(true);
  content->addSubview(mark);

  auto got = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{W - 75, 0, 60, H}), "gotLabel");
  got->setFont(ui::Font::system(13));
  got->setTextColor(QVPalette::kAccent);
  got->setTextAlignment(ui::TextAlignment::Right);
  got->setAutoresizingMask(ui::FlexibleLeftMargin);
  content->addSubview(got);

  // A half-point line inset 15 on the left; its flexible top margin holds it to the bottom edge
  // when the cell's height changes.
  auto line = std::make_shared<ui::View>(ui::Rect{15, H - 0.5, W - 15, 0.5});
  line->setBackgroundColor(QVPalette::kSeparator);
  line->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  content->addSubview(line);

  cell->taskLib_icon = icon;
  cell->taskTypeLabel = name;
  cell->newicon = mark;
  cell->gotLabel = got;
  return {cell};
}

QVTaskLibCell::~QVTaskLibCell() = default;
