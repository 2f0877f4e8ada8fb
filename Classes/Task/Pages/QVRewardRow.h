#pragma once
// Yesterday's reward row of a task page (its label, its button and the met stamp, outlets of the
// page's interface file), the coin claim behind its button and the reward cover the claim shows.
//
// The claim acts on status 0 only and a refusal shows its "msg" (QVReplyStatus); one claim at a
// time (QVRequestGate). The claim's reply holds the page weakly and runs nothing once it is gone.
// The cover lives on the key window and leaves it with the row. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/QVRequestGate.h"
#include "Task/Pages/QVRewardRecord.h"

namespace ui {
class Button;
class ImageView;
class Label;
class View;
class ViewController;
}  // namespace ui

class QVRewardRow {
 public:
  // What tells one page's cover from the other's.
  struct Cover {
    std::string identifier;
    std::string prefix;  // before the coins and "金币"
    double fontSize = 15;
  };

  explicit QVRewardRow(Cover cover);
  ~QVRewardRow();
  QVRewardRow(const QVRewardRow&) = delete;
  QVRewardRow& operator=(const QVRewardRow&) = delete;

  void setOutlets(std::weak_ptr<ui::Label> label, std::weak_ptr<ui::Button> button, std::weak_ptr<ui::ImageView> stamp);

  // A row's own words: met shows the coins' gold button and the stamp, otherwise the button is
  // disabled and grey.
  struct Row {
    std::string text;
    bool met = false;
    std::optional<std::string> title;  // none: the button keeps its title
  };
  // Fills the row for the day's record (none: the reply had none); coins already collected win
  // over `row`: "已领取", disabled, grey.
  void show(const std::optional<QVRewardRecord>& record, const Row& row);
  // The stamp hidden, as before any reply.
  void hideStamp();

  // GET "/rest/3.0/task/coin/" for `record` (its target as "target_id"), unless a claim is under
  // way. Taken: the reward cover with `coins` and `added` with the coins the claim added (the
  // reply's "cn"); taken before (450206): the server's "msg". Either way the button is spent. Any
  // other refusal shows "msg" or "网络不给力", a transport failure "网络不给力", and the button stays.
  // `added` runs only while `page` (which holds this row) lives.
  void claim(ui::ViewController& page, int taskID, const QVRewardRecord& record, const std::string& coins,
             std::function<void(int added)> added);

  // The reward cover: "ic_popup " with the prefix, `coins` and "金币" in white, over the key
  // window; a tap or 2 seconds take it away. It replaces the one before.
  void showCover(const std::string& coins);
  void removeCover();

 private:
  void spend();

  Cover coverTexts_;
  std::weak_ptr<ui::Label> label_;
  std::weak_ptr<ui::Button> button_;
  std::weak_ptr<ui::ImageView> stamp_;
  std::shared_ptr<ui::View> cover_;
  QVRequestGate gate_;
};
