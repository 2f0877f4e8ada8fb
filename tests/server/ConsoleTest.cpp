// The server's console: quiet by default, each request and what it did only with --verbose.
#include "ServerHarness.h"

#include <algorithm>
#include <string>
#include <vector>

namespace bexo::server::testing {
namespace {

class ServerConsole : public ServerHarness {
 protected:
  void SetUp() override {}

  bool logged(const std::string& prefix) {
    auto lines = logLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
};

TEST_F(ServerConsole, QuietByDefaultEveryRequestWithVerbose) {
  struct Line {
    const char* prefix;
    bool quiet;  // shown without --verbose too
  };
  const Line lines[] = {
      {"seed demo: user ", true},
      {"verification code (sms) for 13912345678: ", true},
      {"seed demo push: ", false},
      {"login: phone 13912345678 ", false},
      {"blood pressure of user ", false},
      {"GET /rest/3.0/user/verification/", false},
      {"GET /rest/3.0/activity/list/ -> 200", false},
  };
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "quiet");
    startServer(true, verbose);
    std::string token = tokenFor("13912345678");
    auto reading = api("POST", "/rest/3.0/device/indicator/bp/", {{"token", token}, {"hv", "120"}, {"lv", "80"}, {"hr", "70"}});
    EXPECT_EQ(reading["status"], 0) << reading;
    ASSERT_EQ(raw("GET", "/rest/3.0/activity/list/")->status, 200);
    server_.reset();  // the request log is written once the reply is sent
    for (const Line& line : lines) EXPECT_EQ(logged(line.prefix), verbose || line.quiet) << line.prefix;
    // A token in a log is a credential: each request line keeps a short prefix of it.
    EXPECT_EQ(logged("POST /rest/3.0/device/indicator/bp/?"), verbose);
    for (const std::string& l : logLines()) EXPECT_EQ(l.find(token), std::string::npos) << l;
    std::lock_guard<std::mutex> lock(logMutex_);
    log_.clear();
  }
}

}  // namespace
}  // namespace bexo::server::testing
