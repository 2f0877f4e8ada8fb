/*
 * Builds the circle tab's notice banner for the "QVNotiView" interface file: a 375 × 34 strip in
 * the tip background with one centred 14-point label. CreatNotiView loads the banner from that
 * file.
 */
#include "Circle/Feed/QVNotiView.h"

#include "Core/QVPalette.h"
#include "ui/Label.h"
#include "ui/Nib.h"

namespace {

constexpr ui::Color kNoticeText = ui::Color::hex(0xffba00);  // the notice banner's text

}  // namespace

BEXO_NIB(QVNotiView) {
  // The fixed 375 width is only the starting layout; the label's flexible mask lets it follow the
  // banner to any other width.
  const double W = 375;
  auto banner = std::make_shared<QVNotiView>();
  banner->setFrame({0, 0, W, 34});
  banner->setBackgroundColor(QVPalette::kTipBackground);
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 0, W, 34}), "notiLabel");
  label->setFont(ui::Font::system(14));
  label->setTextColor(kNoticeText);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  banner->addSubview(label);
  banner->notiLabel = label;
  return {banner};
}

std::shared_ptr<QVNotiView> QVNotiView::CreatNotiView() { return ui::Nib::loadAs<QVNotiView>("QVNotiView"); }
