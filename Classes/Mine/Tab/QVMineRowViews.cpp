/*
 * Adds the views shared by the me tab's rows to a cell's content view: icon, title, arrow and a
 * bottom hairline. The icon and title are returned for the caller to keep.
 */
#include "Mine/Tab/QVMineRowViews.h"

#include "Core/QVPalette.h"
#include "ui/Image.h"
#include "ui/Nib.h"

QVMineRowViews QVAddMineRowViews(ui::View& content, double width, double height, const char* iconName,
                                 const char* titleName) {
  // For height 49 the 22-point icon sits at y 13.5.
  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, (height - 22) / 2, 22, 22}), iconName);
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  content.addSubview(icon);

  // For width 375 the title runs from x 50 to 305.
  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{50, 0, width - 120, height}), titleName);
  title->setFont(ui::Font::system(16));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setAutoresizingMask(ui::FlexibleWidth);
  content.addSubview(title);

  QVAddMineRowArrow(content, width, height);

  // The hairline is 0.5 high at the bottom edge. Its flexible top margin keeps it there when the
  // row's height changes.
  auto line = std::make_shared<ui::View>(ui::Rect{50, height - 0.5, width - 50, 0.5});
  line->setBackgroundColor(QVPalette::kListSeparator);
  line->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  content.addSubview(line);
  return {icon, title};
}

void QVAddMineRowArrow(ui::View& content, double width, double height) {
  // For width 375 the arrow runs from x 356 to 363.
  auto arrow = std::make_shared<ui::ImageView>(ui::Rect{width - 19, (height - 12) / 2, 7, 12});
  arrow->setImage(ui::Image::named("ic_nextstep"));
  arrow->setContentMode(ui::ContentMode::ScaleToFill);
  arrow->setAutoresizingMask(ui::FlexibleLeftMargin);
  content.addSubview(arrow);
}
