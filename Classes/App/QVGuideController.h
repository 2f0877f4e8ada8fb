#pragma once
// The new-user guide: the first screen of a new user who signed in and has not chosen a sex.
// A cover on the key window congratulates the user on the registration reward and offers a
// field for a friend's invite code; once it is gone, the guide's own screen (its interface file,
// the builder registered as "QVGuideController") leads into the profile wizard.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>

#include "Core/QVRequestGate.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

namespace ui {
class ImageView;
class View;
}  // namespace ui

class QVGuideController : public ui::ViewController, public ui::TextFieldDelegate {
 public:
  QVGuideController() = default;
  ~QVGuideController() override;

  // The registration reward shown on the card; set before the guide is shown.
  void setCoin(int64_t value) { coin = value; }
  int64_t reward() const { return coin; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void setupCoverView();
  void quitKeyboard();
  void skipClickEvent();
  void commitClickEvent();
  // The guide's own button: the first page of the profile wizard.
  void nextBtn();

  void keyboardWillShow(const nlohmann::json& userInfo);
  void keyboardWillHide(const nlohmann::json& userInfo);

  // The guide again, with its card, for the signed-in user whose card was offered and neither
  // skipped nor redeemed (the app quit under it); none otherwise.
  static std::shared_ptr<QVGuideController> unfinishedGuide();
  // The user default that keeps the card open across launches: {"user_id", "coin"}.
  static constexpr const char* kOpenCardKey = "guide_invite_card";

  // The card's size and its resting place.
  static constexpr double kCardWidth = 248;
  static constexpr double kCardHeight = 296;

 private:
  int64_t coin = 0;
  // The card over the window, its picture and its code field.
  std::shared_ptr<ui::View> coverView;
  std::shared_ptr<ui::ImageView> RegisterImgView;
  std::shared_ptr<ui::TextField> inviteField;

  void moveCard(double y, const nlohmann::json& userInfo);
  void keepCardOpen(bool open);
  bool cardClosed_ = false;
  // A code being redeemed: a second "提交" would only hear that the code was used.
  QVRequestGate commitGate_;
};
