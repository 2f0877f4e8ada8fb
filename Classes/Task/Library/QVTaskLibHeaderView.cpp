/*
 * Builds in code the layout of the library's section header: a 45-high strip with an accent bar
 * and the type-name label, exposed as the taskTypeLabel outlet. taskLibHeaderView loads a new copy
 * by name for each section.
 */
#include "Task/Library/QVTaskLibHeaderView.h"

#include "Core/QVPalette.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVTaskLibHeaderView) {
  const double W = 375, H = QVTaskLibHeaderView::kHeight;
  auto header = std::make_shared<QVTaskLibHeaderView>(ui::Rect{0, 0, W, H});
  header->setBackgroundColor(QVPalette::kBackground);

  // The 14-high bar at y 22 and the 22-high label at y 18 share a centre line at y 29, so the bar
  // sits level with the text.
  auto bar = std::make_shared<ui::View>(ui::Rect{15, 22, 3, 14});
  bar->setBackgroundColor(QVPalette::kAccent);
  bar->setCornerRadius(1.5);
  header->addSubview(bar);

  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{25, 18, W - 40, 22}), "taskTypeLabel");
  title->setFont(ui::Font::system(14));
  title->setTextColor(QVPalette::kTextSecondary);
  title->setAutoresizingMask(ui::FlexibleWidth);
  header->addSubview(title);

  header->taskTypeLabel = title;
  return {header};
}

std::shared_ptr<QVTaskLibHeaderView> QVTaskLibHeaderView::taskLibHeaderView() {
  return ui::Nib::loadAs<QVTaskLibHeaderView>("QVTaskLibHeaderView");
}
