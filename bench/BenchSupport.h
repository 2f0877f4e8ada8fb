#pragma once
// What the screen benchmarks share: the median of a run's times, a temporary app home, the
// stand-in server started as a child process (bexo-server --port 0 --seed demo) with its port, the
// app signed in to it as the demo user, and frames drawn until a screen's replies are in.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "foundation/Json.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Compositor.h"

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

inline double medianMs(std::vector<double> ms) {
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Marks the benchmark skipped; its loop must still run for the library.
inline void skipAll(benchmark::State& state, const char* why) {
  state.SkipWithError(why);
  for (auto _ : state) {
  }
}

inline double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Until no request is in flight and the blocks of the last replies have run.
inline void waitForNetwork() {
  fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 10);
  fnd::RunLoop::main().runUntil([] { return false; }, 0.2);
}

// Draws frames until the replies and the pictures a screen asks for as it is laid out are in.
inline void settleFrames(host::Headless& headless, ui::Compositor& comp, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    headless.wait(0.3);
    headless.settle();
    comp.render();
    waitForNetwork();
  }
  comp.render();
}

// A temporary app home (Documents, Caches, user defaults) for the run.
struct TempAppHome {
  fs::path dir;
  TempAppHome() {
    std::string pattern = (fs::temp_directory_path() / "bexo-bench-home-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir = pattern;
    fnd::Paths::setHome(dir);
    fnd::UserDefaults::resetStandard();
  }
  ~TempAppHome() {
    fnd::UserDefaults::resetStandard();
    fnd::Paths::setHome({});
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

#ifdef BEXO_SERVER_BINARY
// The stand-in server with the demo world in `dir`, its output in dir/server.out; -1 on failure.
inline pid_t spawnServer(const fs::path& dir) {
  std::vector<std::string> argv = {BEXO_SERVER_BINARY, "--port", "0", "--db", (dir / "server.sqlite").string(),
                                   "--seed", "demo"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const std::string out = (dir / "server.out").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}
#endif

// The port the server prints once it listens, or 0.
inline int serverPort(const fs::path& out) {
  const std::regex line(R"(port (\d+))");
  for (int i = 0; i < 500; ++i) {
    std::ifstream f(out);
    std::stringstream text;
    text << f.rdbuf();
    std::smatch m;
    std::string s = text.str();
    if (std::regex_search(s, m, line)) return std::stoi(m[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// Signs in as the demo user the way the login screen does; whether the account was saved.
inline bool signInDemoUser() {
  bool signedIn = false, done = false;
  QVHTTPSessionManager::POSTWithPath(
      "/rest/3.0/user/login/phone/", {{"phone", "13800000000"}, {"verification", "123456"}}, true, true, false,
      [&](const net::TaskPtr&, const fnd::Json& reply) {
        done = true;
        const fnd::Json* result = fnd::member(reply, "result");
        if (!result) return;
        fnd::Json user = fnd::member(*result, "user") ? *fnd::member(*result, "user") : fnd::Json::object();
        for (const char* key : {"user_id", "token"})
          if (const fnd::Json* v = fnd::member(*result, key)) user[key] = *v;
        signedIn = QVAccount::accountWithDict(user)->save();
      },
      [&](const net::TaskPtr&, const net::Error&) { done = true; });
  fnd::RunLoop::main().runUntil([&] { return done; }, 10);
  return signedIn;
}

#ifdef BEXO_SERVER_BINARY
// The stand-in server with the demo world, the app pointed at it (server, image host and diet
// partner) and signed in as the demo user.
struct DemoServer {
  TempAppHome appHome;
  pid_t pid = -1;
  bool signedIn = false;
  std::string address;

  DemoServer() {
    const fs::path dir = appHome.dir / "server";
    fs::create_directories(dir);
    pid = spawnServer(dir);
    const int port = pid > 0 ? serverPort(dir / "server.out") : 0;
    if (!port) return;
    address = "http://127.0.0.1:" + std::to_string(port);
    net::setServerAddress(address);
    net::setImageHost(address);
    net::setPartnerAddress(address);
    signedIn = signInDemoUser();
  }
  ~DemoServer() {
    waitForNetwork();
    fnd::RunLoop::main().reset();
    if (pid > 0) kill(pid, SIGTERM), waitpid(pid, nullptr, 0);
  }
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  bool ready() const { return pid > 0 && signedIn; }
  bool alive() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

  // A signed GET's decoded reply (null when none came).
  fnd::Json get(const std::string& path, fnd::Json params) {
    fnd::Json out;
    bool done = false;
    params["token"] = QVAccount::currentToken();
    QVHTTPSessionManager::GETWithPath(
        path, params, false, true, false,
        [&](const net::TaskPtr&, const fnd::Json& reply) {
          out = reply;
          done = true;
        },
        [&](const net::TaskPtr&, const net::Error&) { done = true; });
    fnd::RunLoop::main().runUntil([&] { return done; }, 10);
    return out;
  }
};
#endif

}  // namespace bench
