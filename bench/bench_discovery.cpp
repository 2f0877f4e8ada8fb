// The discovery tab's costs on the main thread, against the stand-in server's demo world
// (bexo-server --port 0 --seed demo, temporary database), its pictures decoded and in the memory
// cache (the state of every visit after the first).
//   DiscoveryReplyToFirstFrame/<reply>: the tab (its navigation controller on a key window) takes
//     a discovery reply from its JSON text as its reply block does: records mapped, a new header
//     built and filled, the groups reloaded; then one whole frame drawn at 750 × 1334 pixels.
//     "demo" is the demo world's reply as the server sends it, "groups20x6" one of 20 groups of
//     six services. map_ms, header_ms and frame_ms split the time. Budget: 4 ms.
//   ScrollGroups20x6: the tab holding 20 groups of six services scrolled to
//     its end like a fling (steps from 120 down to 30 points), each frame drawn, after one untimed
//     pass so that every picture is cached. Budget: 8 ms a frame at worst (max_ms, wall time;
//     max_cpu_ms is the main thread's CPU time, for a loaded machine), none over 16.7 ms.
//   DishRowHeightsAndFirstFrame: the dish page of a dish with 12 ingredients, 12 steps and 6 notes
//     pushed on a navigation controller: view loaded, every shown row's height measured on the
//     template cells, the notes measured, the first frame drawn. Each iteration takes another of
//     a thousand dishes whose texts differ, so nothing comes from the text-layout cache.
//     Budget: 6 ms.
//   ScrollNoticeList: the health-assistant list holding 200 notices scrolled to its end like a
//     fling (steps from 120 down to 30 points), each frame drawn, after one untimed pass so that
//     every picture is cached. Budget: 2 ms a frame (median_ms; max_ms and frames_over_2ms
//     beside it).
// Measure a Release build in a folder of its own:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-bench --target bench_discovery
//   build-bench/bench/bench_discovery
#include <benchmark/benchmark.h>
#include <signal.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVIntegralMessageList.h"
#include "Core/QVNavigationController.h"
#include "Discovery/Diet/DishPracticesVC.h"
#include "Discovery/QVDiscoveryModels.h"
#include "Discovery/QVDiscoveryView.h"
#include "Discovery/QVHealthAssistantController.h"
#include "Discovery/QVNewDiscoveryController.h"
#include "foundation/Json.h"
#include "foundation/RunLoop.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Application.h"
#include "ui/Compositor.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace fs = std::filesystem;

namespace {

using bench::DemoServer;
using bench::medianMs;
using bench::msSince;
using bench::skipAll;
using bench::waitForNetwork;
using Steady = std::chrono::steady_clock;

double msBetween(Steady::time_point a, Steady::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// A screen in its navigation controller on a key window, drawn at scale 2.
template <class Screen>
struct OnWindow {
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  std::shared_ptr<Screen> screen;
  std::shared_ptr<QVNavigationController> nav;
  ui::Compositor comp{{375, 667}, 2};
  host::Headless headless;

  explicit OnWindow(std::shared_ptr<Screen> s) : screen(std::move(s)), nav(std::make_shared<QVNavigationController>(screen)) {
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
  }
  // Until the replies and the pictures the screen asked for are in and drawn.
  void settle() { bench::settleFrames(headless, comp, 3); }
  ~OnWindow() {
    window->setRootViewController(nullptr);
    ui::Application::shared().reset();
  }
};

// ---- discovery reply ----

// 20 groups of six services made from the demo world's services (their icons are on the server).
fnd::Json twentyGroupsOfSix(const fnd::Json& demo) {
  fnd::Json services = fnd::Json::array();
  if (const fnd::Json* result = fnd::member(demo, "result"))
    if (const fnd::Json* healths = fnd::member(*result, "healths"); healths && healths->is_array())
      for (const auto& g : *healths)
        if (const fnd::Json* ss = fnd::member(g, "ss"); ss && ss->is_array())
          for (const auto& s : *ss) services.push_back(s);
  if (services.empty()) return fnd::Json();
  fnd::Json reply = demo;
  fnd::Json groups = fnd::Json::array();
  for (int g = 0; g < 20; ++g) {
    fnd::Json ss = fnd::Json::array();
    for (int k = 0; k < 6; ++k) {
      fnd::Json s = services[std::size_t(g * 6 + k) % services.size()];
      s["n"] = s.value("n", std::string()) + std::to_string(g * 6 + k);
      s["mp"] = "";
      ss.push_back(s);
    }
    groups.push_back({{"tid", g + 1}, {"tn", "服务分组" + std::to_string(g + 1)}, {"open", g == 0}, {"ss", ss}});
  }
  reply["result"]["healths"] = groups;
  return reply;
}

enum class Reply { Demo, TwentyGroupsOfSix };

void DiscoveryReplyToFirstFrame(benchmark::State& state, Reply which) {
  fnd::RunLoop::main().bindToCurrentThread();
  DemoServer server;
  if (!server.ready()) return skipAll(state, "bexo-server did not start or the demo user did not sign in");
  const fnd::Json demo = server.get(QVNewDiscoveryController::kFoundPath, fnd::Json::object());
  const fnd::Json reply = which == Reply::Demo ? demo : twentyGroupsOfSix(demo);
  if (!fnd::member(reply, "result")) return skipAll(state, "no discovery reply from the server");
  const std::string text = reply.dump();
  {
    OnWindow<QVNewDiscoveryController> tab(std::make_shared<QVNewDiscoveryController>());
    auto* table = dynamic_cast<ui::TableView*>(tab.screen->view()->viewWithIdentifier("discoveryTableView"));
    if (!table) return skipAll(state, "the tab has no table");
    // As the tab's reply block goes; one untimed round first, so that every picture is cached.
    auto apply = [&](std::vector<double>* map, std::vector<double>* header, std::vector<double>* frame) {
      const auto start = Steady::now();
      const auto parsed = fnd::parseJson(text);
      const fnd::Json& result = (*parsed)["result"];
      tab.screen->setHealthAssistantArray(QVDisInfosModel::arrayFromJson(result["infos"]));
      tab.screen->setQuestionArray(QVDisType::arrayFromJson(result["questionnaires"]));
      auto groups = QVDisTypeGroup::arrayFromJson(result["healths"]);
      const auto mapped = Steady::now();
      auto view = std::make_shared<QVDiscoveryView>(ui::Rect{0, 0, 375, QVDiscoveryView::kHeight});
      view->setBackgroundColor(ui::Color::clear());
      view->setCellArray(tab.screen->healthAssistantArray());
      view->setTestArray(tab.screen->questionArray());
      table->setTableHeaderView(view);
      tab.screen->setTypeGroupArray(std::move(groups));
      table->reloadData();
      const auto built = Steady::now();
      tab.comp.renderNow();
      const auto drawn = Steady::now();
      if (map) map->push_back(msBetween(start, mapped));
      if (header) header->push_back(msBetween(mapped, built));
      if (frame) frame->push_back(msBetween(built, drawn));
      return msBetween(start, drawn);
    };
    apply(nullptr, nullptr, nullptr);
    tab.settle();
    std::vector<double> times, map, header, frame;
    for (auto _ : state) {
      times.push_back(apply(&map, &header, &frame));
      state.PauseTiming();
      fnd::RunLoop::main().drain();
      state.ResumeTiming();
    }
    state.counters["median_ms"] = medianMs(times);
    state.counters["map_ms"] = medianMs(map);
    state.counters["header_ms"] = medianMs(header);
    state.counters["frame_ms"] = medianMs(frame);
    state.counters["groups"] = double(tab.screen->typeGroupArray().size());
  }
}
BENCHMARK_CAPTURE(DiscoveryReplyToFirstFrame, demo, Reply::Demo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DiscoveryReplyToFirstFrame, groups20x6, Reply::TwentyGroupsOfSix)->Unit(benchmark::kMillisecond);

// ---- discovery scroll ----

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void ScrollGroups20x6(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  DemoServer server;
  if (!server.ready()) return skipAll(state, "bexo-server did not start or the demo user did not sign in");
  const fnd::Json reply = twentyGroupsOfSix(server.get(QVNewDiscoveryController::kFoundPath, fnd::Json::object()));
  if (!fnd::member(reply, "result")) return skipAll(state, "no discovery reply from the server");
  {
    OnWindow<QVNewDiscoveryController> tab(std::make_shared<QVNewDiscoveryController>());
    auto* table = dynamic_cast<ui::TableView*>(tab.screen->view()->viewWithIdentifier("discoveryTableView"));
    if (!table) return skipAll(state, "the tab has no table");
    const fnd::Json& result = reply["result"];
    tab.screen->setTypeGroupArray(QVDisTypeGroup::arrayFromJson(result["healths"]));
    table->reloadData();
    tab.settle();

    auto pass = [&](std::vector<double>& wall, std::vector<double>& cpu) {
      table->setContentOffset({0, -table->contentInset().top});
      tab.comp.render();
      double y = -table->contentInset().top;
      for (int i = 0;; ++i) {
        const double end = table->contentSize().height + table->contentInset().bottom - table->bounds().size.height;
        if (y >= end) break;
        y = std::min(end, y + std::max(30.0, 120.0 - i * 0.5));
        const auto start = Steady::now();
        const double cpuStart = threadCpuMs();
        table->setContentOffset({0, y});
        tab.comp.render();
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(msSince(start));
        fnd::RunLoop::main().drain();
      }
    };
    {
      std::vector<double> wall, cpu;
      pass(wall, cpu);
    }
    waitForNetwork();
    std::vector<double> wall, cpu;
    for (auto _ : state) {
      const std::size_t from = wall.size();
      pass(wall, cpu);
      state.SetIterationTime(std::accumulate(wall.begin() + std::ptrdiff_t(from), wall.end(), 0.0) / 1000);
      state.PauseTiming();
      waitForNetwork();
      state.ResumeTiming();
    }
    state.counters["median_ms"] = medianMs(wall);
    state.counters["max_ms"] = wall.empty() ? 0 : *std::max_element(wall.begin(), wall.end());
    state.counters["median_cpu_ms"] = medianMs(cpu);
    state.counters["max_cpu_ms"] = cpu.empty() ? 0 : *std::max_element(cpu.begin(), cpu.end());
    state.counters["frames_over_16ms"] = double(std::count_if(wall.begin(), wall.end(), [](double t) { return t > 16.7; }));
    state.counters["frames"] = double(wall.size());
    state.counters["groups"] = double(tab.screen->typeGroupArray().size());
  }
}
BENCHMARK(ScrollGroups20x6)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// ---- dish page ----

// A dish of 12 ingredients, 12 steps and 6 notes like the partner's, its texts marked by `variant`.
fnd::Json dish(int variant, const fnd::Json& like) {
  const std::string v = std::to_string(variant);
  const fnd::Json* content = fnd::member(like, "itemContent");
  const fnd::Json* foods = content ? fnd::member(*content, "foodItems") : nullptr;
  fnd::Json items = fnd::Json::array();
  for (int k = 0; k < 12; ++k) {
    fnd::Json food = foods && foods->is_array() && !foods->empty() ? (*foods)[std::size_t(k) % foods->size()]
                                                                     : fnd::Json::object();
    food["foodName"] = food.value("foodName", std::string("食材")) + v + "-" + std::to_string(k);
    items.push_back(food);
  }
  fnd::Json steps = fnd::Json::array();
  for (int k = 0; k < 12; ++k)
    steps.push_back("第" + v + "道工序" + std::to_string(k) + "：锅中放少许油，小火煸香葱姜，再放入食材翻炒至断生，" +
                    (k % 3 ? std::string("加盖焖五分钟。") : std::string("加入清水没过食材，大火烧开后转小火慢炖四十分钟，出锅前加盐调味。")));
  fnd::Json notes = fnd::Json::array();
  for (int k = 0; k < 6; ++k)
    notes.push_back({{"title", "小贴士" + std::to_string(k)},
                     {"content", "食材" + v + "要新鲜，" + (k % 2 ? std::string("少放盐。") : std::string("提前浸泡两小时，口感更软糯，也更容易消化吸收。"))}});
  fnd::Json out = like.is_object() ? like : fnd::Json::object();
  out["itemTitle"] = out.value("itemTitle", std::string("家常菜")) + v;
  out["itemContent"] = {{"introduction", "这道菜" + v + "做法简单，营养均衡，适合一家人的晚餐，春秋两季尤其适合。"},
                        {"foodItems", items},
                        {"steps", steps},
                        {"foodDescs", notes}};
  return out;
}

void DishRowHeightsAndFirstFrame(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  DemoServer server;
  if (!server.ready()) return skipAll(state, "bexo-server did not start or the demo user did not sign in");
  // One of the partner's dishes as the model (its pictures are on the server).
  fnd::Json like;
  {
    fnd::Json doc;
    bool done = false;
    auto manager = std::make_shared<net::HTTPManager>();
    manager->GET(
        server.address + "/open/scene/recipe", fnd::Json::object(),
        [&](const net::TaskPtr&, const fnd::Json& reply) {
          doc = reply;
          done = true;
        },
        [&](const net::TaskPtr&, const net::Error&) { done = true; });
    fnd::RunLoop::main().runUntil([&] { return done; }, 10);
    if (doc.is_object() && doc["lists"].is_array() && !doc["lists"].empty() && doc["lists"][0]["items"].is_array() &&
        !doc["lists"][0]["items"].empty())
      like = doc["lists"][0]["items"][0];
  }
  if (!like.is_object()) return skipAll(state, "no recipe document from the partner stand-in");
  std::vector<fnd::Json> dishes;
  for (int v = 0; v < 1000; ++v) dishes.push_back(dish(v, like));
  {
    // The list page beneath is stood in for by an empty screen.
    OnWindow<ui::ViewController> stack(std::make_shared<ui::ViewController>());
    auto open = [&](const fnd::Json& item) {
      auto page = std::make_shared<DishPracticesVC>();
      page->setDishDict(item);
      const auto start = Steady::now();
      stack.nav->pushViewController(page, false);
      stack.comp.renderNow();
      return std::pair{msSince(start), page};
    };
    // Untimed: the pictures into the cache.
    open(dishes[0]);
    stack.settle();
    stack.nav->popViewController(false);
    stack.comp.render();
    std::size_t n = 1;
    std::vector<double> times;
    double rows = 0;
    for (auto _ : state) {
      auto [ms, page] = open(dishes[n++ % dishes.size()]);
      times.push_back(ms);
      state.PauseTiming();
      rows = double(page->dietArray().foodItems.size() + 2);
      stack.nav->popViewController(false);
      stack.comp.render();
      fnd::RunLoop::main().drain();
      state.ResumeTiming();
    }
    state.counters["median_ms"] = medianMs(times);
    state.counters["rows"] = rows;
    if (rows != 14) state.SkipWithError("the dish did not show 12 ingredients");
  }
}
BENCHMARK(DishRowHeightsAndFirstFrame)->Unit(benchmark::kMillisecond);

// ---- notice list ----

void ScrollNoticeList(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  DemoServer server;
  if (!server.ready()) return skipAll(state, "bexo-server did not start or the demo user did not sign in");
  {
    OnWindow<QVHealthAssistantController> list(
        std::make_shared<QVHealthAssistantController>(ui::TableViewStyle::Grouped));
    auto& notices = list.screen->healthMessageListArray();
    if (notices.empty()) return skipAll(state, "the first page of notices did not arrive");
    // 200 notices like the demo's, with its pictures; the footer then finds no more on the server.
    const auto demo = notices;
    notices.clear();
    for (int k = 0; k < 200; ++k) {
      auto n = std::make_shared<QVIntegralMessageList>(*demo[std::size_t(k) % demo.size()]);
      n->c += std::to_string(k);
      notices.push_back(n);
    }
    ui::TableView& table = *list.screen->tableView();
    table.reloadData();
    list.comp.render();

    auto pass = [&] {
      std::vector<double> frames;
      table.setContentOffset({0, -table.contentInset().top});
      list.comp.render();
      double y = -table.contentInset().top;
      for (int i = 0;; ++i) {
        const double end = table.contentSize().height + table.contentInset().bottom - table.bounds().size.height;
        if (y >= end) break;
        y = std::min(end, y + std::max(30.0, 120.0 - i * 0.5));
        const auto start = Steady::now();
        table.setContentOffset({0, y});
        list.comp.render();
        frames.push_back(msSince(start));
        // Replies (pictures, the footer's page) come in between frames, off the clock.
        fnd::RunLoop::main().drain();
      }
      return frames;
    };
    pass();
    waitForNetwork();
    std::vector<double> all;
    double longest = 0, over2 = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
      auto times = pass();
      frames = times.size();
      for (double t : times) longest = std::max(longest, t), over2 += t > 2 ? 1 : 0;
      all.insert(all.end(), times.begin(), times.end());
      state.SetIterationTime(std::accumulate(times.begin(), times.end(), 0.0) / 1000);
      state.PauseTiming();
      waitForNetwork();
      state.ResumeTiming();
    }
    state.counters["median_ms"] = medianMs(all);
    state.counters["max_ms"] = longest;
    state.counters["frames_over_2ms"] = over2;
    state.counters["frames"] = double(frames);
    state.counters["notices"] = double(notices.size());
  }
}
BENCHMARK(ScrollNoticeList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
