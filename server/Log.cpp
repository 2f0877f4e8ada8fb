/*
 * Sends each line to the sink, or else to stderr followed by a newline and a flush; detail lines
 * go out only when verbose.
 */
#include "Log.h"

#include <cstdio>
#include <mutex>

namespace bexo::server {

namespace {
// Shared by every Log, so concurrent writers never interleave lines.
std::mutex logMutex;
}

Log::Log(Sink sink, bool verbose) : sink_(std::move(sink)), verbose_(verbose) {}

void Log::detail(const std::string& line) const {
  if (verbose_) write(line);
}

void Log::write(const std::string& line) const {
  std::lock_guard<std::mutex> lock(logMutex);
  if (sink_) {
    sink_(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }
}

}  // namespace bexo::server
