#pragma once
// What the seven check-in panels share: the stored feed of the host (task record, today's
// record, day values, history dates, the host's strip), the day strip with its two day cells,
// the one-tap check-in request and its done state, the way to the task's circle and the PK seat.
// Every call a host makes is recorded by name, in order, so a host can be checked against the
// order it must feed a panel in.
//
// A panel lays out its own strip (setUpDayStrip when loaded, layoutDayStrip at the start of each
// layout pass) and keeps it strongly; what the host hands to setBottomCollectionview is stored
// in the same weak slot and put back to the own strip by the next layout pass, never used.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVRequestGate.h"
#include "Task/Home/QVQueryTaskData.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/PK/QVPkHost.h"
#include <nlohmann/json.hpp>

#include "foundation/Json.h"
#include "ui/CollectionView.h"
#include "ui/Nib.h"
#include "ui/View.h"
#include "widgets/ProgressHUD.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// "yyyyMMdd" to the day's done value, and the history dates, today first.
using QVDayValueMap = std::map<std::string, int64_t>;
using QVHistoryDates = std::vector<std::string>;

// Which shared day cell a strip shows: a done mark (sleep, stay-up, snacks) or a card with the
// day's count (fruit, eye, spine).
enum class QVDayCellKind { Mark, Count };

class QVCheckInPanel : public ui::View,
                       public ui::CollectionViewDataSource,
                       public ui::CollectionViewDelegateFlowLayout,
                       public QVPkHost {
 public:
  using ui::View::View;
  ~QVCheckInPanel() override;

  // The calls received, by their names ("setSleepModel", "setTimeArray", ...).
  const std::vector<std::string>& calls() const { return calls_; }

  const QVTaskUserModel& taskModel() const { return taskModel_; }
  const std::optional<QVQueryTaskData>& todayRecord() const { return today_; }
  const QVDayValueMap& dayValues() const { return dayValues_; }
  const QVHistoryDates& historyDates() const { return historyDates_; }
  // The day's value; 0 for a date without one.
  int64_t dayValue(const std::string& date) const;
  // Today's "a" read as an integer (0 without a record).
  int64_t todayDone() const;

  // The panel's own strip, and the weak strip slot (the host's strip until a layout pass).
  const std::shared_ptr<ui::CollectionView>& ownDayStrip() const { return ownStrip_; }
  std::shared_ptr<ui::CollectionView> stripSlot() const { return stripSlot_.lock(); }

  // From the tap panels' interface files: the tap target and the done view.
  void setCheckInViews(const std::shared_ptr<ui::View>& tapTarget, const std::shared_ptr<ui::View>& doneView) {
    unPunchCardView_ = tapTarget;
    punchCardView_ = doneView;
  }

  // The opponent list request of the arena.
  void getUserArray() { pkRequestUsers(); }

  // Today's key, "yyyyMMdd" on the device's calendar.
  static std::string todayKey();
  // "今日" for today's key, else "M/dd" (3/05, 12/05).
  static std::string dayLabelText(const std::string& date, const std::string& today);
  // The target hour T: the first two characters of a target value, read as an integer.
  static int targetHour(const std::string& targetValue);
  // The hour before T, (T + 23) mod 24; none for a T outside 0…24.
  static std::optional<int> windowHour(int T);
  // "打卡时间:%d:00-%d:00" from the window hour to T ("打卡时间:23:00-0:00" for T = 0).
  static std::string windowText(int T);

  // When loaded (by the interface file's builder): makes `strip` the panel's own strip, the
  // panel its data source and delegate, no horizontal indicator, bouncing as asked, the day
  // cell's interface file registered under `reuseID`.
  // `lineSpacing` answers the flow layout's line spacing (none: the layout's own).
  void setUpDayStrip(std::shared_ptr<ui::CollectionView> strip, QVDayCellKind kind, std::string reuseID,
                     std::optional<double> lineSpacing, bool bounces = false);
  // Day strip roles.
  int numberOfItemsInSection(ui::CollectionView* collectionView, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView* collectionView,
                                                                 const ui::IndexPath& indexPath) override;
  std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView*, ui::CollectionViewLayout*,
                                                 const ui::IndexPath&) override;
  std::optional<double> minimumLineSpacingForSectionAtIndex(ui::CollectionView*, ui::CollectionViewLayout*,
                                                            int section) override;

  // "今日 <dv>" ("今日 --" without today's record): what reached the panel of today.
  std::string summaryText() const;

 protected:
  void record(std::string call) { calls_.push_back(std::move(call)); }
  void storeTask(const QVTaskUserModel& model, std::string call);
  void storeToday(std::optional<QVQueryTaskData> today, std::string call = "setQuerytaskmodel");
  void storeDayValues(QVDayValueMap values);
  void storeHistoryDates(QVHistoryDates dates, std::string call = "setTimeArray");
  void storeCollectionView(std::shared_ptr<ui::CollectionView> view, std::string call);

  // Start of every layout pass: the slot back to the own strip, laid out, today in view.
  void layoutDayStrip();
  // Fills a day cell; panels with their own reading add to it.
  virtual void configureDayCell(ui::CollectionViewCell& cell, const std::string& date);
  // Whether a done-mark cell ticks the day: a value other than 0.
  virtual bool dayMarked(const std::string& date) const { return dayValue(date) != 0; }

  // The tap target (null on panels without one).
  std::shared_ptr<ui::View> unPunchCardView() const { return unPunchCardView_.lock(); }
  // Attaches the check-in tap to the tap target, once for the panel's life.
  void attachCheckInTap(std::function<void()> action);
  bool checkInTapAttached() const { return tap_ != nullptr; }

  // The one-tap check-in: POST "/rest/3.0/task/bool/data/" with the task's "task_id",
  // "target_id" and the token. Status 0: "成功打卡" (success style, `mask`) and then
  // `checkedIn`. A forced-logout status: nothing more. Any other status: its "msg", else
  // "打卡失败", in the error style with `mask`; a transport failure "打卡失败" likewise.
  // `takeReply`, when given, sees every decoded reply first and returns true when it dealt
  // with it itself (nothing else then happens).
  // While a check-in is in flight another tap sends nothing. `notCheckedIn` runs after a refusal
  // or a failed request (no reply, cut short, too late): what the tap changed ahead of the reply
  // is undone there, so that the retry can go out at once.
  using ReplyTaker = std::function<bool(const fnd::Json& reply)>;
  void postBoolCheckIn(std::function<void()> checkedIn,
                       ui::ProgressHUDMaskType mask = ui::ProgressHUDMaskType::Black, ReplyTaker takeReply = {},
                       std::function<void()> notCheckedIn = {});
  // A check-in the server took counts in today's day value at once: the strip and the next layout
  // pass show it without a new panel.
  void countTodayCheckIn();
  // A check-in the server took makes today read as done (todayDone() 1) until the host hands over
  // a new record of today, so a later layout pass keeps the done state.
  void markTodayDone();
  // The common done state: tap target hidden, done view shown, `ring` showing `ringImage`.
  void showDoneState(ui::ImageView* ring, const std::string& ringImage);

  // Pushes the circle screen on the task's circle, on the navigation controller above the panel
  // (nothing without one).
  void openHealthCircle();

  // The arena's title for this panel's task.
  virtual std::string pkTitle() const { return {}; }
  // The task, the title and today's value from the day values; the three-meals panel compares
  // something else and says so itself.
  QVPkRules pkRules() const override;
  std::shared_ptr<ui::View>& pkCover() override { return pkCoverView_; }

 private:
  std::weak_ptr<ui::View> unPunchCardView_;
  std::weak_ptr<ui::View> punchCardView_;
  // The arena's dimming cover of the latest opening; the rest of the seat comes with the arena.
  std::shared_ptr<ui::View> pkCoverView_;
  std::vector<std::string> calls_;
  QVTaskUserModel taskModel_;
  std::optional<QVQueryTaskData> today_;
  bool checkedInToday_ = false;
  QVDayValueMap dayValues_;
  QVHistoryDates historyDates_;
  std::weak_ptr<ui::CollectionView> stripSlot_;
  std::shared_ptr<ui::CollectionView> ownStrip_;
  QVDayCellKind cellKind_ = QVDayCellKind::Mark;
  std::string reuseID_;
  std::optional<double> lineSpacing_;
  std::shared_ptr<ui::GestureRecognizer> tap_;
  QVRequestGate checkInGate_;
};
