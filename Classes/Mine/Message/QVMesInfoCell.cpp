#include "Mine/Message/QVMesInfoCell.h"

#include <algorithm>

#include "Core/QVPalette.h"
#include "Mine/Message/QVMessInfoModel.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

constexpr double kInfoSide = 12;                   // the panel's distance from the row's edges
constexpr double kInfoTimeTop = 12, kInfoTimeHeight = 17;
constexpr double kInfoPanelTop = kInfoTimeTop + kInfoTimeHeight + 8;
constexpr double kInfoPad = 12, kInfoIcon = 40, kTextLeft = kInfoPad + kInfoIcon + 10;
constexpr double kTitleHeight = 20, kTextTop = kInfoPad + kTitleHeight + 6;

struct InfoFrames {
  ui::Rect panel, content;
};

// The panel and the text (inside the panel) for a row `width` wide.
InfoFrames place(const QVMesInfoCell& cell, double width) {
  const double panelW = std::max(0.0, width - 2 * kInfoSide);
  const double textW = std::max(0.0, panelW - kTextLeft - kInfoPad);
  auto label = cell.messContentLabel.lock();
  const double textH = label && !label->text().empty() ? label->sizeThatFits({textW, 1e9}).height : 0;
  const double inner = std::max(kInfoPad + kInfoIcon, kTextTop + textH);
  return {{kInfoSide, kInfoPanelTop, panelW, inner + kInfoPad}, {kTextLeft, kTextTop, textW, textH}};
}

}  // namespace

BEXO_NIB(QVMesInfoCell) {
  const double W = 375;
  auto cell = std::make_shared<QVMesInfoCell>();
  cell->setFrame({0, 0, W, 120});
  cell->setBackgroundColor(ui::Color::clear());
  auto content = cell->contentView();
  content->setBackgroundColor(ui::Color::clear());

  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, kInfoTimeTop, W, kInfoTimeHeight}), "messTimeLabel");
  time->setFont(ui::Font::system(12));
  time->setTextColor(QVPalette::kTextHint);
  time->setTextAlignment(ui::TextAlignment::Center);
  time->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(time);

  const double panelW = W - 2 * kInfoSide;
  auto panel = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{kInfoSide, kInfoPanelTop, panelW, 64}), "messContentView");
  panel->setBackgroundColor(ui::Color::white());
  content->addSubview(panel);

  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{kInfoPad, kInfoPad, kInfoIcon, kInfoIcon}), "messIconImgView");
  icon->setContentMode(ui::ContentMode::ScaleAspectFill);
  icon->setCornerRadius(kInfoIcon / 2);
  icon->setClipsToBounds(true);
  panel->addSubview(icon);

  auto dot = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{kInfoPad + kInfoIcon - 8, kInfoPad - 1, 9, 9}), "redDiot");
  dot->setBackgroundColor(QVPalette::kUnreadBadge);
  dot->setCornerRadius(4.5);
  dot->setClipsToBounds(true);
  panel->addSubview(dot);

  auto title = ui::Nib::outlet(
      std::make_shared<ui::Label>(ui::Rect{kTextLeft, kInfoPad, panelW - kTextLeft - kInfoPad, kTitleHeight}), "messLabel");
  title->setFont(ui::Font::boldSystem(15));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setAutoresizingMask(ui::FlexibleWidth);
  panel->addSubview(title);

  // A small mark before the text, as in the other message rows.
  auto mark = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{kTextLeft - 9, kTextTop + 7, 5, 5}), "circleView");
  mark->setBackgroundColor(QVPalette::kAccent);
  panel->addSubview(mark);

  auto text = ui::Nib::outlet(
      std::make_shared<ui::Label>(ui::Rect{kTextLeft, kTextTop, panelW - kTextLeft - kInfoPad, 18}), "messContentLabel");
  text->setFont(ui::Font::system(14));
  text->setTextColor(QVPalette::kTextSecondary);
  text->setNumberOfLines(0);
  panel->addSubview(text);

  cell->messTimeLabel = time;
  cell->messContentView = panel;
  cell->messIconImgView = icon;
  cell->redDiot = dot;
  cell->messLabel = title;
  cell->circleView = mark;
  cell->messContentLabel = text;
  return {cell};
}

void QVMesInfoCell::awakeFromNib() {
  if (auto v = circleView.lock()) {
    v->setCornerRadius(2.5);
    v->setClipsToBounds(true);
  }
  if (auto v = messContentView.lock()) {
    v->setCornerRadius(2);
    v->setClipsToBounds(true);
  }
}

void QVMesInfoCell::setCellModel(std::shared_ptr<QVMessInfoModel> model) {
  cellModel = std::move(model);
  if (!cellModel) return;
  const QVMessInfoModel& m = *cellModel;
  if (auto dot = redDiot.lock()) dot->setHidden(m.messNew == 0);
  if (auto label = messTimeLabel.lock()) label->setText(m.timeText());
  if (auto icon = messIconImgView.lock())
    net::setImageWithURL(icon, net::imageHost() + m.ti, ui::Image::named("ic_circle_default avatar"));
  if (auto label = messLabel.lock()) label->setText(m.tn);
  if (auto label = messContentLabel.lock()) label->setText(m.c);
  setNeedsLayout();
}

void QVMesInfoCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const InfoFrames f = place(*this, contentView()->bounds().width());
  if (auto panel = messContentView.lock()) panel->setFrame(f.panel);
  if (auto text = messContentLabel.lock()) text->setFrame(f.content);
}

ui::Size QVMesInfoCell::sizeThatFits(ui::Size size) const {
  const double w = size.width > 0 ? size.width : bounds().width();
  return {w, place(*this, w).panel.maxY()};
}
