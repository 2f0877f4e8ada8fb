// bexo-server: the app's stand-in server on 127.0.0.1.
#include "BexoServer.h"
#include "Clock.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <pthread.h>
#include <string>

namespace {

// Printed to stdout for --help, and to stderr after each usage error.
const char kUsage[] =
    "usage: bexo-server [--port N] [--db FILE] [--seed demo] [--threads N] [--verbose]\n"
    "                   [--public-url URL]\n"
    "                   [--clock \"YYYY-MM-DD HH:MM[:SS]\"]\n"
    "\n"
    "  --port N     listen on 127.0.0.1:N (default 8360); 0 picks a free port.\n"
    "               The first line on stdout is always \"port N\". A port that another\n"
    "               process listens on is refused (\"port N is in use\", exit status 1).\n"
    "  --db FILE    the SQLite database (default bexo-server.db; created when missing)\n"
    "  --seed demo  add the demo world: user 13800000000 (code 123456), a circle post\n"
    "               with a comment, a coin activity, a notice and system messages\n"
    "  --threads N  request worker threads (default 16)\n"
    "  --public-url URL  the address clients reach the server at when it sits behind\n"
    "               another (\"https://bexo.example\": scheme, host, port); links and\n"
    "               redirects are built on it (default: http://127.0.0.1:<port>), never\n"
    "               on a request's Host header\n"
    "  --verbose    log every request with its reply's status, and what each did\n"
    "  --clock TIME start the server's clock at TIME, a local time in the process's TZ\n"
    "               (\"2026-01-07 10:00\"), and let it run on from there (default: the\n"
    "               real clock); start bexo-app with the same --clock to agree on today\n"
    "  --help       show this text\n"
    "\n"
    "Verification codes are written to the log (stderr). SIGINT or SIGTERM stops the server.\n";

// Accepts only a whole decimal number within [low, high]. strtol must take at least one character
// and stop at the string's end, so "12x", "" and "-" fail. A value past the range of long comes
// back clamped and fails the bound check.
bool parseInt(const char* text, int low, int high, int& out) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!end || *end != '\0' || end == text || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

// Exit status 2 marks a bad command line, apart from 1 for a failure once the server is being set
// up.
int usageError(const std::string& message) {
  std::fprintf(stderr, "bexo-server: %s\n\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bexo::server::ServerOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option that needs a value but comes last fails its own branch and falls through to the
    // unknown or incomplete message.
    bool hasValue = i + 1 < argc;
    // --help returns at once, so options after it go unchecked, while a bad option before it has
    // already ended the run.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--port" && hasValue) {
      if (!parseInt(argv[++i], 0, 65535, options.port)) return usageError("bad port");
    } else if (arg == "--db" && hasValue) {
      options.dbPath = argv[++i];
    } else if (arg == "--seed" && hasValue) {
      if (std::strcmp(argv[++i], "demo") != 0) return usageError("the only seed is \"demo\"");
      options.seedDemo = true;
    } else if (arg == "--threads" && hasValue) {
      if (!parseInt(argv[++i], 1, 512, options.threads)) return usageError("bad thread count");
    } else if (arg == "--clock" && hasValue) {
      // The clock is built from the parsed start right away. When the time does not parse, the
      // message quotes the text exactly as it was given.
      auto start = bexo::server::parseLocalTime(argv[++i]);
      if (!start)
        return usageError(std::string("--clock \"") + argv[i] +
                          "\" is not a local time YYYY-MM-DD HH:MM[:SS] (such as \"2026-01-07 10:00\")");
      options.clock = bexo::server::clockStartingAt(*start);
    } else if (arg == "--public-url" && hasValue) {
      // Only the origin that publicOrigin returns is kept in the options, not the text as given.
      auto origin = bexo::server::publicOrigin(argv[++i]);
      if (!origin) return usageError(std::string("--public-url \"") + argv[i] + "\" is not http(s)://host[:port]");
      options.publicUrl = *origin;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else {
      return usageError("unknown or incomplete option " + arg);
    }
  }

  // The signals are taken by sigwait below; every thread started later inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // This must come before the server is constructed. Otherwise threads it starts would keep the
  // signals unblocked, and the default action could end the process instead of sigwait returning.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    bexo::server::BexoServer server(options);
    int port = server.start();
    // The port line is written first and flushed at once, because with --port 0 a process reading
    // stdout learns the chosen port only from it.
    std::printf("port %d\n", port);
    std::fflush(stdout);
    std::fprintf(stderr, "bexo-server: serving http://127.0.0.1:%d (database %s)\n", port, options.dbPath.c_str());

    int signal = 0;
    // Blocks the main thread until SIGINT or SIGTERM arrives; only then is the server stopped.
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "bexo-server: stopping (%s)\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    server.stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bexo-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
