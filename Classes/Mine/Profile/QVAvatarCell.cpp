/*
 * Builds the avatar row as its interface file: a fixed "头像" title and a 40 × 40 image view.
 * awakeFromNib clips that image view to a circle. avatarCell loads a new cell from the file, and
 * callers set the picture through iconImageView.
 */
#include "Mine/Profile/QVAvatarCell.h"

#include "Core/QVPalette.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

BEXO_NIB(QVAvatarCell) {
  const double W = 375, H = 49;
  auto cell = std::make_shared<QVAvatarCell>();
  cell->setFrame({0, 0, W, H});
  auto title = std::make_shared<ui::Label>(ui::Rect{15, 0, 80, H});
  title->setText("头像");
  title->setFont(ui::Font::system(15));
  title->setTextColor(QVPalette::kTextPrimary);
  cell->contentView()->addSubview(title);
  // The right edge is 35 points in from the cell's edge, which leaves room for the disclosure
  // arrow. It is centred vertically: (49 − 40) / 2 = 4.5.
  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{W - 40 - 35, (H - 40) / 2, 40, 40}),
                              "iconImageView");
  icon->setImage(ui::Image::named("ic_circle_default avatar"));
  icon->setContentMode(ui::ContentMode::ScaleAspectFill);
  // A flexible left margin keeps the picture at the right edge when the cell widens or narrows.
  icon->setAutoresizingMask(ui::FlexibleLeftMargin);
  cell->contentView()->addSubview(icon);
  cell->iconImageView = icon;
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  return {cell};
}

std::shared_ptr<QVAvatarCell> QVAvatarCell::avatarCell() { return ui::Nib::loadAs<QVAvatarCell>("QVAvatarCell"); }

void QVAvatarCell::awakeFromNib() {
  if (auto icon = iconImageView.lock()) {
    icon->setClipsToBounds(true);
    // A radius of 20 is half the 40-point side, which turns the square into a circle.
    icon->setCornerRadius(20);
  }
}
