#include "Device/QVScanRouting.h"

#include "Core/QVLinkEscaping.h"
#include "net/URLParts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

const std::string kServer = "http://127.0.0.1:8360";
const std::string kRoot = kServer + "/rest/3.0/";
const std::string kToken = "T0k";

struct RouteCase {
  const char* name;
  std::string code;
  std::string url;  // what the scan web page is given
  bool isLink;
};

QVScanTarget route(const std::string& code, const std::string& token = kToken) {
  return QVScanRoute(code, kRoot, kServer, token);
}

}  // namespace

TEST(QVScanRouting, EachKindOfCodeLeadsWhereItShould) {
  const std::vector<RouteCase> cases = {
      {"plain text", "扫码内容 123", "扫码内容 123", false},
      {"plain web address: no token", "http://example.com/a?b=1", "http://example.com/a?b=1", true},
      {"plain address of our own server: still no token", kServer + "/page/x", kServer + "/page/x", true},
      {"marked own link with a query", "<quovia>" + kServer + "/page/x?from=scan",
       kServer + "/page/x?from=scan&token=T0k", true},
      {"marked own link without a query", "<quovia>" + kServer + "/page/x", kServer + "/page/x?token=T0k", true},
      {"marked own origin without a path", "<quovia>" + kServer, kServer + "?token=T0k", true},
      {"all-in-one", "<quovia>aio011001#v120&m=3&n=4", kRoot + "device/aio/1001/scan/?v=120&m=3&n=4&token=T0k", true},
      {"all-in-one without &: its value runs to the end", "<quovia>aio011001#v120",
       kRoot + "device/aio/1001/scan/?v=120&token=T0k", true},
      {"all-in-one whose value is empty", "<quovia>aio011001#v", kRoot + "device/aio/1001/scan/?v=&token=T0k", true},
      {"other device", "<quovia>bp#x37#y2041&m=1", kRoot + "bp/37/scan/?v=2041&m=1&token=T0k", true},
      {"other device without &", "<quovia>bp#x37#y2041", kRoot + "bp/37/scan/?v=2041&token=T0k", true},
      {"Chinese field", "<quovia>bp#x血压#y1&m=1", kRoot + "bp/血压/scan/?v=1&m=1&token=T0k", true},
      // Marked codes whose fields cannot be cut are shown as written.
      {"the marker alone", "<quovia>", "<quovia>", false},
      {"all-in-one head cut short", "<quovia>aio#", "<quovia>aio#", false},
      {"all-in-one head only", "<quovia>aio01", "<quovia>aio01", false},
      {"all-in-one without #", "<quovia>aio011001&m=3", "<quovia>aio011001&m=3", false},
      {"all-in-one ending at its #", "<quovia>aio011001#", "<quovia>aio011001#", false},
      {"other device without #", "<quovia>bp", "<quovia>bp", false},
      {"other device with one #", "<quovia>bp#x37&m=1", "<quovia>bp#x37&m=1", false},
      {"other device ending at its second #", "<quovia>bp#x37#", "<quovia>bp#x37#", false},
      {"upper-case scheme is no marked link", "<quovia>HTTP://127.0.0.1:8360/", "<quovia>HTTP://127.0.0.1:8360/",
       false},
      // Marked links elsewhere open as they are, without the token.
      {"look-alike host", "<quovia>http://127.0.0.1.evil.example/", "http://127.0.0.1.evil.example/", true},
      {"server in the user part", "<quovia>http://127.0.0.1:8360@evil.example/", "http://127.0.0.1:8360@evil.example/",
       true},
      {"other port", "<quovia>http://127.0.0.1:8361/x", "http://127.0.0.1:8361/x", true},
      {"other scheme", "<quovia>https://127.0.0.1:8360/x", "https://127.0.0.1:8360/x", true},
      {"server only in the query", "<quovia>http://evil.example/?u=http://127.0.0.1:8360/",
       "http://evil.example/?u=http://127.0.0.1:8360/", true},
      {"no address at all", "<quovia>httpfoo", "httpfoo", true},
      // Unmarked hostile texts are text.
      {"script link", "javascript:alert(1)", "javascript:alert(1)", false},
      {"markup", "<script>alert(1)</script><b>粗体</b>", "<script>alert(1)</script><b>粗体</b>", false},
      {"empty", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = route(c.code);
    EXPECT_EQ(r.urlString, c.url);
    EXPECT_EQ(r.isLink, c.isLink);
    EXPECT_EQ(QVScanOpensLink(c.code), c.isLink);
    EXPECT_EQ(QVScanURLString(c.code, kRoot, kServer, kToken), c.url);
  }
}

// Hostile and random codes: nothing breaks, a text is shown exactly as read, and the token only
// ever travels in an address whose origin is the server's.
TEST(QVScanRouting, HostileCodesNeverLeakTheTokenNorChangeAShownText) {
  const std::string token = "SECRETTOKEN";
  std::vector<std::string> codes = {
      std::string(4096, 'a'),
      "<quovia>" + std::string(4096, '#'),
      "<quovia>aio" + std::string(4096, '&'),
      "<quovia>http://127.0.0.1:8360/" + std::string(4096, 'x'),
      std::string("<quovia>aio01\0\x01\x1f#\x7f\n&\r", 22),
      "<quovia>\xff\xfe\xc3(#\x80x#\xe4\xb8&",
      "<quovia>http://127.0.0.1:8360\xff@evil.example/",
      "<quovia>http://127.0.0.1:8360\\@evil.example/",
      "<quovia>http://127.0.0.1:8360 @evil.example/",
      "<quovia>http://127.0.0.1:8360%40evil.example/",
      "<quovia>http:/127.0.0.1:8360/",
      "<quovia>http://[::1]:8360/",
  };
  const std::vector<std::string> heads = {"", "<quovia>", "<quovia>http://", "<quovia>http://127.0.0.1:8360",
                                          "<quovia>aio", "http"};
  const std::string alphabet = std::string("#&?@:/.\\%x1 \x00\x01\x7f\xff\xc3\xa9", 19);
  std::mt19937 rng(14);
  for (int i = 0; i < 20000; ++i) {
    std::string code = heads[rng() % heads.size()];
    const int n = int(rng() % 24);
    for (int k = 0; k < n; ++k) code.push_back(alphabet[rng() % alphabet.size()]);
    codes.push_back(std::move(code));
  }
  const auto server = net::parseURL(kServer);
  ASSERT_TRUE(server);
  for (const auto& code : codes) {
    const auto r = route(code, token);
    if (!r.isLink) {
      ASSERT_EQ(r.urlString, code);
      continue;
    }
    if (r.urlString.find(token) == std::string::npos) continue;
    const auto to = net::parseURL(QVEscapeLink(r.urlString));
    ASSERT_TRUE(to) << code;
    EXPECT_EQ(to->host, server->host) << code;
    EXPECT_EQ(to->port, server->port) << code;
    EXPECT_EQ(to->scheme, server->scheme) << code;
  }
}
