// Scrolling pages people scroll through, against the stand-in server (bexo-server --port 0 --seed
// demo, temporary database), each page the root of a navigation controller on a key window, its
// replies and pictures in, drawn at 750 × 1334 pixels:
//   CoinsList: "我的金币" with the demo user's earn records.
//   PostWithComments: a post of circle 1 and the 50 comments sent to it first, all of them paged in
//     before the first pass.
//   MeTab: the me tab.
// Each pass scrolls the page's list to its end (a list shorter than the screen 300 points past
// it) and back in 40-point steps, a frame drawn at each step; the page has been passed over once before, untimed. Budget: every frame 4 ms (max_ms,
// frames_over_4ms); median_ms beside it, and cpu_max_ms/cpu_median_ms, the main thread's CPU
// time a frame, for a loaded machine (max_frame_cpu_ms: the CPU time of the frame of max_ms).
// Measure a Release build in a folder of its own:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-bench --target bench_scroll_pages
//   build-bench/bench/bench_scroll_pages
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Circle/Feed/QVHealthBasicController.h"
#include "Circle/Model/QVCircleMessage.h"
#include "Circle/QVCommentController.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVNavigationController.h"
#include "Core/QVReplyStatus.h"
#include "Mine/QVMineController.h"
#include "Mine/QVMyGoldController.h"
#include "foundation/RunLoop.h"
#include "host/Headless.h"
#include "ui/Application.h"
#include "ui/Compositor.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace {

using bench::DemoServer;
using bench::medianMs;
using bench::skipAll;
using Steady = std::chrono::steady_clock;

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// A page at the root of a navigation controller on a key window, settled.
struct PageOnWindow {
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  std::shared_ptr<QVNavigationController> nav;
  ui::Compositor comp{{375, 667}, 2};
  host::Headless headless;

  explicit PageOnWindow(std::shared_ptr<ui::ViewController> page)
      : nav(std::make_shared<QVNavigationController>(std::move(page))) {
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    bench::settleFrames(headless, comp, 4);
  }
  ~PageOnWindow() {
    window->setRootViewController(nullptr);
    ui::Application::shared().reset();
  }
};

struct Frames {
  std::vector<double> wall, cpu;
};

// One pass down the list to its end and back up, a frame at each 40-point step.
Frames pass(ui::TableView& table, ui::Compositor& comp) {
  Frames out;
  auto frame = [&](double y) {
    const auto start = Steady::now();
    const double cpu = threadCpuMs();
    table.setContentOffset({0, y});
    comp.render();
    out.cpu.push_back(threadCpuMs() - cpu);
    out.wall.push_back(bench::msSince(start));
    // Replies (pictures, the next page) come in between frames, off the clock.
    fnd::RunLoop::main().drain();
  };
  const double top = -table.contentInset().top;
  // A list shorter than the screen is dragged 300 points past its end, as a thumb would.
  auto end = [&] {
    return std::max(top + 300, table.contentSize().height + table.contentInset().bottom - table.bounds().size.height);
  };
  double y = top;
  table.setContentOffset({0, y});
  comp.render();
  while (y < end()) frame(y = std::min(end(), y + 40));
  while (y > top) frame(y = std::max(top, y - 40));
  return out;
}

void scrollPage(benchmark::State& state, const std::function<std::shared_ptr<ui::ViewController>(DemoServer&)>& make,
                const std::function<ui::TableView*(ui::ViewController&)>& list) {
  fnd::RunLoop::main().bindToCurrentThread();
  DemoServer server;
  if (!server.ready()) return skipAll(state, "bexo-server did not start or the demo user did not sign in");
  auto page = make(server);
  if (!page) return skipAll(state, "the page's data could not be made");
  {
    PageOnWindow screen(page);
    ui::TableView* table = list(*page);
    if (!table) return skipAll(state, "the page has no list");
    pass(*table, screen.comp);
    bench::waitForNetwork();
    bench::settleFrames(screen.headless, screen.comp, 1);
    Frames all;
    double rows = 0;
    for (auto _ : state) {
      Frames f = pass(*table, screen.comp);
      all.wall.insert(all.wall.end(), f.wall.begin(), f.wall.end());
      all.cpu.insert(all.cpu.end(), f.cpu.begin(), f.cpu.end());
      double sum = 0;
      for (double t : f.wall) sum += t;
      state.SetIterationTime(sum / 1000);
      state.PauseTiming();
      bench::waitForNetwork();
      state.ResumeTiming();
    }
    for (int s = 0; s < table->numberOfSections(); ++s) rows += table->numberOfRowsInSection(s);
    auto longest = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
    state.counters["median_ms"] = medianMs(all.wall);
    state.counters["max_ms"] = longest(all.wall);
    state.counters["cpu_median_ms"] = medianMs(all.cpu);
    state.counters["cpu_max_ms"] = longest(all.cpu);
    // The longest frame's own CPU time: far below max_ms, the thread waited for a core.
    const auto worst = std::max_element(all.wall.begin(), all.wall.end());
    state.counters["max_frame_cpu_ms"] = worst == all.wall.end() ? 0 : all.cpu[std::size_t(worst - all.wall.begin())];
    state.counters["frames_over_4ms"] =
        double(std::count_if(all.wall.begin(), all.wall.end(), [](double t) { return t > 4; }));
    state.counters["frames"] = double(all.wall.size());
    state.counters["rows"] = rows;
  }
}

void CoinsList(benchmark::State& state) {
  scrollPage(
      state, [](DemoServer&) { return std::make_shared<QVMyGoldController>(); },
      [](ui::ViewController& page) {
        return dynamic_cast<ui::TableView*>(page.view()->viewWithIdentifier("gainRecordTableView"));
      });
}
BENCHMARK(CoinsList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The first post of circle 1 with 50 comments sent to it.
std::shared_ptr<ui::ViewController> postWithComments(DemoServer& server) {
  const fnd::Json feed = server.get(QVHealthBasicController::kMessagePath, {{"circle_id", 1}});
  const fnd::Json* result = fnd::member(feed, "result");
  auto posts = result ? QVCircleMessage::arrayFromJson(*result) : std::vector<std::shared_ptr<QVCircleMessage>>{};
  if (posts.empty()) return nullptr;
  auto post = posts.front();
  int sent = 0;
  for (int i = 0; i < 50; ++i) {
    bool done = false;
    QVHTTPSessionManager::POSTWithPath(
        QVCommentController::kCommentPath,
        {{"token", QVAccount::currentToken()},
         {"circle_id", post->cid},
         {"message_id", post->mid},
         {"comment", "第" + std::to_string(i + 1) + "条评论：今天也走了一万步[微笑]，一起加油！"},
         {"replier_id", "-1"}},
        true, true, false,
        [&](const net::TaskPtr&, const fnd::Json& reply) {
          done = true;
          sent += QVReplyStatus::succeeded(reply);
        },
        [&](const net::TaskPtr&, const net::Error&) { done = true; });
    fnd::RunLoop::main().runUntil([&] { return done; }, 10);
  }
  if (sent < 50) return nullptr;
  auto page = std::make_shared<QVCommentController>();
  page->setCircleMessage(post);
  return page;
}

void PostWithComments(benchmark::State& state) {
  scrollPage(state, postWithComments, [](ui::ViewController& page) {
    auto& comments = static_cast<QVCommentController&>(page);
    // The footer's pages, as dragging it at the end would bring them, until all 50 are in.
    for (int i = 0; i < 10 && comments.comtArray().size() < 50; ++i) {
      comments.getMoreCommentData();
      bench::waitForNetwork();
    }
    return comments.comtArray().size() < 50 ? nullptr : dynamic_cast<ui::TableView*>(comments.view()->viewWithIdentifier("tableview"));
  });
}
BENCHMARK(PostWithComments)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void MeTab(benchmark::State& state) {
  scrollPage(
      state, [](DemoServer&) { return std::make_shared<QVMineController>(); },
      [](ui::ViewController& page) { return static_cast<QVMineController&>(page).tableView().get(); });
}
BENCHMARK(MeTab)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
