#include "QVWizardPageLayout.h"

#include "UIColorExtension.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Nib.h"

QVWizardPageLayout QVWizardPageLayout::make(const std::string& promptText, bool withValueLine,
                                            std::shared_ptr<ui::View> input, const std::string& nextName) {
  using UIColorExtension::getColor;
  const double W = 375, H = 667;
  QVWizardPageLayout page;
  page.root = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  page.root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto prompt = std::make_shared<ui::Label>(ui::Rect{0, 130, W, 30});
  prompt->setText(promptText);
  prompt->setFont(ui::Font::system(18));
  prompt->setTextColor(getColor("333333"));
  prompt->setTextAlignment(ui::TextAlignment::Center);
  prompt->setAutoresizingMask(ui::FlexibleWidth);
  page.root->addSubview(prompt);

  if (withValueLine) {
    page.valueLabel = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 176, W, 40}), "showLabel");
    page.valueLabel->setFont(ui::Font::system(20));
    page.valueLabel->setTextColor(getColor("7c59c4"));
    page.valueLabel->setTextAlignment(ui::TextAlignment::Center);
    page.valueLabel->setAutoresizingMask(ui::FlexibleWidth);
    page.root->addSubview(page.valueLabel);
  }
  page.root->addSubview(input);

  page.next = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{40, H - 150, W - 80, 44}), nextName);
  page.next->setTitle("下一步");
  page.next->setTitleColor(ui::Color::white());
  page.next->titleLabel()->setFont(ui::Font::system(17));
  page.next->setBackgroundColor(getColor("7c59c4"));
  page.next->setCornerRadius(22);
  page.next->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  page.root->addSubview(page.next);
  return page;
}
