// The stand-in server: cpp-httplib on 127.0.0.1 (HttpServer.h) in front of the Router and the Store.
#pragma once

#include "Context.h"
#include "Log.h"
#include "Router.h"
#include "Store.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace bexo::server {

class HttpServer;
class SubmissionSweeper;

struct ServerOptions {
  std::string dbPath = "bexo-server.db";
  int port = 8360;  // 0: any free port
  bool seedDemo = false;
  int threads = 16;  // request workers; waiting connections hold none (HttpServer.h)
  std::size_t maxConnections = 256;            // open at once; past it the oldest idle one is closed
  std::size_t bodyBudget = 64 * 1024 * 1024;  // bodies over 64 KiB being gathered, all together
  // The address clients reach the server at when it sits behind another ("https://bexo.example",
  // scheme, host and port only): links and redirects are built on it. "": http://127.0.0.1:<port>.
  std::string publicUrl;
  int expirySweepSeconds = 60;  // how often kept replies past their day go (Submissions.h); 0: never
  std::size_t pictureMemory = 96 * 1024 * 1024;  // stored pictures kept in memory (PictureCache.h)
  // How long a connection may take (HttpServer.h): for a request's head after its first byte, for
  // each window of its body, which must bring bodyRate bytes a second, and for the client to take
  // some of an answer.
  std::chrono::milliseconds headTime{10000}, bodyWindow{10000}, writeTime{10000};
  std::size_t bodyRate = 4096;
  bool verbose = false;  // log every request and what it did (Log::detail)
  Log::Sink logSink;  // default: stderr
  std::function<std::int64_t()> clock;  // default: the real clock, seconds
  std::function<std::uint64_t(std::uint64_t bound)> random;  // draws from [0, bound); default: the system's generator
};

// The public address as links begin with it: "http://" or "https://", a host and an optional port,
// lower-cased, without a trailing "/"; nothing for any other form (a path, a query, a user).
std::optional<std::string> publicOrigin(std::string_view url);

class BexoServer {
 public:
  explicit BexoServer(ServerOptions options);
  ~BexoServer();
  BexoServer(const BexoServer&) = delete;
  BexoServer& operator=(const BexoServer&) = delete;

  // Binds, adds the demo world when asked, and starts serving on a thread of its own;
  // returns the port. Throws when the port cannot be bound ("port N is in use" when
  // another process listens there).
  int start();
  // Stops accepting, finishes requests in flight, and returns. Idempotent.
  void stop();

  int port() const { return port_; }
  Store& store() { return store_; }
  Context& context() { return context_; }

 private:
  ServerOptions options_;
  Log log_;
  Store store_;
  Context context_;
  Router router_;
  std::unique_ptr<HttpServer> http_;
  std::unique_ptr<SubmissionSweeper> sweeper_;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};
  int port_ = -1;
  int listenSocket_ = -1;
};

}  // namespace bexo::server
