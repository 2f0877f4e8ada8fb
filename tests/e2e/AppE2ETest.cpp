// The app against the real stand-in server: bexo-server with a fresh database and the demo
// world, bexo-app headless with a fresh home, driven by scripts. Checks the screens reached
// (the scripts' dumps) and what the server stored (its SQLite file and its log).
//
// Both programs run in real time, so nothing here waits a fixed time for the server: a script
// waits for what the app shows once a reply has come, and the test polls the server's log and
// database for the effect, up to a generous limit that only a fault reaches. The scripts' few
// `wait` steps let the app's own animations and timers finish; those run on the app's clock.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls `done` until it holds or the time is up.
bool eventually(const std::function<bool()>& done, std::chrono::seconds timeout = 30s) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string readText(const fs::path& p) {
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
    pid_ = fork();
    if (pid_ == 0) {
      for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit code, or none when it has not ended within the time (it is then killed).
  std::optional<int> wait(std::chrono::seconds timeout) {
    int status = 0;
    if (!eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout)) return std::nullopt;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void terminate() {
    if (pid_ > 0 && !exited_) kill(pid_, SIGTERM);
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
    if (std::string(BEXO_SERVER_BINARY).empty()) GTEST_SKIP() << "bexo-server is not built";
    server_ = std::make_unique<Child>(std::vector<std::string>{BEXO_SERVER_BINARY, "--port", "0", "--db",
                                                               (tmp / "server.sqlite").string(), "--seed", "demo"},
                                      std::map<std::string, std::string>{}, tmp / "server.out", tmp / "server.log");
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
  AppRun app(const std::string& home, const std::string& script) {
    static int n = 0;
    const std::string name = "run" + std::to_string(++n);
    std::ofstream(tmp / (name + ".script")) << script;
    std::map<std::string, std::string> env = {{"BEXO_SERVER", serverAddress()}, {"BEXO_IMAGE_HOST", serverAddress()}};
    // The app is built with the sanitizers: font caches live for the process by design.
    if (!std::getenv("LSAN_OPTIONS"))
      env["LSAN_OPTIONS"] = "suppressions=" + (fs::path(BEXO_TEST_DATA_DIR).parent_path() / "lsan.supp").string();
    Child child({BEXO_APP_BINARY, "--headless", "--script", (tmp / (name + ".script")).string(), "--home",
                 (tmp / home).string()},
                env, tmp / (name + ".out"), tmp / (name + ".err"));
    AppRun r;
    auto code = child.wait(120s);
    r.code = code.value_or(-1);
    r.out = readText(tmp / (name + ".out"));
    r.err = readText(tmp / (name + ".err"));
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

  // The push registration id the app's home keeps.
  std::string registrationId(const std::string& home) {
    auto j = nlohmann::json::parse(readText(tmp / home / "System" / "Push.json"), nullptr, false);
    return j.is_object() && j.contains("registrationID") ? j["registrationID"].get<std::string>() : "";
  }

  TempFolder tmp;
  int port = 0;
  std::unique_ptr<Child> server_;
};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The intro pages, then the login screen (the swipe's paging settles on the app's clock).
const std::string kToTheLoginScreen = R"(# the intro pages
dump
swipe 300 300 40 300
wait 1
tap #loginPress
wait-for 获取验证码 30
dump
)";

const std::string kSignInDemoUser = kToTheLoginScreen + R"(tap #phoneNumTextField
type 13800000000
tap #captchaTextField
type 123456
tap #loginBtn
wait-for 圈子 30
dump
)";

TEST_F(AppE2ETest, FirstRunIntroLoginTabFrameThenStraightToTheTabFrame) {
  httplib::Client web("127.0.0.1", port);
  auto notice = web.Get("/rest/3.0/notice/1/");
  ASSERT_TRUE(notice);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(notice->body, m, std::regex("<title>([^<]+)</title>")));
  const std::string noticeTitle = m[1];
  const std::string openNotice = "push {\"type\":\"12\",\"url\":\"notice/1/\"}\nwait-for " + noticeTitle + " 30\n";

  // The app quits when its script ends, dropping requests still in flight; so the first run
  // ends on a later round trip (a notice page), which the push registration sent at sign-in
  // went out before.
  AppRun first = app("home", kSignInDemoUser + openNotice);
  ASSERT_EQ(first.code, 0) << first.err;
  // The three dumps in turn: intro pages, login screen, tab frame.
  const std::string& out = first.out;
  const auto intro = out.find("ScrollView #launchScrollView"), login = out.find("#phoneNumTextField"),
             tabs = out.find("TabBar #tabBar");
  ASSERT_NE(intro, std::string::npos) << out;
  ASSERT_NE(login, std::string::npos) << out;
  ASSERT_NE(tabs, std::string::npos) << out;
  EXPECT_LT(intro, login);
  EXPECT_LT(login, tabs);
  EXPECT_EQ(count(out, "#launchScrollView"), 1u);
  EXPECT_EQ(count(out.substr(tabs), "#phoneNumTextField"), 0u);
  for (const char* t : {"\"任务\"", "\"圈子\"", "\"发现\"", "\"我的\""})
    EXPECT_TRUE(contains(out.substr(tabs), t)) << t;

  // The push registration id reaches the server after the login.
  const std::string id = registrationId("home");
  ASSERT_FALSE(id.empty());
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  auto user = awaitRow(db, "SELECT registration_id FROM users WHERE phone = '13800000000'", 1,
                       [&](const auto& row) { return row[0] == id; });
  ASSERT_TRUE(user);
  EXPECT_EQ((*user)[0], id);

  // The next launch goes straight to the tab frame; a tapped notice push opens its page.
  AppRun second = app("home", "wait-for 圈子 30\ndump\n" + openNotice + "dump\n");
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_FALSE(contains(second.out, "#launchScrollView"));
  EXPECT_FALSE(contains(second.out, "#phoneNumTextField"));
  EXPECT_TRUE(contains(second.out, "TabBar #tabBar"));
  EXPECT_TRUE(contains(second.out, "WebView #webView"));
  EXPECT_TRUE(contains(second.out, "NavigationTitle (0,20,375,44) \"" + noticeTitle + "\""));
}

TEST_F(AppE2ETest, ANewPhoneSignsUpAndReachesTheGuideItsInviteCodeAndTheProfileWizard) {
  const std::string phone = "13912345678";
  // The code request: the app shows the server's answer; the server logged the code before it.
  AppRun ask = app("newcomer", kToTheLoginScreen + "tap #phoneNumTextField\ntype " + phone +
                                   "\ntap #captchaBtn\nwait-for 短信验证码发送成功 30\n");
  ASSERT_EQ(ask.code, 0) << ask.err;
  const std::string code = loggedCode(phone);
  ASSERT_EQ(code.size(), 6u) << readText(tmp / "server.log");

  // The next launch opens the login screen (nobody signed in, version seen): sign in as new.
  AppRun join = app("newcomer", "wait-for 获取验证码 30\ntap #phoneNumTextField\ntype " + phone +
                                    "\ntap #captchaTextField\ntype " + code +
                                    "\ntap #loginBtn\n"
                                    "wait-for 填写邀请码 30\ndump\n"
                                    "tap #inviteField\ntype BEXO88\ntap #commitClickEvent\n"
                                    "wait-for 您和您的好友均可获得10金币奖励 30\n"
                                    "# the message stays 2 s, then takes the cover with it\n"
                                    "wait 3\ndump\n"
                                    "tap 下一步\nwait-for 请选择你的性别 30\ndump\n");
  ASSERT_EQ(join.code, 0) << join.out << join.err;
  // Three dumps: the guide under its cover, the guide once the code is redeemed, the wizard.
  EXPECT_EQ(count(join.out, "#coverView"), 1u) << "the cover goes once the code is redeemed\n" << join.out;
  std::smatch reward;
  ASSERT_TRUE(std::regex_search(join.out, reward, std::regex("\"\\+ (\\d+)金币\""))) << "the reward on the card";
  EXPECT_TRUE(contains(join.out, "请选择你的性别"));

  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string registration = registrationId("newcomer");
  auto user = awaitRow(db, "SELECT id, sex, registration_id, coin FROM users WHERE phone = '" + phone + "'", 4,
                       [&](const auto& row) { return row[2] == registration; });
  ASSERT_TRUE(user) << "the server stored the new user";
  EXPECT_EQ((*user)[1], "-1");
  EXPECT_EQ((*user)[2], registration);
  // The card showed the registration reward; the friend's code added 10 more.
  EXPECT_EQ((*user)[3], std::to_string(std::stoll(reward[1]) + 10));
  const std::string& id = (*user)[0];
  auto redemption = db.row("SELECT code, inviter_id FROM invite_redemptions WHERE user_id = " + id, 2);
  ASSERT_TRUE(redemption);
  EXPECT_EQ((*redemption)[0], "BEXO88");
  EXPECT_EQ((*redemption)[1], db.value("SELECT id FROM users WHERE phone = '13800000000'"));
  EXPECT_EQ(db.value("SELECT SUM(coin) FROM coin_records WHERE user_id = " + id + " AND reason = '填写邀请码奖励'"),
            "10");
}

}  // namespace
