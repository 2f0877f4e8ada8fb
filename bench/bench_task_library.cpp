// The task library's reply: 3 groups, 12 task types and 120 tasks flattened into sections, the
// list reloaded and the screen drawn at 750 × 1334 pixels. The icons come from a loopback image
// host and sit in the memory cache, as they do from the second appearance on. The figure to
// watch is median_ms of ReplyToFrame (budget: 3); ReplyTextToFrame adds decoding the reply text.
#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Task/Library/QVTaskLibController.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "render/Bitmap.h"
#include "ui/Application.h"
#include "ui/Compositor.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds 3 groups × 4 types × 10 tasks = 120 tasks with ids 3000 to 3119. Types are keyed by their
// group id as a string and tasks by their type id, so group 2's second type is tid 201 under
// types["2"]. Icons cycle through eight paths (task % 8), so the image host serves only eight
// distinct URLs. Every third task is marked doing and every fourth new.
nlohmann::json libraryReply() {
  nlohmann::json groups = nlohmann::json::array(), types = nlohmann::json::object(), tasks = nlohmann::json::object();
  int task = 3000;
  for (int g = 1; g <= 3; ++g) {
    groups.push_back({{"gid", g}, {"gname", "分组" + std::to_string(g)}});
    for (int t = 0; t < 4; ++t) {
      const int tid = g * 100 + t;
      types[std::to_string(g)].push_back({{"tid", tid}, {"tname", "任务类型" + std::to_string(tid)}});
      // Incrementing task in the inner loop keeps ids running on across types instead of
      // restarting at 3000 for each one.
      for (int k = 0; k < 10; ++k, ++task) {
        tasks[std::to_string(tid)].push_back({{"task_id", task},
                                              {"task_name", "每天坚持好习惯" + std::to_string(task)},
                                              {"icon", "/icons/" + std::to_string(task % 8) + ".png"},
                                              {"is_doing", task % 3 == 0 ? 1 : 0},
                                              {"is_new", task % 4 == 0 ? 1 : 0},
                                              {"html", "http://127.0.0.1/intro/" + std::to_string(task)},
                                              {"remind_msg", "该做任务了"},
                                              {"remind_status", 0},
                                              {"limit", 0},
                                              {"default", 1}});
      }
    }
  }
  return {{"status", 0}, {"msg", ""}, {"result", {{"groups", groups}, {"types", types}, {"tasks", tasks}}}};
}

// An in-process HTTP server on its own thread that answers the library request with the given
// reply text and any /icons/ path with the same 70 × 70 PNG.
struct Loopback {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  explicit Loopback(const std::string& reply) {
    // With SIGPIPE ignored, a write to a socket the client has already closed returns an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    auto bitmap = gfx::Bitmap::create(70, 70);
    bitmap->fill(gfx::Pixel{0x7c, 0x59, 0xc4, 0xff});
    auto png = bitmap->encodePNG();
    std::string icon(png.begin(), png.end());
    server.Get("/rest/3.0/task/all/",
               [reply](const httplib::Request&, httplib::Response& r) { r.set_content(reply, "application/json"); });
    server.Get(R"(/icons/.*)", [icon](const httplib::Request&, httplib::Response& r) { r.set_content(icon, "image/png"); });
    server.set_tcp_nodelay(true);
    // Binding first yields a free port before listening starts. The wait loop below keeps the
    // app's first request from reaching a server that is not yet accepting connections.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop must come before join, because listen_after_bind does not return until the server stops.
  ~Loopback() {
    server.stop();
    thread.join();
  }
};

// Members initialize in declaration order: reply, then text, then loopback, which is built from
// text. Reordering them would hand Loopback an empty string.
struct LibraryScreen {
  std::filesystem::path home;
  nlohmann::json reply = libraryReply();
  std::string text = reply.dump();
  std::unique_ptr<Loopback> loopback = std::make_unique<Loopback>(text);
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  std::shared_ptr<QVTaskLibController> library = std::make_shared<QVTaskLibController>();
  ui::Compositor compositor{ui::Application::kDefaultScreenSize, 2};

  LibraryScreen() {
    fnd::RunLoop::main().bindToCurrentThread();
    // The pid in the folder name keeps simultaneous runs from sharing an account or defaults.
    home = std::filesystem::temp_directory_path() / ("bexo-bench-library-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    fnd::Paths::setHome(home);
    fnd::UserDefaults::resetStandard();
    QVAccount::accountWithDict({{"token", "bench"}, {"user_id", 1}})->save();
    const std::string origin = "http://127.0.0.1:" + std::to_string(loopback->port);
    net::setServerAddress(origin);
    net::setImageHost(origin);
    window->setBackgroundColor(ui::Color::white());
    window->setRootViewController(std::make_shared<QVNavigationController>(library));
    window->makeKeyAndVisible();
    // The first appearance: the reply and the visible rows' icons arrive over loopback.
    compositor.render();
    // Twelve sections means one per task type (3 groups × 4 types). The half-second run that
    // follows lets the visible rows' icon downloads land before the second render.
    fnd::RunLoop::main().runUntil([this] { return library->tableView()->numberOfSections() == 12; }, 5);
    fnd::RunLoop::main().runUntil([] { return false; }, 0.5);
    compositor.render();
    // Everything the frames need is in memory now; the server's idle connections would only
    // compete for the processor.
    loopback.reset();
  }
  ~LibraryScreen() {
    ui::Application::shared().reset();
    fnd::RunLoop::main().reset();
    fnd::UserDefaults::resetStandard();
    fnd::Paths::setHome({});
    // Passing an error_code makes a failed removal leave the folder behind instead of throwing
    // from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }

  // Marking the display changed before each render gives the compositor a frame to draw even when
  // the step altered nothing, as in FrameOnly.
  void frame() {
    ui::markDisplayChanged();
    compositor.render();
  }
};

// Takes the vector by value, so sorting does not touch the caller's samples. For an even count it
// picks the upper middle: with 4 samples it returns index 2, the third smallest. It returns 0 when
// there are no samples.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Each iteration times the step together with the frame it causes. A section count other than 12
// afterwards marks the run as an error.
template <class Step>
void measure(benchmark::State& state, LibraryScreen& screen, Step step) {
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    step();
    screen.frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["median_ms"] = median(ms);
  state.counters["sections"] = screen.library->tableView()->numberOfSections();
  state.counters["visible_rows"] = double(screen.library->tableView()->visibleCells().size());
  if (screen.library->tableView()->numberOfSections() != 12) state.SkipWithError("the library did not load");
}

void ReplyToFrame(benchmark::State& state) {
  LibraryScreen screen;
  // Reuses the already-decoded reply, so decoding stays outside the timed span.
  measure(state, screen, [&] { screen.library->applyLibraryReply(screen.reply); });
}
BENCHMARK(ReplyToFrame)->Unit(benchmark::kMillisecond);

void ReplyTextToFrame(benchmark::State& state) {
  LibraryScreen screen;
  // Parses the reply text afresh on every iteration, which is the only difference from
  // ReplyToFrame.
  measure(state, screen, [&] { screen.library->applyLibraryReply(nlohmann::json::parse(screen.text)); });
}
BENCHMARK(ReplyTextToFrame)->Unit(benchmark::kMillisecond);

// Where the time goes: the flattening and reload alone, and a frame with nothing new to lay out.
void ReplyOnly(benchmark::State& state) {
  LibraryScreen screen;
  for (auto _ : state) {
    screen.library->applyLibraryReply(screen.reply);
    // layoutIfNeeded carries out the reload's layout without drawing a frame.
    screen.library->tableView()->layoutIfNeeded();
  }
}
BENCHMARK(ReplyOnly)->Unit(benchmark::kMillisecond);

void FrameOnly(benchmark::State& state) {
  LibraryScreen screen;
  // No step runs here, so nothing new has to be laid out and only the redraw is timed.
  for (auto _ : state) screen.frame();
}
BENCHMARK(FrameOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
