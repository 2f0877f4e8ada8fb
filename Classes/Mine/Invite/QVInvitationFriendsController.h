#pragma once
// The invitations page ("邀请好友"): the user's own code, the friends it brought and the coins they
// earned, asked again on every appearance; shares the code drawn on a picture, and leads to the
// code entry (or, once a code was entered, to the page that says so). Laid out by its interface
// file ("QVInvitationFriendsController").
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Json.h"
#include "foundation/Mapper.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

class QVInvitationFriendsController : public ui::ViewController {
 public:
  // What GET "/rest/3.0/invite/code/" answers in "result".
  struct Invitation {
    int64_t friends = 0;      // "count": friends the code brought
    int64_t coins = 0;        // "coin": what they earned
    std::string code;         // "code": the user's own code
    int64_t codeEntered = 0;  // "hic": 1 once the user entered a friend's code
    static const fnd::Fields<Invitation>& mapping();
  };

  QVInvitationFriendsController();
  ~QVInvitationFriendsController() override;

  // Whether the last reply said the user has entered a friend's code; false before any reply.
  bool friendCodeEntered() const { return invitation_ && invitation_->codeEntered == 1; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void queryInvitationCodeInfoRequest();
  void invitationViewTapClick();
  void ShareToWechat(ui::Button* sender);
  void shareToQQ(ui::Button* sender);
  void ShareToWeChatTimeLine(ui::Button* sender);

 private:
  friend std::vector<ui::NibObject> buildInvitationsPage(ui::Responder* owner);

  // Outlets of the interface file.
  std::weak_ptr<ui::View> invitationFriendsTopView;
  std::weak_ptr<ui::Label> topInvitationrewardLabel;
  std::weak_ptr<ui::Label> invitationFriendsLabel;
  std::weak_ptr<ui::Label> rewardGold;
  std::weak_ptr<ui::Label> myInvitationCodeLabel;

  // None until the first reply.
  std::optional<Invitation> invitation_;

  // `reply` is null for a transport failure.
  void invitationFailed(const fnd::Json* reply);
  // The code drawn on the invitation picture, shared alone to one platform.
  void share(const char* platform, int messageType);
};
