#pragma once
// The profile-completion page ("完善信息"). For now a nickname field: saving a non-empty name
// stores it under the user default "user_name" and goes back, so the next share passes the
// profile gate. The avatar and the upload come with the profile pages.
#include <memory>

#include "ui/ViewController.h"

namespace ui {
class Button;
class TextField;
}  // namespace ui

class QVPerfectInfoController : public ui::ViewController {
 public:
  QVPerfectInfoController();

  // The profile gate every share and photo check-in passes first: true while the archived
  // account has no nickname (or nobody is signed in) and none was saved on this device since.
  static bool needsProfile();

  std::shared_ptr<ui::TextField> nickNameTextField;
  std::shared_ptr<ui::Button> saveBtn;

  void viewDidLoad() override;
  void saveBtnClick();
};
