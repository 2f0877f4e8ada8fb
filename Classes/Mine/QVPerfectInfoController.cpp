#include "QVPerfectInfoController.h"

#include <nlohmann/json.hpp>

#include "QVAccount.h"
#include "UIColorExtension.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TextField.h"

QVPerfectInfoController::QVPerfectInfoController() { setTitle("完善信息"); }

bool QVPerfectInfoController::needsProfile() {
  auto account = QVAccount::accountFromSandBox();
  const bool emptyName = !account || account->user_name.empty();
  return emptyName && !fnd::UserDefaults::standard().objectForKey("user_name");
}

void QVPerfectInfoController::viewDidLoad() {
  using UIColorExtension::getColor;
  const auto& root = view();
  root->setBackgroundColor(getColor("eeeeee"));
  const double W = root->bounds().width();

  auto row = std::make_shared<ui::View>(ui::Rect{0, 80, W, 50});
  row->setBackgroundColor(ui::Color::white());
  auto caption = std::make_shared<ui::Label>(ui::Rect{15, 15, 60, 20});
  caption->setText("昵称");
  caption->setFont(ui::Font::system(16));
  caption->setTextColor(getColor("333333"));
  row->addSubview(caption);
  nickNameTextField = std::make_shared<ui::TextField>(ui::Rect{80, 10, W - 95, 30});
  nickNameTextField->setIdentifier("nickNameTextField");
  nickNameTextField->setPlaceholder("请输入昵称");
  nickNameTextField->setFont(ui::Font::system(16));
  row->addSubview(nickNameTextField);
  root->addSubview(row);

  saveBtn = std::make_shared<ui::Button>(ui::Rect{15, 160, W - 30, 44});
  saveBtn->setIdentifier("saveBtn");
  saveBtn->setTitle("保存");
  saveBtn->setBackgroundColor(getColor("7c59c4"));
  saveBtn->setCornerRadius(4);
  saveBtn->addTarget(this, &QVPerfectInfoController::saveBtnClick, ui::ControlEvents::TouchUpInside);
  root->addSubview(saveBtn);
}

void QVPerfectInfoController::saveBtnClick() {
  const std::string name = nickNameTextField ? nickNameTextField->text() : std::string();
  if (name.empty()) return;
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setString("user_name", name);
  defaults.synchronize();
  if (auto nav = navigationController()) nav->popViewController(true);
}
