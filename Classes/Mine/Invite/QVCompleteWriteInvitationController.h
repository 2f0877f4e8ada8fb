#pragma once
// The page that says a friend's code has been entered ("填写邀请码"). Leaving it goes straight back
// to the invitations page below it, past the entry page. Laid out by its interface file
// ("QVCompleteWriteInvitationController").
#include <memory>
#include <vector>

#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace ui {
class Label;
}

class QVCompleteWriteInvitationController : public ui::ViewController {
 public:
  QVCompleteWriteInvitationController();

  void loadView() override;
  void viewWillDisappear(bool animated) override;

 private:
  friend std::vector<ui::NibObject> buildCodeEnteredPage(ui::Responder* owner);

  std::weak_ptr<ui::Label> completeInvitationLabel;  // outlet
};
