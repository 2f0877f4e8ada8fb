#pragma once
// The spine-exercise (target type 1009) check-in panel, laid out by its interface file ("QVSpineExerciseView"). For now a plain panel that
// stores what its host hands it and shows its kind and today's value.
#include <memory>
#include <optional>

#include "QVCheckInPanel.h"

class QVSpineExerciseView : public QVCheckInPanel {
 public:
  using QVCheckInPanel::QVCheckInPanel;
  // Out of line: anchors the class in the file that registers its interface file.
  ~QVSpineExerciseView() override;

  static std::shared_ptr<QVSpineExerciseView> creatSpineExerciseView();

  void setSpineExerciseModel(const QVTaskUserModel& model) { storeTask(model, "setSpineExerciseModel"); }
  void setQuerytaskmodel(std::optional<QVQueryTaskData> today) { storeToday(std::move(today)); }
  void setTaskDict(QVDayValueMap values) { storeDayValues(std::move(values)); }
  void setTimeArray(QVHistoryDates dates) { storeHistoryDates(std::move(dates)); }
  void setBottomCollectionview(std::shared_ptr<ui::CollectionView> view) { storeCollectionView(std::move(view), "setBottomCollectionview"); }
};
