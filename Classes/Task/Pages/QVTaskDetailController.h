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
#include "Task/Pages/QVTaskPageFlows.h"
#include "foundation/Json.h"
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

class QVTaskDetailController : public ui::ViewController, public QVPkHost {
  // The reward row and claim, the task menu and the quit; fields below name its parts.
  QVTaskPageFlows flows_{{"receiveCoverView", "昨日任务已达标+ ", 17, "coverView", "", "网络不给力"}};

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

  // ---- Copied from the task ----
  std::string targetDescStr, remind_msg, targetValue, targetUnit, sourceStr;
  int remind_status = 0;
  int limitSnacksCircleID = 0;
  std::string limitSnacksTaskName;
  fnd::Json limitSnacksDictM;   // {"tid", "tn", "tgid", "tgd"}
  fnd::Json limitSnacksArrayM;  // [limitSnacksDictM]

  // ---- Day data (fixed when the view loads) ----
  std::string stepsCurrentDate;
  std::string currentRecordKey;  // the record of today's value: today's, riding this week's Monday's
  std::string yesterdayDate;  // riding with two Mondays or more: last week's Monday
  int64_t sumDays = 0;
  std::vector<std::string> historyDateArray;
  std::vector<std::string> mondayArray;
  fnd::Json stepsTaskDict = fnd::Json::object();  // the last day-records reply's "result"
  std::optional<QVQueryTaskData> stepsDateDict;   // today's record

  // ---- Other state ----
  int dataSourceNum = -1;  // index of the task's own entry in deviceBindingArray (-1: none)
  std::string dataSource;  // the device source's name; empty for the phone or none
  std::shared_ptr<fnd::Timer> dataSourceTimer;
  std::vector<QVRemindModel> RemindListArray;
  fnd::Json sigleTaskDict = fnd::Json::object();
  std::shared_ptr<QVCommonTargetSheet> targetSheet;
  std::shared_ptr<ui::View>& coverView = flows_.menuCover;  // the menu's cover, or the PK arena's
  std::shared_ptr<ui::View>& receiveCoverView = flows_.rewardCover;
  std::shared_ptr<ui::View> stepCoverView;
  std::shared_ptr<QVNoDataView> noDataView;
  std::shared_ptr<QVStepsHistoryStrip> historyStrip;
  std::shared_ptr<QVSportShareCard> shareCard;

  // ---- Step data ----
  std::shared_ptr<svc::Pedometer> pedometer;
  std::string updateTime;  // "yyyyMMdd" of the catch-up's day
  std::string overTime;    // "yyyyMMddHHmmss" sent with the catch-up

  // ---- Outlets of the interface file ----
  std::weak_ptr<ui::Label> detailTitleString, targetSourceLabel, targetLabel, stepsStr, kmL, calL, bottomComOnLabel,
      dataSourceLabel;
  std::weak_ptr<ui::Label>& rewardLabel = flows_.rewardLabel;
  std::weak_ptr<QVStepCircleView> stepCircleView;
  std::weak_ptr<ui::ImageView>& standardImgView = flows_.metStamp;
  std::weak_ptr<ui::Button>& immediatelyReceiveBtn = flows_.rewardButton;
  std::weak_ptr<ui::Button> resetTargetBtn, setRemindBtn, shareBtn, circleBtn, pkBtn;
  std::weak_ptr<ui::View> topTipView, detailBottomView, stepsBottomView;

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
  void changeDataSourceName(const fnd::Json& userInfo);
  void dataSourceTimerFired();

  // ---- Requests and their replies ----
  void getTaskDataRequest();
  // `keep` (when set) stays alive until the reply has run.
  void getTaskDataRequest(std::shared_ptr<QVTaskDetailController> keep);
  void applyDayRecordsReply(const fnd::Json& reply);
  // A day-records load (or the step upload before it) that failed: null for a failed request.
  void dayRecordsFailed(const fnd::Json* reply);
  void immediatelyReceiveBtnEvent();
  void getRemindRequest();
  void getSingleTaskRequest();

  // ---- Step data ----
  void readSportDataOfSensor();
  // Counts the phone's steps from the start of yesterday to the start of today and uploads them.
  void readYesterdaySportDataOfSensor();
  void uploadStepsDateWithSteps(const std::string& steps);
  void uploadStepsRequestWithDate(const std::string& date, const std::string& endTime, const std::string& steps);
  void timingGetHardwareData();

  // ---- The PK arena (QVPkHost holds the seat: pkBgView, pkUserArray, lefttimes; the cover is coverView) ----
  void getPKUserArray();

  static constexpr double kRefreshSeconds = 120;

 protected:
  QVPkRules pkRules() const override;
  std::shared_ptr<ui::View>& pkCover() override { return coverView; }

 private:
  bool isRiding() const;
  bool hasDeviceSource() const;
  // The record of a day in the last reply (null without one).
  const fnd::Json* recordOf(const std::string& date) const;
  void writeDataSourceLabel(const std::string& name, bool withTime);
  void setRingFraction(double value);
  void showDayRecords(const fnd::Json& result);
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

  QVTaskUserModel detailTaskUserModel_;
  std::optional<std::vector<QVDataSourceModel>> deviceBindingArray_;
  std::string taskIDStr_;
  std::string targetIDStr_;
  bool observing_ = false;
  bool dayRecordsLoaded_ = false;
  std::optional<int64_t> phoneSteps_;  // today's count as the phone last read it
  std::shared_ptr<ui::View> loadFailedView_;
};
