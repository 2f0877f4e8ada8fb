/*
 * Builds and runs the code entry page. The builder lays out a text field, a one-time hint and a
 * submit button wired to writeInvitationBtnClick. A tap posts the field's text with the current
 * token to kInvitePath behind submitGate_; an accepted code pushes the entered-code page, and a
 * refused one shows the server's message.
 */
#include "Mine/Invite/QVWriteInvitationController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Mine/Invite/QVCompleteWriteInvitationController.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "ui/TextField.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

namespace {
constexpr const char* kSendFailure = "网络不给力";
}  // namespace

std::vector<ui::NibObject> buildCodeEntryPage([[maybe_unused]] ui::Responder* owner) {
  // Without a matching owner the field and button are built, but no outlet is set and the button
  // is not wired.
  auto* page = dynamic_cast<QVWriteInvitationController*>(owner);
  const double W = 375;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, 603});
  root->setBackgroundColor(QVPalette::kBackground);
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto box = std::make_shared<ui::View>(ui::Rect{0, 10, W, 50});
  box->setBackgroundColor(ui::Color::white());
  box->setAutoresizingMask(ui::FlexibleWidth);
  auto field = ui::Nib::outlet(std::make_shared<ui::TextField>(ui::Rect{15, 0, W - 30, 50}), "writeInvitationTextField");
  field->setPlaceholder("请输入好友的邀请码");
  field->setPlaceholderColor(QVPalette::kPlaceholder);
  field->setFont(ui::Font::system(15));
  field->setTextColor(QVPalette::kTextPrimary);
  field->setAutoresizingMask(ui::FlexibleWidth);
  box->addSubview(field);
  root->addSubview(box);

  auto hint = std::make_shared<ui::Label>(ui::Rect{15, 68, W - 30, 20});
  hint->setText("每位用户只能填写一次邀请码");
  hint->setFont(ui::Font::system(12));
  hint->setTextColor(QVPalette::kTextHint);
  hint->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(hint);

  // Starts 110 down, below the field's band at 10–60 and the hint at 68–88.
  auto button = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{15, 110, W - 30, 44}), "writeInvitationBtn");
  button->setTitle("提交");
  button->setTitleColor(ui::Color::white());
  button->titleLabel()->setFont(ui::Font::system(17));
  button->setBackgroundColor(QVPalette::kAccent);
  button->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(button);

  if (page) {
    page->writeInvitationTextField = field;
    page->writeInvitationBtn = button;
    button->addTarget(page, &QVWriteInvitationController::writeInvitationBtnClick, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

BEXO_NIB(QVWriteInvitationController) { return buildCodeEntryPage(owner); }

QVWriteInvitationController::QVWriteInvitationController() {
  setTitle("填写邀请码");
  setExtendsUnderTopBar(false);
}

void QVWriteInvitationController::loadView() { ui::Nib::loadView(*this, "QVWriteInvitationController"); }

void QVWriteInvitationController::viewDidLoad() {
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
  if (auto button = writeInvitationBtn.lock()) {
    // The rounding and clipping are applied through the outlet once the page has been built.
    button->setCornerRadius(2);
    button->setClipsToBounds(true);
  }
}

// A touch on the page outside the field closes the keyboard.
void QVWriteInvitationController::touchesBegan(const ui::TouchSet&) { view()->endEditing(true); }

void QVWriteInvitationController::writeInvitationBtnClick() {
  // A tap while the gate is taken returns here; both callbacks hold the pass, so it lasts as long
  // as they do.
  auto pass = submitGate_.enter();
  if (!pass) return;
  auto field = writeInvitationTextField.lock();
  // With the field gone, an empty code is still sent.
  fnd::Json params = {{"code", field ? field->text() : ""}, {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVWriteInvitationController> weakSelf = sharedAs<QVWriteInvitationController>();
  QVHTTPSessionManager::POSTWithPath(
      kInvitePath, params, true, true, true,
      [weakSelf, pass](const net::TaskPtr&, const fnd::Json& reply) {
        // A refused code shows the reply's own message and the page stays for another try.
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply);
        // The success notice is shown even if the page has closed meanwhile; only the push needs
        // the page.
        ui::ProgressHUD::showSuccess(QVReplyStatus::message(reply), ui::ProgressHUDMaskType::Black);
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto nav = self->navigationController())
          nav->pushViewController(std::make_shared<QVCompleteWriteInvitationController>(), true);
      },
      // Never silent: the code may be spent or not, and the user tries again either way.
      [pass](const net::TaskPtr&, const net::Error&) {
        ui::ProgressHUD::showInfo(kSendFailure, ui::ProgressHUDMaskType::Dark);
      });
}
