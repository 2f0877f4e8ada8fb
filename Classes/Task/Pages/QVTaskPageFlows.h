#pragma once
// What the common and the sport task pages do alike, written once: yesterday's reward row and its
// coin claim with the reward cover, the task menu on its cover, and quitting the task. Each page
// holds one by value, names its parts with its own fields (references to the ones here) and
// hands in its texts and hooks.
//
// Replies act on status 0 only and a refusal shows its "msg" (QVReplyStatus); one claim and one
// quit at a time (QVRequestGate). The calls that take `page` must be given the page holding this
// component: its replies and delays hold the page weakly, and run nothing once it is gone. The
// overlays live on the key window and leave it with the component. Main thread only.
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVRequestGate.h"
#include "Task/Home/QVRemindModel.h"
#include "foundation/Json.h"
#include "ui/Button.h"

namespace ui {
class ImageView;
class Label;
class View;
class ViewController;
}  // namespace ui

class QVTaskPageFlows {
 public:
  // What tells one page's parts from the other's.
  struct Texts {
    std::string rewardCoverIdentifier;
    std::string rewardCoverPrefix;  // before the coins and "金币"
    double rewardCoverFontSize = 15;
    std::string menuCoverIdentifier;
    std::string menuPanelIdentifier;  // empty: none
    std::string quitFailure;          // shown when the quit has no reply
  };

  explicit QVTaskPageFlows(Texts texts);
  ~QVTaskPageFlows();
  QVTaskPageFlows(const QVTaskPageFlows&) = delete;
  QVTaskPageFlows& operator=(const QVTaskPageFlows&) = delete;

  // ---- Yesterday's reward row (outlets of the page's interface file) ----
  std::weak_ptr<ui::Label> rewardLabel;
  std::weak_ptr<ui::Button> rewardButton;
  std::weak_ptr<ui::ImageView> metStamp;

  // A row's own words: met shows the coins' gold button and the stamp, otherwise the button is
  // disabled and grey.
  struct Row {
    std::string text;
    bool met = false;
    std::optional<std::string> title;  // none: the button keeps its title
  };
  // Fills the row for the reward record `record` (null: none); coins already collected ("cg" 1)
  // win over `row`: "已领取", disabled, grey.
  void showRow(const fnd::Json* record, const Row& row);

  // GET "/rest/3.0/task/coin/" for `record` (its "t" as "target_id"), unless a claim is under way.
  // Taken: the reward cover with `coins` and `added` with the coins the claim added (the reply's
  // "cn"); taken before (450206): the server's "msg". Either way the button is spent. Any other
  // refusal shows "msg" or "网络不给力", a transport failure "网络不给力", and the button stays.
  // `added` runs only while the page lives.
  void claim(ui::ViewController& page, int taskID, const fnd::Json& record, const std::string& coins,
             std::function<void(int added)> added);

  // The reward cover: "ic_popup " with the prefix, `coins` and "金币" in white, over the key
  // window; a tap or 2 seconds take it away. It replaces the one before.
  void showRewardCover(const std::string& coins);
  void removeRewardCover();
  std::shared_ptr<ui::View> rewardCover;

  // ---- The task menu ----
  template <class Page>
  struct MenuRow {
    const char* title;
    const char* image;
    const char* identifier;  // null: none
    void (Page::*action)();
  };
  // A new clear full-screen cover whose tap closes it, holding the panel `image` (111 × `height`
  // at the top right) with one 40-point row a button, on the key window. It replaces the last
  // cover; the actions are `page`'s, held weakly.
  template <class Page>
  void showMenu(Page* page, const char* image, double height, std::initializer_list<MenuRow<Page>> rows) {
    openMenu(image, height);
    double y = 8;
    for (const auto& row : rows) {
      addMenuRow(y, row.title, row.image, row.identifier)->addTarget(page, row.action, ui::ControlEvents::TouchUpInside);
      y += 40;
    }
  }
  void closeMenu();
  std::shared_ptr<ui::View> menuCover;  // the sport page's PK arena shares it
  std::shared_ptr<ui::ImageView> menuPanel;

  // ---- Quitting ----
  // "您确定要终止任务吗？" over `page`; "确定" sends PUT "/rest/3.0/task/user/", unless a quit is under
  // way. Taken: the notifications of `reminders` (as they are at "确定") are cancelled, even once
  // the page has gone, "任务已终止" shows and the page pops 1.5 seconds later. Refused: "msg" or
  // "操作失败"; no reply: the page's failure text. Page and notifications then stay.
  void endTask(ui::ViewController& page, std::weak_ptr<const std::vector<QVRemindModel>> reminders, int taskID,
               int targetID);

 private:
  std::weak_ptr<QVTaskPageFlows> weakIn(ui::ViewController& page);
  void openMenu(const char* image, double height);
  std::shared_ptr<ui::Button> addMenuRow(double y, const char* title, const char* image, const char* identifier);
  void quit(std::weak_ptr<ui::ViewController> page, std::weak_ptr<const std::vector<QVRemindModel>> reminders,
            int taskID, int targetID);

  Texts texts_;
  QVRequestGate claimGate_;
  QVRequestGate quitGate_;
};
