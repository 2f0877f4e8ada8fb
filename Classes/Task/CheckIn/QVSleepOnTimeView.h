#pragma once
// The sleep-on-time check-in panel (target type 1005), laid out by its interface file
// ("QVSleepOnTimeView"). For now a plain panel that stores what its host hands it and shows its
// kind and today's value, with the data-source line under it. It follows "DataSourceDeviceName":
// the phone ("手机") hides the line, another source names itself there with the time of the
// switch.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "QVCheckInPanel.h"
#include "foundation/NotificationCenter.h"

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

  // The data-source line (an outlet of the interface file).
  std::shared_ptr<ui::Label> sleepDataSourceLabel() const { return sleepDataSourceLabel_.lock(); }
  void setSleepDid(int32_t did);
  std::optional<int32_t> sleepDid() const { return sleepDid_; }

  // Observer of "DataSourceDeviceName" ({"deviceName", "deviceId"}).
  void commonChangeDataSourceName(const fnd::Notification& note);

  void awakeFromNib() override;

  // "H:MM" of now: the hour as it is, the minute with two digits.
  static std::string currentTimeText();

 private:
  friend std::vector<ui::NibObject> buildSleepOnTimeView();
  std::weak_ptr<ui::Label> sleepDataSourceLabel_;
  std::optional<int32_t> sleepDid_;
};
