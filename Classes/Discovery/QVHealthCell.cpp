/*
 * Builds the health row's views in code under the nib name QVHealthCell and fills them from one
 * info model: a picture by URL, the text and the date. The builder registers each view as an
 * outlet and stores only weak references on the cell, so setCellModel updates only the views that
 * still exist.
 */
#include "Discovery/QVHealthCell.h"

#include "Core/QVPalette.h"
#include "Discovery/QVDiscoveryModels.h"
#include "net/ImageLoader.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVHealthCell) {
  const double W = 375, H = 85.3;
  auto cell = std::make_shared<QVHealthCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();
  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{10, 13, 66.6, 59.3}), "iconImageView");
  icon->setContentMode(ui::ContentMode::ScaleAspectFill);
  icon->setClipsToBounds(true);
  content->addSubview(icon);
  // The text column starts 10.6 points right of the icon: 10 + 66.6 + 10.6 = 87.2.
  const double x = icon->frame().maxX() + 10.6;
  // The width leaves a 10-point right margin, 375 - 87.2 - 10 = 277.8, and stretches with the row.
  // With zero lines the text may wrap as far as it needs.
  auto text = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{x, 15, W - x - 10, 35}), "contentLabel");
  text->setFont(ui::Font::system(14.6));
  text->setTextColor(QVPalette::kTextPrimary);
  text->setNumberOfLines(0);
  text->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(text);
  // The time label sits 10 points under the text's frame, at y = 15 + 35 + 10 = 60.
  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{x, text->frame().maxY() + 10, 100, 10}), "timeLabel");
  time->setFont(ui::Font::system(12.6));
  time->setTextColor(QVPalette::kTextHint);
  content->addSubview(time);
  cell->iconImageView = icon;
  cell->contentLabel = text;
  cell->timeLabel = time;
  return {cell};
}

void QVHealthCell::setCellModel(std::shared_ptr<QVDisInfosModel> model) {
  cellModel = std::move(model);
  // A null model is read as a default-built one, so a cleared cell writes empty values instead of
  // keeping a previous row's picture and text.
  const QVDisInfosModel empty;
  const QVDisInfosModel& m = cellModel ? *cellModel : empty;
  if (auto icon = iconImageView.lock()) net::setImageWithURL(icon, m.i, nullptr);
  if (auto text = contentLabel.lock()) text->setText(m.c);
  if (auto time = timeLabel.lock()) time->setText(m.dateText());
}
