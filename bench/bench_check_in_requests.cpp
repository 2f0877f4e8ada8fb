// A check-in panel's two round trips to the stand-in server (bexo-server --port 0 --seed demo) over
// loopback, signed in as the demo user, on the snacks panel of the demo's "少吃零食" task, built
// through the common page's feed on a 375 × 667 key window. Times run from the finger's tap to
// the state on the panel, the request, the server's work and the reply's way back included.
//   TapToDoneState: a tap on `unPunchCardView` until the done view shows in its place. The server
//     counts a tap check-in once a day, so every iteration gets a fresh server and database (the
//     restart, sign-in and panel build are off the clock). Budget: 2 ms (median).
//   PkButtonToQuota: a tap on the PK button until the arena's card shows the daily limit and the
//     attempts left. The quota request only reads, so one server serves the run; the last card's
//     cover is taken away off the clock. Budget: 2 ms (median).
// Measure a Release build in a folder of its own:
//   cmake -S . -B build-home-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-home-bench --target bench_check_in_requests
//   build-home-bench/bench/bench_check_in_requests
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVNavigationController.h"
#include "Task/CheckIn/QVLimitSnacksView.h"
#include "Task/Pages/QVCheckInPanelFeed.h"
#include "foundation/Mapper.h"
#include "foundation/RunLoop.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Application.h"
#include "ui/CollectionView.h"
#include "ui/Compositor.h"
#include "ui/FlowLayout.h"
#include "ui/Label.h"
#include "ui/Window.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

namespace fs = std::filesystem;

namespace {

using bench::medianMs;
using Steady = std::chrono::steady_clock;

constexpr int kSnacksTask = 3018;

void settleNetwork() {
  fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 10);
}

// A stand-in server with a database of its own in `folder`, the app's server and image host; the
// demo user signed in the way the login screen does it.
struct LiveServer {
  bench::ServerProcess process;
  bool signedIn = false;

  explicit LiveServer(fs::path folder) : process(std::move(folder)) {
    if (!process.port) return;
    process.serveTheApp();
    signedIn = bench::signInDemoUser();
  }
  ~LiveServer() { settleNetwork(); }

  // The signed-in user's record of `taskId` from the tasks home's list.
  std::optional<QVTaskUserModel> joinedTask(int taskId) const {
    // Shared with the reply's block, which may come after a timeout here.
    struct Answer {
      bool arrived = false;
      std::optional<QVTaskUserModel> task;
    };
    auto answer = std::make_shared<Answer>();
    QVHTTPSessionManager::GETWithPath(
        "/rest/3.0/task/user/", {{"token", QVAccount::currentToken()}, {"sign_need", "1"}}, true, true, false,
        [answer, taskId](const net::TaskPtr&, const fnd::Json& reply) {
          answer->arrived = true;
          const fnd::Json* result = fnd::member(reply, "result");
          const fnd::Json* tasks = result ? fnd::member(*result, "tasks") : nullptr;
          if (!tasks || !tasks->is_array()) return;
          for (const auto& t : *tasks)
            if (fnd::intValue(t, "task_id") == taskId) answer->task = fnd::map<QVTaskUserModel>(t);
        },
        [answer](const net::TaskPtr&, const net::Error&) { answer->arrived = true; });
    fnd::RunLoop::main().runUntil([&] { return answer->arrived; }, 10);
    return answer->task;
  }
};

// The common page's bottom area on a key window, the task's panel built into it through the
// page's feed with a month of history and no records.
struct PanelScreen {
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  std::shared_ptr<ui::ViewController> page = std::make_shared<ui::ViewController>();
  std::shared_ptr<QVNavigationController> nav = std::make_shared<QVNavigationController>(page);
  std::shared_ptr<ui::View> bottomView;
  QVCheckInPanelFeed::Built built;
  ui::Compositor comp{{375, 667}, 2};

  PanelScreen() {
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    const ui::Size screen = ui::Application::screenSize();
    bottomView = std::make_shared<ui::View>(ui::Rect{0, screen.height - 380, screen.width, 380});
    page->view()->addSubview(bottomView);
  }
  ~PanelScreen() {
    ui::ProgressHUD::dismiss();
    ui::GifIndicator::dismiss();
    settleNetwork();
    built = {};
    window->setRootViewController(nullptr);
    ui::Application::shared().reset();
  }

  std::shared_ptr<QVLimitSnacksView> build(const QVTaskUserModel& task) {
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>(bottomView->subviews())) view->removeFromSuperview();
    const QVHistoryDates dates = QVCheckInPanelFeed::historyDates(30, fnd::now());
    const fnd::Json days = fnd::Json::object();
    QVDayValueMap values;
    QVCheckInPanelFeed::fillDayValues(values, dates, days, 30);
    const std::optional<QVQueryTaskData> today;
    const std::optional<std::vector<QVDataSourceModel>> bound;
    auto strip = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, 375, 90}, std::make_shared<ui::FlowLayout>());
    built = QVCheckInPanelFeed::build({task, days, today, values, dates, strip, bound}, *bottomView);
    settle();
    return std::dynamic_pointer_cast<QVLimitSnacksView>(built.panel);
  }
  // What is due runs and the screen is drawn, as between two frames.
  void settle() {
    fnd::RunLoop::main().drain();
    comp.render();
  }
  // The centre of the view on the screen when a finger there reaches it.
  static std::optional<ui::Point> tapPoint(const std::shared_ptr<ui::View>& view) {
    if (!view) return std::nullopt;
    auto rect = host::Headless::visibleRect(*view);
    if (!rect) return std::nullopt;
    for (ui::View* hit = ui::Application::shared().hitTest(rect->center()); hit; hit = hit->superview())
      if (hit == view.get()) return rect->center();
    return std::nullopt;
  }
};

// The first view under `root` (itself included) with the identifier.
std::shared_ptr<ui::View> withIdentifier(const std::shared_ptr<ui::View>& root, const std::string& identifier) {
  if (!root || root->identifier() == identifier) return root;
  for (const auto& sub : root->subviews())
    if (auto found = withIdentifier(sub, identifier)) return found;
  return nullptr;
}

bool shows(const std::shared_ptr<ui::View>& v) { return v && !v->isHidden(); }

void TapToDoneState(benchmark::State& state) {
  bench::TempAppHome home;
  fnd::RunLoop::main().bindToCurrentThread();
  std::vector<double> times;
  std::string failure;
  {
    PanelScreen screen;
    std::unique_ptr<LiveServer> server;
    int round = 0;
    for (auto _ : state) {
      state.PauseTiming();
      ui::ProgressHUD::dismiss();
      server.reset();
      server = std::make_unique<LiveServer>(home.dir / ("server" + std::to_string(round++)));
      const auto task = server->signedIn ? server->joinedTask(kSnacksTask) : std::nullopt;
      auto panel = task ? screen.build(*task) : nullptr;
      const auto point = panel ? PanelScreen::tapPoint(withIdentifier(panel, "unPunchCardView")) : std::nullopt;
      if (!point || shows(withIdentifier(panel, "punchCardView"))) {
        failure = !server->signedIn ? "the demo sign-in failed"
                  : !task          ? "the demo user has no snacks task"
                  : !point         ? "the check-in target cannot be tapped"
                                   : "today was already checked in";
        state.SkipWithError(failure.c_str());
        break;
      }
      state.ResumeTiming();
      const auto start = Steady::now();
      ui::Application::shared().tap(*point);
      const bool done = fnd::RunLoop::main().runUntil(
          [&] { return shows(withIdentifier(panel, "punchCardView")) && !shows(withIdentifier(panel, "unPunchCardView")); }, 5);
      times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
      if (!done) {
        state.SkipWithError("the panel did not reach its done state");
        break;
      }
    }
  }
  state.counters["median_ms"] = medianMs(times);
  fnd::RunLoop::main().reset();
}
BENCHMARK(TapToDoneState)->Unit(benchmark::kMillisecond)->Iterations(30);

void PkButtonToQuota(benchmark::State& state) {
  bench::TempAppHome home;
  fnd::RunLoop::main().bindToCurrentThread();
  std::vector<double> times;
  {
    PanelScreen screen;
    LiveServer server(home.dir / "server");
    const auto task = server.signedIn ? server.joinedTask(kSnacksTask) : std::nullopt;
    auto panel = task ? screen.build(*task) : nullptr;
    const auto point = panel ? PanelScreen::tapPoint(withIdentifier(panel, "pkBtn")) : std::nullopt;
    if (!point) state.SkipWithError(!task ? "the demo user's snacks task did not arrive" : "the PK button cannot be tapped");
    auto filled = [&](const QVPkBgView* before) {
      const auto card = panel->pkBgView();
      if (!card || card.get() == before) return false;
      auto limit = card->everydayLabel.lock();
      auto left = card->remainderLabel.lock();
      return limit && left && !limit->text().empty() && !left->text().empty();
    };
    for (auto _ : state) {
      state.PauseTiming();
      if (ui::View* cover = panel->pkBgView() ? panel->pkBgView()->superview() : nullptr) cover->removeFromSuperview();
      ui::GifIndicator::dismiss();
      screen.settle();
      const QVPkBgView* before = panel->pkBgView().get();
      state.ResumeTiming();
      const auto start = Steady::now();
      ui::Application::shared().tap(*point);
      const bool done = fnd::RunLoop::main().runUntil([&] { return filled(before); }, 5);
      times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
      if (!done) {
        state.SkipWithError("the quota did not reach the card");
        break;
      }
    }
    if (ui::View* cover = panel && panel->pkBgView() ? panel->pkBgView()->superview() : nullptr) cover->removeFromSuperview();
  }
  state.counters["median_ms"] = medianMs(times);
  fnd::RunLoop::main().reset();
}
BENCHMARK(PkButtonToQuota)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
