#pragma once
// Usage-analytics client. Nothing leaves the machine: every call is appended as one JSON line to
// <Caches>/analytics.jsonl, which tests and curious developers can read.
//
//   {"type":"start","time":1767225600.0,"key":"…","policy":1,"channel":""}
//   {"type":"event","time":1767225601.5,"key":"…","id":"share_tap"}
//
// "time" is seconds since 1970 on fnd::Clock. Events before start() are dropped (logged), as the
// client has no key to file them under. All calls are thread-safe.
#include <filesystem>
#include <string>

namespace svc::Analytics {

void start(const std::string& appKey, int reportPolicy, const std::string& channel = "");
// False when the client is not started or the line could not be written.
bool event(const std::string& eventId);

bool isStarted();
std::filesystem::path logFile();

// Tests: back to not started (the file stays).
void reset();

}  // namespace svc::Analytics
