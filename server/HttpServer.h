// cpp-httplib's server with a model of our own for connections: a worker serves requests, not
// connections. httplib gives each connection a worker for its whole life, so a few slow or idle
// clients hold every worker and starve the rest. Here one thread watches every connection between
// requests (poll) and buffers what arrives; only a connection whose request (head and body) has come
// in whole goes to a worker, which answers that one request and hands the connection back. A
// connection may wait keep_alive_timeout for a request's first byte and then read_timeout for the
// rest of its head; its body must keep up a minimum rate (set_body_rate: so many bytes in every
// window of time, else 408), however long it is in all. A worker writes what the socket takes at
// once; the watcher sends the rest as the client takes it, dropping a connection that takes nothing
// for write_timeout, before it reads the next request.
//
// The watcher reads each head once, strictly, and hands httplib a head it reads the same way; a
// worker reads only the bytes the watcher gathered, never the socket. Memory is bounded: a head is at
// most 64 KiB; a body's limit is decided from the head (set_body_limit) and a larger one is refused
// at once; the bytes received of bodies over 64 KiB draw on one budget for every connection, of which
// one client address holds at most a quarter (set_body_budget; past it 503 with Retry-After); at
// most set_max_connections are open, the oldest idle closed first; a body given to stream_answer is
// read a piece at a time as its client takes it, so a slow reader holds a piece, not the body.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace bexo::server {

class HttpServer : public httplib::Server {
 public:
  // The largest body a request to `path` (as it stands in the request line) with `method` may have.
  using BodyLimit = std::function<std::size_t(std::string_view method, std::string_view path)>;
  // An answer's body read a piece at a time: hands `write` the body from `offset` on, piece after
  // piece, until `write` returns false or the body ends; false when the body cannot be read any more
  // (the connection is then closed, its answer cut short).
  using Write = std::function<bool(std::string_view piece)>;
  using Pieces = std::function<bool(std::size_t offset, const Write& write)>;

  explicit HttpServer(std::size_t workers);
  ~HttpServer() override;

  // Set before the first connection.
  void set_body_limit(BodyLimit limit) { bodyLimit_ = std::move(limit); }
  void set_body_budget(std::size_t bytes) { budget_.total = bytes; }
  void set_max_connections(std::size_t count) { maxConnections_ = count; }
  // A body must bring `bytesPerSecond` in every `window` after its head, else 408.
  void set_body_rate(std::size_t bytesPerSecond, std::chrono::milliseconds window) {
    bodyRate_ = bytesPerSecond;
    bodyWindow_ = window;
  }

  // Called by a handler on its worker whose response has a "Content-Length" of `size` and no body
  // (a GET, not a HEAD): the body is read from `pieces` as the client takes it.
  static void stream_answer(std::size_t size, Pieces pieces);

  // Closes the waiting connections and lets the workers finish the requests they hold; call once
  // the listening loop has ended (after stop()).
  void finish();

  struct Connection;

  // The received bytes of large bodies, all connections together and by client address.
  class BodyBudget {
   public:
    std::size_t total = 64 * 1024 * 1024;
    bool take(std::uint32_t address, std::size_t bytes);
    void give(std::uint32_t address, std::size_t bytes);

   private:
    std::mutex mutex_;
    std::size_t held_ = 0;
    std::unordered_map<std::uint32_t, std::size_t> byAddress_;
  };

 private:
  bool process_and_close_socket(socket_t sock) override;

  void wake();
  void watch();                                           // the watching thread
  void look(Connection& connection);                      // has a head come in, and what must follow?
  void hold(std::shared_ptr<Connection> connection);      // between requests
  void serve(std::shared_ptr<Connection> connection);     // on a worker
  void refill(std::shared_ptr<Connection> connection);    // on a worker: the next pieces of an answer
  void resume(std::shared_ptr<Connection> connection);   // back to the watcher, mid-answer
  void enqueue(std::shared_ptr<Connection> connection);   // to the watcher
  std::chrono::steady_clock::duration writeTime() const;

  httplib::ThreadPool workers_;
  BodyLimit bodyLimit_;
  BodyBudget budget_;
  std::size_t maxConnections_ = 256;
  std::size_t bodyRate_ = 4096;
  std::chrono::milliseconds bodyWindow_{10000};
  std::atomic<std::size_t> open_{0};
  std::mutex mutex_;
  std::vector<std::shared_ptr<Connection>> arrivals_;  // handed to the watcher, not yet taken
  bool finishing_ = false;
  int wakeFd_ = -1;  // eventfd: arrivals or finishing
  std::thread watcher_;
};

}  // namespace bexo::server
