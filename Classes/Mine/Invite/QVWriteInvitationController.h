#pragma once
// The code entry page ("填写邀请码"): a friend's invitation code, sent as typed; an accepted code
// leads on to the page that says a code was entered. Laid out by its interface file
// ("QVWriteInvitationController").
#include <memory>
#include <vector>

#include "Core/QVRequestGate.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class TextField;
}  // namespace ui

class QVWriteInvitationController : public ui::ViewController {
 public:
  static constexpr const char* kInvitePath = "/rest/3.0/invite/code/";

  QVWriteInvitationController();

  void loadView() override;
  void viewDidLoad() override;
  void touchesBegan(const ui::TouchSet& touches) override;

  void writeInvitationBtnClick();

 private:
  friend std::vector<ui::NibObject> buildCodeEntryPage(ui::Responder* owner);

  // Outlets of the interface file.
  std::weak_ptr<ui::TextField> writeInvitationTextField;
  std::weak_ptr<ui::Button> writeInvitationBtn;
  // A second tap while the code is out would enter it twice.
  QVRequestGate submitGate_;
};
