#pragma once
// The invitation row of the me tab: "成功邀请一位好友奖励" + the coins + "金币" in red with the coin
// digits in black, laid out by its interface file ("QVMeCell", reuse identifier "meCell").
#include <memory>
#include <string>

#include "ui/AttributedString.h"
#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class Label;
}

class QVMeCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "meCell";
  static constexpr const char* kLead = "成功邀请一位好友奖励";
  static constexpr const char* kTail = "金币";

  std::weak_ptr<ui::Label> invitationLabel;  // outlet

  // The row's text for the "invite_coin" text `coin`: the label's red over the whole, black over
  // the coin text and nothing else.
  static ui::AttributedString invitationText(const std::string& coin, const ui::Font& font);
  void setInviteCoin(const std::string& coin);
};
