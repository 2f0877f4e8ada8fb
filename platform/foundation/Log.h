#pragma once
// Console logging: one line (or block) to stderr, no levels, no files.
#include <string_view>

namespace fnd {

void log(std::string_view text);
// printf-style convenience.
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace fnd
