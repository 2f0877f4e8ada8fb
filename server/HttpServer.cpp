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
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace bexo::server {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A head up to this long is read; a longer one is refused with 414. It holds the longest request
// line the app sends: every parameter rides in the query, and a post's 2,000 characters take up
// to 24,000 bytes escaped. A body up to this long is a connection's own, like its head; a longer
// one draws on the shared body budget.
constexpr std::size_t kMaxHead = 64 * 1024;
// httplib answers 414 to a request line over 8,192 bytes on its own; a longer one reaches it
// without its query, and the whole target is put back before the request is routed.
constexpr std::size_t kHttplibLine = 4096;
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr int kLongestPollMs = 1000;
// After a refusal the client's unread bytes are read and dropped for this long before the close,
// so the close does not reset the connection before the client has read the refusal.
constexpr auto kLinger = std::chrono::seconds(2);
constexpr int kRetryAfterSeconds = 5;

std::string answerText(std::string_view statusLine, std::string_view body, std::string_view extra = "") {
  return "HTTP/1.1 " + std::string(statusLine) + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + std::string(extra) + "Connection: close\r\n\r\n" + std::string(body);
}

// Refusals the watcher gives from a head alone, each an envelope the app can show, then the close.
const std::string kBadHead = answerText("400 Bad Request", R"({"status":400002,"msg":"请求格式错误","result":{}})");
const std::string kHeadTooLong = answerText("414 URI Too Long", R"({"status":400002,"msg":"请求内容过长","result":{}})");
const std::string kBodyTooLarge =
    answerText("413 Payload Too Large", R"({"status":400002,"msg":"请求内容过长","result":{}})");
// A body slower than the minimum rate: a client on a weak link may try again.
const std::string kBodyTooSlow =
    answerText("408 Request Timeout", R"({"status":400002,"msg":"请求超时，请重试","result":{}})");
const std::string kBusy = answerText("503 Service Unavailable", R"({"status":500001,"msg":"服务器繁忙，请稍后再试","result":{}})",
                                     "Retry-After: " + std::to_string(kRetryAfterSeconds) + "\r\n");
const std::string kLengthRequired = "HTTP/1.1 411 Length Required\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const std::string kExpectationFailed =
    "HTTP/1.1 417 Expectation Failed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

int millisecondsUntil(SteadyClock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - SteadyClock::now()).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, kLongestPollMs));
}

std::string lowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

bool isTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar); }

// A field value without the spaces and tabs HTTP allows around it.
std::string_view withoutOws(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A head as the watcher read it, rewritten for httplib: one "Content-Length" with the length's
// plain value, no "Expect", and a long request line without its query.
struct Head {
  std::string refusal;  // when not empty: answered with this, then closed
  std::string text;     // the head handed to httplib, through its blank line
  std::string method, path;
  std::string fullTarget;  // the target, when the line handed over lost its query
  std::size_t body = 0;
  bool continueOwed = false;  // the client waits for "100 Continue" before its body
};

// Reads a head (without its final blank line) strictly: lines end in CRLF, a field name is a token
// right before its colon, no line is folded, and every Content-Length is 1*DIGIT with one value.
// Anything else is refused rather than read one way here and another way by httplib.
Head readHead(std::string_view raw, const HttpServer::BodyLimit& limit) {
  Head head;
  std::vector<std::string_view> lines;
  for (std::size_t at = 0;;) {
    std::size_t end = raw.find("\r\n", at);
    lines.push_back(raw.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 2;
  }
  auto refuse = [&](const std::string& text) {
    head.refusal = text;
    return head;
  };
  for (std::string_view line : lines)
    if (line.find_first_of("\r\n") != std::string_view::npos || line.find('\0') != std::string_view::npos)
      return refuse(kBadHead);

  std::string_view requestLine = lines[0];
  std::size_t from = requestLine.find(' '), to = requestLine.rfind(' ');
  if (from == std::string_view::npos || to <= from + 1 || !isToken(requestLine.substr(0, from)) ||
      !requestLine.substr(to + 1).starts_with("HTTP/"))
    return refuse(kBadHead);
  head.method = requestLine.substr(0, from);
  std::string_view target = requestLine.substr(from + 1, to - from - 1);
  head.path = target.substr(0, target.find('?'));

  std::optional<std::size_t> length;
  bool tooLong = false;
  std::string kept;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) return refuse(kBadHead);
    std::string name = lowercased(line.substr(0, colon));
    std::string_view value = withoutOws(line.substr(colon + 1));
    if (name == "content-length") {
      if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return refuse(kBadHead);
      value.remove_prefix(std::min(value.find_first_not_of('0'), value.size()));
      std::size_t n = 0;
      if (value.size() > 15) {
        tooLong = true;  // past any limit; a length given twice must still agree
        n = SIZE_MAX;
      } else {
        for (char c : value) n = n * 10 + static_cast<std::size_t>(c - '0');
      }
      if (length && *length != n) return refuse(kBadHead);
      length = n;
      continue;
    }
    if (name == "transfer-encoding") return refuse(kLengthRequired);  // no client of ours sends a chunked body
    if (name == "expect") {
      if (lowercased(value) != "100-continue") return refuse(kExpectationFailed);
      head.continueOwed = true;  // answered by the watcher; httplib must not answer it again
      continue;
    }
    kept.append(line).append("\r\n");
  }
  head.body = length.value_or(0);
  if (tooLong || head.body > limit(head.method, head.path)) return refuse(kBodyTooLarge);

  std::string_view line = requestLine;
  std::string shortened;
  if (requestLine.size() > kHttplibLine && target.find('?') != std::string_view::npos) {
    head.fullTarget = target;
    shortened = std::string(requestLine.substr(0, from + 1)) + head.path + std::string(requestLine.substr(to));
    line = shortened;
  }
  head.text.append(line).append("\r\n").append(kept);
  if (length) head.text += "Content-Length: " + std::to_string(head.body) + "\r\n";
  head.text += "\r\n";
  return head;
}

}  // namespace

struct HttpServer::Connection {
  // What the socket has not taken yet of an answer, from `at` on.
  struct Segment {
    std::string bytes;
    std::size_t at = 0;
  };

  int fd = -1;
  std::uint32_t address = 0;  // the client's
  std::atomic<std::size_t>* open = nullptr;
  HttpServer::BodyBudget* budget = nullptr;
  bool large = false;         // the body being gathered draws on the budget
  std::size_t reserved = 0;   // of the budget: what has come in of that body
  std::string buffer;         // received and not yet read by a request
  std::size_t taken = 0;      // of the buffer, read by the request being served
  std::size_t scanned = 0;    // of the buffer, searched for the end of the head
  std::size_t needed = 0;     // bytes the next request needs before a worker takes it; 0: head not seen yet
  std::string fullTarget;     // of the request being served, when its line reached httplib shortened
  std::size_t served = 0;
  SteadyClock::time_point waitingSince, firstByte;
  SteadyClock::time_point windowStart;  // of the body's present window of time
  std::size_t windowMark = 0;           // the buffer's size then
  bool hasFirstByte = false;
  bool gone = false;  // the client closed it or it failed
  bool continueOwed = false;       // the client waits for "100 Continue" before its body
  std::deque<Segment> outgoing;    // of the last answer, what the socket has not taken yet
  HttpServer::Pieces pieces;       // the rest of the last answer's body, read as the client takes it
  std::size_t piecesAt = 0, piecesSize = 0;
  SteadyClock::time_point writeUntil;  // the client must take some of the answer by then
  bool closeAfterAnswer = false;
  bool lingering = false;          // refused: once the refusal is out, the rest is read and dropped
  bool shutDown = false;
  SteadyClock::time_point lingerUntil;

  Connection(int socket, std::uint32_t client, std::atomic<std::size_t>& openCount, HttpServer::BodyBudget& bodies)
      : fd(socket), address(client), open(&openCount), budget(&bodies) {
    ++*open;
  }
  ~Connection() {
    release();
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    --*open;
  }

  void release() {
    budget->give(address, reserved);
    reserved = 0;
    large = false;
  }

  bool take(std::size_t bytes) {
    if (!budget->take(address, bytes)) return false;
    reserved += bytes;
    return true;
  }

  bool requestArrived() const { return needed && buffer.size() >= needed; }
  bool answering() const { return !outgoing.empty() || piecesAt < piecesSize; }
  bool headTooLong() const { return !needed && buffer.size() > kMaxHead; }
  bool refused() const { return closeAfterAnswer && lingering; }

  // Sends what the socket takes now and keeps a copy of the rest; false once the connection has
  // failed.
  bool queue(const char* data, std::size_t size) {
    while (size && outgoing.empty()) {
      ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        break;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    if (!size) return true;
    outgoing.push_back({std::string(data, size)});
    return true;
  }

  // Sends what the socket takes of the queued answer; each time it takes some, the client has
  // `writeTime` again to take more.
  bool flush(SteadyClock::duration writeTime) {
    while (!outgoing.empty()) {
      Segment& s = outgoing.front();
      ssize_t n = ::send(fd, s.bytes.data() + s.at, s.bytes.size() - s.at, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
      }
      writeUntil = SteadyClock::now() + writeTime;
      s.at += static_cast<std::size_t>(n);
      if (s.at == s.bytes.size()) outgoing.pop_front();
    }
    return true;
  }

  // Queues a streamed body's pieces while the socket takes them whole, so at most one piece waits
  // unsent; false once the body cannot go on.
  bool pump() {
    while (outgoing.empty() && piecesAt < piecesSize) {
      const std::size_t before = piecesAt;
      bool failed = false;
      bool read = pieces(piecesAt, [&](std::string_view piece) {
        piece = piece.substr(0, piecesSize - piecesAt);
        if (!queue(piece.data(), piece.size())) {
          failed = true;
          return false;
        }
        piecesAt += piece.size();
        return outgoing.empty() && piecesAt < piecesSize;
      });
      if (!read || failed || piecesAt == before) return false;
    }
    if (piecesAt >= piecesSize) pieces = nullptr;
    return true;
  }

  // Answers at once and closes once the answer is out; what was gathered of the request goes.
  void refuse(const std::string& text, SteadyClock::duration writeTime) {
    writeUntil = SteadyClock::now() + writeTime;
    if (!queue(text.data(), text.size())) gone = true;
    closeAfterAnswer = lingering = true;
    release();
    std::string().swap(buffer);
    taken = scanned = needed = 0;
  }

  // Between requests: what a request left unread begins the next.
  void rest() {
    release();
    buffer.erase(0, taken);
    if (buffer.capacity() > 4 * kReadChunk) buffer.shrink_to_fit();  // a large body's room goes with it
    taken = scanned = needed = 0;
    fullTarget.clear();
    continueOwed = false;
  }
};

namespace {

// The body a handler on this worker gave stream_answer.
struct Streamed {
  std::size_t size = 0;
  HttpServer::Pieces pieces;
};
thread_local Streamed* tStreamed = nullptr;

// One request's view of a connection for httplib: the bytes the watcher gathered for it and no
// more, so a worker never waits on the socket; reading past them means httplib read the head
// another way, and fails at once. An answer goes out as far as the socket takes it at once; the
// watcher sends the rest, so a client that reads slowly holds no worker.
class RequestStream final : public httplib::Stream {
 public:
  explicit RequestStream(HttpServer::Connection& c) : c_(c) {}

  bool is_readable() const override { return c_.taken < c_.needed; }
  bool is_writable() const override { return true; }

  ssize_t read(char* ptr, size_t size) override {
    if (c_.taken >= c_.needed) return -1;
    std::size_t n = std::min(size, c_.needed - c_.taken);
    std::memcpy(ptr, c_.buffer.data() + c_.taken, n);
    c_.taken += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!c_.queue(ptr, size)) return -1;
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
  bodyLimit_ = [this](std::string_view, std::string_view) { return payload_max_length_; };
}

HttpServer::~HttpServer() {
  finish();
  ::close(wakeFd_);
}

void HttpServer::stream_answer(std::size_t size, Pieces pieces) {
  if (tStreamed) *tStreamed = {size, std::move(pieces)};
}

bool HttpServer::BodyBudget::take(std::uint32_t address, std::size_t bytes) {
  if (!bytes) return true;
  std::lock_guard lock(mutex_);
  // One client address holds no more than a quarter: a few clients cannot hold all of it.
  std::size_t mine = byAddress_.contains(address) ? byAddress_[address] : 0;
  if (held_ + bytes > total || mine + bytes > total / 4) return false;
  held_ += bytes;
  byAddress_[address] = mine + bytes;
  return true;
}

void HttpServer::BodyBudget::give(std::uint32_t address, std::size_t bytes) {
  if (!bytes) return;
  std::lock_guard lock(mutex_);
  held_ -= bytes;
  if ((byAddress_[address] -= bytes) == 0) byAddress_.erase(address);
}

SteadyClock::duration HttpServer::writeTime() const {
  return std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_);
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
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  std::uint32_t address = ::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &length) == 0 ? peer.sin_addr.s_addr : 0;
  hold(std::make_shared<Connection>(sock, address, open_, budget_));
  return true;
}

void HttpServer::hold(std::shared_ptr<Connection> connection) {
  connection->rest();
  connection->waitingSince = connection->firstByte = SteadyClock::now();
  connection->hasFirstByte = !connection->buffer.empty();
  connection->writeUntil = connection->waitingSince + writeTime();
  enqueue(std::move(connection));
}

void HttpServer::resume(std::shared_ptr<Connection> connection) {
  connection->writeUntil = SteadyClock::now() + writeTime();
  enqueue(std::move(connection));
}

void HttpServer::enqueue(std::shared_ptr<Connection> connection) {
  {
    std::lock_guard lock(mutex_);
    if (finishing_) return;  // the connection closes as it goes
    // Started with the first connection, once the server's options are set.
    if (!watcher_.joinable()) watcher_ = std::thread([this] { watch(); });
    arrivals_.push_back(std::move(connection));
  }
  wake();
}

void HttpServer::refill(std::shared_ptr<Connection> connection) {
  if (connection->pump()) resume(std::move(connection));
}

// Looks at what came in since the last look: has the head ended, and how much must follow it? The
// whole body is gathered here, so a slow sender never holds a worker.
void HttpServer::look(Connection& c) {
  if (c.needed || c.closeAfterAnswer) return;
  std::size_t headEnd = c.buffer.find("\r\n\r\n", c.scanned > 3 ? c.scanned - 3 : 0);
  c.scanned = c.buffer.size();
  if (headEnd == std::string::npos || headEnd > kMaxHead) return;
  Head head = readHead(std::string_view(c.buffer).substr(0, headEnd), bodyLimit_);
  if (!head.refusal.empty()) return c.refuse(head.refusal, writeTime());
  c.buffer.replace(0, headEnd + 4, head.text);
  c.needed = head.text.size() + head.body;
  // A large body draws on the budget as it comes in, not as its head declares it: a head alone
  // holds none of it.
  c.large = head.body > kMaxHead;
  if (c.large && !c.take(std::min(c.buffer.size(), c.needed) - head.text.size())) return c.refuse(kBusy, writeTime());
  c.windowStart = SteadyClock::now();
  c.windowMark = c.buffer.size();
  c.fullTarget = std::move(head.fullTarget);
  c.continueOwed = head.continueOwed;
}

void HttpServer::watch() {
  const auto idleTime = std::chrono::seconds(keep_alive_timeout_sec_);
  const auto headTime = std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
  const auto bodyMinimum = bodyRate_ * static_cast<std::size_t>(bodyWindow_.count()) / 1000;
  std::vector<std::shared_ptr<Connection>> waiting;
  std::vector<pollfd> fds;
  for (;;) {
    std::size_t fresh = 0;  // at the end of `waiting`: this round's arrivals
    {
      std::lock_guard lock(mutex_);
      if (finishing_) return;  // the waiting connections close as they go
      for (auto& c : arrivals_) {
        look(*c);
        waiting.push_back(std::move(c));
        ++fresh;
      }
      arrivals_.clear();
    }
    // Past the cap on open connections, close one and look again: refused ones still lingering
    // first, then idle ones, then those sending a request, then those being answered, the oldest
    // of each first; this round's arrivals only when nothing else is left.
    auto rank = [](const std::shared_ptr<Connection>& c) {
      int kind = c->refused() ? 0 : c->answering() ? 3 : c->hasFirstByte ? 2 : 1;
      return std::pair(kind, kind == 2 ? c->firstByte : c->waitingSince);
    };
    while (open_.load() > maxConnections_ && !waiting.empty()) {
      std::size_t older = waiting.size() - fresh;
      auto victim = older ? std::min_element(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(older),
                                             [&](const auto& a, const auto& b) { return rank(a) < rank(b); })
                          : waiting.end() - 1;
      if (!older) --fresh;
      waiting.erase(victim);
    }

    auto now = SteadyClock::now();
    auto soonest = now + std::chrono::milliseconds(kLongestPollMs);
    // An answer is finished first; then a request that has come in goes to a worker; a connection
    // past its time is dropped.
    std::erase_if(waiting, [&](const std::shared_ptr<Connection>& c) {
      if (c->answering()) {
        if (c->gone || c->writeUntil <= now) return true;
        if (c->outgoing.empty()) {  // the client took what was read of a streamed body: more
          workers_.enqueue([this, c] { refill(c); });
          return true;
        }
        soonest = std::min(soonest, c->writeUntil);
        return false;
      }
      if (c->closeAfterAnswer) {
        if (!c->lingering || c->gone) return true;
        if (!c->shutDown) {
          ::shutdown(c->fd, SHUT_WR);
          c->shutDown = true;
          c->lingerUntil = now + kLinger;
        }
        if (c->lingerUntil <= now) return true;
        soonest = std::min(soonest, c->lingerUntil);
        return false;
      }
      if (c->continueOwed) {
        const std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        c->continueOwed = false;
        if (!c->queue(kContinue.data(), kContinue.size())) return true;
      }
      if (c->requestArrived()) {
        workers_.enqueue([this, c] { serve(c); });
        return true;
      }
      if (c->gone) return true;
      if (c->headTooLong()) {
        c->refuse(kHeadTooLong, writeTime());
        return false;
      }
      if (c->needed) {
        // A body brings so much in every window of time, however long it is in all.
        if (c->windowStart + bodyWindow_ <= now) {
          if (c->buffer.size() - c->windowMark < bodyMinimum) {
            c->refuse(kBodyTooSlow, writeTime());
            return false;
          }
          c->windowStart = now;
          c->windowMark = c->buffer.size();
        }
        soonest = std::min(soonest, c->windowStart + bodyWindow_);
        return false;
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
        if (!c.flush(writeTime())) c.gone = true;
        // The wait for the next request, and a body's window, start once the answer is out.
        if (!c.answering()) {
          c.waitingSince = c.firstByte = c.windowStart = SteadyClock::now();
          c.windowMark = c.buffer.size();
        }
        continue;
      }
      char chunk[kReadChunk];
      // No more than the request needs: what follows it stays in the socket until it is served.
      std::size_t room = c.lingering ? sizeof chunk : c.needed ? c.needed - std::min(c.needed, c.buffer.size()) : sizeof chunk;
      if (!room) continue;
      ssize_t n = ::recv(c.fd, chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
      if (n > 0) {
        if (c.lingering) continue;  // dropped
        if (!c.hasFirstByte) {
          c.hasFirstByte = true;
          c.firstByte = SteadyClock::now();
        }
        const auto got = static_cast<std::size_t>(n);
        if (c.large && !c.take(got)) {
          c.refuse(kBusy, writeTime());
          continue;
        }
        // A body's room grows with what has come, never past what it needs.
        if (c.needed && c.buffer.size() + got > c.buffer.capacity())
          c.buffer.reserve(std::min(c.needed, std::max(c.buffer.size() + got, 2 * c.buffer.capacity())));
        c.buffer.append(chunk, got);
        look(c);
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        c.gone = true;
      }
    }
  }
}

void HttpServer::serve(std::shared_ptr<Connection> connection) {
  RequestStream stream(*connection);
  bool last = ++connection->served >= keep_alive_max_count_;
  bool closed = false;
  std::function<void(httplib::Request&)> restoreTarget;
  if (!connection->fullTarget.empty())
    restoreTarget = [target = connection->fullTarget](httplib::Request& request) { request.target = target; };
  Streamed streamed;
  tStreamed = &streamed;
  bool ok = process_request(stream, last, closed, restoreTarget);
  tStreamed = nullptr;
  if (ok && streamed.pieces) {
    connection->pieces = std::move(streamed.pieces);
    connection->piecesAt = 0;
    connection->piecesSize = streamed.size;
    if (!connection->pump()) return;  // closed: its answer cannot be whole
  }
  // httplib read other bytes than the request the watcher gathered: what follows is not to be trusted.
  bool misread = connection->taken != connection->needed;
  if (!ok || closed || last || misread) {
    if (!connection->answering()) return;
    connection->closeAfterAnswer = true;  // closed once the watcher has sent the rest
  }
  hold(std::move(connection));
}

}  // namespace bexo::server
