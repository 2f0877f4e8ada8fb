// Saving a reminder's notifications with 200 others stored: scheduling a seven-day reminder and
// cancelling it by key, each one write of the store. The home lies on the temporary folder's disk
// (the write is durable: fsync of the file and of its folder) or on /dev/shm, where fsync costs
// nothing, which leaves the rest of the work: the list, its JSON and the rename.
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "services/LocalNotifications.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using svc::LocalNotification;
namespace LN = svc::LocalNotifications;

constexpr double kStart = 1767751200;  // 2026-01-07 10:00 in Shanghai

LocalNotification reminder(int day, const std::string& key) {
  LocalNotification n;
  n.fireDate = kStart + 3600 + day * 86400;
  n.timeZone = "";
  n.repeatInterval = svc::RepeatInterval::Week;
  n.alertBody = "Bexo提醒您:每天走一万步，记得出门走走";
  n.soundName = LN::kDefaultSoundName;
  n.userInfo = {{"CREATKEY", key}};
  return n;
}

std::vector<LocalNotification> week(const std::string& key) {
  std::vector<LocalNotification> list;
  for (int day = 0; day < 7; ++day) list.push_back(reminder(day, key));
  return list;
}

bool hasKey(const LocalNotification& n, const std::string& key) {
  return n.userInfo.is_object() && n.userInfo.value("CREATKEY", "") == key;
}

// A home under `parent` with 200 notifications stored, on a manual clock; removed at the end.
class Store {
 public:
  explicit Store(const fs::path& parent) : home_(parent / ("bexo-bench-ln-" + std::to_string(getpid()))) {
    fs::remove_all(home_);
    fs::create_directories(home_);
    fnd::Paths::setHome(home_);
    fnd::Clock::install(std::make_shared<fnd::ManualClock>(kStart));
    fnd::RunLoop::main().bindToCurrentThread();
    LN::reset();
    std::vector<LocalNotification> stored;
    for (int i = 0; i < 200; ++i) stored.push_back(reminder(i % 7, "stored" + std::to_string(i / 7)));
    LN::scheduleAll(stored);
  }
  ~Store() {
    LN::reset();
    fs::remove_all(home_);
  }

 private:
  fs::path home_;
};

fs::path parentOf(int where) { return where == 0 ? fs::temp_directory_path() : fs::path("/dev/shm"); }
const char* label(int where) { return where == 0 ? "durable write (disk)" : "no durable write (tmpfs)"; }

void BM_ScheduleSevenDayReminder(benchmark::State& state) {
  Store store(parentOf(static_cast<int>(state.range(0))));
  auto batch = week("bench");
  for (auto _ : state) {
    benchmark::DoNotOptimize(LN::scheduleAll(batch));
    state.PauseTiming();
    LN::cancelIf([](const LocalNotification& n) { return hasKey(n, "bench"); });
    fnd::RunLoop::main().drain();  // drops the timers each write re-armed
    state.ResumeTiming();
  }
  state.SetLabel(label(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ScheduleSevenDayReminder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_CancelReminderByKey(benchmark::State& state) {
  Store store(parentOf(static_cast<int>(state.range(0))));
  auto batch = week("bench");
  for (auto _ : state) {
    state.PauseTiming();
    LN::scheduleAll(batch);
    fnd::RunLoop::main().drain();
    state.ResumeTiming();
    benchmark::DoNotOptimize(LN::cancelIf([](const LocalNotification& n) { return hasKey(n, "bench"); }));
  }
  state.SetLabel(label(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CancelReminderByKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
