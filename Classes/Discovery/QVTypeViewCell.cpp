/*
 * Builds the older discovery page's service row in code: a 30-point icon, a name label and a
 * bottom hairline. friendCellWithTableView dequeues it by "type", and setDistype fills it from a
 * QVDisType.
 */
#include "Discovery/QVTypeViewCell.h"

#include "Core/QVPalette.h"
#include "Discovery/QVDiscoveryModels.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "ui/TableView.h"

BEXO_NIB(QVTypeViewCell) {
  const double W = 375, H = QVTypeViewCell::kHeight;
  auto cell = std::make_shared<QVTypeViewCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();
  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, 10, 30, 30}), "typeiconView");
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  content->addSubview(icon);
  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{57, 15, W - 72, 20}), "typeLabel");
  name->setFont(ui::Font::system(15));
  name->setTextColor(QVPalette::kTextPrimary);
  // The label and the hairline stretch with the row, so the 375-point design width only sets their
  // starting widths.
  name->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(name);
  auto line = std::make_shared<ui::View>(ui::Rect{57, H - 0.5, W - 57, 0.5});
  line->setBackgroundColor(QVPalette::kHairline);
  line->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(line);
  cell->typeiconView = icon;
  cell->typeLabel = name;
  return {cell};
}

std::shared_ptr<QVTypeViewCell> QVTypeViewCell::friendCellWithTableView(ui::TableView& tableView) {
  // dynamic_pointer_cast gives null when nothing is dequeued or the cell is of another class, so
  // callers must check.
  return std::dynamic_pointer_cast<QVTypeViewCell>(tableView.dequeueReusableCell("type"));
}

void QVTypeViewCell::setDistype(std::shared_ptr<QVDisType> service) {
  distype = std::move(service);
  // With a null service the row is refilled from a default-constructed QVDisType instead of
  // keeping the reused cell's old content.
  const QVDisType empty;
  const QVDisType& s = distype ? *distype : empty;
  if (auto icon = typeiconView.lock())
    net::setImageWithURL(icon, net::imageHost() + s.i, ui::Image::named("ic_circle_default avatar"));
  if (auto name = typeLabel.lock()) name->setText(s.n);
}
