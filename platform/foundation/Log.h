#pragma once
// Console logging: one line (or block) to stderr, no files.
//
// Two levels: what always goes out (fnd::log), and the request log (fnd::logRequest), every
// request and reply the app's API client makes, which a quiet run leaves out. A run is quiet when
// setLogQuiet says so or, until it does, when BEXO_LOG is "quiet" (the tests and benches set it,
// and the processes they start inherit it).
#include <functional>
#include <string_view>

namespace fnd {

void log(std::string_view text);
// printf-style convenience.
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

void logRequest(std::string_view text);
void setLogQuiet(bool quiet);
bool logQuiet();

// Where the lines go instead of stderr (tests read the log); an empty sink returns them to stderr.
using LogSink = std::function<void(std::string_view)>;
void setLogSink(LogSink sink);

}  // namespace fnd
