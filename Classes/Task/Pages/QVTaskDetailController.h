#pragma once
// The sport task page of walking (3000), running (3001) and riding (3004, counted by weeks): the
// task's title line and target, today's value on the progress ring with distance and energy,
// yesterday's reward row (riding: last week's) with its coins, the history strip, the share card,
// the target sheet, reminders, the task menu (quit, data source) and the PK arena's entry.
// Walking counts the phone's steps and uploads them at load; a device source's values are
// refreshed every 120 seconds while the page shows.
//
// Only a reply with status 0 stores, navigates or announces success; a refusal shows its "msg".
// The tasks home also makes a page it never shows, the phone steps catch-up: setTaskIDStr,
// setTargetIDStr, readYesterdaySportDataOfSensor. That page keeps itself alive until its count,
// its upload and the reload after it are done.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Task/Home/QVDataSourceModel.h"
#include "Task/Home/QVQueryTaskData.h"
#include "Task/Home/QVRemindModel.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/PK/QVPkHost.h"
#include "Task/Pages/QVRewardRecord.h"
#include "Task/Pages/QVRewardRow.h"
#include "Task/Pages/QVTaskMenu.h"
#include "Task/Pages/QVTaskQuit.h"
#include "Task/Pages/QVTaskSummary.h"
#include "foundation/Json.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace fnd {
class Timer;
}
namespace svc {
class Pedometer;
}
namespace ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ui
class QVCommonTargetSheet;
class QVNoDataView;
class QVSportShareCard;
class QVStepCircleView;
class QVStepsHistoryStrip;

struct QVTaskSource;

class QVTaskDetailController : public ui::ViewController, public QVPkHost {
 public:
  QVTaskDetailController();
  ~QVTaskDetailController() override;

  // ---- Set by the opener ----
  void setDetailTaskUserModel(const QVTaskUserModel& model);
  const QVTaskUserModel& detailTaskUserModel() const { return detailTaskUserModel_; }
  // None: the opener had no bound-devices reply yet.
  void setDeviceBindingArray(std::optional<std::vector<QVDataSourceModel>> devices) {
    deviceBindingArray_ = std::move(devices);
  }
  const std::optional<std::vector<QVDataSourceModel>>& deviceBindingArray() const { return deviceBindingArray_; }
  // Decimal texts, as the tasks home gives them.
  void setTaskIDStr(std::string value) { taskIDStr_ = std::move(value); }
  const std::string& taskIDStr() const { return taskIDStr_; }
  void setTargetIDStr(std::string value) { targetIDStr_ = std::move(value); }
  const std::string& targetIDStr() const { return targetIDStr_; }
  int taskID() const;
  int targetID() const;
  // What the share card hands the compose page: [{"tid", "tn", "tgid", "tgd"}].
  const fnd::Json& limitSnacksArrayM() const { return limitSnacksArrayM_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // ---- Actions ----
  void reinstallTarget();
  void RewardRecordBtn();
  void SetRemindClick();
  void ShareBtnClick();
  void friendGroup();
  void PKPlay();
  void switchingBtnClick();
  void endTask();
  void ChangeDevice();
  void getTaskRequestMethod();

  // ---- Requests and their replies ----
  void getTaskDataRequest();
  void applyDayRecordsReply(const fnd::Json& reply);
  // The device source's values, as the refresh timer asks for them.
  void timingGetHardwareData();
  void getPKUserArray();

  // ---- Step data ----
  // Counts the phone's steps from the start of yesterday to the start of today and uploads them.
  void readYesterdaySportDataOfSensor();
  void uploadStepsDateWithSteps(const std::string& steps);

  // ---- What the page was given and keeps (fixed when the view loads unless said) ----
  const std::vector<std::string>& historyDates() const { return historyDateArray_; }
  const std::vector<std::string>& mondays() const { return mondayArray_; }
  // The key of today's record (riding: this week's Monday) and of the reward row's (riding with
  // two Mondays or more: last week's Monday).
  const std::string& currentRecordKey() const { return currentRecordKey_; }
  const std::string& rewardRecordKey() const { return yesterdayDate_; }
  // The last day records loaded, by "yyyyMMdd".
  const fnd::Json& dayRecords() const { return stepsTaskDict_; }
  const std::vector<QVRemindModel>& reminders() const { return RemindListArray_; }
  // The device source's values are refreshed every kRefreshSeconds.
  bool refreshes() const { return dataSourceTimer_ != nullptr; }
  const std::shared_ptr<QVStepsHistoryStrip>& historyStrip() const { return historyStrip_; }
  const std::shared_ptr<QVSportShareCard>& shareCard() const { return shareCard_; }

  static constexpr double kRefreshSeconds = 120;

 protected:
  QVPkRules pkRules() const override;
  std::shared_ptr<ui::View>& pkCover() override { return coverView_; }

 private:
  friend std::vector<ui::NibObject> buildTaskDetailPage(ui::Responder* owner);

  bool isRiding() const;
  bool hasDeviceSource() const;
  // `keep` (when set) stays alive until the reply has run.
  void getTaskDataRequest(std::shared_ptr<QVTaskDetailController> keep);
  // A day-records load (or the step upload before it) that failed: null for a failed request.
  void dayRecordsFailed(const fnd::Json* reply);
  void immediatelyReceiveBtnEvent();
  void getRemindRequest();
  void getSingleTaskRequest();
  void changeDataSourceName(const QVTaskSource& source);
  void dataSourceTimerFired();
  void readSportDataOfSensor();
  void uploadStepsRequestWithDate(const std::string& date, const std::string& endTime, const std::string& steps);
  void writeDataSourceLabel(const std::string& name, bool withTime);
  void setRingFraction(double value);
  void showDayRecords(const fnd::Json& result);
  // Today's value, distance and energy on the ring and its labels.
  void showTodayValues(const QVQueryTaskData& today, bool withRing);
  void showPhoneSteps(int64_t steps);
  // Walking counts and uploads again; the others ask for their records.
  void reloadDayRecords();
  std::string recordsKey() const;
  // The title line's "累计奖励" total goes up by what a claim added.
  void addClaimedCoins(int coins);
  void startRefresh();
  void stopRefresh();
  void removeCover();
  void addStepCoverView();

  // The reward row and claim, the task menu and the quit.
  QVRewardRow rewardRow_{{"receiveCoverView", "昨日任务已达标+ ", 17}};
  QVTaskMenu menu_{"coverView", ""};
  QVTaskQuit quit_{"网络不给力"};

  QVTaskUserModel detailTaskUserModel_;
  std::optional<std::vector<QVDataSourceModel>> deviceBindingArray_;
  std::string taskIDStr_;
  std::string targetIDStr_;

  // ---- Copied from the task ----
  std::string targetDescStr_, remind_msg_, targetValue_, targetUnit_, sourceStr_;
  int remind_status_ = 0;
  int limitSnacksCircleID_ = 0;
  fnd::Json limitSnacksArrayM_;  // [{"tid", "tn", "tgid", "tgd"}]

  // ---- Day data (fixed when the view loads) ----
  std::string stepsCurrentDate_;
  std::string currentRecordKey_;  // the record of today's value: today's, riding this week's Monday's
  std::string yesterdayDate_;     // riding with two Mondays or more: last week's Monday
  int64_t sumDays_ = 0;
  std::vector<std::string> historyDateArray_;
  std::vector<std::string> mondayArray_;
  fnd::Json stepsTaskDict_ = fnd::Json::object();  // the last day-records reply's "result"
  std::optional<QVQueryTaskData> stepsDateDict_;   // today's record
  std::optional<QVRewardRecord> rewardRecord_;     // the reward row's

  // ---- Other state ----
  int dataSourceNum_ = -1;  // index of the task's own entry in deviceBindingArray (-1: none)
  std::string dataSource_;  // the device source's name; empty for the phone or none
  std::shared_ptr<fnd::Timer> dataSourceTimer_;
  std::vector<QVRemindModel> RemindListArray_;
  QVTaskSummary sigleTask_;  // for the intro page
  std::shared_ptr<QVCommonTargetSheet> targetSheet_;
  std::shared_ptr<ui::View> coverView_;  // the PK arena's cover
  std::shared_ptr<ui::View> stepCoverView_;
  std::shared_ptr<QVNoDataView> noDataView_;
  std::shared_ptr<QVStepsHistoryStrip> historyStrip_;
  std::shared_ptr<QVSportShareCard> shareCard_;
  bool observing_ = false;
  bool dayRecordsLoaded_ = false;
  std::optional<int64_t> phoneSteps_;  // today's count as the phone last read it
  std::shared_ptr<ui::View> loadFailedView_;

  // ---- Step data ----
  std::shared_ptr<svc::Pedometer> pedometer_;
  std::string updateTime_;  // "yyyyMMdd" of the catch-up's day
  std::string overTime_;    // "yyyyMMddHHmmss" sent with the catch-up

  // ---- Outlets of the interface file ----
  std::weak_ptr<ui::Label> detailTitleString_, targetSourceLabel_, targetLabel_, stepsStr_, kmL_, calL_,
      bottomComOnLabel_, dataSourceLabel_;
  std::weak_ptr<QVStepCircleView> stepCircleView_;
  std::weak_ptr<ui::Button> resetTargetBtn_, setRemindBtn_;
  std::weak_ptr<ui::View> topTipView_, detailBottomView_, stepsBottomView_;
};
