#pragma once
// The meter's readings the server does not have yet. A reading taken on the blood-pressure page
// is kept in the home (written whole, by rename) before it is sent, and stays until the server
// stored it or refused it (a session that ended keeps it). It is sent again, with the request id
// of its first sending, whenever the page opens, the app starts or the network comes back, so a
// retry after a lost reply is the same submission and the server stores it once. Each user sees and sends only
// their own. Every change is posted as kChangedNotification on the main loop.
#include "foundation/Json.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QVKeptReadings {

inline constexpr const char* kChangedNotification = "QVKeptReadingsChanged";
inline constexpr const char* kFileName = "bp_readings.json";

struct Reading {
  std::int64_t userId = 0;
  std::string hv, lv, hr;  // decimal texts, as the meter gave them
  std::string requestId;
  double measured = 0;  // seconds since 1970 on the app's clock
};

// Keeps a reading of the signed-in user. The reading is returned even when the home cannot keep
// it (it is then sent all the same, once).
Reading keep(const std::string& hv, const std::string& lv, const std::string& hr);

// The signed-in user's kept readings, oldest first.
std::vector<Reading> ofSignedInUser();

// What became of an upload: the server's reply (refusals included), or null when none came.
using Ended = std::function<void(const fnd::Json* reply)>;

// Sends `reading` unless it is on its way already (then `ended` is not called).
void upload(const Reading& reading, Ended ended = nullptr);

// Sends every kept reading of the signed-in user that is not on its way.
void uploadAll();

}  // namespace QVKeptReadings
