#pragma once
// What the seven check-in panels share until each gets its own screen: a plain panel that names
// its kind and today's done value, and keeps the names of the calls it was given, in order, so
// a host can be checked against the order it must feed a panel in.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QVQueryTaskData.h"
#include "QVTaskUserModel.h"
#include "ui/Nib.h"
#include "ui/View.h"

namespace ui {
class CollectionView;
class Label;
}  // namespace ui

// "yyyyMMdd" to the day's done value, and the history dates, today first.
using QVDayValueMap = std::map<std::string, int64_t>;
using QVHistoryDates = std::vector<std::string>;

class QVCheckInPanel : public ui::View {
 public:
  using ui::View::View;
  ~QVCheckInPanel() override;

  // The calls received, by their names ("setSleepModel", "setTimeArray", ...).
  const std::vector<std::string>& calls() const { return calls_; }
  // "<kind> 今日 <dv>" ("--" without today's record).
  std::string summaryText() const;

  const QVTaskUserModel& taskModel() const { return taskModel_; }
  const std::optional<QVQueryTaskData>& todayRecord() const { return today_; }
  const QVDayValueMap& dayValues() const { return dayValues_; }
  const QVHistoryDates& historyDates() const { return historyDates_; }

  std::weak_ptr<ui::Label> kindLabel;  // outlet of the interface file

  static constexpr double kHeight = 80;

  // The interface file of a panel of `kind`: the panel with its one label.
  template <class Panel>
  static std::vector<ui::NibObject> build(const std::string& kind) {
    auto panel = std::make_shared<Panel>(ui::Rect{0, 0, 375, kHeight});
    panel->setUp(kind);
    return {panel};
  }

 protected:

  void record(std::string call) { calls_.push_back(std::move(call)); }
  void storeTask(const QVTaskUserModel& model, std::string call);
  void storeToday(std::optional<QVQueryTaskData> today, std::string call = "setQuerytaskmodel");
  void storeDayValues(QVDayValueMap values);
  void storeHistoryDates(QVHistoryDates dates, std::string call = "setTimeArray");
  void storeCollectionView(std::shared_ptr<ui::CollectionView> view, std::string call);

 private:
  void setUp(const std::string& kind);
  void showSummary();

  std::string kind_;
  std::vector<std::string> calls_;
  QVTaskUserModel taskModel_;
  std::optional<QVQueryTaskData> today_;
  QVDayValueMap dayValues_;
  QVHistoryDates historyDates_;
  std::weak_ptr<ui::CollectionView> collectionView_;
};
