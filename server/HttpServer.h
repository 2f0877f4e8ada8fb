// cpp-httplib's server with a model of our own for connections: a worker serves requests, not
// connections. httplib gives each connection a worker for its whole life, so a few slow or idle
// clients hold every worker and starve the rest. Here one thread watches every connection between
// requests (poll) and buffers what arrives; only a connection whose request (head and body, up to
// the payload limit) has come in whole goes to a worker, which answers that one request and hands
// the connection back. A connection may wait keep_alive_timeout for a request's first byte and then
// read_timeout for the rest of it. A worker writes what the socket takes at once; the watcher sends
// the rest (dropping the connection past write_timeout) before it reads the next request.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bexo::server {

class HttpServer : public httplib::Server {
 public:
  explicit HttpServer(std::size_t workers);
  ~HttpServer() override;

  // Closes the waiting connections and lets the workers finish the requests they hold; call once
  // the listening loop has ended (after stop()).
  void finish();

  struct Connection;

 private:
  bool process_and_close_socket(socket_t sock) override;

  void wake();
  void watch();                                         // the watching thread
  void hold(std::shared_ptr<Connection> connection);    // between requests
  void serve(std::shared_ptr<Connection> connection);   // on a worker

  httplib::ThreadPool workers_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Connection>> arrivals_;  // handed to the watcher, not yet taken
  bool finishing_ = false;
  int wakeFd_ = -1;  // eventfd: arrivals or finishing
  std::thread watcher_;
};

}  // namespace bexo::server
