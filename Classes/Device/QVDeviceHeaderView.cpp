/*
 * Builds the partner list's section header in code and registers it as its interface file. A white
 * card hangs 8 points below a grey strip and holds the name, the arrow and a bottom rule.
 * awakeFromNib makes the card tappable. setDevicepeGroup shows a group, and nameclick flips that
 * same group before telling the delegate. layoutSubviews keeps the card's geometry at any header
 * size.
 */
#include "Device/QVDeviceHeaderView.h"

#include <algorithm>
#include <numbers>

#include "Core/QVPalette.h"
#include "Device/QVDeviceGroup.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

BEXO_NIB(QVDeviceHeaderView) {
  const double W = 375, H = 56;
  auto header = std::make_shared<QVDeviceHeaderView>(ui::Rect{0, 0, W, H});
  header->setReuseIdentifier(QVDeviceHeaderView::kReuseIdentifier);
  auto content = header->contentView();
  // The page's grey shows as a gap above each group.
  content->setBackgroundColor(QVPalette::kBackground);
  // At H 56 the card is 48 high. The name then sits at (48 − 20) / 2 = 14 and the arrow's centre
  // at 24, which layoutSubviews reproduces.
  auto bg = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 8, W, H - 8}), "bgView");
  bg->setBackgroundColor(ui::Color::white());
  content->addSubview(bg);
  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 14, W - 60, 20}), "typeNameLabel");
  name->setFont(ui::Font::boldSystem(16));
  name->setTextColor(QVPalette::kTextPrimary);
  bg->addSubview(name);
  auto arrow = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{W - 30, 17.5, 13, 13}), "arrowImageView");
  arrow->setImage(ui::Image::named("ic_discovery_fold_arrow"));
  bg->addSubview(arrow);
  // The rule's top is 56 − 8 − 0.5 = 47.5, so it fills the card's last half point.
  auto line = std::make_shared<ui::View>(ui::Rect{0, H - 8 - 0.5, W, 0.5});
  line->setBackgroundColor(QVPalette::kSeparator);
  line->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  bg->addSubview(line);
  header->typeNameLabel = name;
  header->arrowImageView = arrow;
  header->bgView = bg;
  return {header};
}

void QVDeviceHeaderView::awakeFromNib() {
  auto bg = bgView.lock();
  if (!bg) return;
  // The card must accept touches for the tap recogniser to fire.
  bg->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &QVDeviceHeaderView::nameclick);
  bg->addGestureRecognizer(tap);
}

void QVDeviceHeaderView::layoutSubviews() {
  ui::TableViewHeaderFooterView::layoutSubviews();
  const auto b = contentView()->bounds();
  auto bg = bgView.lock();
  if (!bg) return;
  // Clamped at zero so a header shorter than 8 points gets no negative height.
  bg->setFrame({0, 8, b.width(), std::max(0.0, b.height() - 8)});
  if (auto name = typeNameLabel.lock()) name->setFrame({15, (bg->bounds().height() - 20) / 2, b.width() - 60, 20});
  // 23.5 from the right edge is the nib's W − 30 origin plus half the 13-point arrow.
  if (auto arrow = arrowImageView.lock()) arrow->setCenter({b.width() - 23.5, bg->bounds().height() / 2});
}

std::shared_ptr<QVDeviceHeaderView> QVDeviceHeaderView::creatheaderView() {
  return ui::Nib::loadAs<QVDeviceHeaderView>("QVDeviceHeaderView");
}

void QVDeviceHeaderView::setDevicepeGroup(std::shared_ptr<QVDeviceGroup> group) {
  devicepeGroup_ = std::move(group);
  if (auto name = typeNameLabel.lock()) name->setText(devicepeGroup_ ? devicepeGroup_->task_type_name : "");
  // A null group counts as shut.
  const bool open = devicepeGroup_ && devicepeGroup_->isOpen();
  // The two angles differ by half a turn, so each fold flips the arrow.
  if (auto arrow = arrowImageView.lock())
    arrow->setTransform(ui::AffineTransform::rotation(open ? -std::numbers::pi / 2 : -3 * std::numbers::pi / 2));
}

void QVDeviceHeaderView::nameclick() {
  // The group is shared with the list page's array, so the page's row count already reflects the
  // change when the delegate is called.
  if (devicepeGroup_) devicepeGroup_->open = !devicepeGroup_->open;
  if (auto d = delegate.lock()) d->deviceheadViewTouched(this);
}
