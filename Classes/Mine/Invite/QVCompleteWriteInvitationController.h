#pragma once
// The page that says a friend's code has been entered ("填写邀请码"). Leaving it goes straight back
// to the invitations page below it, past the entry page. Laid out by its interface file
// ("QVCompleteWriteInvitationController").
#include <memory>

#include "ui/ViewController.h"

namespace ui {
class Label;
}

class QVCompleteWriteInvitationController : public ui::ViewController {
 public:
  QVCompleteWriteInvitationController();

  std::weak_ptr<ui::Label> completeInvitationLabel;  // outlet

  void loadView() override;
  void viewWillDisappear(bool animated) override;
};
