#include "Log.h"

#include <cstdio>
#include <mutex>

namespace bexo::server {

namespace {
std::mutex logMutex;
}

Log::Log(Sink sink) : sink_(std::move(sink)) {}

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
