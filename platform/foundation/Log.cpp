/*
 * Console logging behind one mutex: log sends each text either to the installed sink or to stderr.
 * logRequest adds a gate through logQuiet, which reads BEXO_LOG once and caches the answer unless
 * setLogQuiet has already decided. logf formats into a string and then calls log.
 */
#include "foundation/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace fnd {

namespace {
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}

LogSink& sinkLocked() {
  static LogSink sink;
  return sink;
}

// -1: not decided yet, BEXO_LOG decides at the first request line.
std::atomic<int> quietState{-1};
}  // namespace

void log(std::string_view text) {
  std::lock_guard lock(logMutex());
  if (auto& sink = sinkLocked()) {
    sink(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  // A trailing newline is added only when the text lacks one, so each call ends a line.
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

void logRequest(std::string_view text) {
  if (!logQuiet()) log(text);
}

void setLogQuiet(bool quiet) { quietState = quiet ? 1 : 0; }

bool logQuiet() {
  int state = quietState.load();
  if (state < 0) {
    const char* v = std::getenv("BEXO_LOG");
    state = v && std::strcmp(v, "quiet") == 0 ? 1 : 0;
    int expected = -1;
    // Only a still-undecided state is replaced, so a setLogQuiet that lands first wins; the reload
    // returns whichever value was stored.
    quietState.compare_exchange_strong(expected, state);
    state = quietState.load();
  }
  return state == 1;
}

void setLogSink(LogSink sink) {
  std::lock_guard lock(logMutex());
  sinkLocked() = std::move(sink);
}

void logf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures the text; it consumes a copy because `args` is still needed for
  // the second pass.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A negative `n` (a formatting error) logs an empty line.
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  log(text);
}

}  // namespace fnd
