/*
 * Builds the check-in panel for a task's target type and prepares the inputs it takes.
 * historyDates lists day keys newest first, fillDayValues turns day records into whole values, and
 * metDays picks the days marked met. build creates the panel of the matching type, gives it its
 * model before its data, and adds it to the bottom view. For sleep it also places a no-data view,
 * which it removes when a bound source matches the task.
 */
#include "Task/Pages/QVCheckInPanelFeed.h"

#include <nlohmann/json.hpp>

#include <type_traits>

#include "Task/CheckIn/QVEyeExercisesView.h"
#include "Task/CheckIn/QVLimitSnacksView.h"
#include "Task/CheckIn/QVMealsView.h"
#include "Task/CheckIn/QVMendStayUpView.h"
#include "Task/CheckIn/QVSleepOnTimeView.h"
#include "Task/CheckIn/QVSpineExerciseView.h"
#include "Task/CheckIn/QVTakephotosFruitView.h"
#include "Task/Pages/QVDayRecord.h"
#include "Task/Pages/QVNoDataView.h"
#include "ui/Application.h"
#include "ui/CollectionView.h"
#include "ui/Label.h"

namespace {

// Seconds in a day.
constexpr double kDay = 86400;

// The calls of the five panels that lay themselves out later, after their own model setter.
template <class Panel>
void feedLater(Panel& panel, const QVCheckInPanelFeed::Input& in) {
  // Data goes in this order: today's query model, day values, history dates, collection view, then
  // width, after the caller has set the panel's model.
  panel.setQuerytaskmodel(in.today);
  panel.setTaskDict(in.dayValues);
  panel.setTimeArray(in.historyDates);
  // The sleep panel's collection-view setter is spelled differently; if constexpr picks the right
  // call for each type.
  if constexpr (std::is_same_v<Panel, QVSleepOnTimeView>)
    panel.setBottomCollectionView(in.collectionView);
  else
    panel.setBottomCollectionview(in.collectionView);
  panel.setWidth(ui::Application::screenSize().width);
}

}  // namespace

QVHistoryDates QVCheckInPanelFeed::historyDates(int64_t sumDays, fnd::Date now) {
  QVHistoryDates dates;
  // sumDays 3 gives today, yesterday and the day before, as "yyyyMMdd", stepping back 86400
  // seconds each time; 0 or less gives an empty list.
  for (int64_t i = 0; i < sumDays; ++i) dates.push_back(fnd::formatDate(now - double(i) * kDay, "yyyyMMdd"));
  return dates;
}

void QVCheckInPanelFeed::fillDayValues(QVDayValueMap& values, const QVHistoryDates& dates, const fnd::Json& days,
                                       int64_t sumDays) {
  // With sumDays below 1 the map is left untouched, even when dates are given.
  if (sumDays < 1) return;
  for (const auto& date : dates) {
    const auto record = QVDayRecordOf<QVQueryTaskData>(days, date);
    // A missing record writes 0, and any value already under that date is overwritten.
    values[date] = record ? QVWholeValue(record->dv) : 0;
  }
}

std::set<std::string> QVCheckInPanelFeed::metDays(const QVHistoryDates& dates, const fnd::Json& days) {
  std::set<std::string> met;
  for (const auto& date : dates)
    if (const auto record = QVDayRecordOf<QVQueryTaskData>(days, date); record && record->a == "1")
      met.insert(date);
  return met;
}

bool QVCheckInPanelFeed::hasPanel(int targetType) {
  // Any target type between the two constants counts, so this depends on their numeric order.
  return targetType >= kTargetTypeThreeMeals && targetType <= kTargetTypeSpineExercise;
}

const char* QVCheckInPanelFeed::guideKey(int targetType) {
  switch (targetType) {
    case kTargetTypeThreeMeals: return "mealsCover";
    case kTargetTypeFruitPhoto: return "FruitCover";
    case kTargetTypeSleepOnTime: return "SleepCover";
    // Other types have no guide key and return "".
    default: return "";
  }
}

std::string QVCheckInPanelFeed::calculationCurrentTime() { return QVSleepOnTimeView::currentTimeText(); }

QVCheckInPanelFeed::Built QVCheckInPanelFeed::build(const Input& in, ui::View& bottomView) {
  Built built;
  const ui::Size screen = ui::Application::screenSize();
  switch (in.task.target_type_id) {
    case kTargetTypeThreeMeals: {
      // If creation fails nothing is built and no panel is added.
      auto panel = QVMealsView::createMealsView();
      if (!panel) break;
      built.mealsView = panel;
      panel->setMealsModel(in.task);
      // The meals panel takes the raw day records rather than the whole values.
      panel->setMealsDict(in.days);
      panel->setMealsQuerytaskmodel(in.today);
      panel->setMealsArray(in.historyDates);
      panel->setBottomCollectionview(in.collectionView);
      built.panel = panel;
      break;
    }
    case kTargetTypeFruitPhoto: {
      auto panel = QVTakephotosFruitView::createTakePhotosFruitView();
      if (!panel) break;
      panel->setFruitTaskUserModel(in.task);
      // It lays out its photo state when the dates come, so the day data goes first.
      panel->setTaskDict(in.dayValues);
      panel->setQuerytaskmodel(in.today);
      panel->setTimeArray(in.historyDates);
      panel->setBottomCollectionview(in.collectionView);
      built.panel = panel;
      break;
    }
    case kTargetTypeSleepOnTime: {
      // The no-data view covers the full screen and is added before the panel.
      built.noDataView = std::make_shared<QVNoDataView>();
      built.noDataView->setFrame({0, 0, screen.width, screen.height});
      built.noDataView->setNoDataViewTaskIDString(in.task.task_id);
      bottomView.addSubview(built.noDataView);
      if (in.boundSources) {
        for (std::size_t i = 0; i < in.boundSources->size(); ++i) {
          // Each matching source removes the no-data view; with several matches the last index is
          // kept.
          if ((*in.boundSources)[i].tid != in.task.task_id) continue;
          built.noDataView->removeFromSuperview();
          built.dataSourceNum = int(i);
        }
      }
      auto panel = QVSleepOnTimeView::createSleepView();
      if (!panel) break;
      panel->setSleepModel(in.task);
      feedLater(*panel, in);
      panel->setMetDays(metDays(in.historyDates, in.days));
      // Only a matching source sets the source line: hidden for the phone source, otherwise the
      // source name and the current time.
      if (built.dataSourceNum) {
        const QVDataSourceModel& source = (*in.boundSources)[std::size_t(*built.dataSourceNum)];
        if (auto line = panel->sleepDataSourceLabel()) {
          if (source.did == kDataSourcePhone)
            line->setHidden(true);
          else
            line->setText("数据来源：" + source.name + " (更新时间：" + calculationCurrentTime() + ")");
        }
        panel->setSleepDid(source.did);
      }
      built.panel = panel;
      break;
    }
    case kTargetTypeLimitSnacks: {
      auto panel = QVLimitSnacksView::CreatLimitSnacksView();
      if (!panel) break;
      panel->setSnacksViewModel(in.task);
      feedLater(*panel, in);
      built.panel = panel;
      break;
    }
    case kTargetTypeNoStayingUp: {
      auto panel = QVMendStayUpView::CreatMendStayUpView();
      if (!panel) break;
      panel->setStayUpModel(in.task);
      feedLater(*panel, in);
      built.panel = panel;
      break;
    }
    case kTargetTypeSpineExercise: {
      auto panel = QVSpineExerciseView::creatSpineExerciseView();
      if (!panel) break;
      panel->setSpineExerciseModel(in.task);
      feedLater(*panel, in);
      built.panel = panel;
      break;
    }
    case kTargetTypeEyeExercise: {
      auto panel = QVEyeExercisesView::creatExercisesView();
      if (!panel) break;
      panel->setEyeExerciseModel(in.task);
      feedLater(*panel, in);
      built.panel = panel;
      break;
    }
    default: break;
  }
  // The panel is added over the no-data view, which the next lines bring back to the front.
  if (built.panel) bottomView.addSubview(built.panel);
  // The panel fills the area: a no-data view beneath it could be neither seen nor tapped, and the
  // panel cannot check in until a source is chosen.
  if (built.noDataView && built.noDataView->superview() == &bottomView)
    bottomView.bringSubviewToFront(built.noDataView.get());
  // Fields stay empty where no panel type matched or creation failed.
  return built;
}
