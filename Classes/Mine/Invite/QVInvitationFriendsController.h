#pragma once
// The invitations page ("邀请好友"): the user's own code, the friends it brought and the coins they
// earned, asked again on every appearance; shares the code drawn on a picture, and leads to the
// code entry (or, once a code was entered, to the page that says so). Laid out by its interface
// file ("QVInvitationFriendsController").
#include <memory>
#include <string>

#include "foundation/Json.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

class QVInvitationFriendsController : public ui::ViewController {
 public:
  QVInvitationFriendsController();
  ~QVInvitationFriendsController() override;

  // Outlets of the interface file.
  std::weak_ptr<ui::View> invitationFriendsTopView;
  std::weak_ptr<ui::Label> topInvitationrewardLabel;
  std::weak_ptr<ui::Label> invitationFriendsLabel;
  std::weak_ptr<ui::Label> rewardGold;
  std::weak_ptr<ui::Label> myInvitationCodeLabel;

  // The reply's "hic" as text; empty until the first reply.
  std::string writeInvitationString;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void queryInvitationCodeInfoRequest();
  void invitationViewTapClick();
  void ShareToWechat(ui::Button* sender);
  void shareToQQ(ui::Button* sender);
  void ShareToWeChatTimeLine(ui::Button* sender);

 private:
  // `reply` is null for a transport failure.
  void invitationFailed(const fnd::Json* reply);
  // The code drawn on the invitation picture, shared alone to one platform.
  void share(const char* platform, int messageType);
};
