/*
 * Builds the older discovery page's section header in code, binds it to a service group and folds
 * the group open or shut. The full-size background is a button whose tap, wired in awakeFromNib,
 * flips the group's open flag and then tells the delegate. The label and arrow have touches
 * disabled, so taps on them reach the button. setDistypeGroup shows the group's name and turns the
 * arrow to match its open flag.
 */
#include "Discovery/QVHeaderView.h"

#include <numbers>

#include "Core/QVPalette.h"
#include "Discovery/QVDiscoveryModels.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"

namespace {
constexpr const char* kIdentifier = "header";
}

BEXO_NIB(QVHeaderView) {
  const double W = 375, H = 54;
  auto header = std::make_shared<QVHeaderView>(ui::Rect{0, 0, W, H});
  header->setReuseIdentifier(kIdentifier);
  auto content = header->contentView();
  auto bg = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{0, 0, W, H - 1}), "bgView");
  bg->setBackgroundColor(ui::Color::white());
  content->addSubview(bg);
  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 17, W - 60, 20}), "typeNameLabel");
  name->setFont(ui::Font::system(16));
  name->setTextColor(QVPalette::kTextPrimary);
  name->setUserInteractionEnabled(false);
  content->addSubview(name);
  auto arrow = ui::Nib::outlet(
      std::make_shared<ui::ImageView>(ui::Rect{W - 30, 20.5, 13, 13}), "arrowImageView");
  arrow->setImage(ui::Image::named("ic_discovery_fold_arrow"));
  arrow->setUserInteractionEnabled(false);
  content->addSubview(arrow);
  header->typeNameLabel = name;
  header->arrowImageView = arrow;
  header->bgView = bg;
  return {header};
}

void QVHeaderView::awakeFromNib() {
  if (auto bg = bgView.lock()) bg->addTarget(this, &QVHeaderView::nameclick, ui::ControlEvents::TouchUpInside);
}

void QVHeaderView::layoutSubviews() {
  ui::TableViewHeaderFooterView::layoutSubviews();
  const auto b = contentView()->bounds();
  // The background stops one point short of the bottom, clamped at 0. The arrow stays vertically
  // centred, 23.5 points in from the right.
  if (auto bg = bgView.lock()) bg->setFrame({0, 0, b.width(), std::max(0.0, b.height() - 1)});
  if (auto arrow = arrowImageView.lock()) arrow->setCenter({b.width() - 23.5, b.height() / 2});
}

std::shared_ptr<QVHeaderView> QVHeaderView::creatheaderView() { return ui::Nib::loadAs<QVHeaderView>("QVHeaderView"); }

// Reuses by the "header" identifier set when the view is built; a pooled view of another type
// falls through to a new one.
std::shared_ptr<QVHeaderView> QVHeaderView::headerViewWithTableView(ui::TableView& tableView) {
  if (auto pooled = std::dynamic_pointer_cast<QVHeaderView>(tableView.dequeueReusableHeaderFooterView(kIdentifier)))
    return pooled;
  return creatheaderView();
}

void QVHeaderView::setDistypeGroup(std::shared_ptr<QVDisTypeGroup> group) {
  distypeGroup = std::move(group);
  if (auto name = typeNameLabel.lock()) name->setText(distypeGroup ? distypeGroup->tn : "");
  const bool open = distypeGroup && distypeGroup->isOpen();
  if (auto arrow = arrowImageView.lock())
    arrow->setTransform(ui::AffineTransform::rotation(open ? -std::numbers::pi / 2 : -3 * std::numbers::pi / 2));
}

void QVHeaderView::nameclick() {
  // The flag flips before the delegate is told, so the delegate sees the new state.
  if (distypeGroup) distypeGroup->open = !distypeGroup->open;
  if (auto d = delegate.lock()) d->headViewTouched(this);
}
