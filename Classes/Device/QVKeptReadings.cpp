/*
 * Keeps blood-pressure readings in one JSON array file in the documents directory, shared by every
 * user, until the server has them. Each change reads the whole file, edits the list and writes it
 * back whole: keep adds a reading, and a server reply other than a forced logout removes it. A set
 * of request ids in memory stops one reading from being posted twice at once, and it is emptied at
 * an app-level process reset. Keeping, and every ended upload, posts kChangedNotification.
 */
#include "Device/QVKeptReadings.h"

#include "Core/QVAccount.h"
#include "Core/QVCategory.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVReplyStatus.h"
#include "Device/BloodPressureController.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace QVKeptReadings {

namespace {

// The request ids of readings on their way.
std::set<std::string>& inFlight() {
  // Allocated once and never deleted, so the set is not destroyed at exit while an upload callback
  // may still use it.
  static auto* ids = new std::set<std::string>;
  return *ids;
}

// The constant exists only so that the registration runs during static initialisation.
const bool resetRegistered = fnd::registerProcessReset(fnd::ResetLayer::App, [] { inFlight().clear(); });

std::filesystem::path file() { return QVCategory::appendDocumentDir(kFileName); }

// Every user's kept readings; a damaged file holds none.
std::vector<Reading> load() {
  std::vector<Reading> out;
  auto bytes = fnd::readFile(file());
  auto stored = bytes ? fnd::parseJson(*bytes) : std::nullopt;
  if (!stored || !stored->is_array()) return out;
  for (const auto& e : *stored) {
    if (!e.is_object()) continue;
    Reading r;
    r.userId = fnd::intValue(e, "user_id");
    r.hv = fnd::textValue(e, "hv");
    r.lv = fnd::textValue(e, "lv");
    r.hr = fnd::textValue(e, "hr");
    r.requestId = fnd::textValue(e, "request_id");
    r.measured = fnd::doubleValue(e, "measured");
    // A record whose user id reads as 0, or whose request id or any value is empty, is skipped, so
    // one bad entry does not cost the others.
    if (r.userId == 0 || r.requestId.empty() || r.hv.empty() || r.lv.empty() || r.hr.empty()) continue;
    out.push_back(std::move(r));
  }
  return out;
}

bool save(const std::vector<Reading>& readings) {
  fnd::Json out = fnd::Json::array();
  for (const auto& r : readings)
    out.push_back({{"user_id", r.userId}, {"hv", r.hv}, {"lv", r.lv}, {"hr", r.hr}, {"request_id", r.requestId},
                   {"measured", r.measured}});
  const auto path = file();
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // The replace handler turns invalid UTF-8 in a value into a replacement character instead of
  // throwing. A directory that could not be made shows up here as a failed write.
  if (fnd::writeFileAtomically(path, out.dump(-1, ' ', false, fnd::Json::error_handler_t::replace))) return true;
  fnd::log("cannot keep the blood-pressure readings in " + path.string());
  return false;
}

void changed() { fnd::NotificationCenter::defaultCenter().post(kChangedNotification); }

void forget(const std::string& requestId) {
  auto readings = load();
  // The file is rewritten only when something was removed, so an unknown id leaves it untouched.
  if (std::erase_if(readings, [&](const Reading& r) { return r.requestId == requestId; }) > 0) save(readings);
}

std::int64_t signedInUser() {
  auto account = QVAccount::accountFromSandBox();
  // 0 stands for nobody signed in.
  return account ? account->user_id : 0;
}

}  // namespace

Reading keep(const std::string& hv, const std::string& lv, const std::string& hr) {
  Reading r{signedInUser(), hv, lv, hr, QVHTTPSessionManager::newRequestId(), fnd::now()};
  // Without a signed-in user the reading is returned but neither stored nor announced.
  if (r.userId == 0) return r;
  auto readings = load();
  readings.push_back(r);
  save(readings);
  changed();
  return r;
}

std::vector<Reading> ofSignedInUser() {
  const std::int64_t user = signedInUser();
  auto readings = load();
  // With nobody signed in (user 0) every reading is dropped.
  std::erase_if(readings, [&](const Reading& r) { return r.userId != user || user == 0; });
  return readings;
}

void upload(const Reading& reading, Ended ended) {
  // insert reports false for an id already present, so a second call returns before anything is
  // sent or `ended` is called.
  if (!inFlight().insert(reading.requestId).second) return;
  const fnd::Json params = {
      {"hv", reading.hv}, {"lv", reading.lv}, {"hr", reading.hr}, {"token", QVAccount::currentToken()}};
  // The callbacks copy the id, since `reading` may be gone by the time a reply comes.
  const std::string id = reading.requestId;
  QVHTTPSessionManager::POSTWithRequestId(
      BloodPressureController::kUploadPath, params, id,
      [id, ended](const net::TaskPtr&, const fnd::Json& reply) {
        // Erased before `ended` runs, so `ended` can send the same reading again.
        inFlight().erase(id);
        // Stored, or refused (no plausible reading): either way never to be sent again. A session
        // that ended keeps it for the user's next sign-in.
        if (!QVReplyStatus::isForcedLogout(reply)) forget(id);
        changed();
        if (ended) ended(&reply);
      },
      [id, ended](const net::TaskPtr&, const net::Error&) {
        // With no reply the reading stays in the file for the next uploadAll.
        inFlight().erase(id);
        changed();
        if (ended) ended(nullptr);
      });
}

void uploadAll() {
  // The list is read once; readings already on their way are skipped by upload.
  for (const auto& r : ofSignedInUser()) upload(r);
}

}  // namespace QVKeptReadings
