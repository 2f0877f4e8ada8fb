/*
 * Builds the praiser row from the nib recipe registered under the cell's name at 375 by kHeight.
 * It fills the row from a QVPraiseModel and, on layout, fits the name and places the sex icon just
 * after it.
 */
#include "Circle/Detail/QVPraiseCell.h"

#include <algorithm>

#include "Circle/Views/QVSexIcon.h"
#include "Core/QVPalette.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

BEXO_NIB(QVPraiseCell) {
  const double W = 375, H = QVPraiseCell::kHeight;
  auto cell = std::make_shared<QVPraiseCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();

  auto avatar = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, 8, 40, 40}), "praiseUserIcon");
  avatar->setImage(ui::Image::named("ic_circle_default avatar"));
  content->addSubview(avatar);

  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{65, 19, 200, 18}), "praiseUserNameLabel");
  name->setFont(ui::Font::system(14));
  name->setTextColor(QVPalette::kTextPrimary);
  content->addSubview(name);

  auto sex = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{269, 21, 14, 14}), "praiseUserSexImageView");
  content->addSubview(sex);

  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{W - 115, 19, 100, 18}), "praiseTimeLabel");
  time->setFont(ui::Font::system(12));
  time->setTextColor(QVPalette::kTextHint);
  time->setTextAlignment(ui::TextAlignment::Right);
  // The right-aligned time keeps its distance from the right edge when the row is wider than 375.
  time->setAutoresizingMask(ui::FlexibleLeftMargin);
  content->addSubview(time);

  cell->praiseUserIcon = avatar;
  cell->praiseUserNameLabel = name;
  cell->praiseUserSexImageView = sex;
  cell->praiseTimeLabel = time;
  return {cell};
}

void QVPraiseCell::awakeFromNib() {
  if (auto avatar = praiseUserIcon.lock()) {
    // Half the 40-point side, so the avatar is round.
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
  }
}

void QVPraiseCell::setPraise(std::shared_ptr<QVPraiseModel> model) {
  praise = std::move(model);
  // A null model clears the stored praise but leaves the views as they were.
  if (!praise) return;
  if (auto name = praiseUserNameLabel.lock()) name->setText(praise->pern);
  if (auto avatar = praiseUserIcon.lock())
    net::setImageWithURL(avatar, net::imageHost() + praise->perp + "!portrait",
                         ui::Image::named("ic_circle_default avatar"));
  if (auto time = praiseTimeLabel.lock()) time->setText(praise->pt());
  if (auto sex = praiseUserSexImageView.lock()) sex->setImage(QVSexIcon(praise->persex));
  setNeedsLayout();
}

void QVPraiseCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  if (auto name = praiseUserNameLabel.lock()) {
    // Room for the name is what remains after the 65-point left edge and 140 points for icon and
    // time: 170 on a 375 row, and never below zero.
    const double room = std::max(0.0, bounds().width() - 65 - 140);
    const double nameWidth = std::min(name->sizeThatFits({room, 18}).width, room);
    name->setFrame({65, 19, nameWidth, 18});
    // The icon sits 4 points after the measured name, at x 163 for a 94-wide name.
    if (auto sex = praiseUserSexImageView.lock()) sex->setFrame({65 + nameWidth + 4, 21, 14, 14});
  }
}
