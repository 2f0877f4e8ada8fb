#pragma once
// What the end-to-end tests share: the stand-in server and the app as child processes, each
// with its own temporary database and home, scripts in and dumps out, and read-only queries
// on the server's database.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <httplib.h>
#include <cairo.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FaultProxy.h"
#include "Spawn.h"
#include "TestPaths.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls `done` until it holds or the time is up.
inline bool eventually(const std::function<bool()>& done, std::chrono::seconds timeout = 30s) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

inline std::string readText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class TempFolder {
 public:
  TempFolder() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("bexo-e2e-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A child process with its output going to files.
class Child {
 public:
  Child(std::vector<std::string> argv, const std::map<std::string, std::string>& env, const fs::path& out,
        const fs::path& err) {
    pid_ = testspawn::spawn(argv, env, out, err);
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit code, or none when it has not ended within the time (it is then killed).
  std::optional<int> wait(std::chrono::seconds timeout) {
    if (pid_ < 0) return 127;  // as a shell reports a program it cannot start
    int status = 0;
    if (!eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout)) return std::nullopt;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void terminate() {
    if (pid_ > 0 && !exited_) kill(pid_, SIGTERM);
  }
  // A process that hangs is made to crash, so that the sanitizer reports where it stood.
  void crash() {
    if (pid_ > 0 && !exited_) kill(pid_, SIGSEGV);
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

// Read-only queries on the server's database.
class Database {
 public:
  explicit Database(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  ~Database() {
    if (db_) sqlite3_close(db_);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  bool isOpen() const { return db_ != nullptr; }
  // The first row's columns as texts (NULL as ""); none when there is no row.
  std::optional<std::vector<std::string>> row(const std::string& sql, int columns) {
    sqlite3_stmt* stmt = nullptr;
    if (!db_ || sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return std::nullopt;
    std::optional<std::vector<std::string>> out;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      out.emplace();
      for (int i = 0; i < columns; ++i) {
        const unsigned char* t = sqlite3_column_text(stmt, i);
        out->push_back(t ? reinterpret_cast<const char*>(t) : "");
      }
    }
    sqlite3_finalize(stmt);
    return out;
  }
  std::string value(const std::string& sql) {
    auto r = row(sql, 1);
    return r ? (*r)[0] : "<no row>";
  }

 private:
  sqlite3* db_ = nullptr;
};

struct AppRun {
  int code = -1;
  std::string out, err;
};

class AppE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testpaths::serverBinary().empty()) GTEST_SKIP() << "bexo-server is not built";
    std::vector<std::string> args{testpaths::serverBinary(), "--port", "0", "--db", (tmp / "server.sqlite").string(),
                                  "--seed", "demo"};
    args.insert(args.end(), serverArgs.begin(), serverArgs.end());
    server_ = std::make_unique<Child>(args, childEnv, tmp / "server.out", tmp / "server.log");
    const std::regex portLine(R"(port (\d+))");
    eventually([&] {
      std::smatch m;
      std::string out = readText(tmp / "server.out");
      if (std::regex_search(out, m, portLine)) port = std::stoi(m[1]);
      return port > 0;
    });
    ASSERT_GT(port, 0) << "the server did not start: " << readText(tmp / "server.log");
  }

  void TearDown() override {
    if (!server_) return;
    server_->terminate();
    server_->wait(30s);
    server_.reset();
  }

  std::string serverAddress() const { return "http://127.0.0.1:" + std::to_string(port); }

  // Runs bexo-app headless with the script in the home folder.
  AppRun app(const std::string& home, const std::string& script, const std::vector<std::string>& extraArgs = {}) {
    static int n = 0;
    const std::string name = "run" + std::to_string(++n);
    std::ofstream(tmp / (name + ".script")) << script;
    std::map<std::string, std::string> env = childEnv;
    env["BEXO_SERVER"] = appServer.empty() ? serverAddress() : appServer;
    env["BEXO_IMAGE_HOST"] = serverAddress();
    // The app is built with the sanitizers: font caches live for the process by design.
    if (!std::getenv("LSAN_OPTIONS"))
      env["LSAN_OPTIONS"] = "suppressions=" + testpaths::lsanSuppressions();
    std::vector<std::string> args{testpaths::appBinary(), "--headless", "--script", (tmp / (name + ".script")).string(),
                                  "--home", (tmp / home).string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    Child child(args, env, tmp / (name + ".out"), tmp / (name + ".err"));
    AppRun r;
    auto code = child.wait(120s);
    if (!code) {
      child.crash();
      child.wait(30s);
    }
    r.code = code.value_or(-1);
    r.out = readText(tmp / (name + ".out"));
    r.err = readText(tmp / (name + ".err"));
    if (!code) {
      const std::size_t tail = std::min<std::size_t>(r.out.size(), 3000);
      r.err += "\n[the run did not end within 120 s; its output ended with]\n" + r.out.substr(r.out.size() - tail);
    }
    return r;
  }

  // The newest code the server logged for the phone, once there is one ("" if none comes).
  std::string loggedCode(const std::string& phone) {
    std::regex line("verification code \\(sms\\) for " + phone + ": (\\d+)");
    std::string code;
    eventually([&] {
      std::string log = readText(tmp / "server.log");
      for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) code = (*it)[1];
      return !code.empty();
    });
    return code;
  }

  // The first row of the query once `done` holds for it, read while the server runs; the last
  // row read (or none) when it never does.
  std::optional<std::vector<std::string>> awaitRow(
      Database& db, const std::string& sql, int columns,
      const std::function<bool(const std::vector<std::string>&)>& done = [](const auto&) { return true; }) {
    std::optional<std::vector<std::string>> row;
    eventually([&] {
      row = db.row(sql, columns);
      return row && done(*row);
    });
    return row;
  }

  // A change to the server's database made before the app asks for it.
  void execute(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((tmp / "server.sqlite").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // The push registration id the app's home keeps.
  std::string registrationId(const std::string& home) {
    auto j = nlohmann::json::parse(readText(tmp / home / "System" / "Push.json"), nullptr, false);
    return j.is_object() && j.contains("registrationID") ? j["registrationID"].get<std::string>() : "";
  }

  // Where the app sends its calls when not straight to the server (images still come from it).
  std::string appServer;
  // Set before SetUp runs: more options for the server, and the environment of both programs.
  std::vector<std::string> serverArgs;
  std::map<std::string, std::string> childEnv;

  TempFolder tmp;
  int port = 0;
  std::unique_ptr<Child> server_;
};

// A PNG file's pixels, for looking at what a screenshot shows.
// The app's calls go through a fault proxy in the test's process, in China time; the server's
// database is open for reading.
class ProxiedAppE2ETest : public AppE2ETest {
 protected:
  ProxiedAppE2ETest() { childEnv["TZ"] = "Asia/Shanghai"; }
  void SetUp() override {
    AppE2ETest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    db = std::make_unique<Database>(tmp / "server.sqlite");
    ASSERT_TRUE(db->isOpen());
    proxy = std::make_unique<FaultProxy>("127.0.0.1", port);
    ASSERT_TRUE(proxy->listening());
    appServer = proxy->baseUrl();
  }
  void TearDown() override {
    proxy.reset();
    db.reset();
    AppE2ETest::TearDown();
  }

  std::unique_ptr<Database> db;
  std::unique_ptr<FaultProxy> proxy;
};

class Picture {
 public:
  explicit Picture(const fs::path& file) : surface_(cairo_image_surface_create_from_png(file.c_str())) {}
  ~Picture() { cairo_surface_destroy(surface_); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  // The pixel at (x, y) as 0xRRGGBB.
  uint32_t at(int x, int y) const {
    uint32_t p;
    std::memcpy(&p, cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_) + x * 4, 4);
    return p & 0xffffff;
  }
  // How many pixels of the rectangle (in pixels) the test accepts.
  int count(int x0, int y0, int x1, int y1, const std::function<bool(int r, int g, int b)>& test) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height(), y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width(), x1); ++x) {
        uint32_t p;
        std::memcpy(&p, data + y * stride + x * 4, 4);
        if (test(int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff))) ++n;
      }
    return n;
  }

 private:
  cairo_surface_t* surface_;
};

inline std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::string repeat(const std::string& step, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += step;
  return out;
}

// One of the pictures the camera and photo library stand-ins offer.
inline std::string samplePhoto(const std::string& name) { return testpaths::resourceDir() + "/SamplePhotos/" + name; }

// Reading what a script's `dump` wrote.
namespace screen {

// The dumps of a run, in order: each starts with the app's window, listed first.
inline std::vector<std::string> dumpsOf(const std::string& out) {
  std::vector<std::string> dumps;
  const std::string appWindow = "Window (0,0,375,667)\n";
  for (auto at = out.find(appWindow); at != std::string::npos;) {
    auto next = out.find("\n" + appWindow, at);
    dumps.push_back(out.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
    at = next == std::string::npos ? next : next + 1;
  }
  return dumps;
}

// The text of the first view with that identifier in a dump ("<none>" without one).
inline std::string textOf(const std::string& dump, const std::string& identifier) {
  std::smatch m;
  if (!std::regex_search(dump, m, std::regex("#" + identifier + R"re( \([^)]*\)(?: "([^"]*)")?)re")))
    return "<none>";
  return m[1];
}

struct Frame {
  double x = 0, y = 0, w = 0, h = 0;
};

struct Shown {
  Frame frame;
  std::string text;
};

// The views with that identifier, top first (text "" for those without).
inline std::vector<Shown> shownOf(const std::string& dump, const std::string& identifier) {
  std::vector<Shown> out;
  const std::regex line("#" + identifier +
                        R"re( \(([-0-9.]+),([-0-9.]+),([-0-9.]+),([-0-9.]+)\)(?: "((?:[^"\\]|\\.)*)")?)re");
  for (std::sregex_iterator it(dump.begin(), dump.end(), line), end; it != end; ++it)
    out.push_back({{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])}, (*it)[5]});
  std::sort(out.begin(), out.end(), [](const Shown& a, const Shown& b) {
    return std::pair(a.frame.y, a.frame.x) < std::pair(b.frame.y, b.frame.x);
  });
  return out;
}

// The texts of the views with that identifier, top first ("" for those without).
inline std::vector<std::string> textsOf(const std::string& dump, const std::string& identifier) {
  std::vector<std::string> out;
  for (const auto& v : shownOf(dump, identifier)) out.push_back(v.text);
  return out;
}

// The lines of the view with that identifier and of the views inside it.
inline std::string subtree(const std::string& dump, const std::string& identifier) {
  const auto at = dump.find(" #" + identifier + " (");
  if (at == std::string::npos) return "";
  const auto start = dump.rfind('\n', at) + 1;
  const auto depth = dump.find_first_not_of(' ', start) - start;
  auto end = dump.find('\n', at);
  while (end != std::string::npos && end + 1 < dump.size()) {
    const auto next = end + 1;
    if (dump.find_first_not_of(' ', next) - next <= depth) break;
    end = dump.find('\n', next);
  }
  return dump.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

inline std::string title(const std::string& text) { return "NavigationTitle (0,20,375,44) \"" + text + "\""; }

}  // namespace screen

// The intro pages, then the login screen (the swipe's paging settles on the app's clock).
inline const std::string kToTheLoginScreen = R"(# the intro pages
dump
swipe 300 300 40 300
wait-still
tap #loginPress
wait-for 获取验证码 30
dump
)";

// On the login screen: the phone number, its code, the login button.
inline std::string signInWith(const std::string& phone, const std::string& code) {
  return "tap #phoneNumTextField\ntype " + phone + "\ntap #captchaTextField\ntype " + code + "\ntap #loginBtn\n";
}

inline const std::string kSignInDemoUser = kToTheLoginScreen + signInWith("13800000000", "123456") + "wait-for 圈子 30\ndump\n";

// A new phone asks for its code; the server logs the code (loggedCode) before it answers.
inline std::string askForCode(const std::string& phone) {
  return kToTheLoginScreen + "tap #phoneNumTextField\ntype " + phone +
         "\ntap #captchaBtn\nwait-for 短信验证码发送成功 30\n";
}

// The launch after askForCode opens the login screen (nobody signed in, version seen): the phone
// signs in with its code.
inline std::string signInWithCode(const std::string& phone, const std::string& code) {
  return "wait-for 获取验证码 30\n" + signInWith(phone, code);
}

// The sign-in message takes every touch for 1.5 s on the app's clock from the reply that also
// shows the tab frame: after a sign-in, before the first tap.
inline const std::string kPastSignInMessage = "wait 1.5\n";

// The demo world's user, the one kSignInDemoUser signs in.
inline constexpr int kDemoUser = 10001;

// Until the screen is at rest: the replies in, what they changed drawn, the animations and
// scrolling over (a pinned clock moves through them). kSettle1s is the same step.
inline const std::string kSettle = "wait-still 15\n";
inline const std::string kSettle1s = kSettle;

// The navigation bar's back button, and the page below once it has settled.
inline const std::string kBack = "tap 16 42\n" + kSettle;
inline const std::string kBackAndSettle = kBack;

// The signed-in home once its replies are in and the sign-in message has gone (it shows 1.5 s on
// the app's clock).
inline const std::string kHomeReady = "wait-for 健走 30\nwait 2\nwait-still 10\n";

// A common task page covers the window with its first-run guide once its data is in, once a home:
// the step makes sure the guide is there rather than tap the page, then taps it away.
inline const std::string kPastCommonGuide = "wait-still 10\nwait-for #mealsCoverView 10\ntap 187 600\nwait-still\n";
// The sport pages do the same with their own guide.
inline const std::string kPastSportGuide = "wait-still 10\nwait-for #stepCoverView 10\ntap 187 600\nwait-still\n";

inline const std::string kToDiscovery =
    kSignInDemoUser + kPastSignInMessage + kSettle + "tap 发现\nwait-for 健康小助手 30\n" + kSettle;

// The task walks' day in China time, a Wednesday: its morning, where both programs' clocks start
// unless a walk needs another hour, and the day as the server stores it.
inline const char* const kToday = "2026-03-04 10:00";
inline const std::string kTodayKey = "20260304";

}  // namespace e2e
