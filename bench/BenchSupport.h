#pragma once
// What the screen benchmarks share: the median of a run's times, a temporary app home, the
// stand-in server started as a child process (bexo-server --port 0 --seed demo) with its port, the
// app signed in to it as the demo user, and frames drawn until a screen's replies are in.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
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

// For the benches that talk HTTP to the server themselves: parameters escaped and requests
// signed as the app does it.
namespace raw {

using Params = std::map<std::string, std::string>;

inline std::string escape(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

inline std::string md5(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// The app's request signature (method, address, sorted parameters, the shared key).
inline std::string sign(const std::string& method, const std::string& url, const Params& params) {
  std::string text = method + url;
  for (const auto& [k, v] : params) text += k + "=" + v;
  text += "b03fa9d61e28c74a";
  std::string escaped = escape(text);
  std::string out;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped.compare(i, 3, "%20") == 0) {
      out += '+';
      i += 2;
    } else {
      out += escaped[i];
    }
  }
  return md5(out);
}

}  // namespace raw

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

// Starts `argv` with this process's environment plus `extraEnv` ("NAME=value"), its output in
// `out` and its errors in `out`.err; -1 on failure.
inline pid_t spawnProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                          const fs::path& out) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  for (auto& e : extraEnv) envText.push_back(e);
  std::vector<char*> env;
  for (auto& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (out.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

#ifdef BEXO_SERVER_BINARY
// The stand-in server with the demo world in `dir`, its output in dir/server.out; -1 on failure.
inline pid_t spawnServer(const fs::path& dir, const std::vector<std::string>& extraArgs = {},
                         const std::string& binary = BEXO_SERVER_BINARY) {
  std::vector<std::string> argv = {binary, "--port", "0", "--db", (dir / "server.sqlite").string(), "--seed", "demo"};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  return spawnProgram(argv, {}, dir / "server.out");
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
  // Shared with the reply's block, which may come after the wait gave up.
  struct Answer {
    bool done = false, signedIn = false;
  };
  auto answer = std::make_shared<Answer>();
  QVHTTPSessionManager::POSTWithPath(
      "/rest/3.0/user/login/phone/", {{"phone", "13800000000"}, {"verification", "123456"}}, true, true, false,
      [answer](const net::TaskPtr&, const fnd::Json& reply) {
        answer->done = true;
        const fnd::Json* result = fnd::member(reply, "result");
        if (!result) return;
        fnd::Json user = fnd::member(*result, "user") ? *fnd::member(*result, "user") : fnd::Json::object();
        for (const char* key : {"user_id", "token"})
          if (const fnd::Json* v = fnd::member(*result, key)) user[key] = *v;
        answer->signedIn = QVAccount::accountWithDict(user)->save();
      },
      [answer](const net::TaskPtr&, const net::Error&) { answer->done = true; });
  fnd::RunLoop::main().runUntil([&] { return answer->done; }, 10);
  return answer->signedIn;
}

// A new empty folder under the temporary directory.
inline fs::path freshTempDir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

#ifdef BEXO_SERVER_BINARY
// A stand-in server with the demo world and a database of its own in `dir` (made here, removed
// with the server); stopped when it goes. `port` is 0 when it did not start.
struct ServerProcess {
  fs::path dir;
  pid_t pid = -1;
  int port = 0;

  explicit ServerProcess(fs::path folder, const std::vector<std::string>& extraArgs = {},
                         const std::string& binary = BEXO_SERVER_BINARY)
      : dir(std::move(folder)) {
    fs::create_directories(dir);
    pid = spawnServer(dir, extraArgs, binary);
    port = pid > 0 ? serverPort(dir / "server.out") : 0;
  }
  ~ServerProcess() {
    if (pid > 0) kill(pid, SIGTERM), waitpid(pid, nullptr, 0);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool alive() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
  // Points the app's server and image host at it.
  void serveTheApp() const {
    net::setServerAddress(address());
    net::setImageHost(address());
  }
};

// The stand-in server with the demo world, the app pointed at it (server, image host and diet
// partner) and signed in as the demo user.
struct DemoServer {
  TempAppHome appHome;
  ServerProcess process{appHome.dir / "server"};
  bool signedIn = false;
  std::string address;

  DemoServer() {
    if (!process.port) return;
    address = process.address();
    process.serveTheApp();
    net::setPartnerAddress(address);
    signedIn = signInDemoUser();
  }
  ~DemoServer() {
    waitForNetwork();
    fnd::RunLoop::main().reset();
  }
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  bool ready() const { return process.pid > 0 && signedIn; }
  bool alive() const { return process.alive(); }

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
