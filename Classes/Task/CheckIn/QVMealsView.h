#pragma once
// The three-meals check-in panel (target type 1003), laid out by its interface file
// ("QVMealsView"). Breakfast, lunch and dinner are photographed, each in its own window
// (6:00–9:00, 11:00–13:00, 17:00–20:00, a window taking its start and not its end); the camera
// shows while a window is open and its meal is not counted yet. Today's state is computed once,
// when the day records arrive; the strip under it stacks a bar for every meal counted on a day.
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "Task/CheckIn/QVPhotoPanel.h"
#include "foundation/Json.h"

namespace ui {
class Label;
}

class QVMealsView : public QVPhotoPanel {
 public:
  using QVPhotoPanel::QVPhotoPanel;
  ~QVMealsView() override;

  static std::shared_ptr<QVMealsView> createMealsView();
  static constexpr double kHeight = 354;

  void setMealsModel(const QVTaskUserModel& model);
  // The whole day-record dictionary ("yyyyMMdd" to the day's record); sets today's state.
  void setMealsDict(fnd::Json days);
  void setMealsQuerytaskmodel(std::optional<QVQueryTaskData> today);
  // The history dates, today first; builds the strip.
  void setMealsArray(QVHistoryDates dates);
  void setBottomCollectionview(std::shared_ptr<ui::CollectionView> view);

  const QVTaskUserModel& mealsModel() const { return taskModel(); }
  const fnd::Json& mealsDict() const { return mealsDict_; }
  const std::shared_ptr<ui::CollectionView>& bottomCollectionview() const { return bottomCollectionview_; }
  // The strip the panel built and shows.
  const std::shared_ptr<ui::CollectionView>& mealsStrip() const { return mealsStrip_; }

  // The photo hand-off.
  int mealsCircleID() const { return checkIn_->circleID(); }
  int mealsTaskID() const { return checkIn_->taskID(); }
  int mealsTargetID() const { return checkIn_->targetID(); }
  const std::string& mealsTaskName() const { return checkIn_->taskName(); }
  const std::string& mealsTargetDesc() const { return checkIn_->targetDesc(); }
  const std::string& mealsTargetValue() const { return checkIn_->targetValue(); }
  const fnd::Json& mealsDictM() const { return checkIn_->dictM(); }
  const fnd::Json& mealsArrayM() const { return checkIn_->arrayM(); }
  const QVPhotoList& mealsSelectedPhotos() const { return checkIn_->selectedPhotos(); }

  // Outlets of the interface file.
  std::weak_ptr<ui::ImageView> threeMealsImg, threeMealsImgDisable;
  std::weak_ptr<ui::Label> mealsTopLabel, takePhotoMealsLabel, bottomTimeLabel;
  std::weak_ptr<ui::Label> leftThreeMealsLabel, leftBreakFast, leftLunch, leftDinnerLabel;
  std::weak_ptr<ui::View> bottomBreakFast, bottomLunchView, bottomDinnerView;

  // Actions.
  void threeMealsCamera();
  void jumpToHealthCircle(ui::Button* sender);
  void pkBtnClick();


  // What the compose page runs after the post went out: a once-a-day task's camera gives way to
  // the disabled one.
  std::function<void()> photoPostedBlock() override;

  void awakeFromNib() override;
  void layoutSubviews() override;

  // Day strip roles: the meals cell at the layout's item size.
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView* collectionView,
                                                                 const ui::IndexPath& indexPath) override;
  std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView*, ui::CollectionViewLayout*,
                                                 const ui::IndexPath&) override;

 protected:
  // The arena compares the days the target was met.
  QVPkRules pkRules() const override;

 private:
  void setupMealUI();
  // The strip laid out and scrolled to its right end, today.
  void scrollStripToToday();
  void showCamera(bool shown);
  void applyTodayState();

  fnd::Json mealsDict_ = fnd::Json::object();
  std::shared_ptr<ui::CollectionView> bottomCollectionview_;
  std::shared_ptr<ui::CollectionView> mealsStrip_;
};
