#include "Device/QVScanRouting.h"

#include <optional>

#include "Core/QVLinkEscaping.h"
#include "net/URLParts.h"

namespace {

constexpr std::size_t kAioHead = 13;  // the marker, "aio" and two more characters
constexpr std::size_t kFieldSkip = 2;  // a field begins two characters after its "#"

// The whole code from its first "&" on ("" without one).
std::string andPart(const std::string& code) {
  const auto at = code.find('&');
  return at == std::string::npos ? std::string() : code.substr(at);
}

// `text` from `from` up to the first `stop` (or its end).
std::string upTo(const std::string& text, std::size_t from, char stop) {
  const auto at = text.find(stop, from);
  return text.substr(from, at == std::string::npos ? std::string::npos : at - from);
}

// Where the field after the "#" at or after `from` begins; none when there is no such "#" or the
// text ends before the field can begin.
std::optional<std::size_t> nextField(const std::string& text, std::size_t from) {
  const auto hash = text.find('#', from);
  if (hash == std::string::npos || hash + kFieldSkip > text.size()) return std::nullopt;
  return hash + kFieldSkip;
}

// The token may only travel to the server itself. The address is judged as the page will load
// it (escaped), by the same parser the HTTP client uses.
bool sameOrigin(const std::string& link, const std::string& serverAddress) {
  const auto a = net::parseURL(QVEscapeLink(link));
  const auto b = net::parseURL(serverAddress);
  return a && b && a->scheme == b->scheme && a->host == b->host && a->port == b->port;
}

std::optional<std::string> aioURL(const std::string& code, const std::string& apiRoot) {
  if (code.size() < kAioHead) return std::nullopt;
  const std::string c = code.substr(kAioHead);
  const auto second = nextField(c, 0);
  if (!second) return std::nullopt;
  return apiRoot + "device/aio/" + upTo(c, 0, '#') + "/scan/?v=" + upTo(c, *second, '&') + andPart(code);
}

std::optional<std::string> deviceURL(const std::string& code, const std::string& apiRoot) {
  const std::string c = code.substr(kQVScanMarker.size());
  const auto second = nextField(c, 0);
  if (!second) return std::nullopt;
  const auto third = nextField(c, *second);
  if (!third) return std::nullopt;
  return apiRoot + upTo(c, 0, '#') + "/" + upTo(c, *second, '#') + "/scan/?v=" + upTo(c, *third, '&') +
         andPart(code);
}

}  // namespace

QVScanTarget QVScanRoute(const std::string& code, const std::string& apiRoot, const std::string& serverAddress,
                         const std::string& token) {
  if (!code.starts_with(kQVScanMarker)) return {code, code.starts_with("http")};
  const std::string rest = code.substr(kQVScanMarker.size());
  if (rest.starts_with("http")) {
    if (!sameOrigin(rest, serverAddress)) return {rest, true};
    return {rest + (rest.find('?') == std::string::npos ? "?token=" : "&token=") + token, true};
  }
  const auto url = rest.starts_with("aio") ? aioURL(code, apiRoot) : deviceURL(code, apiRoot);
  if (!url) return {code, false};
  return {*url + "&token=" + token, true};
}

std::string QVScanURLString(const std::string& code, const std::string& apiRoot, const std::string& serverAddress,
                            const std::string& token) {
  return QVScanRoute(code, apiRoot, serverAddress, token).urlString;
}

bool QVScanOpensLink(const std::string& code) { return QVScanRoute(code, "", "", "").isLink; }
