/*
 * Answers device-identity questions from overrides kept in one mutex-guarded State, falling back
 * to environment variables and uname. The vendor identifier is read from a per-home state file and
 * replaced by a new random UUID when it is missing or malformed. It is cached together with the
 * home it came from, so a change of home makes it read again. reset(), hooked into the process
 * reset, clears the overrides and the cache but leaves the file.
 */
#include "services/Device.h"

#include "foundation/Paths.h"
#include "foundation/ProcessReset.h"
#include "services/StateFile.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>

namespace svc::Device {

namespace {

struct State {
  std::mutex mutex;
  std::optional<std::string> carrier;
  std::optional<std::string> systemVersion;
  // The cached identifier is reused only while fnd::Paths::home() still equals this.
  std::filesystem::path idHome;  // home the cached identifier belongs to
  std::string identifier;
};

State& state() {
  static State s;
  return s;
}

std::string envOr(const char* name, std::string fallback) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : fallback;
}

bool isUuidText(const std::string& s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Accepts only upper-case hex with dashes at positions 8, 13, 18 and 23. A file holding
    // lower-case hex is therefore treated as invalid and overwritten with a new identifier.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !(std::isdigit(static_cast<unsigned char>(s[i])) ||
                               (s[i] >= 'A' && s[i] <= 'F')))
      return false;
  }
  return true;
}

std::string makeUuid() {
  std::random_device rd;
  unsigned char b[16];
  // Four 32-bit draws from random_device fill the 16 bytes, low byte first.
  for (int i = 0; i < 16; i += 4) {
    uint32_t r = rd();
    for (int k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(r >> (8 * k));
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char out[37];
  std::snprintf(out, sizeof out,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return out;
}

// "6.1.0-18-amd64" -> "6.1"
std::string leadingVersion(const std::string& release) {
  std::size_t i = 0;
  while (i < release.size() && std::isdigit(static_cast<unsigned char>(release[i]))) ++i;
  // Text that does not start with a digit gives "0". "6" gives "6", and so does "6.", because the
  // minor part is taken only when a digit follows the dot.
  if (i == 0) return "0";
  std::size_t end = i;
  if (i + 1 < release.size() && release[i] == '.' &&
      std::isdigit(static_cast<unsigned char>(release[i + 1]))) {
    end = i + 1;
    while (end < release.size() && std::isdigit(static_cast<unsigned char>(release[end]))) ++end;
  }
  return release.substr(0, end);
}

}  // namespace

std::string carrierName() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // The override wins even when it is the empty string; only nullopt falls back to the
  // environment, which is read again on every call.
  return s.carrier ? *s.carrier : envOr("BEXO_CARRIER", "");
}

void setCarrierName(std::optional<std::string> name) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.carrier = std::move(name);
}

std::string identifierForVendor() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto home = fnd::Paths::home();
  if (!s.identifier.empty() && s.idHome == home) return s.identifier;
  auto file = detail::stateFile("identifierForVendor");
  std::string id;
  if (auto bytes = detail::readFileBytes(file)) {
    id = *bytes;
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
  }
  if (!isUuidText(id)) {
    id = makeUuid();
    detail::writeFileBytes(file, id + "\n");
  }
  s.identifier = id;
  s.idHome = home;
  return id;
}

std::string machine() {
  struct utsname u {};
  if (::uname(&u) != 0) return "unknown";
  return u.machine;
}

std::string systemVersion() {
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.systemVersion) return *s.systemVersion;
  }
  // The lock has been released by this point; the environment and uname are consulted on every
  // call and not cached.
  if (const char* v = std::getenv("BEXO_SYSTEM_VERSION")) return v;
  struct utsname u {};
  if (::uname(&u) != 0) return "0";
  return leadingVersion(u.release);
}

void setSystemVersion(std::optional<std::string> version) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.systemVersion = std::move(version);
}

void reset() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.carrier.reset();
  s.systemVersion.reset();
  s.identifier.clear();
  s.idHome.clear();
}

}  // namespace svc::Device

namespace svc {
namespace {
// A namespace-scope initialiser does the registration, which hooks Device::reset into the Services
// reset layer without any call from elsewhere.
const bool deviceResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Services, [] {
  Device::reset();
});
}  // namespace
}  // namespace svc
