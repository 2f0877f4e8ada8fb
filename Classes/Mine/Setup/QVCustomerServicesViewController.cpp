/*
 * Builds the feedback page in code, as a text view above a submit button. The controller is the
 * text view's delegate, so each edit re-runs updateSubmitButton, which enables the button only
 * while the box has text. A tap posts the token and the text as typed. On status 0 a success HUD
 * shows and the box is emptied if it still holds the sent text. Forced-logout replies show
 * nothing, other replies show the server's message when there is one, and a network failure shows
 * a fixed error.
 */
#include "Mine/Setup/QVCustomerServicesViewController.h"

#include <nlohmann/json.hpp>

#include <string>

#include "Circle/QVCircleEntry.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "foundation/Json.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "widgets/ProgressHUD.h"

std::vector<ui::NibObject> buildFeedbackPage([[maybe_unused]] ui::Responder* owner) {
  // For an owner of another type, or a null owner, the views are built but get no outlets and no
  // button action.
  auto* page = dynamic_cast<QVCustomerServicesViewController*>(owner);
  const double W = 375;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, 603});
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto text = ui::Nib::outlet(QVMakeEmotionTextView(ui::Rect{10, 10, W - 20, 180}),
                              "customerServiceTextView");
  text->setBackgroundColor(ui::Color::white());
  text->setFont(ui::Font::system(15));
  text->setTextColor(QVPalette::kTextPrimary);
  text->setCornerRadius(4);
  text->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(text);

  auto submit = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{15, 215, W - 30, 44}), "submitBtn");
  submit->setTitle("提交");
  submit->setTitleColor(ui::Color::white());
  submit->titleLabel()->setFont(ui::Font::system(17));
  submit->setCornerRadius(4);
  submit->setClipsToBounds(true);
  submit->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(submit);

  // The outlets and the TouchUpInside target are wired only when the owner is this controller.
  if (page) {
    page->customerServiceTextView = text;
    page->submitBtn = submit;
    submit->addTarget(page, &QVCustomerServicesViewController::customerServiceSubmitBtn,
                      ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

BEXO_NIB(QVCustomerServicesViewController) { return buildFeedbackPage(owner); }

QVCustomerServicesViewController::QVCustomerServicesViewController() { setExtendsUnderTopBar(false); }

void QVCustomerServicesViewController::loadView() { ui::Nib::loadView(*this, "QVCustomerServicesViewController"); }

void QVCustomerServicesViewController::viewDidLoad() {
  view()->setBackgroundColor(QVPalette::kBackground);
  setTitle("Quovia客服");
  // Makes sure the navigation bar is shown for this page.
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
  if (auto text = customerServiceTextView.lock()) {
    text->setPlaceholder(kPlaceholder);
    text->setAlwaysBounceVertical(true);
    // With the controller as delegate, both text changes and drags of the text view reach it.
    text->setDelegate(ui::DelegateRef<ui::TextViewDelegate>(this));
  }
  // This sets the state before any typing: an empty box leaves the button disabled and in the
  // inactive colour.
  updateSubmitButton();
}

void QVCustomerServicesViewController::updateSubmitButton() {
  auto button = submitBtn.lock();
  if (!button) return;
  auto text = customerServiceTextView.lock();
  // A missing text view counts as empty. Whitespace alone counts as text.
  const bool empty = !text || text->text().empty();
  button->setEnabled(!empty);
  button->setBackgroundColor(empty ? QVPalette::kInactive : QVPalette::kAccent);
}

void QVCustomerServicesViewController::textViewDidChange(ui::TextView&) { updateSubmitButton(); }

// Dragging the text view ends editing, which dismisses the keyboard.
void QVCustomerServicesViewController::scrollViewWillBeginDragging(ui::ScrollView*) { view()->endEditing(true); }

void QVCustomerServicesViewController::customerServiceSubmitBtn() {
  auto text = customerServiceTextView.lock();
  if (!text) return;
  // The text is sent untrimmed under "suggest", next to the current token.
  const fnd::Json params = {{"token", QVAccount::currentToken()}, {"suggest", text->text()}};
  // The reply holds the page only weakly, so a page that has already closed is left untouched.
  std::weak_ptr<QVCustomerServicesViewController> weakSelf = sharedAs<QVCustomerServicesViewController>();
  QVHTTPSessionManager::POSTWithPath(
      kFeedbackPath, params, false, true, true,
      [weakSelf, sent = text->text()](const net::TaskPtr&, const fnd::Json& reply) {
        const std::string msg = QVReplyStatus::message(reply);
        if (QVReplyStatus::status(reply) == 0) {
          ui::ProgressHUD::showSuccess(msg, ui::ProgressHUDMaskType::Black);
          // Sent: the box empties (unless typed on meanwhile), so the same text is not sent twice.
          if (auto self = weakSelf.lock())
            if (auto box = self->customerServiceTextView.lock(); box && box->text() == sent) {
              box->setText("");
              self->updateSubmitButton();
            }
          return;
        }
        // The client has already sent the user to the login screen for these.
        if (QVReplyStatus::isForcedLogout(reply)) return;
        // A reply with an empty message shows no HUD at all.
        if (!msg.empty()) ui::ProgressHUD::showInfo(msg, ui::ProgressHUDMaskType::Black);
      },
      [](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("网络不给力", ui::ProgressHUDMaskType::Black); });
}
