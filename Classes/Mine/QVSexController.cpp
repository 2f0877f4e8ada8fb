#include "QVSexController.h"

#include "QVAgeController.h"
#include "UIColorExtension.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

#include <string>

namespace {

std::shared_ptr<ui::Button> sexButton(double x, const char* title, int tag, const char* name) {
  auto b = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{x, 0, 120, 120}), name);
  b->setTitle(title);
  b->setTitleColor(UIColorExtension::getColor("333333"));
  b->titleLabel()->setFont(ui::Font::system(20));
  b->setTag(tag);
  b->setBorderColor(ui::Color::rgb255(253, 193, 27));
  b->setBorderWidth(1);
  b->setCornerRadius(5);
  return b;
}

}  // namespace

BEXO_NIB(QVSexController) {
  auto* page = dynamic_cast<QVSexController*>(owner);
  const double W = 375;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, 667});
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto prompt = std::make_shared<ui::Label>(ui::Rect{0, 170, W, 30});
  prompt->setText("请选择你的性别");
  prompt->setFont(ui::Font::system(18));
  prompt->setTextColor(UIColorExtension::getColor("333333"));
  prompt->setTextAlignment(ui::TextAlignment::Center);
  prompt->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(prompt);

  auto options = std::make_shared<ui::View>(ui::Rect{0, 240, W, 120});
  options->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  auto male = sexButton(W / 2 - 140, "男", 1, "maleBtn");
  auto female = sexButton(W / 2 + 20, "女", 0, "femaleBtn");
  options->addSubview(male);
  options->addSubview(female);
  root->addSubview(options);

  if (page) {
    page->maleBtn = male;
    page->femaleBtn = female;
    male->addTarget(page, &QVSexController::sexClick, ui::ControlEvents::TouchUpInside);
    female->addTarget(page, &QVSexController::sexClick, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

QVSexController::QVSexController() { setTitle("性别"); }

void QVSexController::loadView() { ui::Nib::loadView(*this, "QVSexController"); }

void QVSexController::viewWillAppear(bool) {
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

void QVSexController::sexClick(ui::Button* sender) {
  if (!sender) return;
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setString("sex", std::to_string(sender->tag()));
  defaults.synchronize();
  if (from != 0) return;
  auto age = std::make_shared<QVAgeController>();
  age->setAgeFrom(0);
  age->view()->setBackgroundColor(ui::Color::white());
  if (auto nav = navigationController()) nav->pushViewController(age, true);
}
