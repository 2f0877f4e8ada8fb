#include "QVMyGoldController.h"

#include "UIColorExtension.h"
#include "ui/Label.h"

#include <string>

QVMyGoldController::QVMyGoldController() {
  setExtendsUnderTopBar(false);  // laid out below the bar, not beneath it
  setTitle("我的金币");
}

void QVMyGoldController::viewDidLoad() {
  const double W = view()->bounds().width();
  view()->setBackgroundColor(UIColorExtension::getColor("f3f3f3"));

  auto band = std::make_shared<ui::View>(ui::Rect{0, 0, W, 180});
  band->setBackgroundColor(UIColorExtension::getColor("7c59c4"));
  band->setAutoresizingMask(ui::FlexibleWidth);
  view()->addSubview(band);

  auto caption = std::make_shared<ui::Label>(ui::Rect{0, 40, W, 20});
  caption->setText("金币余额");
  caption->setFont(ui::Font::system(14));
  caption->setTextColor(ui::Color::white().withAlpha(0.8f));
  caption->setTextAlignment(ui::TextAlignment::Center);
  caption->setAutoresizingMask(ui::FlexibleWidth);
  band->addSubview(caption);

  coinsLabel = std::make_shared<ui::Label>(ui::Rect{0, 70, W, 60});
  coinsLabel->setIdentifier("coinsLabel");
  coinsLabel->setText(std::to_string(totleScore));
  coinsLabel->setFont(ui::Font::boldSystem(48));
  coinsLabel->setTextColor(UIColorExtension::getColor("ffc11b"));
  coinsLabel->setTextAlignment(ui::TextAlignment::Center);
  coinsLabel->setAutoresizingMask(ui::FlexibleWidth);
  band->addSubview(coinsLabel);
}
