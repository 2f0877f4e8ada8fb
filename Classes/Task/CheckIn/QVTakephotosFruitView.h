#pragma once
// The fruit-photo check-in panel (target type 1004), laid out by its interface file
// ("QVTakephotosFruitView"). Fruit is photographed once a day (target "1") or once in the
// morning and once in the afternoon (target "2"; the morning runs from 0:00 up to, not
// including, 12:00). The state is computed when the dates arrive and again when today's record
// does, so the order of the host's calls cannot hide a met day; a count above the target shows
// the day done.
#include <functional>
#include <memory>
#include <optional>

#include "Task/CheckIn/QVPhotoPanel.h"

namespace ui {
class Label;
}

class QVTakephotosFruitView : public QVPhotoPanel {
 public:
  using QVPhotoPanel::QVPhotoPanel;
  ~QVTakephotosFruitView() override;

  static std::shared_ptr<QVTakephotosFruitView> createTakePhotosFruitView();
  static constexpr double kHeight = 380;
  // The user default holding the day of the last fruit photo posted after noon.
  static constexpr const char* kAfternoonPhotoKey = "dateString";

  void setFruitTaskUserModel(const QVTaskUserModel& model);
  void setTaskDict(QVDayValueMap values) { storeDayValues(std::move(values)); }
  // Builds the strip and sets today's state.
  void setTimeArray(QVHistoryDates dates);
  void setBottomCollectionview(std::shared_ptr<ui::CollectionView> view) {
    storeCollectionView(std::move(view), "setBottomCollectionview");
  }
  // Stores today's record and sets today's state again once the dates are there.
  void setQuerytaskmodel(std::optional<QVQueryTaskData> today);

  const QVTaskUserModel& fruitTaskUserModel() const { return taskModel(); }

  // The photo hand-off.
  int fruitCircleID() const { return checkIn_->circleID(); }
  int fruitTaskID() const { return checkIn_->taskID(); }
  int fruitTargetID() const { return checkIn_->targetID(); }
  const std::string& fruitTaskName() const { return checkIn_->taskName(); }
  const std::string& fruitTargetDesc() const { return checkIn_->targetDesc(); }
  const std::string& fruitTargetValue() const { return checkIn_->targetValue(); }
  const fnd::Json& fruitDictM() const { return checkIn_->dictM(); }
  const fnd::Json& fruitArrayM() const { return checkIn_->arrayM(); }
  const QVPhotoList& fruitSelectedPhotos() const { return checkIn_->selectedPhotos(); }

  // Outlets of the interface file.
  std::weak_ptr<ui::ImageView> fruitYellowImgView, fruitGreyImgView;
  std::weak_ptr<ui::Label> takePhotoLable, daysLabel, bottomIdentifyLabel;

  // Actions.
  void fruitCallCamera();
  void fruitCircleBtnClick();
  void fruitPKBtnClick();

  // Today, "yyyyMMdd".
  static std::string calculationCurrentTime() { return QVPhotoCheckIn::today(); }
  // A label "今日" over the done picture, for a once-a-day photo just posted.
  void changeStatusOfTakePhotos();

  // What the compose page runs after the post went out: a once-a-day task shows done at once; a
  // twice-a-day photo after noon marks the day in kAfternoonPhotoKey.
  std::function<void()> photoPostedBlock() override;

  void awakeFromNib() override;
  void layoutSubviews() override;

 protected:
  std::string pkTitle() const override { return QVPkRules::kTitleDiet; }

 private:
  void showDone(bool done);
  void applyTodayState();

  bool datesArrived_ = false;
};
