/*
 * Records analytics calls as JSON lines appended to a file in the caches directory. One mutex
 * guards start, event, isStarted and reset, and writes happen under it. start stores the key and
 * writes a start line. event writes only after start, tagged with the stored key. A process-reset
 * hook in the services layer returns the client to not started and leaves the file in place.
 */
#include "services/Analytics.h"

#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>

namespace svc::Analytics {

namespace {

struct State {
  std::mutex mutex;
  bool started = false;
  std::string key;
};

State& state() {
  static State s;
  return s;
}

// Appends one line with a single write, so lines from several threads never interleave.
bool appendLine(const nlohmann::json& line) {
  // Compact dump with the replace error handler: invalid UTF-8 in an id, key or channel becomes a
  // replacement character instead of throwing.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  auto path = logFile();
  FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) {
    fnd::logf("analytics: cannot open %s", path.c_str());
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose runs even after a short write, and a failure of either makes the result false.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace

std::filesystem::path logFile() { return fnd::Paths::caches() / "analytics.jsonl"; }

void start(const std::string& appKey, int reportPolicy, const std::string& channel) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.started = true;
  s.key = appKey;
  appendLine({{"type", "start"},
              {"time", fnd::Clock::current().now()},
              {"key", appKey},
              {"policy", reportPolicy},
              {"channel", channel}});
}

bool event(const std::string& eventId) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.started) {
    fnd::logf("analytics: event \"%s\" before start, dropped", eventId.c_str());
    return false;
  }
  return appendLine(
      {{"type", "event"}, {"time", fnd::Clock::current().now()}, {"key", s.key}, {"id", eventId}});
}

bool isStarted() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.started;
}

void reset() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.started = false;
  s.key.clear();
}

}  // namespace svc::Analytics

namespace svc {
namespace {
const bool analyticsResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Services, [] {
  Analytics::reset();
});
}  // namespace
}  // namespace svc
