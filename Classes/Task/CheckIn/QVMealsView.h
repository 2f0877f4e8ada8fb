#pragma once
// The three-meals check-in panel (target type 1003), laid out by its interface file
// ("QVMealsView"). For now a plain panel that stores what its host hands it and shows its kind
// and today's value.
#include <memory>
#include <optional>

#include "QVCheckInPanel.h"
#include <nlohmann/json.hpp>

#include "foundation/Json.h"

class QVMealsView : public QVCheckInPanel {
 public:
  using QVCheckInPanel::QVCheckInPanel;
  // Out of line: anchors the class in the file that registers its interface file.
  ~QVMealsView() override;

  static std::shared_ptr<QVMealsView> createMealsView();

  void setMealsModel(const QVTaskUserModel& model) { storeTask(model, "setMealsModel"); }
  // The whole day-record dictionary ("yyyyMMdd" to day record).
  void setMealsDict(fnd::Json days);
  void setMealsQuerytaskmodel(std::optional<QVQueryTaskData> today);
  void setMealsArray(QVHistoryDates dates);
  void setBottomCollectionview(std::shared_ptr<ui::CollectionView> view);

  const fnd::Json& mealsDict() const { return mealsDict_; }
  const std::shared_ptr<ui::CollectionView>& bottomCollectionview() const { return bottomCollectionview_; }

 private:
  fnd::Json mealsDict_;
  std::shared_ptr<ui::CollectionView> bottomCollectionview_;
};
