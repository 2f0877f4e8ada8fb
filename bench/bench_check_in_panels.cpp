// The check-in panels' cost on the main thread when the common task page builds one.
//   PanelToFrame/<type>: the panel of the target type (1003 meals … 1009 spine exercises) created
//     and fed through the page's feed (factory, then the setters in the page's order) with 1,000
//     days of history, a record on every day; laid out, its day strip scrolled to today, and the
//     screen drawn at 750 × 1334 pixels with the page around it (navigation bar, bottom area).
//     The history dates and day values are made once, as the page makes them from its day-data
//     reply; each iteration builds a new panel in place of the last. Budget: 4 ms each.
// Measure a Release build in a folder of its own:
//   cmake -S . -B build-home-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-home-bench --target bench_check_in_panels
//   build-home-bench/bench/bench_check_in_panels
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Task/CheckIn/QVCheckInPanel.h"
#include "Task/CheckIn/QVMealsView.h"
#include "Task/Home/QVQueryTaskData.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/Pages/QVCheckInPanelFeed.h"
#include "foundation/Date.h"
#include "foundation/Mapper.h"
#include "foundation/RunLoop.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Application.h"
#include "ui/CollectionView.h"
#include "ui/Compositor.h"
#include "ui/FlowLayout.h"
#include "ui/Window.h"

namespace {

using bench::medianMs;
using Steady = std::chrono::steady_clock;

constexpr int kDays = 1000;
constexpr double kBottomHeight = 380;

// A target value each type reads sensibly: an hour for the two bedtime types, a count otherwise.
const char* targetValue(int type) {
  switch (type) {
    case kTargetTypeSleepOnTime: return "2300";
    case kTargetTypeNoStayingUp: return "0000";
    case kTargetTypeThreeMeals:
    case kTargetTypeSpineExercise: return "3";
    case kTargetTypeEyeExercise: return "2";
    default: return "1";
  }
}

QVTaskUserModel taskOf(int type) {
  return fnd::map<QVTaskUserModel>({{"task_id", 3100 + type - 1000},
                                    {"target_id", (3100 + type - 1000) * 10 + 1},
                                    {"target_type_id", type},
                                    {"target_value", targetValue(type)},
                                    {"target_desc", "每天完成"},
                                    {"task_name", "打卡任务"},
                                    {"circle_id", 42},
                                    {"target_days", 120}});
}

// A record on every day of the history, done on most, with the meals' three marks; today not done.
nlohmann::json dayRecords(const QVHistoryDates& dates) {
  nlohmann::json days = nlohmann::json::object();
  for (std::size_t i = 0; i < dates.size(); ++i) {
    const bool met = i > 0 && i % 4 != 1;
    days[dates[i]] = {{"a", met ? "1" : "0"}, {"dv", met ? 1 + int(i % 3) : 0},
                      {"f", i % 2},           {"s", i % 3 != 0},               {"t", met}};
  }
  return days;
}

// The strip that shows the history days.
std::shared_ptr<ui::CollectionView> dayStripOf(const std::shared_ptr<ui::View>& panel) {
  if (auto meals = std::dynamic_pointer_cast<QVMealsView>(panel)) return meals->mealsStrip();
  if (auto p = std::dynamic_pointer_cast<QVCheckInPanel>(panel)) return p->ownDayStrip();
  return nullptr;
}

bool todayInView(const std::shared_ptr<ui::View>& panel) {
  auto strip = dayStripOf(panel);
  if (!strip) return false;
  const double end = strip->contentSize().width - strip->bounds().width();
  return end > 0 && strip->contentOffset().x >= end - 1;
}

void PanelToFrame(benchmark::State& state) {
  const int type = int(state.range(0));
  bench::TempAppHome home;
  fnd::RunLoop::main().bindToCurrentThread();
  // Nothing answers here: whatever a panel asks for fails on its own thread.
  net::setServerAddress("http://127.0.0.1:1");
  net::setImageHost("http://127.0.0.1:1");
  QVAccount::accountWithDict({{"token", "tok"}, {"user_id", 7}, {"user_name", "小明"},
                              {"register_time", "20230101093000"}})
      ->save();

  const QVTaskUserModel task = taskOf(type);
  const QVHistoryDates dates = QVCheckInPanelFeed::historyDates(kDays, fnd::now());
  const nlohmann::json days = dayRecords(dates);
  QVDayValueMap values;
  QVCheckInPanelFeed::fillDayValues(values, dates, days, kDays);
  std::optional<QVQueryTaskData> today;
  if (const fnd::Json* record = fnd::member(days, dates.front())) today = fnd::map<QVQueryTaskData>(*record);
  const std::optional<std::vector<QVDataSourceModel>> bound;

  auto window = std::make_shared<ui::Window>();
  auto page = std::make_shared<ui::ViewController>();
  page->setTitle("打卡任务");
  page->view()->setBackgroundColor(ui::Color::white());
  auto nav = std::make_shared<QVNavigationController>(page);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  const ui::Size screen = ui::Application::screenSize();
  auto bottomView = std::make_shared<ui::View>(ui::Rect{0, screen.height - kBottomHeight, screen.width, kBottomHeight});
  page->view()->addSubview(bottomView);
  auto hostStrip = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, screen.width, 90},
                                                        std::make_shared<ui::FlowLayout>());
  ui::Compositor comp({375, 667}, 2);
  // Once off the clock: fonts, pictures and interface files are loaded by the first panel of a run.
  QVCheckInPanelFeed::Built built =
      QVCheckInPanelFeed::build({task, days, today, values, dates, hostStrip, bound}, *bottomView);
  comp.render();
  fnd::RunLoop::main().drain();

  std::vector<double> times;
  bool scrolled = true, drawn = true;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>(bottomView->subviews())) view->removeFromSuperview();
    built = {};
    fnd::RunLoop::main().drain();
    state.ResumeTiming();
    const auto start = Steady::now();
    built = QVCheckInPanelFeed::build({task, days, today, values, dates, hostStrip, bound}, *bottomView);
    window->layoutIfNeeded();
    const bool frame = comp.render();
    benchmark::DoNotOptimize(frame);
    times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    drawn = drawn && frame;
    scrolled = scrolled && todayInView(built.panel);
  }
  state.counters["median_ms"] = medianMs(times);
  auto strip = dayStripOf(built.panel);
  state.counters["days"] = strip ? double(strip->numberOfItemsInSection(0)) : 0;
  if (!built.panel) state.SkipWithError("no panel was built");
  else if (!scrolled) state.SkipWithError("the day strip did not show today");
  else if (!drawn) state.SkipWithError("a frame was not drawn");

  built = {};
  window->setRootViewController(nullptr);
  fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 5);
  fnd::RunLoop::main().reset();
  ui::Application::shared().reset();
}
BENCHMARK(PanelToFrame)
    ->ArgName("type")
    ->DenseRange(kTargetTypeThreeMeals, kTargetTypeSpineExercise)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
