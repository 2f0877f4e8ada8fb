/*
 * Tests the network address settings: the server, image-host and partner addresses default to the
 * environment or a local address, setters replace them, the partner address follows the server
 * until it is given one of its own, and hostAndPort splits an address into host and port. The
 * setters change settings held by the process, so tests that read defaults expect no setter to
 * have run before them.
 */
#include "net/Config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Config, DefaultsPointAtTheLocalStandInUnlessTheEnvironmentSaysOtherwise) {
  const char* env = std::getenv("BEXO_SERVER");
  std::string expected = env && *env ? env : "http://127.0.0.1:8360";
  while (!expected.empty() && expected.back() == '/') expected.pop_back();
  EXPECT_EQ(net::serverAddress(), expected);
  const char* images = std::getenv("BEXO_IMAGE_HOST");
  if (!images || !*images) {
    // The image host is only checked against its default when its own variable is unset.
    EXPECT_EQ(net::imageHost(), "http://127.0.0.1:8360");
  }
  // The server serves the diet-content partner's documents too.
  const char* partner = std::getenv("BEXO_PARTNER");
  if (!partner || !*partner) {
    EXPECT_EQ(net::partnerAddress(), net::serverAddress());
  }
}

TEST(Config, SettersOverride) {
  net::setServerAddress("http://127.0.0.1:9999");
  net::setImageHost("http://127.0.0.1:9998");
  EXPECT_EQ(net::serverAddress(), "http://127.0.0.1:9999");
  EXPECT_EQ(net::imageHost(), "http://127.0.0.1:9998");
}

TEST(Config, ThePartnerFollowsTheServerUntilGivenAnAddressOfItsOwn) {
  const char* partner = std::getenv("BEXO_PARTNER");
  // A partner address from the environment would stop it following the server, so the test cannot
  // hold then.
  if (partner && *partner) GTEST_SKIP() << "BEXO_PARTNER is set";
  net::setServerAddress("http://127.0.0.1:9997");
  EXPECT_EQ(net::partnerAddress(), "http://127.0.0.1:9997");
  net::setPartnerAddress("http://127.0.0.1:9996");
  // Once the partner has its own address, moving the server no longer moves it.
  net::setServerAddress("http://127.0.0.1:9995");
  EXPECT_EQ(net::partnerAddress(), "http://127.0.0.1:9996");
}

TEST(Config, HostAndPortOfAnAddress) {
  struct Case {
    const char* address;
    bool ok;
    const char* host;
    int port;
  };
  // http defaults to port 80 and https to 443, user info before "@" is dropped, IPv6 brackets are
  // removed, and a port above 65535 or an empty host makes the split fail.
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8360", true, "127.0.0.1", 8360},
      {"http://example.com/rest/3.0/", true, "example.com", 80},
      {"https://example.com", true, "example.com", 443},
      {"http://user@h:81/x", true, "h", 81},
      {"http://[::1]:8080/", true, "::1", 8080},
      {"http://h:99999", false, "", 0},
      {"http://:80", false, "", 0},
  };
  for (auto& c : cases) {
    std::string host;
    int port = 0;
    EXPECT_EQ(net::hostAndPort(c.address, host, port), c.ok) << c.address;
    // On failure the outputs are left unchecked; only a successful split promises a host and port.
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.address;
      EXPECT_EQ(port, c.port) << c.address;
    }
  }
}

}  // namespace
