// The health circle's costs on the main thread.
//   CircleTabFrame: the circle tab (its navigation controller on a key window) with circle 1's
//     first page from the stand-in server (bexo-server --port 0 --seed demo, temporary database):
//     ten posts with photos, emoticons, mentions and task tags, the pictures decoded and in the
//     memory cache. One whole frame drawn at 750 × 1334 pixels. Budget: 4 ms.
//   FeedReplyToRowHeights: a 100-post feed reply from its JSON text: decoded, mapped into posts,
//     their rich texts built and every row's height measured on the text thread, the rows taken
//     back on the main loop. Each iteration takes another of a thousand replies whose texts
//     differ, so nothing comes from the text-layout cache. median_ms is the main thread's share
//     (decode_ms, map_ms, hand_over_ms and install_ms split it). Budget: 2 ms. worker_ms beside
//     it: hand-over to delivery. FeedReplyToRowHeights/seen_before takes the same reply each
//     time, as a refresh brings the posts shown before: their rich texts and heights are kept by
//     text and width, and nothing goes to the text thread.
//   ScrollFeedToEnd: the tab's feed holding 500 posts scrolled to its end like a fling (steps
//     shrinking from 120 to 30 points), each frame drawn; after one untimed pass so that every
//     picture is cached. Budget: no frame over 8 ms (max_ms, max_frame its index,
//     frames_over_8ms), median_ms beside it; max_cpu_ms and median_cpu_ms are the main thread's
//     CPU time of a frame, for a loaded machine.
//   HostileText/<case>: texts built to hurt (unclosed marks, runs of codes, broken UTF-8, NUL,
//     1 MB, a web-address backtracker) through the rich-text parser, the emoticon text view, a
//     label's layout (attributed and plain), and posted to the server signed as the app signs.
//     Each stage within 100 ms, median and longest (*_max, the first call: later ones come from
//     the text-layout cache); the server must still be running afterwards.
// Measure a Release build in a folder of its own:
//   cmake -S . -B build-home-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-home-bench --target bench_circle
//   build-home-bench/bench/bench_circle
#include <benchmark/benchmark.h>
#include <time.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "Circle/Emotion/QVEmotionTextView.h"
#include "Circle/Feed/QVHealthBasicController.h"
#include "Circle/Model/QVCircleMessage.h"
#include "Circle/Model/QVRichText.h"
#include "Circle/QVHealthCircleController.h"
#include "Circle/QVPulishController.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVNavigationController.h"
#include "Core/QVReplyStatus.h"
#include "foundation/Json.h"
#include "foundation/RunLoop.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Application.h"
#include "ui/Compositor.h"
#include "ui/Label.h"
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

// The circle tab in its navigation controller on a key window, circle 1's first page shown.
struct CircleTab {
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  std::shared_ptr<QVHealthCircleController> circle = std::make_shared<QVHealthCircleController>();
  std::shared_ptr<QVNavigationController> nav = std::make_shared<QVNavigationController>(circle);
  ui::Compositor comp{{375, 667}, 2};
  host::Headless headless;

  CircleTab() {
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    fnd::RunLoop::main().runUntil([this] { return feed() && !feed()->circleMsgArray().empty(); }, 10);
    settle();
  }
  // Frames until the refresh animations have ended and the pictures that cells and their photo
  // grids ask for as they are laid out are in.
  void settle() { bench::settleFrames(headless, comp, 4); }
  ~CircleTab() {
    circle->removeCustomWindow();
    window->setRootViewController(nullptr);
    ui::Application::shared().reset();
  }
  QVHealthBasicController* feed() const {
    const auto& pages = circle->childViewControllers();
    return pages.empty() ? nullptr : dynamic_cast<QVHealthBasicController*>(pages[0].get());
  }
};

const char* const kTexts[] = {
    "今天和@健康小贝 一起走了两万步，晚霞太美了[太阳][爱心] #健走打卡#",
    "晨走五公里，空气真好[微笑][跑步]",
    "有人知道怎么选健走鞋吗？求推荐[疑问] 我看了这篇 https://health.example.com/tips/shoes 还是拿不定主意",
    "#早起健走# 六点出门，路上只有我和清洁工阿姨[月亮][太阳]",
    "周末骑行六十公里，打卡！@骑行的阿伟 下次一起[胜利]",
    "跳绳五百下完成[鼓掌][鼓掌][鼓掌]",
    "坚持第30天，步数终于稳定在一万以上了[点赞]，明天继续，后天也继续，一直走下去，直到走遍这座城市的每一条街道。",
    "",
};

// A feed post as the server sends it; `variant` makes its text differ from other replies'.
nlohmann::json post(int variant, int k, int64_t mid, const std::vector<std::shared_ptr<QVCircleMessage>>& like) {
  const QVCircleMessage* model = like.empty() ? nullptr : like[std::size_t(k) % like.size()].get();
  std::string text = kTexts[k % 8];
  if (!text.empty() || variant % 2) text += " 第" + std::to_string(variant) + "天[加油]" + std::to_string(k);
  std::string photos;
  if (model) {
    photos = model->i;
  } else {
    for (int p = 0; p < k % 10; ++p)
      photos += std::string(p ? "," : "") + "/u/demo/photo/" + std::to_string(p % 12 + 1) + ".png";
  }
  return {{"pp", model ? model->pp : "/u/demo/avatar/" + std::to_string(k % 12) + ".png"},
          {"pn", "用户" + std::to_string(k)},
          {"pid", 100 + k % 13},
          {"cid", 1},
          {"psex", k % 2},
          {"cc", k % 7},
          {"mseq", 1000000 - mid},
          {"hp", k % 3 == 0},
          {"de", 0},
          {"pc", k % 11},
          {"pt", std::to_string(1700000000 - k * 3600)},
          {"m", text},
          {"i", photos},
          {"mid", mid},
          {"ti", model ? model->ti
                       : nlohmann::json::array({{{"tid", 3000}, {"tn", "健走"}, {"tgid", 1}, {"tgd", "每天一万步"}}})}};
}

std::string feedReply(int variant, int posts, const std::vector<std::shared_ptr<QVCircleMessage>>& like = {}) {
  nlohmann::json result = nlohmann::json::array();
  for (int k = 0; k < posts; ++k) result.push_back(post(variant, k, 900000 - k, like));
  return nlohmann::json{{"status", 0}, {"msg", "成功"}, {"result", result}}.dump();
}

void CircleTabFrame(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  DemoServer server;
  if (!server.ready()) {
    return skipAll(state, "bexo-server did not start or the demo user did not sign in");
  }
  {
    CircleTab tab;
    const std::size_t posts = tab.feed() ? tab.feed()->circleMsgArray().size() : 0;
    if (posts < 10) state.SkipWithError("circle 1's first page did not arrive");
    std::vector<double> times;
    for (auto _ : state) {
      const auto start = Steady::now();
      tab.comp.renderNow();
      times.push_back(msSince(start));
    }
    state.counters["median_ms"] = medianMs(times);
    state.counters["posts"] = double(posts);
  }
}
BENCHMARK(CircleTabFrame)->Unit(benchmark::kMillisecond);

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void FeedReplyToRowHeights(benchmark::State& state, int distinct) {
  fnd::RunLoop::main().bindToCurrentThread();
  std::vector<std::string> replies;
  for (int v = 0; v < distinct; ++v) replies.push_back(feedReply(v, 100));
  std::size_t n = 0;
  std::vector<double> times, decode, map, handOver, install, worker;
  double rows = 0;
  for (auto _ : state) {
    const auto start = Steady::now();
    auto reply = fnd::parseJson(replies[n++ % replies.size()]);
    const auto decoded = Steady::now();
    auto posts = QVCircleMessage::arrayFromJson(QVReplyStatus::resultArray(*reply));
    const auto mapped = Steady::now();
    bool done = false;
    Steady::time_point delivered;
    QVCircleMessage::prepareRows(posts, [&] {
      delivered = Steady::now();
      done = true;
    });
    const bool handedOver = !done;  // else every text was seen before
    const auto handed = Steady::now();
    // The main thread's share of the delivery: its CPU time while waiting (the wait itself
    // sleeps), so the rows' installing and the loop's own turns count.
    const double cpu = threadCpuMs();
    if (!done) fnd::RunLoop::main().runUntil([&] { return done; }, 10);
    const double installing = threadCpuMs() - cpu;
    double total = 0;
    for (auto& p : posts) total += p->cellHeight();
    benchmark::DoNotOptimize(total);
    auto ms = [](Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    times.push_back(ms(start, handed) + installing);
    decode.push_back(ms(start, decoded));
    map.push_back(ms(decoded, mapped));
    handOver.push_back(ms(mapped, handed));
    install.push_back(installing);
    worker.push_back(handedOver ? ms(handed, delivered) : 0);
    rows = double(posts.size());
  }
  // The main thread's cost: JSON decoding, mapping, handing the texts over, taking the rows back.
  state.counters["median_ms"] = medianMs(times);
  state.counters["decode_ms"] = medianMs(decode);
  state.counters["map_ms"] = medianMs(map);
  state.counters["hand_over_ms"] = medianMs(handOver);
  state.counters["install_ms"] = medianMs(install);
  // Beside it, the text thread's: from the hand-over until the rows are back on the main loop
  // (rich texts built and measured; 0 when every text was seen before).
  state.counters["worker_ms"] = medianMs(worker);
  state.counters["rows"] = rows;
  if (rows != 100) state.SkipWithError("the reply did not map to 100 posts");
}
BENCHMARK_CAPTURE(FeedReplyToRowHeights, new_texts, 1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FeedReplyToRowHeights, seen_before, 1)->Unit(benchmark::kMillisecond);

void ScrollFeedToEnd(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  DemoServer server;
  if (!server.ready()) {
    return skipAll(state, "bexo-server did not start or the demo user did not sign in");
  }
  {
    CircleTab tab;
    QVHealthBasicController* feed = tab.feed();
    if (!feed || feed->circleMsgArray().empty()) {
      return skipAll(state, "circle 1's first page did not arrive");
    }
    // 500 posts like the demo's, with its pictures and portraits.
    const auto demo = feed->circleMsgArray();
    auto reply = fnd::parseJson(feedReply(7, 500, demo));
    feed->replacePostsForBench(QVCircleMessage::arrayFromJson(QVReplyStatus::resultArray(*reply)));
    ui::TableView& table = *feed->tableView();
    table.reloadData();
    tab.comp.render();

    std::vector<double> cpuFrames;  // the main thread's CPU time of each frame
    // One pass down the list, frame by frame as a fling would go; returns each frame's time.
    auto pass = [&] {
      std::vector<double> frames;
      table.setContentOffset({0, -table.contentInset().top});
      tab.comp.render();
      double y = -table.contentInset().top;
      for (int i = 0;; ++i) {
        const double end = table.contentSize().height + table.contentInset().bottom - table.bounds().size.height;
        if (y >= end) break;
        const double step = std::max(30.0, 120.0 - i * 0.1);
        y = std::min(end, y + step);
        const auto start = Steady::now();
        timespec cpu0{}, cpu1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        table.setContentOffset({0, y});
        tab.comp.render();
        frames.push_back(msSince(start));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        cpuFrames.push_back(double(cpu1.tv_sec - cpu0.tv_sec) * 1e3 + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e6);
        // Replies (pictures, a next page) come in between frames, off the clock.
        fnd::RunLoop::main().drain();
      }
      return frames;
    };
    pass();
    waitForNetwork();
    cpuFrames.clear();
    std::vector<double> all;
    double longest = 0, longestAt = -1, over8 = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
      auto times = pass();
      frames = times.size();
      for (std::size_t f = 0; f < times.size(); ++f)
        if (times[f] > longest) longest = times[f], longestAt = double(f);
      over8 += double(std::count_if(times.begin(), times.end(), [](double t) { return t > 8; }));
      all.insert(all.end(), times.begin(), times.end());
      state.SetIterationTime(std::accumulate(times.begin(), times.end(), 0.0) / 1000);
      state.PauseTiming();
      waitForNetwork();
      state.ResumeTiming();
    }
    state.counters["median_ms"] = medianMs(all);
    state.counters["max_ms"] = longest;
    state.counters["max_cpu_ms"] = cpuFrames.empty() ? 0 : *std::max_element(cpuFrames.begin(), cpuFrames.end());
    state.counters["median_cpu_ms"] = medianMs(cpuFrames);
    state.counters["max_frame"] = longestAt;
    state.counters["frames_over_8ms"] = over8;
    state.counters["frames"] = double(frames);
    state.counters["posts"] = double(feed->circleMsgArray().size());
  }
}
BENCHMARK(ScrollFeedToEnd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string oneMegabyte() {
  const std::string piece = "今天走了一万步[微笑] @小明 #健走# https://a.example.com/x?y=1 ";
  std::string out;
  while (out.size() < (1u << 20)) out += piece;
  return out;
}

// The server, shared by every hostile case; killed when the program ends.
DemoServer* hostileServer = nullptr;

void HostileText(benchmark::State& state, std::string text) {
  fnd::RunLoop::main().bindToCurrentThread();
  if (!hostileServer) hostileServer = new DemoServer;
  DemoServer& server = *hostileServer;
  std::vector<double> parse, attributed, view, label, plainLabel, post;
  bool posted = false, refused = false, roundTripped = false;
  std::size_t partsSeen = 0;
  for (auto _ : state) {
    auto start = Steady::now();
    const auto parts = QVRichText::parts(text);
    parse.push_back(msSince(start));
    partsSeen = parts.size();

    start = Steady::now();
    const auto rich = QVRichText::attributedTextWithParts(parts, QVRichTextStyle::post());
    attributed.push_back(msSince(start));

    start = Steady::now();
    {
      auto input = std::make_shared<QVEmotionTextView>(ui::Rect{0, 0, 355, 100});
      input->setText(text);
      roundTripped = !input->fullTextView().empty() || text.empty();
    }
    view.push_back(msSince(start));

    start = Steady::now();
    benchmark::DoNotOptimize(ui::textSize(rich, {355, 1e9}));
    label.push_back(msSince(start));
    start = Steady::now();
    benchmark::DoNotOptimize(ui::textSize(text, ui::Font::system(13), {355, 1e9}));
    plainLabel.push_back(msSince(start));

    if (server.ready()) {
      bool done = false;
      start = Steady::now();
      fnd::Json params = {{"token", QVAccount::currentToken()},
                          {"circle_id", 1},
                          {"task_info", "[]"},
                          {"message", text},
                          {"images", ""}};
      QVHTTPSessionManager::POSTWithPath(
          QVPulishController::kMessagePath, params, true, true, false,
          [&](const net::TaskPtr&, const fnd::Json& reply) {
            done = true;
            (QVReplyStatus::succeeded(reply) ? posted : refused) = true;
          },
          [&](const net::TaskPtr&, const net::Error&) {
            done = true;
            refused = true;
          });
      fnd::RunLoop::main().runUntil([&] { return done; }, 10);
      post.push_back(msSince(start));
    }
  }
  auto longest = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
  state.counters["parse_ms"] = medianMs(parse);
  state.counters["attributed_ms"] = medianMs(attributed);
  state.counters["textview_ms"] = medianMs(view);
  state.counters["label_ms"] = medianMs(label);
  state.counters["post_ms"] = medianMs(post);
  state.counters["parse_max"] = longest(parse);
  state.counters["attributed_max"] = longest(attributed);
  state.counters["textview_max"] = longest(view);
  state.counters["label_max"] = longest(label);
  state.counters["plain_label_ms"] = medianMs(plainLabel);
  state.counters["plain_label_max"] = longest(plainLabel);
  state.counters["post_max"] = longest(post);
  state.counters["parts"] = double(partsSeen);
  state.counters["posted"] = posted ? 1 : refused ? 0 : -1;
  if (!server.ready()) state.SkipWithError("bexo-server did not start or the demo user did not sign in");
  else if (!server.alive()) state.SkipWithError("the server died");
  else if (!roundTripped) state.SkipWithError("the text view lost the text");
}

constexpr char kWithNul[] = "a\0b[微笑]\0@小明";

const std::pair<const char*, std::string> kHostile[] = {
    {"unclosed_bracket", "今天走了[微笑 一万步[哈哈"},
    {"unclosed_hash", "#健走打卡 没有结尾 #"},
    {"unclosed_at", "@@@ 你好@"},
    {"unclosed_paren", "看这里 http://a.example.com/(abc 还有 ((("},
    {"codes_10000", repeat("[微笑]", 10000)},
    {"brackets_100000", std::string(100000, '[')},
    {"stray_continuation", "\x80\x81健康\xBF[微笑]\xBF"},
    {"cut_sequence", "健康[微笑]\xE5\x81"},
    {"overlong", "\xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF [微笑]"},
    {"surrogate_alone", "a\xED\xA0\x80 b"},
    {"surrogates_paired", "a\xED\xA0\xBD\xED\xB8\x80 b"},
    {"nul", std::string(kWithNul, sizeof kWithNul - 1)},
    {"one_megabyte", oneMegabyte()},
    {"address_backtrack", repeat("a-", 20000)},
};

void registerHostile() {
  for (const auto& [name, text] : kHostile)
    benchmark::RegisterBenchmark(("HostileText/" + std::string(name)).c_str(), HostileText, text)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
}

}  // namespace

int main(int argc, char** argv) {
  registerHostile();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete hostileServer;
  return 0;
}
