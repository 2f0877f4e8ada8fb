/*
 * Builds the single-service discovery row in code and fills it from one service record. The icon
 * and two labels are registered as outlets and kept by the cell as weak pointers. The layout
 * assumes a 375-by-55 row, and the labels stretch with its width.
 */
#include "Discovery/QVDiscoverySingleCell.h"

#include "Core/QVPalette.h"
#include "Discovery/QVDiscoveryModels.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVDiscoverySingleCell) {
  const double W = 375, H = 55;
  auto cell = std::make_shared<QVDiscoverySingleCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();

  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, 12.5, 30, 30}), "singleIconImgView");
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  content->addSubview(icon);

  // Both labels start at x 57, 12 points right of the icon (15 + 30), and end 15 points from the
  // right edge (57 + (W − 72) = W − 15).
  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{57, 9, W - 72, 19}), "titleLabel");
  title->setFont(ui::Font::system(16));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(title);

  auto sub = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{57, 31, W - 72, 15}), "subTitleLabel");
  sub->setFont(ui::Font::system(13.3));
  sub->setTextColor(QVPalette::kTextHint);
  sub->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(sub);

  cell->singleIconImgView = icon;
  cell->titleLabel = title;
  cell->subTitleLabel = sub;
  return {cell};
}

void QVDiscoverySingleCell::setCellModel(std::shared_ptr<QVDisType> model) {
  cellModel = std::move(model);
  const QVDisType empty;
  // A null model fills the row as an empty record would: blank texts, and an icon address that is
  // the bare image host.
  const QVDisType& m = cellModel ? *cellModel : empty;
  if (auto icon = singleIconImgView.lock())
    net::setImageWithURL(icon, net::imageHost() + m.i, ui::Image::named("ic_circle_default avatar"));
  if (auto title = titleLabel.lock()) title->setText(m.n);
  if (auto sub = subTitleLabel.lock()) sub->setText(m.d);
}
