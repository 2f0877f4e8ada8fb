/*
 * Builds the health report cell from the shared row parts plus a red count badge. awakeFromNib
 * rounds the badge, setCount shows the badge with the count or hides it, and setRow fills the icon
 * and title.
 */
#include "Mine/Tab/QVMyHealthReportCell.h"

#include <string>

#include "Core/QVPalette.h"
#include "Mine/Tab/QVMineRowViews.h"
#include "ui/Image.h"

namespace {

constexpr ui::Color kNewReportMark = ui::Color::hex(0xf74c31);  // the mark of a new report

}  // namespace

BEXO_NIB(QVMyHealthReportCell) {
  const double W = 375, H = 49;
  auto cell = std::make_shared<QVMyHealthReportCell>();
  cell->setFrame({0, 0, W, H});
  cell->setReuseIdentifier(QVMyHealthReportCell::kReuseIdentifier);
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();
  auto [icon, title] = QVAddMineRowViews(*content, W, H, "myIconImgView", "titleLabel");

  // The badge runs from x 327 to 341, left of the arrow at 356.
  auto red = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{W - 48, (H - 14) / 2, 14, 14}), "redView");
  red->setBackgroundColor(kNewReportMark);
  red->setAutoresizingMask(ui::FlexibleLeftMargin);
  // The count label fills the whole 14-point badge.
  auto count = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 0, 14, 14}), "redLabel");
  count->setFont(ui::Font::system(10));
  count->setTextColor(ui::Color::white());
  count->setTextAlignment(ui::TextAlignment::Center);
  red->addSubview(count);
  content->addSubview(red);

  cell->myIconImgView = icon;
  cell->titleLabel = title;
  cell->redView = red;
  cell->redLabel = count;
  return {cell};
}

void QVMyHealthReportCell::awakeFromNib() {
  if (auto red = redView.lock()) {
    // A radius of 7 is half of 14, which makes the badge a circle.
    red->setCornerRadius(7);
    red->setClipsToBounds(true);
  }
}

// If the badge no longer exists, the label is not touched either.
void QVMyHealthReportCell::setCount(long long count) {
  auto red = redView.lock();
  if (!red) return;
  // A count of zero or less hides the badge and empties the label; a count of 3 shows "3".
  red->setHidden(count <= 0);
  if (auto label = redLabel.lock()) label->setText(count > 0 ? std::to_string(count) : std::string());
}

void QVMyHealthReportCell::setRow(const char* icon, const char* title) {
  if (auto view = myIconImgView.lock()) view->setImage(ui::Image::named(icon));
  if (auto label = titleLabel.lock()) {
    // The font and colour are set again on each call, as in the common cell.
    label->setText(title);
    label->setFont(ui::Font::system(16));
    label->setTextColor(QVPalette::kTextPrimary);
  }
}
