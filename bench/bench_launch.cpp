// Start-up and memory of the real app: the time from starting bexo-app until it has drawn the
// login screen and written it out (the 1.0-second launch hold taken off), and the peak memory of a
// run that signs in to the tab frame against the stand-in server. Each launch is paired with the
// same binary's bare start (bexo-app --version: loading, relocation, static set-up, exit) run
// just before it, so that the app's own share (launch minus bare start) holds still on a loaded
// machine. Budget: the app's own share 40 ms. Every file in bench/ is its own
// program when the benchmarks are on (BEXO_BENCH in the top CMakeLists.txt; bench/CMakeLists.txt);
// measure a Release build in a folder of its own (README.md, "Benchmarks"):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-bench --target bench_launch
//   build-bench/bench/bench_launch [runs]
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kLaunchHold = 1.0;

struct Run {
  int status = -1;
  double seconds = 0;
  long maxRssKiB = 0;
  double cpuMs = 0;  // user and system time of the process and its threads
};


Run runArgs(const std::vector<std::string>& argv, const std::string& server, const fs::path& out) {
  auto start = Clock::now();
  pid_t pid = bench::spawnProgram(argv, {"BEXO_SERVER=" + server, "BEXO_IMAGE_HOST=" + server}, out);
  Run run;
  if (pid < 0) return run;
  rusage usage{};
  wait4(pid, &run.status, 0, &usage);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.maxRssKiB = usage.ru_maxrss;
  auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
  run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  return run;
}

Run runApp(const fs::path& home, const fs::path& script, const std::string& server, const fs::path& out) {
  return runArgs({BEXO_APP_BINARY, "--home", home.string(), "--headless", "--script", script.string()}, server, out);
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  fs::path dir = fs::temp_directory_path() / ("bexo-bench-launch-" + std::to_string(getpid()));
  fs::create_directories(dir);

  pid_t server = bench::spawnProgram({BEXO_SERVER_BINARY, "--port", "0", "--db", (dir / "server.sqlite").string(), "--seed", "demo"},
                       {}, dir / "server.out");
  std::smatch m;
  std::string address;
  for (int i = 0; i < 500 && address.empty(); ++i) {
    std::string text = read(dir / "server.out");
    if (std::regex_search(text, m, std::regex(R"(port (\d+))"))) address = "http://127.0.0.1:" + m[1].str();
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (address.empty()) {
    std::fprintf(stderr, "bexo-server did not start\n");
    return 1;
  }

  // The first run shows the intro pages and records the version; later launches open the login screen.
  fs::path home = dir / "home";
  write(dir / "quit.txt", "quit\n");
  runApp(home, dir / "quit.txt", address, dir / "app.out");
  write(dir / "login-frame.txt", "wait-for 登录 5\nshot " + (dir / "login.png").string() + "\nquit\n");
  std::vector<double> launch, bare, own, ownCpu;
  for (int i = 0; i < runs; ++i) {
    Run b = runArgs({BEXO_APP_BINARY, "--version"}, address, dir / "version.out");
    if (b.status != 0) {
      std::fprintf(stderr, "bexo-app --version failed\n");
      kill(server, SIGTERM);
      return 1;
    }
    Run r = runApp(home, dir / "login-frame.txt", address, dir / "app.out");
    if (r.status != 0) {
      std::fprintf(stderr, "launch run failed:\n%s\n", read(dir / "app.out.err").c_str());
      kill(server, SIGTERM);
      return 1;
    }
    launch.push_back((r.seconds - kLaunchHold) * 1000);
    bare.push_back(b.seconds * 1000);
    own.push_back(launch.back() - bare.back());
    ownCpu.push_back(r.cpuMs - b.cpuMs);
  }
  for (auto* v : {&launch, &bare, &own, &ownCpu}) std::sort(v->begin(), v->end());

  write(dir / "sign-in.txt",
        "wait-for 登录 5\ntap #phoneNumTextField\ntype 13800000000\ntap #captchaTextField\ntype 123456\n"
        "tap #loginBtn\nwait-for 圈子 10\nquit\n");
  Run signIn = runApp(home, dir / "sign-in.txt", address, dir / "app.out");

  std::printf("launch to the login screen's first frame (hold excluded, process start to exit, %d runs):\n", runs);
  std::printf("  median %.1f ms, min %.1f ms, max %.1f ms (budget 50 ms)\n", launch[launch.size() / 2], launch.front(),
              launch.back());
  std::printf("the same binary's bare start (--version): median %.1f ms, min %.1f ms, max %.1f ms\n",
              bare[bare.size() / 2], bare.front(), bare.back());
  std::printf("the app's own share (launch minus the bare start just before it): median %.1f ms, min %.1f ms, "
              "max %.1f ms (budget 40 ms)\n",
              own[own.size() / 2], own.front(), own.back());
  std::printf("  in CPU time (user and system, all threads; the hold waits without it): median %.1f ms, min %.1f ms, "
              "max %.1f ms\n",
              ownCpu[ownCpu.size() / 2], ownCpu.front(), ownCpu.back());
  std::printf("peak memory signing in to the tab frame: %.1f MB (budget 60 MB)%s\n", signIn.maxRssKiB / 1024.0,
              signIn.status == 0 ? "" : "  [sign-in run FAILED]");

  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return signIn.status == 0 ? 0 : 1;
}
