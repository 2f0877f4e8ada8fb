#pragma once
// The sleep-on-time check-in panel (target type 1005), laid out by its interface file
// ("QVSleepOnTimeView"). The target is going to sleep by an hour T. On the phone as data source
// one tap during the hour before T checks the day in; with a sleep device the panel shows the
// recorded sleep times instead, the day in the middle of the strip naming its time, and takes
// no tap. It follows "DataSourceDeviceName" from loading until released: the phone ("手机")
// hides the data-source line, another source names itself there with the time of the switch.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Task/CheckIn/QVCheckInPanel.h"
#include "foundation/NotificationCenter.h"

namespace ui {
class Button;
}

inline constexpr int32_t kSleepSourcePhone = 1000000;
inline constexpr int32_t kSleepSourceDevice = 1203001;

class QVSleepOnTimeView : public QVCheckInPanel, public ui::NibAwakable {
 public:
  using QVCheckInPanel::QVCheckInPanel;
  // Out of line: anchors the class in the file that registers its interface file.
  ~QVSleepOnTimeView() override;

  static std::shared_ptr<QVSleepOnTimeView> createSleepView();

  void setSleepModel(const QVTaskUserModel& model) { storeTask(model, "setSleepModel"); }
  void setQuerytaskmodel(std::optional<QVQueryTaskData> today) { storeToday(std::move(today)); }
  void setTaskDict(QVDayValueMap values) { storeDayValues(std::move(values)); }
  void setTimeArray(QVHistoryDates dates) { storeHistoryDates(std::move(dates)); }
  void setBottomCollectionView(std::shared_ptr<ui::CollectionView> view) {
    storeCollectionView(std::move(view), "setBottomCollectionView");
  }
  std::shared_ptr<ui::CollectionView> bottomCollectionView() const { return stripSlot(); }

  // The data-source line (an outlet of the interface file).
  std::shared_ptr<ui::Label> sleepDataSourceLabel() const { return sleepDataSourceLabel_.lock(); }
  // The days whose record says the target was met ("a" "1"): the strip ticks these.
  void setMetDays(std::set<std::string> days) { metDays_ = std::move(days); }

  // The task's data source; none (read as 0) until the host sets it.
  void setSleepDid(int32_t did);
  std::optional<int32_t> sleepDid() const { return sleepDid_; }
  int puncardTime() const { return puncardTime_; }

  // Outlets of the interface file.
  std::weak_ptr<ui::ImageView> bgImageView;
  std::weak_ptr<ui::Label> targetSleepTimeLabel, punchCardTimeLabel, clickPunck, sleepOnTimeLabel;

  // Observer of "DataSourceDeviceName" ({"deviceName", "deviceId"}).
  void commonChangeDataSourceName(const fnd::Notification& note);
  // "H:MM" of now.
  std::string calculationCurrentTime() const { return currentTimeText(); }
  static std::string currentTimeText();
  // A recorded sleep time HHMM as "HH:MM" (45 → "00:45"); "无数据" for 0.
  static std::string sleepTimeText(int64_t value);

  void punchClick();
  void healthCoilBtnClick() { openHealthCircle(); }
  void pkBtnClick() { pkOpen(); }

  void scrollViewDidScroll(ui::ScrollView* scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

  void awakeFromNib() override;
  void layoutSubviews() override;

  static constexpr const char* kGreyRing = "ic_meitianchishuiguo_ring_grey";
  static constexpr const char* kLiveRing = "ic_anshishuijiao_ring";

 protected:
  std::string pkTitle() const override { return QVPkRules::kTitleSleep; }
  void configureDayCell(ui::CollectionViewCell& cell, const std::string& date) override;
  // A sleep device's value is a bedtime, recorded on nights past the hour too: the day's record
  // decides, as it does for yesterday's reward row.
  bool dayMarked(const std::string& date) const override { return metDays_.count(date) != 0; }

 private:
  friend std::vector<ui::NibObject> buildSleepOnTimeView();
  bool onDevice() const { return sleepDid_.value_or(0) == kSleepSourceDevice; }
  void showDone();
  std::weak_ptr<ui::Label> sleepDataSourceLabel_;
  std::optional<int32_t> sleepDid_;
  std::set<std::string> metDays_;
  int puncardTime_ = 0;
};
