/*
 * Lays out a table row of three entries. Two side-by-side halves each hold an icon, a title and a
 * description, and a bottom strip holds an icon and one label. The interface block creates each
 * view as a named outlet and stores weak pointers to them on the cell. setCellModelArray then
 * passes each entry, with its views, to the discovery view's shared filler.
 */
#include "Discovery/QVDisQuestionnairesCell.h"

#include "Core/QVPalette.h"
#include "Discovery/QVDiscoveryModels.h"
#include "Discovery/QVDiscoveryView.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVDisQuestionnairesCell) {
  // Design sizes for a 375-point row: each half is 187.5 wide, and the 40-point bottom strip sits
  // under the 92.6-point tiles, making the row 132.6 high.
  const double W = 375, half = W / 2, tileH = 92.6, H = tileH + 40;
  auto cell = std::make_shared<QVDisQuestionnairesCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();
  auto label = [&](ui::Rect r, double size, ui::Color colour, const char* name) {
    auto l = ui::Nib::outlet(std::make_shared<ui::Label>(r), name);
    l->setFont(ui::Font::system(size));
    l->setTextColor(colour);
    content->addSubview(l);
    return l;
  };
  auto image = [&](ui::Rect r, const char* name) {
    auto v = ui::Nib::outlet(std::make_shared<ui::ImageView>(r), name);
    v->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(v);
    return v;
  };
  // Side 0 builds the left half and side 1 the right half, offset by half the width. Each title
  // starts 7.3 points past its icon and runs to the right edge of its half.
  for (int side = 0; side < 2; ++side) {
    const double x0 = side * half;
    auto icon = image({x0 + 28.6, 23.3, 22, 22}, side ? "rightImgView" : "leftImgView");
    const double tx = icon->frame().maxX() + 7.3;
    auto title =
        label({tx, 25.6, x0 + half - tx, 16}, 16, QVPalette::kTextPrimary, side ? "rightTitleLabel" : "leftTitleLabel");
    // The description starts at x0 + 29 and leaves the discovery view's right margin free at the
    // end of its half.
    const double descW = half - 29 - QVDiscoveryView::kDescRightMargin;
    auto desc = label({x0 + 29, title->frame().maxY() + 10, descW, 15}, 13.3, QVPalette::kTextHint,
                      side ? "rightDescLabel" : "leftDescLabel");
    (side ? cell->rightImgView : cell->leftImgView) = icon;
    (side ? cell->rightTitleLabel : cell->leftTitleLabel) = title;
    (side ? cell->rightDescLabel : cell->leftDescLabel) = desc;
  }
  // The third entry lines up with the two above it, as in the discovery header.
  const double side = QVDiscoveryView::kEntryIconSide;
  // The icon is centred vertically in the 40-point strip, using the same icon side as the
  // discovery header.
  auto bottomIcon = image({28.6, tileH + (40 - side) / 2, side, side}, "bottomImgView");
  const double bx = bottomIcon->frame().maxX() + 7.3;
  cell->bottomImgView = bottomIcon;
  cell->bottomLabel = label({bx, tileH + 12.5, W - bx, 15}, 14.6, QVPalette::kTextPrimary, "bottomLabel");
  return {cell};
}

void QVDisQuestionnairesCell::setCellModelArray(std::vector<std::shared_ptr<QVDisType>> entries) {
  cellModelArray = std::move(entries);
  // The same three entries the discovery header shows, filled the same way.
  auto entry = [&](std::size_t k) { return k < cellModelArray.size() ? cellModelArray[k] : nullptr; };
  QVDiscoveryView::showEntry(entry(0), leftImgView, leftTitleLabel, &leftDescLabel);
  QVDiscoveryView::showEntry(entry(1), rightImgView, rightTitleLabel, &rightDescLabel);
  // The bottom strip has no description label, so null is passed in its place.
  QVDiscoveryView::showEntry(entry(2), bottomImgView, bottomLabel, nullptr);
}
