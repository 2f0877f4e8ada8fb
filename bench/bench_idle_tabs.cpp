// The app at rest: the share of a core the signed-in app takes on each of the four tabs while
// nothing happens, in its window on a virtual display (Xvfb), as a person leaves it. Budget: 1 %
// of a core on every tab. Each tab is a fresh start of the app on a home signed in once, led to
// the tab by a script that waits until the screen is still and then idles; the process's user
// and system time (all its threads) is read over 10 s of that idling.
//   build-bench/bench/bench_idle_tabs [seconds] [bexo-app binary]
// The binary argument measures another build of the app (the one compiled in by default).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr double kBudgetPercent = 1;

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}


// User and system seconds of the process and all its threads so far.
double cpuSeconds(pid_t pid) {
  std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
  if (waitpid(pid, nullptr, WNOHANG) == 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(2.0, std::atof(argv[1])) : 10;
  const std::string app = argc > 2 ? argv[2] : BEXO_APP_BINARY;
  if (!fs::exists("/usr/bin/Xvfb")) {
    std::cerr << "bench_idle_tabs: Xvfb is not installed\n";
    return 2;
  }
  const fs::path dir = bench::freshTempDir("bexo-bench-idle");
  bench::ServerProcess server(dir / "server");
  if (!server.port) {
    std::cerr << "bench_idle_tabs: the server did not start\n";
    return 1;
  }
  const std::vector<std::string> appEnv = {"BEXO_SERVER=" + server.address(), "BEXO_IMAGE_HOST=" + server.address(),
                                           "TZ=Asia/Shanghai"};
  const std::string home = (dir / "home").string();

  // Signed in once, headless.
  std::ofstream(dir / "signin.txt") << "wait-still 10\nswipe 300 300 40 300\nwait-still 10\ntap #loginPress\n"
                                       "wait-for 获取验证码 30\ntap #phoneNumTextField\ntype 13800000000\n"
                                       "tap #captchaTextField\ntype 123456\ntap #loginBtn\nwait-for 圈子 30\n";
  pid_t signIn = bench::spawnProgram({app, "--home", home, "--headless", "--script", (dir / "signin.txt").string()}, appEnv,
                           dir / "signin.out");
  int status = -1;
  if (signIn > 0) waitpid(signIn, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "bench_idle_tabs: signing in failed\n" << readText(dir / "signin.out.err");
    return 1;
  }

  pid_t xvfb = bench::spawnProgram({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"}, {},
                         dir / "xvfb.out");
  std::string display;
  waitFor(
      [&] {
        display = readText(dir / "xvfb.out");
        return !display.empty() && display.back() == '\n';
      },
      10s);
  if (display.empty() || display.back() != '\n') {
    std::cerr << "bench_idle_tabs: Xvfb did not start\n";
    stop(xvfb);
    return 1;
  }
  display = ":" + display.substr(0, display.size() - 1);

  std::vector<std::string> env = appEnv;
  env.push_back("DISPLAY=" + display);
  int over = 0;
  std::printf("%-6s %14s\n", "tab", "% of a core");
  for (const char* tab : {"任务", "圈子", "发现", "我的"}) {
    const fs::path script = dir / "tab.txt", out = dir / "tab.out";
    std::ofstream(script) << "wait-for 圈子 60\ntap " << tab << "\nwait-idle 30\nwait-still 30\nwait 2\ndump\nwait "
                          << int(seconds + 30) << "\n";
    pid_t pid = bench::spawnProgram({app, "--home", home, "--script", script.string()}, env, out);
    bool ready = waitFor([&] { return readText(out).find("Window") != std::string::npos; }, 120s);
    if (!ready) {
      std::cerr << "bench_idle_tabs: " << tab << " did not come to rest\n" << readText(out.string() + ".err");
      stop(pid);
      ++over;
      continue;
    }
    std::this_thread::sleep_for(1s);
    const double cpu0 = cpuSeconds(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu1 = cpuSeconds(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    stop(pid);
    const double percent = 100 * (cpu1 - cpu0) / wall;
    std::printf("%-6s %13.2f%s\n", tab, percent, percent > kBudgetPercent ? "  over the budget of 1 %" : "");
    if (percent > kBudgetPercent) ++over;
  }
  stop(xvfb);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return over ? 1 : 0;
}
