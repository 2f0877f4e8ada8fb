#pragma once
// The host side of the check-in panels on the common task page: the history dates and day values
// the panels read, and the building of the panel of a target type from the day data, in the
// order each panel must be fed. On the sleep-on-time page the no-data view lies over the panel
// until a bound source of the task is found, and the panel's data-source line names that source.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Task/CheckIn/QVCheckInPanel.h"
#include "Task/Home/QVDataSourceModel.h"
#include "Task/Home/QVQueryTaskData.h"
#include "Task/Home/QVTaskUserModel.h"
#include "foundation/Date.h"
#include "foundation/Json.h"

namespace ui {
class CollectionView;
class View;
}  // namespace ui
class QVMealsView;
class QVNoDataView;

inline constexpr int kTargetTypeThreeMeals = 1003;
inline constexpr int kTargetTypeFruitPhoto = 1004;
inline constexpr int kTargetTypeSleepOnTime = 1005;
inline constexpr int kTargetTypeNoStayingUp = 1006;
inline constexpr int kTargetTypeLimitSnacks = 1007;
inline constexpr int kTargetTypeEyeExercise = 1008;
inline constexpr int kTargetTypeSpineExercise = 1009;

class QVCheckInPanelFeed {
 public:
  struct Input {
    const QVTaskUserModel& task;
    const fnd::Json& days;                     // the whole day-record dictionary
    const std::optional<QVQueryTaskData>& today;
    const QVDayValueMap& dayValues;
    const QVHistoryDates& historyDates;
    std::shared_ptr<ui::CollectionView> collectionView;
    const std::optional<std::vector<QVDataSourceModel>>& boundSources;
  };
  struct Built {
    std::shared_ptr<ui::View> panel;          // none for a type without a panel
    std::shared_ptr<QVMealsView> mealsView;   // the three-meals panel, held by the page
    std::shared_ptr<QVNoDataView> noDataView; // the sleep page's, whether it stayed or not
    std::optional<int> dataSourceNum;         // the last bound source serving the task
  };

  // `sumDays` dates from now backwards, one a day ("yyyyMMdd"): today first. Empty for 0 or less.
  static QVHistoryDates historyDates(int64_t sumDays, fnd::Date now);
  // Sets every listed date to its record's "dv" as an integer (0 without one); other keys stay.
  static void fillDayValues(QVDayValueMap& values, const QVHistoryDates& dates, const fnd::Json& days,
                            int64_t sumDays);
  // The listed dates whose record says the target was met ("a" "1").
  static std::set<std::string> metDays(const QVHistoryDates& dates, const fnd::Json& days);
  // Whether the type has a panel.
  static bool hasPanel(int targetType);
  // The user default that remembers the type's first-run guide ("" for none).
  static const char* guideKey(int targetType);
  // Creates the type's panel, feeds it and adds it to `bottomView` (for the sleep type after the
  // no-data view). Types 1005 to 1009 take the screen's width.
  static Built build(const Input& in, ui::View& bottomView);
  // "H:MM" of now.
  static std::string calculationCurrentTime();
};
