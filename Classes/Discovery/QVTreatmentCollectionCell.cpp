/*
 * Builds the service tile in code and fills it from a QVDisType. The nib block lays the views out
 * for a 125×103 tile and hands them to weak outlets. layoutSubviews recomputes the same frames
 * from the live width, and setCellModel loads the image and the name.
 */
#include "Discovery/QVTreatmentCollectionCell.h"

#include "Core/QVPalette.h"
#include "Discovery/QVDiscoveryColors.h"
#include "Discovery/QVDiscoveryModels.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

namespace {
// Both the nib and layoutSubviews centre the icon at x = (width − 36) / 2, so on the 125-point
// design width it starts at 44.5.
constexpr double kIconSide = 36;
}

BEXO_NIB(QVTreatmentCollectionCell) {
  const double W = 125, H = 103;
  auto cell = std::make_shared<QVTreatmentCollectionCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  cell->setBorderWidth(0.5);
  cell->setBorderColor(QVDiscoveryColors::kTileOutline);
  auto content = cell->contentView();

  auto icon = ui::Nib::outlet(
      std::make_shared<ui::ImageView>(ui::Rect{(W - kIconSide) / 2, 22, kIconSide, kIconSide}), "iconImgView");
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  content->addSubview(icon);

  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{4, 68, W - 8, 17}), "nameLabel");
  name->setFont(ui::Font::system(14.6));
  name->setTextColor(QVPalette::kTextPrimary);
  name->setTextAlignment(ui::TextAlignment::Center);
  content->addSubview(name);

  // The outlets are weak, so the content view's subviews are what keep these views alive; the cell
  // only looks them up.
  cell->iconImgView = icon;
  cell->nameLabel = name;
  return {cell};
}

void QVTreatmentCollectionCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  // Tiles take a share of the row, so the icon and the name follow the tile's width.
  const double w = contentView()->bounds().width();
  if (auto icon = iconImgView.lock()) icon->setFrame({(w - kIconSide) / 2, 22, kIconSide, kIconSide});
  // std::max holds the label at zero width, not a negative one, when the tile is narrower than its
  // 8 points of margin.
  if (auto name = nameLabel.lock()) name->setFrame({4, 68, std::max(0.0, w - 8), 17});
}

void QVTreatmentCollectionCell::setCellModel(std::shared_ptr<QVDisType> model) {
  cellModel = std::move(model);
  // With a null model the reused tile is refilled from a default-constructed QVDisType, so the
  // previous row's name and image request are replaced.
  const QVDisType empty;
  const QVDisType& m = cellModel ? *cellModel : empty;
  if (auto icon = iconImgView.lock())
    net::setImageWithURL(icon, net::imageHost() + m.i, ui::Image::named("ic_circle_default avatar"));
  if (auto name = nameLabel.lock()) name->setText(m.n);
}
