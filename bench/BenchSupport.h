#pragma once
// What the screen benchmarks share: the median of a run's times, a temporary app home, and the
// stand-in server started as a child process (bexo-server --port 0 --seed demo) with its port.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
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

#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

inline double medianMs(std::vector<double> ms) {
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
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

}  // namespace bench
