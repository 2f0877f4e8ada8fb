#include "QVMealsView.h"

#include <nlohmann/json.hpp>

BEXO_NIB(QVMealsView) { return QVCheckInPanel::build<QVMealsView>("一日三餐"); }

QVMealsView::~QVMealsView() = default;

std::shared_ptr<QVMealsView> QVMealsView::createMealsView() { return ui::Nib::loadAs<QVMealsView>("QVMealsView"); }

void QVMealsView::setMealsDict(fnd::Json days) {
  record("setMealsDict");
  mealsDict_ = std::move(days);
}

void QVMealsView::setMealsQuerytaskmodel(std::optional<QVQueryTaskData> today) {
  storeToday(std::move(today), "setMealsQuerytaskmodel");
}

void QVMealsView::setMealsArray(QVHistoryDates dates) {
  storeHistoryDates(std::move(dates), "setMealsArray");
}

void QVMealsView::setBottomCollectionview(std::shared_ptr<ui::CollectionView> view) {
  record("setBottomCollectionview");
  bottomCollectionview_ = std::move(view);
}
