/*
 * Lays out and runs the page shown once a friend's code has been entered. The builder makes a
 * check mark and a fixed message and gives the label to the page's outlet. On leaving, the page
 * returns the navigation stack to the invitations page.
 */
#include "Mine/Invite/QVCompleteWriteInvitationController.h"

#include "Core/QVPalette.h"
#include "Mine/Invite/QVInvitationFriendsController.h"
#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

std::vector<ui::NibObject> buildCodeEnteredPage([[maybe_unused]] ui::Responder* owner) {
  // The owner may be of another type or null; the view is still built, but the outlet is only set
  // on this page type.
  auto* page = dynamic_cast<QVCompleteWriteInvitationController*>(owner);
  const double W = 375;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, 603});
  root->setBackgroundColor(QVPalette::kBackground);
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto box = std::make_shared<ui::View>(ui::Rect{0, 10, W, 120});
  box->setBackgroundColor(ui::Color::white());
  box->setAutoresizingMask(ui::FlexibleWidth);
  auto mark = std::make_shared<ui::Label>(ui::Rect{0, 22, W, 36});
  mark->setText("✓");
  mark->setFont(ui::Font::boldSystem(30));
  mark->setTextColor(QVPalette::kAccent);
  mark->setTextAlignment(ui::TextAlignment::Center);
  mark->setAutoresizingMask(ui::FlexibleWidth);
  box->addSubview(mark);
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 70, W - 30, 24}), "completeInvitationLabel");
  label->setText("你已填写过好友的邀请码");
  label->setFont(ui::Font::system(16));
  label->setTextColor(QVPalette::kTextPrimary);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setAutoresizingMask(ui::FlexibleWidth);
  box->addSubview(label);
  root->addSubview(box);

  if (page) page->completeInvitationLabel = label;
  return {root};
}

BEXO_NIB(QVCompleteWriteInvitationController) { return buildCodeEnteredPage(owner); }

// Kept below the navigation bar, so the 603-point layout starts under it.
QVCompleteWriteInvitationController::QVCompleteWriteInvitationController() {
  setTitle("填写邀请码");
  setExtendsUnderTopBar(false);
}

void QVCompleteWriteInvitationController::loadView() {
  ui::Nib::loadView(*this, "QVCompleteWriteInvitationController");
}

void QVCompleteWriteInvitationController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // The stack is in the middle of the change that hides this page; the jump back waits for the
  // next turn of the loop, when that change has been made.
  std::weak_ptr<ui::NavigationController> weakNav = navigationController();
  // Searching from the top finds the invitations page nearest to this one; it is popped to without
  // animation, and a stack that holds none is left as it is.
  fnd::dispatchMain(fnd::weakly(weakNav, [](const auto& nav) {
    const auto stack = nav->viewControllers();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      if (std::dynamic_pointer_cast<QVInvitationFriendsController>(*it)) {
        nav->popToViewController(it->get(), false);
        return;
      }
    }
  }));
}
