// bexo-fault-proxy: the tests' fault-injecting proxy as a program, to walk the app through by hand.
//   bexo-fault-proxy --listen P --to 127.0.0.1:Q --mode MODE [--times N] [--path PART] [--delay S]
// MODE: pass, drop-writes, delay-writes, cut-writes, fail-writes (writes: every method but GET
// and HEAD), drop-all, delay-all, cut-all, fail-all. --times N: only the first N matching requests, then pass;
// --path PART: only requests whose path contains PART. Prints "port N", then a line a request.
#include "FaultProxy.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

namespace {

// A signal handler may only write a volatile sig_atomic_t, so both handlers set this flag and the
// main loop reads it.
volatile std::sig_atomic_t stopRequested = 0;

// This gives the action's word for the log line; a value outside the enum prints "?".
const char* actionName(FaultProxy::Action a) {
  switch (a) {
    case FaultProxy::Action::Pass: return "pass";
    case FaultProxy::Action::Drop: return "drop";
    case FaultProxy::Action::Delay: return "delay";
    case FaultProxy::Action::Cut: return "cut";
    case FaultProxy::Action::Fail: return "fail";
  }
  return "?";
}

// The reason and the usage go to stderr, and the return value is the exit status 2. --help also
// calls this but exits with 0.
int usage(const char* why) {
  std::fprintf(stderr,
               "bexo-fault-proxy: %s\n"
               "usage: bexo-fault-proxy --listen PORT --to HOST:PORT --mode MODE [--times N] [--path PART] "
               "[--delay SECONDS]\n"
               "  MODE: pass, drop-writes, delay-writes, cut-writes, fail-writes, drop-all, delay-all, cut-all, "
               "fail-all\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int listen = 0;
  std::string host;
  int port = 0;
  std::string mode = "pass";
  // The default of -1 cast to size_t is the largest count, which limits nothing.
  std::size_t times = static_cast<std::size_t>(-1);
  std::string path;
  // The delay in seconds is used only by the delay verb.
  double delay = 20;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage("a proxy that drops, delays, cuts or fails replies");
      return 0;
    }
    // Every option but --help takes a value, so an option at the end with no value is refused.
    if (i + 1 >= argc) return usage(("missing value after " + arg).c_str());
    std::string value = argv[++i];
    if (arg == "--listen") {
      listen = std::atoi(value.c_str());
    } else if (arg == "--to") {
      // The last colon splits HOST from PORT. A port that is not a number reads as 0, and the
      // check below refuses it.
      auto colon = value.rfind(':');
      if (colon == std::string::npos) return usage("--to takes HOST:PORT");
      host = value.substr(0, colon);
      port = std::atoi(value.c_str() + colon + 1);
    } else if (arg == "--mode") {
      mode = value;
    } else if (arg == "--times") {
      times = static_cast<std::size_t>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (arg == "--path") {
      path = value;
    } else if (arg == "--delay") {
      delay = std::atof(value.c_str());
    } else {
      return usage(("unknown option " + arg).c_str());
    }
  }
  if (host.empty() || port <= 0) return usage("--to is required");

  // A mode is split at its first dash: "delay-all" gives verb "delay" and scope "all"; "pass"
  // gives an empty scope.
  auto dash = mode.find('-');
  std::string verb = mode.substr(0, dash);
  std::string scope = dash == std::string::npos ? "" : mode.substr(dash + 1);
  FaultProxy::Fault fault;
  if (verb == "pass") fault.action = FaultProxy::Action::Pass;
  else if (verb == "drop") fault.action = FaultProxy::Action::Drop;
  else if (verb == "delay") fault = {FaultProxy::Action::Delay, delay};
  else if (verb == "cut") fault.action = FaultProxy::Action::Cut;
  else if (verb == "fail") fault.action = FaultProxy::Action::Fail;
  else return usage(("unknown mode " + mode).c_str());
  // Every verb but pass needs a scope of writes or all.
  if (verb != "pass" && scope != "writes" && scope != "all") return usage(("unknown mode " + mode).c_str());

  FaultProxy proxy(host, port, listen);
  if (!proxy.listening()) {
    std::fprintf(stderr, "bexo-fault-proxy: cannot listen on port %d\n", listen);
    return 1;
  }
  // The pass mode sets no rule at all.
  if (scope == "writes") {
    proxy.setRule(FaultProxy::writes(fault, times, path));
  } else if (scope == "all") {
    // The rule holds its count and mutex through shared pointers, so every copy of it counts down
    // the same number. The lock keeps two requests checked at the same time from both taking the
    // last one.
    auto left = std::make_shared<std::size_t>(times);
    auto mutex = std::make_shared<std::mutex>();
    proxy.setRule([fault, left, mutex, path](const FaultProxy::Seen& s) {
      std::lock_guard lock(*mutex);
      // An empty PART matches every path, because find("") returns 0. A request that does not
      // match gets the default Fault{} and leaves the count as it is.
      if (s.path.find(path) == std::string::npos || *left == 0) return FaultProxy::Fault{};
      --*left;
      return fault;
    });
  }
  // Requests are logged to stderr, so stdout carries only the port line.
  proxy.setObserver([](const FaultProxy::Seen& s) {
    std::fprintf(stderr, "%zu %s %s %s\n", s.index, actionName(s.action), s.method.c_str(), s.target.c_str());
  });
  // The flush lets a script that reads stdout through a pipe see the port at once.
  std::printf("port %d\n", proxy.port());
  std::fflush(stdout);
  std::signal(SIGINT, [](int) { stopRequested = 1; });
  std::signal(SIGTERM, [](int) { stopRequested = 1; });
  while (!stopRequested) ::pause();
  return 0;
}
