// --clock: the local time the server's clock starts at.
#include "Clock.h"
#include "ServerHarness.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

namespace bexo::server::testing {
namespace {

namespace fs = std::filesystem;

// The process's TZ for the test's length.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

std::string readText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(ServerClock, ReadsALocalTimeInTheProcessZone) {
  ZoneGuard zone("America/New_York");
  struct Case {
    const char* text;
    std::optional<std::int64_t> epoch;
  };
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
  for (const auto& c : cases) EXPECT_EQ(parseLocalTime(c.text), c.epoch) << "\"" << c.text << "\"";
}

// bexo-server in a child process in New York, its log in a file.
class ClockedServer {
 public:
  explicit ClockedServer(const std::string& clock) {
    char tmpl[] = "/tmp/bexo-server-clock-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
    std::vector<std::string> args = {BEXO_SERVER_BINARY, "--db", (dir_ / "server.db").string(), "--port", "0",
                                      "--clock", clock};
    pid_ = fork();
    if (pid_ == 0) {
      setenv("TZ", "America/New_York", 1);
      int out = open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open((dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ClockedServer() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Polls the log until `re` matches; the server answers in real time.
  std::string awaitLog(const std::string& file, const std::regex& re) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      std::smatch m;
      std::string text = readText(dir_ / file);
      if (std::regex_search(text, m, re)) return m[1];
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }

  nlohmann::json call(int port, const std::string& method, const std::string& path, const Params& params) {
    httplib::Client c("127.0.0.1", port);
    c.set_url_encode(false);
    c.set_read_timeout(10);
    std::string sign = signature(method, "http://127.0.0.1:" + std::to_string(port) + path, params);
    std::string target = path + "?" + queryText(params);
    auto res = method == "GET" ? c.Get(target.c_str(), {{"sign", sign}})
                               : c.Post(target.c_str(), {{"sign", sign}}, "", "application/x-www-form-urlencoded");
    return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
};

// Started at 10:00 in New York it is 23:00 in China, where the server keeps its dates: a user
// who signs up then is registered that day at that hour.
TEST(ServerClock, TheProgramStartsItsClockAtTheGivenLocalTime) {
  ClockedServer server("2026-01-07 10:00");
  std::string port = server.awaitLog("out", std::regex("^port (\\d+)\n"));
  ASSERT_FALSE(port.empty());
  int p = std::stoi(port);
  const std::string phone = "13912345678";
  EXPECT_EQ(server.call(p, "GET", "/rest/3.0/user/verification/", {{"phone", phone}})["status"], 0);
  std::string code = server.awaitLog("err", std::regex("verification code \\(sms\\) for " + phone + ": ([0-9]{6})"));
  auto login = server.call(p, "POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", code}});
  ASSERT_EQ(login["status"], 0) << login;
  std::string registered = login["result"]["user"]["register_time"];
  EXPECT_EQ(registered.substr(0, 10), "2026010723") << registered;
}

TEST(ServerClock, ABadTimeIsRefusedWithExitCode2) {
  for (const char* args : {"--clock '2026-02-30 10:00'", "--clock tomorrow", "--clock"}) {
    std::string cmd = std::string(BEXO_SERVER_BINARY) + " " + args + " >/dev/null 2>/tmp/bexo-clock-err-" +
                      std::to_string(getpid());
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    fs::path err = "/tmp/bexo-clock-err-" + std::to_string(getpid());
    EXPECT_NE(readText(err).find("--clock"), std::string::npos) << args;
    fs::remove(err);
  }
}

}  // namespace
}  // namespace bexo::server::testing
