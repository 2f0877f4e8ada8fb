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
#include "Task/Pages/QVDayRecord.h"
#include "Task/Pages/QVRewardRecord.h"
#include "Task/Pages/QVRewardRow.h"
#include "Task/Pages/QVTaskMenu.h"
#include "Task/Pages/QVTaskQuit.h"
#include "Task/Pages/QVTaskSummary.h"
#include <nlohmann/json.hpp>

#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "ui/Nib.h"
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

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Asks for the day data again (the retry after a failed load does).
  void getTaskDataRequest();

  // ---- Actions ----
  void commonRewardBtnClick();
  void settingremindClick();
  void commonResetBtnClick();
  void commonSwitchingBtnClick();
  void commonRemoveCoverView();
  void commonEndTask();
  void commonChangeDevice();
  void commonGetTaskRequestMethod();
  // The reward cover with `coins`, as a claim the server took shows it.
  void showRewardCover(const std::string& coins);

  // ---- What the panel area holds and was handed ----
  const std::shared_ptr<ui::View>& panelView() const { return panelView_; }  // the last panel built
  const std::shared_ptr<QVNoDataView>& noDataView() const { return noDataView_; }
  // Index of the task's own source among the bound ones, as the last panel found it.
  int dataSourceNum() const { return dataSourceNum_; }
  const QVHistoryDates& historyDates() const { return commonHistoryDateArray_; }
  const QVDayValueMap& dayValues() const { return commonDateDataDict_; }
  const std::shared_ptr<QVCommonTargetSheet>& targetSheet() const { return targetSheet_; }

  static bool isCountedInTimes(int taskID);
  static std::string calculationCurrentTime();

 private:
  friend std::vector<ui::NibObject> buildTaskCommonPage(ui::Responder* owner);

  void getTaskSingleRequest();
  void queryRemindRequest();
  void applyTaskDataReply(const fnd::Json& reply);
  // Today's and yesterday's day keys and the days asked for, from the clock.
  void takeToday();
  // `reply` is null for a transport failure.
  void taskDataFailed(const fnd::Json* reply);
  void arrayOfSavingHistoryDate();
  void customerDictionaryOfHistoryData();
  void setupCommonUI();
  void immediatelyReceiveBtnEventOfCommon();
  // The title line's "累计奖励" total goes up by what a claim added.
  void addClaimedCoins(int coins);
  void addCoverView();
  void removeGuideCover();
  void showGuideOnce();
  void buildPanel();
  void takeChosenSource(const fnd::Notification& note);

  // The reward row and claim, the task menu and the quit.
  QVRewardRow rewardRow_{{"commonRewardCoverView", "昨日任务已达标+", 15}};
  QVTaskMenu menu_{"commonCoverView", "imageView"};
  QVTaskQuit quit_{"操作失败"};

  QVTaskUserModel taskUserModel_;
  std::string remind_msgString_;
  std::optional<std::vector<QVDataSourceModel>> commonDeviceBindingArray_;

  // Derived from the task record.
  int taskIDString_ = 0;
  int targetIDString_ = 0;
  int targetTypeIDString_ = 0;
  int remindStatus_ = 0;
  std::string targetDescString_;
  std::string sourceString_;  // "<task name>(<top info>)"

  // Outlets of the interface file.
  std::weak_ptr<ui::Label> commonSourceLabel_;
  std::weak_ptr<ui::Label> commonTargetLabel_;
  std::weak_ptr<ui::Button> commonResetBtn_;
  std::weak_ptr<ui::Button> commonRewardBtn_;
  std::weak_ptr<ui::Button> setRemindBtn_;
  std::weak_ptr<ui::View> commonTopTipView_;
  std::weak_ptr<ui::View> bottomView_;
  std::shared_ptr<ui::CollectionView> commonCollectionview_;

  // Day data. Dates and sumDays are fixed when the view loads.
  std::string commonCurrentDate_;
  std::string commonYesterdayDate_;
  int64_t sumDays_ = 1;
  fnd::Json commonTaskDict_ = fnd::Json::object();  // the last successful day-data "result"
  std::optional<QVQueryTaskData> commonTaskData_;   // today's record
  std::optional<QVRewardRecord> yesterday_;         // yesterday's record
  QVHistoryDates commonHistoryDateArray_;
  QVDayValueMap commonDateDataDict_;
  bool dayDataLoaded_ = false;

  QVTaskSummary commonSingle_;  // the task summary, for the intro page
  std::vector<QVRemindModel> RemindListArray_;

  std::shared_ptr<ui::View> mealsCoverView_;  // the first-run guide, on the key window

  // The panel side.
  std::shared_ptr<ui::View> panelView_;
  std::shared_ptr<QVMealsView> mealsView_;
  std::shared_ptr<QVNoDataView> noDataView_;
  int dataSourceNum_ = 0;

  std::shared_ptr<QVCommonTargetSheet> targetSheet_;
};
