// --clock: the local time a run starts at, and what a headless run on it shows of the stored
// local notifications.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "HostTestSupport.h"
#include "TestPaths.h"
#include "foundation/Date.h"
#include "host/Run.h"

namespace {

// The process's TZ for the test's length.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    setenv("TZ", zone, 1);
    fnd::resetDeviceTimeZone();
  }
  ~ZoneGuard() {
    setenv("TZ", "UTC", 1);
    fnd::resetDeviceTimeZone();
  }
};

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

TEST(ClockOption, ReadsALocalTimeInTheProcessZone) {
  ZoneGuard zone("Asia/Shanghai");
  struct Case {
    const char* text;
    std::optional<double> utc;  // the same wall time read in UTC, shifted by the zone's 8 hours
  };
  auto utc = [](int y, int mo, int d, int h, int mi, int s = 0) { return fnd::makeDate(y, mo, d, h, mi, s, "UTC"); };
  const Case cases[] = {
      {"2026-01-07 10:00", utc(2026, 1, 7, 2, 0)},
      {"2026-01-07 10:00:30", utc(2026, 1, 7, 2, 0, 30)},
      {"2026-01-01 00:00", utc(2025, 12, 31, 16, 0)},
      {"2028-02-29 23:59:59", utc(2028, 2, 29, 15, 59, 59)},
      {"", std::nullopt},
      {"2026-01-07", std::nullopt},
      {"10:00", std::nullopt},
      {"2026-1-7 10:00", std::nullopt},
      {"2026-01-07T10:00", std::nullopt},
      {"2026-01-07  10:00", std::nullopt},
      {" 2026-01-07 10:00", std::nullopt},
      {"2026-01-07 10:00 ", std::nullopt},
      {"2026-01-07 10:00:5", std::nullopt},
      {"2026-01-07 10", std::nullopt},
      {"2026-13-01 10:00", std::nullopt},
      {"2026-00-10 10:00", std::nullopt},
      {"2026-02-29 10:00", std::nullopt},
      {"2026-04-31 10:00", std::nullopt},
      {"2026-01-07 24:00", std::nullopt},
      {"2026-01-07 10:60", std::nullopt},
      {"2026-01-07 10:00:60", std::nullopt},
      {"２０２６-01-07 10:00", std::nullopt},
      {"tomorrow", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = host::parseClockStart(c.text);
    ASSERT_EQ(got.has_value(), c.utc.has_value()) << "\"" << c.text << "\"";
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.utc) << c.text;
    }
  }
}

// A relaunch on a manual clock set just before a stored reminder: the host arms what is stored
// before anything schedules again, and the headless host shows it as a banner that dumps and
// wait-for see, at its time and not before. Run in Shanghai, where the start reads 8 hours
// earlier than in UTC (read as UTC the reminder would be long past and show at once).
TEST(ClockOption, AStoredNotificationFiresAtItsTimeAfterARelaunch) {
  TempDir dir;
  double fire = *fnd::makeDate(2026, 1, 7, 2, 1, 0, "UTC");  // 10:01 in Shanghai
  std::filesystem::create_directories(dir / "home/System");
  std::ofstream(dir / "home/System/LocalNotifications.json")
      << R"({"nextIdentifier":2,"notifications":[{"identifier":"LN1","fireDate":)" << std::to_string(fire)
      << R"(,"timeZone":"","repeat":"week","alertBody":"Bexo提醒您:喝水","soundName":"default",)"
      << R"("userInfo":{"CREATKEY":"k1"}}]})";
  std::ofstream(dir / "run.script") << "wait-for 养成健康好习惯 30\n"
                                       "dump\n"
                                       "wait 59\n"
                                       "dump\n"
                                       "wait 1\n"
                                       "wait-for Bexo提醒您:喝水 5\n"
                                       "dump\n";
  std::string cmd = "env TZ=Asia/Shanghai '" + testpaths::appBinary() + "' --home '" + (dir / "home").string() +
                    "' --demo --headless --clock '2026-01-07 10:00' --script '" + (dir / "run.script").string() +
                    "' >'" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
  int status = std::system(cmd.c_str());
  std::string out = slurp(dir / "out.txt");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << slurp(dir / "err.txt") << out;
  EXPECT_EQ(count(out, "\"Bexo提醒您:喝水\""), 1) << "shown in the last dump only:\n" << out;
  EXPECT_NE(out.find("View #hostBanner"), std::string::npos) << out;
  // Weekly: it moved on to next week in the store.
  std::string stored = slurp(dir / "home/System/LocalNotifications.json");
  EXPECT_NE(stored.find(std::to_string(static_cast<long long>(fire + 7 * 86400))), std::string::npos) << stored;
}

TEST(ClockOption, ABadTimeIsRefusedWithExitCode2) {
  TempDir dir;
  for (const char* args : {"--clock '2026-02-30 10:00'", "--clock tomorrow", "--clock"}) {
    std::string cmd = "'" + testpaths::appBinary() + "' --home '" + (dir / "home").string() + "' --demo --headless --script x " +
                      args + " >/dev/null 2>'" + (dir / "err.txt").string() + "'";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    std::string err = slurp(dir / "err.txt");
    EXPECT_NE(err.find("bexo-app: --clock"), std::string::npos) << args << ": " << err;
    EXPECT_NE(err.find("usage: bexo-app"), std::string::npos) << err;
  }
}
