#pragma once
// The pieces of an absolute http(s) URL, read with libcurl's URL parser.
#include <optional>
#include <string>

namespace net {

struct URLParts {
  std::string scheme;  // lower case
  std::string host;    // lower case, IPv6 without brackets
  int port = 0;        // the scheme's port when none is written
  std::string path;    // "/" at least
  std::string query;   // without "?"
};

std::optional<URLParts> parseURL(const std::string& url);

// True for an IPv4 or IPv6 address literal.
bool isIPAddress(const std::string& host);

}  // namespace net
