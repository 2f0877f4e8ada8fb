#pragma once
// What the common and the sport task pages share of their reward, quit and reminder buttons;
// each page keeps its own texts. Replies act on status 0 only and a refusal shows its "msg"
// (QVReplyStatus); one claim and one quit at a time (QVRequestGate); nothing here keeps a
// page alive: a page hands in weak holds, and a page's member is held through the page (an
// aliasing pointer, see member()).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVRequestGate.h"
#include "Task/Home/QVRemindModel.h"
#include "foundation/Json.h"

namespace ui {
class Button;
class View;
class ViewController;
}  // namespace ui

namespace QVTaskPageActions {

// A weak hold of `page`'s member, gone with the page.
template <class Page, class Member>
std::weak_ptr<Member> member(const std::shared_ptr<Page>& page, Member Page::*field) {
  return std::shared_ptr<Member>(page, &((*page).*field));
}

// GET "/rest/3.0/task/coin/" for the day record `record` (its "t" as "target_id"), unless a claim
// is under way. Status 0 runs `taken` with the coins the claim added (the reply's "cn"); coins
// taken before (450206) show the server's "msg" and run `taken` with none; any other refusal shows
// "msg" or "网络不给力", and a transport failure "网络不给力": the button stays usable.
void claimCoins(QVRequestGate& gate, int taskID, const fnd::Json& record,
                std::function<void(std::optional<int> added)> taken);

// The reward cover on the key window: "ic_popup " with `text` in white on it; a tap or 2 seconds
// take it away.
std::shared_ptr<ui::View> showRewardCover(const std::string& identifier, const std::string& text, double fontSize);

// A spent reward button: disabled, grey, "已领取".
void disableRewardButton(const std::weak_ptr<ui::Button>& button);

// "您确定要终止任务吗？" over `page`; "确定" runs `confirmed`.
void confirmQuit(ui::ViewController& page, std::function<void()> confirmed);

// PUT "/rest/3.0/task/user/", unless a quit is under way. Status 0 cancels the notifications of
// `reminders` (as they were when sent, page or not), shows "任务已终止" and pops `page` 1.5 seconds
// later; otherwise
// "msg" or "操作失败", and `failureText` on a transport failure: page and notifications stay.
void quitTask(QVRequestGate& gate, std::weak_ptr<ui::ViewController> page,
              std::weak_ptr<const std::vector<QVRemindModel>> reminders, int taskID, int targetID,
              const std::string& failureText);

// GET the task's reminders. A status-0 list goes to `reminders`, and once it holds any,
// `button` reads "更改提醒设置" (kept when they go later); otherwise "msg" or "查询失败".
void queryReminders(int taskID, std::weak_ptr<std::vector<QVRemindModel>> reminders,
                    std::weak_ptr<ui::Button> button);

// What the reminder screens are handed.
struct Reminding {
  int taskID = 0;
  int targetID = 0;
  int remindStatus = 0;
  std::string remindMsg;
  std::string days;
  std::string time;  // the task's default reminder time; empty: none
};

// The reminder button: the reminder list when the task has reminders, else the editor.
void openReminders(ui::ViewController& page, bool hasReminders, const Reminding& reminding);

}  // namespace QVTaskPageActions
