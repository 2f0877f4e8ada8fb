#pragma once
// Helpers for the HTTP client tests: a bare httplib server for answers the fixture server does not
// give (cookies, redirects, cache headers, huge bodies), and a recorder that waits on the main loop
// for a request's blocks.
#include "foundation/Json.h"
#include "foundation/RunLoop.h"
#include "net/HTTPManager.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace nettest {

class LocalServer {
 public:
  explicit LocalServer(const std::function<void(httplib::Server&)>& routes) {
    std::signal(SIGPIPE, SIG_IGN);
    routes(server_);
    server_.set_keep_alive_timeout(1);  // a kept-alive connection would hold the teardown for 5 s
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// Answers every connection with one fixed response and keeps the raw request text, so a test can
// read exactly what went over the wire.
class RawServer {
 public:
  explicit RawServer(std::string response) : response_(std::move(response)) {
    std::signal(SIGPIPE, SIG_IGN);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 16);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string lastRequest() const {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  void serve() {
    while (!stop_) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::string text;
      char buf[4096];
      while (text.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        last_ = text;
      }
      ::send(c, response_.data(), response_.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }
  std::string response_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::string last_;
};

// What the blocks of one request saw.
struct Outcome {
  std::atomic<int> successes{0};
  std::atomic<int> failures{0};
  std::atomic<bool> offMain{false};
  fnd::Json reply;
  net::Error error;
  net::TaskPtr task;

  int calls() const { return successes + failures; }
  net::HTTPManager::Success success() {
    return [this](const net::TaskPtr& t, const fnd::Json& r) {
      if (!fnd::isMainThread()) offMain = true;
      task = t;
      reply = r;
      ++successes;
    };
  }
  net::HTTPManager::Failure failure() {
    return [this](const net::TaskPtr& t, const net::Error& e) {
      if (!fnd::isMainThread()) offMain = true;
      task = t;
      error = e;
      ++failures;
    };
  }
  // Runs the main loop until a block ran, then a little longer so that a second call would show.
  bool wait(double timeout = 10) {
    bool done = fnd::RunLoop::main().runUntil([this] { return calls() > 0; }, timeout);
    fnd::RunLoop::main().runUntil([] { return false; }, 0.05);
    return done;
  }
};

}  // namespace nettest
