/*
 * Builds the settings cell in code: an icon, a title, a right-aligned detail label and the arrow.
 * The cell keeps weak outlets to the first three, and setRow fills all three for each row.
 */
#include "Mine/Setup/QVMeSetupCell.h"

#include "Core/QVPalette.h"
#include "Mine/Setup/QVSetupController.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVMeSetupCell) {
  // With H 49 the icon is vertically centred at y 13.5.
  const double W = 375, H = QVMeSetupCell::kHeight;
  auto cell = std::make_shared<QVMeSetupCell>();
  cell->setFrame({0, 0, W, H});
  // The reuse identifier is the controller's constant, the same one it registers and dequeues
  // with.
  cell->setReuseIdentifier(QVSetupController::kReuseIdentifier);
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();

  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, (H - 22) / 2, 22, 22}), "iconPicimageView");
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  content->addSubview(icon);

  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{50, 0, 180, H}), "nameLabel");
  name->setFont(ui::Font::system(16));
  name->setTextColor(QVPalette::kTextPrimary);
  content->addSubview(name);

  // The detail label ends at x 340, before the arrow at 356. Its flexible left margin keeps it
  // against the right side.
  auto size = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{W - 135, 0, 100, H}), "cleanCacheLabel");
  size->setFont(ui::Font::system(14));
  size->setTextColor(QVPalette::kTextHint);
  size->setTextAlignment(ui::TextAlignment::Right);
  size->setAutoresizingMask(ui::FlexibleLeftMargin);
  content->addSubview(size);

  auto arrow = std::make_shared<ui::ImageView>(ui::Rect{W - 19, (H - 12) / 2, 7, 12});
  arrow->setImage(ui::Image::named("ic_nextstep"));
  arrow->setAutoresizingMask(ui::FlexibleLeftMargin);
  content->addSubview(arrow);

  cell->iconPicimageView = icon;
  cell->nameLabel = name;
  cell->cleanCacheLabel = size;
  return {cell};
}

// Each part is set only if its outlet still exists. An empty detail clears any size left over from
// a reused row.
void QVMeSetupCell::setRow(const char* icon, const char* title, const std::string& detail) {
  if (auto view = iconPicimageView.lock()) view->setImage(ui::Image::named(icon));
  if (auto label = nameLabel.lock()) label->setText(title);
  if (auto label = cleanCacheLabel.lock()) label->setText(detail);
}
