// cpp-httplib's server with a model of our own for connections: a worker serves requests, not
// connections. httplib gives each connection a worker for its whole life, so a few slow or idle
// clients hold every worker and starve the rest. Here one thread watches every connection between
// requests (poll) and buffers what arrives; only a connection whose request (head and body) has come
// in whole goes to a worker, which answers that one request and hands the connection back. A
// connection may wait keep_alive_timeout for a request's first byte and then read_timeout for the
// rest of it. A worker writes what the socket takes at once; the watcher sends the rest (dropping the
// connection past write_timeout) before it reads the next request.
//
// The watcher reads each head once, strictly, and hands httplib a head it reads the same way; a
// worker reads only the bytes the watcher gathered, never the socket. Memory is bounded: a head is at
// most 64 KiB; a body's limit is decided from the head (set_body_limit) and a larger one is refused
// at once; bodies over 64 KiB draw on one budget for every connection (set_body_budget; beyond it
// 503 with Retry-After); at most set_max_connections are open, the oldest idle closed first; an
// answer's bytes from a buffer given to share_answer are sent from it, not copied.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bexo::server {

class HttpServer : public httplib::Server {
 public:
  // The largest body a request to `path` (as it stands in the request line) with `method` may have.
  using BodyLimit = std::function<std::size_t(std::string_view method, std::string_view path)>;

  explicit HttpServer(std::size_t workers);
  ~HttpServer() override;

  // Set before the first connection.
  void set_body_limit(BodyLimit limit) { bodyLimit_ = std::move(limit); }
  void set_body_budget(std::size_t bytes) { bodyBudget_ = bytes; }
  void set_max_connections(std::size_t count) { maxConnections_ = count; }
  // A body must bring `bytesPerSecond` in every `window` after its head, else 408.
  void set_body_rate(std::size_t bytesPerSecond, std::chrono::milliseconds window) {
    bodyRate_ = bytesPerSecond;
    bodyWindow_ = window;
  }

  // Called by a handler on its worker: the answer's bytes that lie in `body` are kept by reference
  // while the client reads them, however many connections are sent the same buffer.
  static void share_answer(std::shared_ptr<const std::string> body);

  // Closes the waiting connections and lets the workers finish the requests they hold; call once
  // the listening loop has ended (after stop()).
  void finish();

  struct Connection;

 private:
  bool process_and_close_socket(socket_t sock) override;

  void wake();
  void watch();                                         // the watching thread
  void look(Connection& connection);                    // has a head come in, and what must follow?
  void hold(std::shared_ptr<Connection> connection);    // between requests
  void serve(std::shared_ptr<Connection> connection);   // on a worker
  bool reserveBody(std::size_t bytes);

  httplib::ThreadPool workers_;
  BodyLimit bodyLimit_;
  std::size_t bodyBudget_ = 64 * 1024 * 1024;
  std::size_t maxConnections_ = 256;
  std::size_t bodyRate_ = 4096;
  std::chrono::milliseconds bodyWindow_{10000};
  std::atomic<std::size_t> bodyReserved_{0};
  std::atomic<std::size_t> open_{0};
  std::mutex mutex_;
  std::vector<std::shared_ptr<Connection>> arrivals_;  // handed to the watcher, not yet taken
  bool finishing_ = false;
  int wakeFd_ = -1;  // eventfd: arrivals or finishing
  std::thread watcher_;
};

}  // namespace bexo::server
