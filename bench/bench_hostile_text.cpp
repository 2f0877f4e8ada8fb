// Texts built to hurt, through the text code that must stay quick on them whatever they hold.
// The unit tests check that each stays inside its text; these measure how long each takes.
//   RichText/<case>: a post's rich text (QVRichText::parts, then attributedTextWithParts) over
//     unclosed marks, 10,000 emoticon codes, 100,000 brackets, broken UTF-8, NUL, 1 MB, a
//     web-address backtracker and 3,000 addresses. parse_ms and attributed_ms split the time.
//     Budget: 100 ms each, 200 ms together. (bench_circle's HostileText takes similar texts on
//     through the text view, a label and the server.)
//   RegexGivesUp: the pieces of 50,000 "a-" under "\b[\w-]+://" with a 20 ms budget; searched
//     to the end it would take seconds. Budget: 1 s to give up.
//   EndlessWord: 30,000 "[" wrapped at 355 points, 13-point type. Budget: 2 s (word wrapping
//     took well over 3 s before such runs were wrapped by character).
//   MegabyteLayout: 1 MB of attributed text with emoticon codes, addresses and emoji laid out at
//     355 points. TenThousandPictures: 10,000 16-point inline pictures in a row laid out at 355
//     points. No budget yet: for reference.
//   LinkDetection/<case>: AttributedLabel::detectLinks over 1 MB of schemes back to back, of
//     addresses ending in punctuation, one address then dots, 100,000 brackets, and broken bytes.
//     Budget: 2 s each.
// Layouts come from a cache when asked for twice; it is emptied before each timed layout.
// Every case reports median_ms and max_ms over its iterations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Circle/Model/QVRichText.h"
#include "foundation/Regex.h"
#include "foundation/RunLoop.h"
#include "render/AttributedString.h"
#include "render/TextLayout.h"
#include "widgets/AttributedLabel.h"

namespace {

using Steady = std::chrono::steady_clock;

std::string repeat(std::string_view piece, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

std::string times(std::string_view piece, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += piece;
  return out;
}

double msSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double longest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Times `work` once an iteration, off the clock for `before` (emptying a cache, say).
void timed(benchmark::State& state, const std::function<void()>& work, const std::function<void()>& before = {}) {
  std::vector<double> ms;
  for (auto _ : state) {
    if (before) before();
    auto start = Steady::now();
    work();
    ms.push_back(msSince(start));
    state.SetIterationTime(ms.back() / 1000);
  }
  state.counters["median_ms"] = median(ms);
  state.counters["max_ms"] = longest(ms);
}

gfx::TextStyle style13() {
  gfx::TextStyle st;
  st.font = gfx::Font::system(13);
  return st;
}

void RichText(benchmark::State& state, const std::string& text) {
  fnd::RunLoop::main().bindToCurrentThread();
  std::vector<double> parse, attributed, total;
  std::size_t parts = 0;
  for (auto _ : state) {
    auto start = Steady::now();
    const auto found = QVRichText::parts(text);
    parse.push_back(msSince(start));
    auto second = Steady::now();
    const auto shown = QVRichText::attributedTextWithParts(found, QVRichTextStyle::post());
    attributed.push_back(msSince(second));
    total.push_back(msSince(start));
    state.SetIterationTime(total.back() / 1000);
    parts = found.size();
    benchmark::DoNotOptimize(shown.length());
  }
  state.counters["parse_ms"] = median(parse);
  state.counters["attributed_ms"] = median(attributed);
  state.counters["median_ms"] = median(total);
  state.counters["max_ms"] = longest(total);
  state.counters["parts"] = double(parts);
}

void RegexGivesUp(benchmark::State& state) {
  const auto re = fnd::Regex::compile("\\b[\\w-]+://");
  const std::string hostile = times("a-", 50000);
  bool gaveUp = true;
  timed(state, [&] { gaveUp = !re->pieces(hostile, std::chrono::milliseconds(20)) && gaveUp; });
  if (!gaveUp) state.SkipWithError("the search ran to its end within the budget");
}

void EndlessWord(benchmark::State& state) {
  const std::string endless(30000, '[');
  int lines = 0;
  timed(state, [&] { lines = gfx::layoutText(endless, style13(), 355)->lineCount(); }, gfx::clearTextLayoutCache);
  state.counters["lines"] = lines;
}

void MegabyteLayout(benchmark::State& state) {
  std::string text = repeat("健康圈 Bexo [微笑] www.example.com/a?b=c 😀 ", 1u << 20);
  text += "\xE4\xBD";  // cut short at the very end
  const gfx::AttributedString attributed(text, {.font = gfx::Font::system(13)});
  int lines = 0;
  timed(state, [&] { lines = gfx::layoutText(attributed, style13(), 355)->lineCount(); }, gfx::clearTextLayoutCache);
  state.counters["lines"] = lines;
}

struct Box : gfx::InlineObject {
  gfx::Size inlineSize() const override { return {16, 16}; }
  double baselineOffset() const override { return -3; }
  void drawInline(gfx::Painter&, const gfx::Rect&) const override {}
};

void TenThousandPictures(benchmark::State& state) {
  auto box = std::make_shared<Box>();
  gfx::AttributedString pictures;
  for (int i = 0; i < 10000; ++i) pictures.appendAttachment(box, {.font = gfx::Font::system(13)});
  int lines = 0;
  timed(state, [&] { lines = gfx::layoutText(pictures, style13(), 355)->totalLineCount(); }, gfx::clearTextLayoutCache);
  state.counters["lines"] = lines;
}

void LinkDetection(benchmark::State& state, const std::string& text) {
  std::size_t links = 0;
  timed(state, [&] { links = ui::AttributedLabel::detectLinks(text).size(); });
  state.counters["links"] = double(links);
}

void registerAll() {
  const std::size_t mb = 1u << 20;
  const std::vector<std::pair<const char*, std::string>> richTexts = {
      {"unclosed", "[微笑 #话题 @ ( [ # www."},
      {"codes_10000", times("[微笑]", 10000)},
      {"brackets_100000", std::string(100000, '[')},
      {"stray_continuation", "a\x80\x80[微笑]b"},
      {"cut_sequence", "[微\xE5\xBE"},
      {"overlong", "\xC0\xAF[\xE0\x80\xAF]"},
      {"surrogate_alone", "x\xED\xA0\x80y"},
      {"surrogates_paired", "\xED\xA0\xBD\xED\xB8\x80"},
      {"nul", std::string("a\0[微笑]\0b", 12)},
      {"one_megabyte", repeat("今天走了一万步 walk@home #tag# [微笑] (ok) ", mb)},
      {"address_backtrack", times("a-", 50000)},
      {"addresses_3000", times("www.x" + std::string(20, '!') + " ", 3000)},
  };
  for (const auto& [name, text] : richTexts)
    benchmark::RegisterBenchmark(("RichText/" + std::string(name)).c_str(), RichText, text)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);

  benchmark::RegisterBenchmark("RegexGivesUp", RegexGivesUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("EndlessWord", EndlessWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("MegabyteLayout", MegabyteLayout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("TenThousandPictures", TenThousandPictures)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);

  const std::vector<std::pair<const char*, std::string>> linkTexts = {
      {"schemes_back_to_back", repeat("http://", mb)},
      {"addresses_ending_in_punctuation", repeat("www.a.:;!?", mb)},
      {"one_address_then_dots", "www." + repeat(".", mb)},
      {"brackets_100000", std::string(100000, '[')},
      {"broken_bytes", repeat(std::string("www.\x80\xC0\xAF\xED\xA0\x80\0a", 12), mb)},
  };
  for (const auto& [name, text] : linkTexts)
    benchmark::RegisterBenchmark(("LinkDetection/" + std::string(name)).c_str(), LinkDetection, text)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
