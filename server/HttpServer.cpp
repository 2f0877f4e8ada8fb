#include "HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

namespace bexo::server {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A head up to this long is read; a longer one is refused with 414. It holds the longest request
// line the app sends: every parameter rides in the query, and a post's 2,000 characters take up
// to 24,000 bytes escaped.
constexpr std::size_t kMaxHead = 64 * 1024;
// httplib answers 414 to a request line over 8,192 bytes on its own; a longer one reaches it
// without its query, and the whole target is put back before the request is routed.
constexpr std::size_t kHttplibLine = 4096;
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr int kLongestPollMs = 1000;

// What a head over kMaxHead gets: an envelope the app can show, then the close.
const std::string kHeadTooLong = [] {
  const std::string body = R"({"status":400002,"msg":"请求内容过长","result":{}})";
  return "HTTP/1.1 414 URI Too Long\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}();

int millisecondsUntil(SteadyClock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - SteadyClock::now()).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, kLongestPollMs));
}

bool waitFor(int fd, short events, SteadyClock::time_point until) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, millisecondsUntil(until));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
    if (n == 0 && SteadyClock::now() >= until) return false;
  }
}

std::string lowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The value of a header in a request head ("" when absent), the name given in lower case.
std::string headerValue(const std::string& lowerHead, std::string_view name) {
  std::string key = "\r\n" + std::string(name) + ":";
  std::size_t at = lowerHead.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  std::size_t end = lowerHead.find("\r\n", at);
  std::string value = lowerHead.substr(at, end - at);
  value.erase(0, value.find_first_not_of(" \t"));
  value.erase(value.find_last_not_of(" \t") + 1);
  return value;
}

}  // namespace

struct HttpServer::Connection {
  int fd = -1;
  std::string buffer;         // received and not yet read by a request
  std::size_t taken = 0;      // of the buffer, read by the request being served
  std::size_t scanned = 0;    // of the buffer, searched for the end of the head
  std::size_t needed = 0;     // bytes the next request needs before a worker takes it; 0: head not seen yet
  std::size_t served = 0;
  SteadyClock::time_point waitingSince, firstByte;
  bool hasFirstByte = false;
  bool gone = false;  // the client closed it or it failed
  std::string refusal;             // answered at once, then closed: a body whose end cannot be known ahead
  bool continueOwed = false;       // the client waits for "100 Continue" before its body
  std::string outgoing;            // of the last answer, what the socket has not taken yet
  SteadyClock::time_point writeUntil;
  bool closeAfterAnswer = false;

  ~Connection() {
    if (fd >= 0) {
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }

  // Looks at what came in since the last look: has the head ended, and how much must follow it? The
  // whole body is gathered here, so a slow sender never holds a worker. A body without a length
  // (chunked) is refused: no client of ours sends one. Bodies over the limit go with their head,
  // and httplib refuses them unread.
  void look(std::size_t maxBody) {
    if (needed) return;
    std::size_t headEnd = buffer.find("\r\n\r\n", scanned > 3 ? scanned - 3 : 0);
    scanned = buffer.size();
    if (headEnd == std::string::npos || headEnd > kMaxHead) return;
    needed = headEnd + 4;
    std::string head = lowercased(std::string_view(buffer).substr(0, headEnd + 2));
    if (!headerValue(head, "transfer-encoding").empty()) {
      refusal = "HTTP/1.1 411 Length Required\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      return;
    }
    if (std::string expect = headerValue(head, "expect"); !expect.empty()) {
      if (expect != "100-continue") {
        refusal = "HTTP/1.1 417 Expectation Failed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        return;
      }
      // Answered here; httplib must not answer it again once the body is in.
      std::size_t at = head.find("\r\nexpect:");
      std::size_t end = head.find("\r\n", at + 2);
      buffer.erase(at, end - at);
      head.erase(at, end - at);
      needed -= end - at;
      scanned = buffer.size();
      continueOwed = true;
    }
    std::string length = headerValue(head, "content-length");
    if (length.empty() || length.size() > 9 || length.find_first_not_of("0123456789") != std::string::npos) return;
    std::size_t body = std::stoul(length);
    if (body <= maxBody) {
      needed += body;
    } else {
      continueOwed = false;  // refused on its head
    }
  }

  // An interim or final answer the watcher owes; false once the connection is to close.
  bool answer() {
    const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    const std::string& text = refusal.empty() ? std::string(continueOwed ? kContinue : "") : refusal;
    if (!text.empty()) ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    continueOwed = false;
    return refusal.empty();
  }

  bool requestArrived() const { return needed && buffer.size() >= needed; }
  bool answering() const { return !outgoing.empty(); }

  // Sends what the socket takes now, keeping the rest; false once the connection has failed.
  bool sendSome(const char* data, std::size_t size) {
    while (size) {
      ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        break;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    outgoing.append(data, size);
    return true;
  }

  bool flush() {
    std::string rest;
    rest.swap(outgoing);
    return sendSome(rest.data(), rest.size());
  }
  bool headTooLong() const { return !needed && buffer.size() > kMaxHead; }

  // Shortens a long request line to its path for httplib; returns the whole target ("" if kept).
  std::string shortenTarget() {
    std::size_t lineEnd = buffer.find("\r\n");
    if (lineEnd == std::string::npos || lineEnd <= kHttplibLine) return "";
    std::size_t from = buffer.find(' ');
    std::size_t to = buffer.rfind(' ', lineEnd);
    if (from == std::string::npos || to == std::string::npos || to <= from) return "";
    std::string target = buffer.substr(from + 1, to - from - 1);
    std::size_t query = target.find('?');
    if (query == std::string::npos) return "";
    buffer.erase(from + 1 + query, to - from - 1 - query);
    return target;
  }

  // Between requests: what a request left unread begins the next.
  void rest() {
    buffer.erase(0, taken);
    taken = scanned = needed = 0;
    continueOwed = false;
  }
};

namespace {

// One request's view of a connection for httplib: what was buffered first, then the socket, with
// the request's time limit. An answer goes out as far as the socket takes it at once; the watcher
// sends the rest, so a client that reads slowly holds no worker.
class RequestStream final : public httplib::Stream {
 public:
  RequestStream(HttpServer::Connection& c, SteadyClock::duration readTime)
      : c_(c), readUntil_(SteadyClock::now() + readTime) {}

  bool is_readable() const override { return c_.taken < c_.buffer.size() || waitFor(c_.fd, POLLIN, readUntil_); }
  bool is_writable() const override { return true; }

  ssize_t read(char* ptr, size_t size) override {
    if (c_.taken == c_.buffer.size()) {
      if (!waitFor(c_.fd, POLLIN, readUntil_)) return -1;
      char chunk[kReadChunk];
      ssize_t n = ::recv(c_.fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n <= 0) return n;
      c_.buffer.assign(chunk, static_cast<std::size_t>(n));
      c_.taken = 0;
    }
    std::size_t n = c_.buffer.copy(ptr, size, c_.taken);
    c_.taken += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (c_.answering()) {
      c_.outgoing.append(ptr, size);
    } else if (!c_.sendSome(ptr, size)) {
      return -1;
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
  socket_t socket() const override { return c_.fd; }

 private:
  template <class Get>
  void address(Get get, std::string& ip, int& port) const {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    char text[INET_ADDRSTRLEN] = {};
    if (get(c_.fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 && addr.sin_family == AF_INET &&
        ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text)) {
      ip = text;
      port = ntohs(addr.sin_port);
    }
  }

  HttpServer::Connection& c_;
  SteadyClock::time_point readUntil_;
};

// httplib's accept loop hands each new connection over at once, on its own thread.
class HandOver final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

}  // namespace

HttpServer::HttpServer(std::size_t workers) : workers_(workers), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  new_task_queue = [] { return new HandOver; };
}

HttpServer::~HttpServer() {
  finish();
  ::close(wakeFd_);
}

void HttpServer::finish() {
  {
    std::lock_guard lock(mutex_);
    if (finishing_) return;
    finishing_ = true;
  }
  wake();
  if (watcher_.joinable()) watcher_.join();
  workers_.shutdown();  // runs the requests already handed to workers
  std::lock_guard lock(mutex_);
  arrivals_.clear();
}

void HttpServer::wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

bool HttpServer::process_and_close_socket(socket_t sock) {
  int yes = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);  // small replies must not wait for acks
  auto connection = std::make_shared<Connection>();
  connection->fd = sock;
  hold(std::move(connection));
  return true;
}

void HttpServer::hold(std::shared_ptr<Connection> connection) {
  connection->rest();
  connection->waitingSince = connection->firstByte = SteadyClock::now();
  connection->hasFirstByte = !connection->buffer.empty();
  const auto writeTime = std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_);
  connection->writeUntil = connection->waitingSince + writeTime;
  {
    std::lock_guard lock(mutex_);
    if (finishing_) return;  // the connection closes as it goes
    // Started with the first connection, once the server's options are set.
    if (!watcher_.joinable()) watcher_ = std::thread([this] { watch(); });
    arrivals_.push_back(std::move(connection));
  }
  wake();
}

void HttpServer::watch() {
  const auto idleTime = std::chrono::seconds(keep_alive_timeout_sec_);
  const auto headTime = std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
  std::vector<std::shared_ptr<Connection>> waiting;
  std::vector<pollfd> fds;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (finishing_) return;  // the waiting connections close as they go
      for (auto& c : arrivals_) {
        c->look(payload_max_length_);
        waiting.push_back(std::move(c));
      }
      arrivals_.clear();
    }
    auto now = SteadyClock::now();
    auto soonest = now + std::chrono::milliseconds(kLongestPollMs);
    // An answer is finished first; then a request that has come in goes to a worker; a connection
    // past its time is dropped.
    std::erase_if(waiting, [&](const std::shared_ptr<Connection>& c) {
      if (c->answering()) {
        if (c->gone || c->writeUntil <= now) return true;
        soonest = std::min(soonest, c->writeUntil);
        return false;
      }
      if (c->closeAfterAnswer) return true;
      if (!c->answer()) return true;
      if (c->requestArrived()) {
        workers_.enqueue([this, c] { serve(c); });
        return true;
      }
      if (c->gone) return true;
      if (c->headTooLong()) {
        c->refusal = kHeadTooLong;
        c->answer();
        return true;
      }
      auto until = c->hasFirstByte ? c->firstByte + headTime : c->waitingSince + idleTime;
      if (until <= now) return true;
      soonest = std::min(soonest, until);
      return false;
    });

    fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
    for (const auto& c : waiting) fds.push_back(pollfd{c->fd, static_cast<short>(c->answering() ? POLLOUT : POLLIN), 0});
    if (::poll(fds.data(), fds.size(), millisecondsUntil(soonest)) <= 0) continue;
    if (fds[0].revents) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      Connection& c = *waiting[i - 1];
      if (c.answering()) {
        if (!c.flush()) c.gone = true;
        // The wait for the next request starts once the answer is out.
        if (!c.answering()) c.waitingSince = c.firstByte = SteadyClock::now();
        continue;
      }
      char chunk[kReadChunk];
      ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) {
        if (!c.hasFirstByte) {
          c.hasFirstByte = true;
          c.firstByte = SteadyClock::now();
        }
        c.buffer.append(chunk, static_cast<std::size_t>(n));
        c.look(payload_max_length_);
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        c.gone = true;
      }
    }
  }
}

void HttpServer::serve(std::shared_ptr<Connection> connection) {
  const auto readTime = std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
  RequestStream stream(*connection, readTime);
  bool last = ++connection->served >= keep_alive_max_count_;
  bool closed = false;
  std::function<void(httplib::Request&)> restoreTarget;
  if (std::string target = connection->shortenTarget(); !target.empty())
    restoreTarget = [target](httplib::Request& request) { request.target = target; };
  if (!process_request(stream, last, closed, restoreTarget)) return;
  if (closed || last) {
    if (!connection->answering()) return;
    connection->closeAfterAnswer = true;  // closed once the watcher has sent the rest
  }
  hold(std::move(connection));
}

}  // namespace bexo::server
