// --clock: the local time the server's clock starts at.
#include "Clock.h"
#include "ServerHarness.h"
#include "ServerProcess.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

namespace bexo::server::testing {
namespace {

// The process's TZ for the test's length.
class ZoneGuard {
 public:
  // Calls tzset so the conversions that follow use the new zone.
  explicit ZoneGuard(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  // Sets TZ back to UTC, not to whatever it was before, so every test after this one runs in UTC.
  ~ZoneGuard() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST(ServerClock, ReadsALocalTimeInTheProcessZone) {
  // The guard has to outlive the loop, because parseLocalTime reads the text as a local time in
  // the process's zone.
  ZoneGuard zone("America/New_York");
  struct Case {
    const char* text;
    std::optional<std::int64_t> epoch;
  };
  // A nullopt epoch means the text is refused. That covers a missing time, single-digit fields, a
  // T separator, a trailing blank, and out-of-range fields such as month 13, February 29 in a
  // non-leap year, April 31, hour 24, minute 60 and second 60.
  const Case cases[] = {
      {"2026-01-07 10:00", 1767798000},     // 15:00 UTC (EST, -5)
      {"2026-01-07 10:00:30", 1767798030},
      {"2026-07-07 10:00", 1783432800},     // 14:00 UTC (EDT, -4)
      {"2028-02-29 00:00", 1835413200},
      {"", std::nullopt},
      {"2026-01-07", std::nullopt},
      {"2026-1-7 10:00", std::nullopt},
      {"2026-01-07T10:00", std::nullopt},
      {"2026-01-07 10:00 ", std::nullopt},
      {"2026-13-01 10:00", std::nullopt},
      {"2026-02-29 10:00", std::nullopt},
      {"2026-04-31 10:00", std::nullopt},
      {"2026-01-07 24:00", std::nullopt},
      {"2026-01-07 10:60", std::nullopt},
      {"2026-01-07 10:00:60", std::nullopt},
  };
  // The text is quoted so an empty string or a trailing blank shows up in the failure.
  for (const auto& c : cases) EXPECT_EQ(parseLocalTime(c.text), c.epoch) << "\"" << c.text << "\"";
}

// A signed call to a server started as a program.
nlohmann::json call(int port, const std::string& method, const std::string& path, const Params& params) {
  httplib::Client c("127.0.0.1", port);
  // URL encoding is off, so the query goes out exactly as queryText built it.
  c.set_url_encode(false);
  c.set_read_timeout(10);
  // The signature covers the method, the full URL without its query, and the parameters, and it
  // travels in a sign header. Both methods carry the parameters in the query; a POST sends an
  // empty form body.
  std::string sign = signature(method, "http://127.0.0.1:" + std::to_string(port) + path, params);
  std::string target = path + "?" + queryText(params);
  auto res = method == "GET" ? c.Get(target.c_str(), {{"sign", sign}})
                             : c.Post(target.c_str(), {{"sign", sign}}, "", "application/x-www-form-urlencoded");
  // With no response the result is a null JSON. A body that does not parse gives a discarded value
  // rather than an exception from parse.
  return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
}

// Started at 10:00 in New York it is 23:00 in China, where the server keeps its dates: a user
// who signs up then is registered that day at that hour.
TEST(ServerClock, TheProgramStartsItsClockAtTheGivenLocalTime) {
  serverprocess::ServerProcess server({"--port", "0", "--clock", "2026-01-07 10:00"},
                                      {{"TZ", "America/New_York"}});
  int p = server.port();
  ASSERT_GT(p, 0) << server.err();
  const std::string phone = "13912345678";
  EXPECT_EQ(call(p, "GET", "/rest/3.0/user/verification/", {{"phone", phone}})["status"], 0);
  // The verification code is read from the server's error output; the regex group holds its six
  // digits.
  std::string code =
      server.awaitOutput("err", std::regex("verification code \\(sms\\) for " + phone + ": ([0-9]{6})"));
  auto login = call(p, "POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", code}});
  ASSERT_EQ(login["status"], 0) << login;
  std::string registered = login["result"]["user"]["register_time"];
  // The first ten characters of register_time are the year, month, day and hour.
  EXPECT_EQ(registered.substr(0, 10), "2026010723") << registered;
}

TEST(ServerClock, ABadTimeIsRefusedWithExitCode2) {
  // An impossible date and text that is not a date at all must both end the program with exit code
  // 2 and an error naming the option.
  for (const char* clock : {"2026-02-30 10:00", "tomorrow"}) {
    serverprocess::ServerProcess server({"--port", "0", "--clock", clock});
    EXPECT_EQ(server.exitCode(), 2) << clock;
    EXPECT_NE(server.err().find("--clock"), std::string::npos) << clock;
  }
  serverprocess::ServerProcess missing({"--port", "0", "--clock"});
  EXPECT_EQ(missing.exitCode(), 2);
}

}  // namespace
}  // namespace bexo::server::testing
