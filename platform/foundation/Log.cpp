#include "foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace fnd {

namespace {
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

void log(std::string_view text) {
  std::lock_guard lock(logMutex());
  std::fwrite(text.data(), 1, text.size(), stderr);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

void logf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  log(text);
}

}  // namespace fnd
