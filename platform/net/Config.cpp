/*
 * Keeps the process-wide server, image-host and partner addresses behind one mutex, and reads each
 * address from its environment variable, trailing slashes removed, the first time any of them is
 * asked for. Getters return copies taken under the lock, so a setter on another thread cannot tear
 * a read. The partner address is worked out at every call: it follows the current server address
 * unless an environment value or setPartnerAddress has named one. hostAndPort parses an address
 * text into a host and a port without using the stored values.
 */
#include "net/Config.h"

#include "foundation/Text.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace net {

namespace {

constexpr const char* kDefaultServer = "http://127.0.0.1:8360";
constexpr const char* kDefaultImageHost = "http://127.0.0.1:8360";

std::string withoutTrailingSlash(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

std::string fromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  // A variable that is unset or set to the empty string counts as absent, and the fallback is
  // used.
  return withoutTrailingSlash(value && *value ? value : fallback);
}

std::optional<std::string> optionalFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so the partner keeps following the server.
  if (!value || !*value) return std::nullopt;
  return withoutTrailingSlash(value);
}

struct Addresses {
  std::mutex mutex;
  std::string server = fromEnvironment("BEXO_SERVER", kDefaultServer);
  std::string images = fromEnvironment("BEXO_IMAGE_HOST", kDefaultImageHost);
  // None: whatever the server is.
  std::optional<std::string> partner = optionalFromEnvironment("BEXO_PARTNER");
};

Addresses& addresses() {
  // Built on first call (the language makes a function-local static thread-safe to initialize) and
  // never deleted, so no destructor runs at exit.
  static Addresses* a = new Addresses;  // outlives every thread that may still ask at exit
  return *a;
}

}  // namespace

std::string serverAddress() {
  auto& a = addresses();
  std::lock_guard lock(a.mutex);
  return a.server;
}

std::string imageHost() {
  auto& a = addresses();
  std::lock_guard lock(a.mutex);
  return a.images;
}

void setServerAddress(std::string address) {
  auto& a = addresses();
  std::lock_guard lock(a.mutex);
  a.server = std::move(address);
}

void setImageHost(std::string address) {
  auto& a = addresses();
  std::lock_guard lock(a.mutex);
  a.images = std::move(address);
}

std::string partnerAddress() {
  auto& a = addresses();
  std::lock_guard lock(a.mutex);
  return a.partner.value_or(a.server);
}

void setPartnerAddress(std::string address) {
  auto& a = addresses();
  std::lock_guard lock(a.mutex);
  a.partner = std::move(address);
}

bool hostAndPort(const std::string& address, std::string& host, int& port) {
  std::string rest = address;
  int defaultPort = 80;
  auto scheme = rest.find("://");
  if (scheme != std::string::npos) {
    if (fnd::asciiLower(rest.substr(0, scheme)) == "https") defaultPort = 443;
    rest = rest.substr(scheme + 3);
  }
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  std::string portText;
  if (!rest.empty() && rest.front() == '[') {  // IPv6 literal
    auto close = rest.find(']');
    if (close == std::string::npos) return false;
    host = rest.substr(1, close - 1);
    if (close + 1 < rest.size() && rest[close + 1] == ':') portText = rest.substr(close + 2);
  } else {
    auto colon = rest.rfind(':');
    // With no colon, rfind gives npos and substr keeps the whole text as the host.
    host = rest.substr(0, colon);
    if (colon != std::string::npos) portText = rest.substr(colon + 1);
  }
  if (host.empty()) return false;
  port = defaultPort;
  // A trailing colon with no digits, as in "h:", leaves portText empty and keeps the default port.
  if (!portText.empty()) {
    int value = 0;
    for (char c : portText) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + (c - '0');
      // Checked after each digit, so value never passes 65536 and the int cannot overflow.
      if (value > 65535) return false;
    }
    port = value;
  }
  return true;
}

}  // namespace net
