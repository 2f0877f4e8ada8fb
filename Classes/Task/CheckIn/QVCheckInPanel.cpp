#include "QVCheckInPanel.h"

#include <nlohmann/json.hpp>

#include "UIColorExtension.h"
#include "foundation/Json.h"
#include "ui/CollectionView.h"
#include "ui/Label.h"

QVCheckInPanel::~QVCheckInPanel() = default;

void QVCheckInPanel::setUp(const std::string& kind) {
  kind_ = kind;
  setBackgroundColor(ui::Color::white());
  setAutoresizingMask(ui::FlexibleWidth);
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 20, 345, 24}), "kindLabel");
  label->setFont(ui::Font::system(16));
  label->setTextColor(UIColorExtension::getColor("333333"));
  label->setAutoresizingMask(ui::FlexibleWidth);
  addSubview(label);
  kindLabel = label;
  showSummary();
}

std::string QVCheckInPanel::summaryText() const {
  return kind_ + " 今日 " + (today_ ? fnd::textValue(fnd::Json(today_->dv)) : std::string("--"));
}

void QVCheckInPanel::showSummary() {
  if (auto label = kindLabel.lock()) label->setText(summaryText());
}

void QVCheckInPanel::storeTask(const QVTaskUserModel& model, std::string call) {
  record(std::move(call));
  taskModel_ = model;
}

void QVCheckInPanel::storeToday(std::optional<QVQueryTaskData> today, std::string call) {
  record(std::move(call));
  today_ = std::move(today);
  showSummary();
}

void QVCheckInPanel::storeDayValues(QVDayValueMap values) {
  record("setTaskDict");
  dayValues_ = std::move(values);
}

void QVCheckInPanel::storeHistoryDates(QVHistoryDates dates, std::string call) {
  record(std::move(call));
  historyDates_ = std::move(dates);
}

void QVCheckInPanel::storeCollectionView(std::shared_ptr<ui::CollectionView> view, std::string call) {
  record(std::move(call));
  collectionView_ = view;
}
