#pragma once
// bexo-server as a child process, for the tests of the program itself: its options, its first
// line, its log, its exit. Header-only.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Spawn.h"
#include "TestPaths.h"

namespace serverprocess {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

inline std::string readText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Polls `done` until it holds or the time is up; the servers answer in real time.
inline bool eventually(const std::function<bool()>& done, std::chrono::seconds timeout = 30s) {
  auto end = SteadyClock::now() + timeout;
  while (!done()) {
    if (SteadyClock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// bexo-server in a child process over a database in a folder of its own, its stdout and
// stderr in files there.
class ServerProcess {
 public:
  // `env`: variables set in the child only (its TZ, say).
  explicit ServerProcess(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    char tmpl[] = "/tmp/bexo-server-prog-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
    args.insert(args.begin(), {testpaths::serverBinary(), "--db", (dir_ / "server.db").string()});
    pid_ = testspawn::spawn(args, std::map<std::string, std::string>(env.begin(), env.end()), dir_ / "out",
                            dir_ / "err");
    if (pid_ < 0) status_ = W_EXITCODE(127, 0);  // as a shell reports a program it cannot start
  }
  ~ServerProcess() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGCONT);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The port from the "port N" line, once it is there; 0 when the program ended first.
  int port() {
    static const std::regex line(R"(^port (\d+)\n)");
    int port = 0;
    eventually([&] {
      std::smatch m;
      std::string out = readText(dir_ / "out");
      if (std::regex_search(out, m, line)) port = std::stoi(m[1]);
      return port > 0 || ended();
    });
    return port;
  }

  // Whether it has ended (collecting its status when it has).
  bool ended() {
    int status = 0;
    if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_.has_value();
  }
  // The exit code, or none when it did not end by itself in time.
  std::optional<int> exitCode() {
    if (!eventually([&] { return ended(); })) return std::nullopt;
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
  }

  void signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }
  std::string err() const { return readText(dir_ / "err"); }
  // The first capture of `re` in its stdout ("out") or stderr ("err") once it shows; "" when it
  // does not within the time.
  std::string awaitOutput(const char* stream, const std::regex& re) const {
    std::string found;
    eventually([&] {
      std::smatch m;
      std::string text = readText(dir_ / stream);
      if (std::regex_search(text, m, re)) found = m[1];
      return !found.empty();
    });
    return found;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace serverprocess
