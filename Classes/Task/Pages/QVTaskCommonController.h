#pragma once
// The page of a joined task that has no sport page: its title line and target, yesterday's
// reward row with the coin claim, the reminder button, and below them the check-in panel of the
// task's target type, built anew from every day-data reply. The right bar button opens the task
// menu (quit; for sleep on time also the data source), the target button the target sheet, the
// top tip the task's intro page; the three-meals, fruit-photo and sleep-on-time pages cover the
// window with their first-run guide once.
//
// Replies that store, navigate or announce success act on status 0 only; a refusal shows the
// server's "msg" (QVReplyStatus). The reward button stays disabled until a reply holds
// yesterday's record and it is met and unclaimed; the claim shows its cover only once the server
// took it. Quitting cancels the task's reminder notifications and leaves only once the server
// took the quit. At midnight the page asks for its days again, keyed by the new day.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Task/CheckIn/QVCheckInPanel.h"
#include "Task/Home/QVDataSourceModel.h"
#include "Task/Home/QVQueryTaskData.h"
#include "Task/Home/QVRemindModel.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/Pages/QVTaskPageFlows.h"
#include <nlohmann/json.hpp>

#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class CollectionView;
class ImageView;
class Label;
}  // namespace ui
class QVCommonTargetSheet;
class QVMealsView;
class QVNoDataView;

inline constexpr int kTaskIdsCountedInTimes[] = {3005, 3007, 3009};

class QVTaskCommonController : public ui::ViewController {
  // The reward row and claim, the task menu and the quit; fields below name its parts.
  QVTaskPageFlows flows_{{"commonRewardCoverView", "昨日任务已达标+", 15, "commonCoverView", "imageView", "操作失败"}};

 public:
  QVTaskCommonController();
  ~QVTaskCommonController() override;

  // Handed over by the opener before the push.
  void setTaskUserModel(const QVTaskUserModel& model);
  const QVTaskUserModel& taskUserModel() const { return taskUserModel_; }
  void setRemind_msgString(std::string text) { remind_msgString_ = std::move(text); }
  const std::string& remind_msgString() const { return remind_msgString_; }
  // None: the opener had no bound-devices reply yet. Kept as handed over.
  void setCommonDeviceBindingArray(std::optional<std::vector<QVDataSourceModel>> devices) {
    commonDeviceBindingArray_ = std::move(devices);
  }
  const std::optional<std::vector<QVDataSourceModel>>& commonDeviceBindingArray() const {
    return commonDeviceBindingArray_;
  }

  // Derived from the task record.
  int taskIDString = 0;
  int targetIDString = 0;
  int targetTypeIDString = 0;
  int remindStatus = 0;
  std::string targetDescString;
  std::string sourceString;  // "<task name>(<top info>)"

  // Outlets of the interface file.
  std::weak_ptr<ui::Label> commonSourceLabel;
  std::weak_ptr<ui::Label> commonTargetLabel;
  std::weak_ptr<ui::Button> commonResetBtn;
  std::weak_ptr<ui::ImageView>& standardImgView = flows_.metStamp;
  std::weak_ptr<ui::Label>& commonRewardLabel = flows_.rewardLabel;
  std::weak_ptr<ui::Button>& commonRewardBtn = flows_.rewardButton;
  std::weak_ptr<ui::Button> setRemindBtn;
  std::weak_ptr<ui::View> commonTopTipView;
  std::weak_ptr<ui::View> bottomView;
  std::shared_ptr<ui::CollectionView> commonCollectionview;

  // Day data. Dates and sumDays are fixed when the view loads.
  std::string commonCurrentDate;
  std::string commonYesterdayDate;
  int64_t sumDays = 1;
  fnd::Json commonTaskDict = fnd::Json::object();  // the last successful day-data "result"
  std::optional<QVQueryTaskData> commonTaskData;   // today's record
  QVHistoryDates commonHistoryDateArray;
  QVDayValueMap commonDateDataDict;

  fnd::Json commonSingleDict = fnd::Json::object();  // the task summary's "result"
  std::vector<QVRemindModel> RemindListArray;

  // Overlays on the key window.
  std::shared_ptr<ui::View>& commonCoverView = flows_.menuCover;  // the task menu
  std::shared_ptr<ui::ImageView>& imageView = flows_.menuPanel;  // the menu's panel
  std::shared_ptr<ui::View> mealsCoverView;                      // the first-run guide
  std::shared_ptr<ui::View>& commonRewardCoverView = flows_.rewardCover;

  // The panel side.
  std::shared_ptr<ui::View> panelView;  // the last panel built
  std::shared_ptr<QVMealsView> mealsView;
  std::shared_ptr<QVNoDataView> noDataView;
  int dataSourceNum = 0;

  // The target change.
  std::shared_ptr<QVCommonTargetSheet> targetSheet;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Requests.
  void getTaskSingleRequest();
  void queryRemindRequest();
  void getTaskDataRequest();
  void applyTaskDataReply(const fnd::Json& reply);
  // Today's and yesterday's day keys and the days asked for, from the clock.
  void takeToday();
  // `reply` is null for a transport failure.
  void taskDataFailed(const fnd::Json* reply);

  // The panel feed.
  void arrayOfSavingHistoryDate();
  void customerDictionaryOfHistoryData();
  void setupCommonUI();
  static std::string calculationCurrentTime();

  void immediatelyReceiveBtnEventOfCommon();
  void commonRewardBtnClick();
  void showRewardCover(const std::string& coins);
  // The title line's "累计奖励" total goes up by what a claim added.
  void addClaimedCoins(int coins);
  void removeRewardCover();
  void settingremindClick();
  void commonResetBtnClick();
  void commonSwitchingBtnClick();
  void commonRemoveCoverView();
  void commonEndTask();
  void commonChangeDevice();
  void commonGetTaskRequestMethod();
  void addCoverView();
  void removeGuideCover();

  // Yesterday's record (null when the last reply had none).
  const fnd::Json* yesterdayRecord() const;
  static bool isCountedInTimes(int taskID);

 private:
  void showGuideOnce();
  void buildPanel();
  void takeChosenSource(const fnd::Notification& note);

  QVTaskUserModel taskUserModel_;
  std::string remind_msgString_;
  std::optional<std::vector<QVDataSourceModel>> commonDeviceBindingArray_;
  bool dayDataLoaded_ = false;
};
