/*
 * An accept thread hands each client connection to its own detached thread, which reads whole HTTP
 * messages from the client, records each request as a Seen and asks the current Rule for a Fault.
 * Depending on the Fault, the thread answers 502 itself, or forwards the request over a reused
 * upstream connection and then passes, drops, delays or cuts the reply. One mutex guards the rule,
 * the observer, the request log, the open descriptors and the connection count. The condition
 * variable wakes waitFor, Delay waits and the destructor. The destructor sets stopping_, shuts
 * down every tracked socket so blocked reads return, joins the acceptor and then waits until every
 * connection thread has finished.
 */
#include "FaultProxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>

namespace {

// The byte is cast to unsigned char before tolower, so bytes above 127 don't pass a negative
// value.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The value of a header in a head ("" when absent).
std::string header(std::string_view head, std::string_view name) {
  // The head and key are lowercased so matching ignores case, and the returned value is lowercased
  // too. The key begins with CRLF, so only a header line can match, never the request or status
  // line. For example, "Content-Length:  12 " gives "12".
  std::string h = lower(head);
  std::string key = "\r\n" + lower(name) + ":";
  std::size_t at = h.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  std::size_t end = h.find("\r\n", at);
  std::string value = h.substr(at, end - at);
  value.erase(0, value.find_first_not_of(" \t"));
  value.erase(value.find_last_not_of(" \t") + 1);
  return value;
}

// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. Partial sends loop until
// everything is sent, and EINTR is retried.
bool sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Appends what arrives; false once the peer has closed or failed.
bool receive(int fd, std::string& buffer) {
  // A single successful recv returns true, so callers loop until what they are waiting for has
  // arrived.
  char chunk[16384];
  for (;;) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

// The end of a chunked body starting at `from`, or npos while it is not all in.
std::size_t chunkedEnd(const std::string& buffer, std::size_t from) {
  // Chunk sizes are hex, and strtoul stops at any ";" extension. For "5\r\nhello\r\n0\r\n\r\n"
  // from 0, the first chunk moves `at` to 10, the zero size line ends at 13, and the search from
  // 11 finds the blank line, giving 15, the whole length.
  std::size_t at = from;
  for (;;) {
    std::size_t line = buffer.find("\r\n", at);
    if (line == std::string::npos) return std::string::npos;
    std::size_t size = std::strtoul(buffer.substr(at, line - at).c_str(), nullptr, 16);
    at = line + 2;
    if (size == 0) {  // trailers, then a blank line
      // The search starts 2 back so that, with no trailers, the size line's own CRLF forms the
      // first half of the closing blank line.
      std::size_t end = buffer.find("\r\n\r\n", at - 2);
      return end == std::string::npos ? std::string::npos : end + 4;
    }
    at += size + 2;
    // A chunk not yet all received gives npos; the caller reads more and the scan starts over from
    // `from`.
    if (at > buffer.size()) return std::string::npos;
  }
}

// Takes one whole message (head and body) off the front of `buffer`, reading `fd` as needed.
// A reply without a length runs to the close (untilClose). False when the peer closed first.
bool readMessage(int fd, std::string& buffer, std::string& message, bool isReply, bool noBody, bool& untilClose) {
  untilClose = false;
  std::size_t headEnd;
  while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos)
    if (!receive(fd, buffer)) return false;
  const std::size_t bodyStart = headEnd + 4;
  // The head keeps the CRLF that ends its last header line, so header() finds an end for that line
  // too.
  std::string_view head(buffer.data(), headEnd + 2);
  std::size_t end = bodyStart;
  // HEAD replies carry a Content-Length for a body that is never sent, so noBody ends the message
  // at the blank line.
  if (!noBody) {
    if (header(head, "transfer-encoding").find("chunked") != std::string::npos) {
      while ((end = chunkedEnd(buffer, bodyStart)) == std::string::npos)
        if (!receive(fd, buffer)) return false;
    } else if (std::string length = header(head, "content-length"); !length.empty()) {
      // For example, bodyStart 100 and "Content-Length: 12" make the message end at 112.
      end = bodyStart + std::strtoul(length.c_str(), nullptr, 10);
      while (buffer.size() < end)
        if (!receive(fd, buffer)) return false;
    } else if (isReply) {
      untilClose = true;
      while (receive(fd, buffer)) {
      }
      end = buffer.size();
    }
  }
  // Bytes past `end` stay in `buffer` as the start of the next message.
  message = buffer.substr(0, end);
  buffer.erase(0, end);
  return true;
}

std::string withoutConnectionClose(const std::string& reply) {
  // headEnd sits just past the CRLF of the last header line, so the loop walks the status line and
  // each header. The remainder starts with the blank line and the body.
  const std::size_t headEnd = reply.find("\r\n\r\n") + 2;
  std::string out;
  std::size_t at = 0;
  while (at < headEnd) {
    std::size_t end = reply.find("\r\n", at) + 2;
    std::string line = lower(std::string_view(reply).substr(at, end - at));
    if (!(line.starts_with("connection:") && line.find("close") != std::string::npos)) out += reply.substr(at, end - at);
    at = end;
  }
  return out + reply.substr(headEnd);
}

// Only the first IPv4 address is tried. TCP_NODELAY keeps small requests from being held back, and
// -1 means resolution or connection failed.
int connectTo(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
  int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(found);
  if (fd >= 0) {
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  }
  return fd;
}

// True once the peer has closed a kept connection that is idle (nothing is owed on it).
bool closedByPeer(int fd) {
  // The zero timeout makes this a check, not a wait. A readable socket that peeks 0 bytes was
  // closed, and any error other than would-block or EINTR counts as closed too. Readable data
  // leaves the connection in use.
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char c;
  const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// "+" becomes a space and "%2F" becomes "/". A "%" not followed by two hex digits is kept as it
// is.
std::string decoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string badGateway() {
  const std::string page = "<html><body><h1>502 Bad Gateway</h1></body></html>";
  // The length lets the client find the end of the page and keep its connection for the next
  // request.
  return "HTTP/1.1 502 Bad Gateway\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) +
         "\r\n\r\n" + page;
}

}  // namespace

// The query is split on "&", and key and value are decoded before comparing; the first match wins.
// For target "/a?x=1&y=%20b", param("y") is " b", and a key without "=" gives "".
std::string FaultProxy::Seen::param(std::string_view key) const {
  const std::size_t query = target.find('?');
  if (query == std::string::npos) return "";
  std::string_view rest = std::string_view(target).substr(query + 1);
  while (!rest.empty()) {
    std::string_view pair = rest.substr(0, rest.find('&'));
    // min makes the last pair, which has no "&" after it, empty `rest` instead of stepping past
    // its end.
    rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    const std::size_t eq = pair.find('=');
    if (decoded(pair.substr(0, eq)) == key) return eq == std::string_view::npos ? "" : decoded(pair.substr(eq + 1));
  }
  return "";
}

// Port 0 lets the system choose, and getsockname reads the chosen port back into port_. On any
// failure the socket is closed, port_ stays 0 so listening() is false, and no accept thread
// starts.
FaultProxy::FaultProxy(std::string upstreamHost, int upstreamPort, int listenPort)
    : upstreamHost_(std::move(upstreamHost)), upstreamPort_(upstreamPort) {
  std::signal(SIGPIPE, SIG_IGN);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(listenPort));
  socklen_t len = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return;
  }
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

FaultProxy::~FaultProxy() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Sockets are shut down, not closed, so the threads that own them wake with errors and close
    // them themselves.
    for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
  }
  changed_.notify_all();
  // Shutting down the listening socket makes the blocked accept4 fail, so acceptLoop returns and
  // can be joined.
  if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  std::unique_lock lock(mutex_);
  // Connection threads are detached. Each one decrements connections_ and notifies as it ends, so
  // this wait keeps the object alive until none is left.
  changed_.wait(lock, [this] { return connections_ == 0; });
}

std::string FaultProxy::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FaultProxy::setRule(Rule rule) {
  std::lock_guard lock(mutex_);
  rule_ = std::move(rule);
}

void FaultProxy::setObserver(std::function<void(const Seen&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

// Copies of the rule run on several connection threads at once, so the remaining count and its
// mutex are shared through pointers. GET and HEAD never use up a turn, and an empty pathPart
// matches every path. With times 2, the first two matching POSTs get the fault and the third
// passes.
FaultProxy::Rule FaultProxy::writes(Fault fault, std::size_t times, std::string pathPart) {
  auto left = std::make_shared<std::size_t>(times);
  auto mutex = std::make_shared<std::mutex>();
  return [fault, left, mutex, pathPart](const Seen& request) {
    if (request.method == "GET" || request.method == "HEAD") return Fault{};
    if (request.path.find(pathPart) == std::string::npos) return Fault{};
    std::lock_guard lock(*mutex);
    if (*left == 0) return Fault{};
    --*left;
    return fault;
  };
}

// seen[i] counts the requests matching entry i. With numbers {2} for a POST to /a, the first
// passes, the second gets the fault and the third passes. Once an entry returns its fault, later
// entries do not count that request.
FaultProxy::Rule FaultProxy::numbered(std::vector<Numbered> faults) {
  struct Counts {
    std::mutex mutex;
    std::vector<std::size_t> seen;
  };
  auto counts = std::make_shared<Counts>();
  counts->seen.resize(faults.size());
  return [faults = std::move(faults), counts](const Seen& request) {
    std::lock_guard lock(counts->mutex);
    for (std::size_t i = 0; i < faults.size(); ++i) {
      const Numbered& f = faults[i];
      if (request.method != f.method || request.path != f.path) continue;
      if (f.numbers.count(++counts->seen[i])) return f.fault;
    }
    return Fault{};
  };
}

std::vector<FaultProxy::Seen> FaultProxy::calls(std::string_view method, std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::vector<Seen> out;
  for (const Seen& s : seen_)
    if (s.method == method && s.path == path) out.push_back(s);
  return out;
}

// A new upstream connection is used, not any client's, and the request bytes are sent unchanged.
// An empty string comes back when connecting fails or the server closes without replying.
std::string FaultProxy::resend(const Seen& request) const {
  const int fd = connectTo(upstreamHost_, upstreamPort_);
  if (fd < 0) return "";
  std::string buffer, reply;
  bool untilClose = false;
  const bool answered = sendAll(fd, request.request) &&
                        readMessage(fd, buffer, reply, true, request.method == "HEAD", untilClose);
  ::close(fd);
  if (!answered) return "";
  return reply.substr(std::min(reply.size(), reply.find("\r\n\r\n") + 4));
}

std::vector<FaultProxy::Seen> FaultProxy::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

std::size_t FaultProxy::count(std::string_view method, std::string_view pathPart) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) {
    return s.method == method && s.path.find(pathPart) != std::string::npos;
  }));
}

// The predicate recounts the log on each wake. A request is logged once its fate is decided,
// before the client gets the reply. On timeout the result is the predicate's last value.
bool FaultProxy::waitFor(std::string_view method, std::string_view pathPart, std::size_t n, double timeoutSeconds) const {
  std::unique_lock lock(mutex_);
  auto enough = [&] {
    return static_cast<std::size_t>(std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) {
             return s.method == method && s.path.find(pathPart) != std::string::npos;
           })) >= n;
  };
  return changed_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), enough);
}

// A Delay waits on the condition variable rather than sleeping, so the destructor's notify ends it
// early. The false result then keeps the reply from being sent.
bool FaultProxy::wait(double seconds) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
  return !stopping_;
}

// The observer is copied under the lock and called without it, so it can call back into members
// that take the mutex.
std::function<void(const FaultProxy::Seen&)> FaultProxy::observerNow() const {
  std::lock_guard lock(mutex_);
  return observer_;
}

// A socket opened while the proxy is already stopping is shut down at once, so its thread does not
// block.
void FaultProxy::track(int fd) {
  std::lock_guard lock(mutex_);
  fds_.insert(fd);
  if (stopping_) ::shutdown(fd, SHUT_RDWR);
}

void FaultProxy::untrack(int fd) {
  std::lock_guard lock(mutex_);
  fds_.erase(fd);
}

// Only EINTR and ECONNABORTED are retried; any other error, including the one the destructor's
// shutdown causes, ends the loop. connections_ is raised under the lock before the thread starts,
// so the destructor's wait counts it.
void FaultProxy::acceptLoop() {
  for (;;) {
    int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        ::close(client);
        return;
      }
      ++connections_;
    }
    std::thread([this, client] {
      serve(client);
      std::lock_guard lock(mutex_);
      --connections_;
      changed_.notify_all();
    }).detach();
  }
}

void FaultProxy::serve(int client) {
  track(client);
  int upstream = -1;
  std::string fromClient, fromServer;
  for (;;) {
    std::string request;
    bool unused;
    // Requests are never read to a close; one without a length or chunking is taken as having no
    // body.
    if (!readMessage(client, fromClient, request, false, false, unused)) break;
    Seen seen;
    // "POST /a/b?x=1 HTTP/1.1" gives method POST, target "/a/b?x=1" and path "/a/b".
    std::size_t firstSpace = request.find(' ');
    std::size_t secondSpace = request.find(' ', firstSpace + 1);
    seen.method = request.substr(0, firstSpace);
    seen.target = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    seen.path = seen.target.substr(0, seen.target.find('?'));
    Rule rule;
    {
      // The index and a copy of the rule are taken under the lock. The rule runs outside it, so a
      // slow rule holds up no other connection.
      std::lock_guard lock(mutex_);
      seen.index = next_++;
      rule = rule_;
    }
    const Fault fault = rule ? rule(seen) : Fault{};
    seen.action = fault.action;
    seen.request = request;

    // A 502 answer never reaches upstream. The client's connection stays open for its next request
    // unless the send fails.
    if (fault.action == Action::Fail) {
      {
        std::lock_guard lock(mutex_);
        seen_.push_back(seen);
      }
      changed_.notify_all();
      if (auto observer = observerNow()) observer(seen);
      if (!sendAll(client, badGateway())) break;
      continue;
    }
    // A server closes a kept connection once it has idled a while: the request goes on a new one
    // rather than the client's connection closing as if the server had failed.
    if (upstream >= 0 && closedByPeer(upstream)) {
      untrack(upstream);
      ::close(upstream);
      upstream = -1;
    }
    // The upstream connection is opened on demand. Leftover bytes belonged to the old connection,
    // so they are cleared.
    if (upstream < 0) {
      upstream = connectTo(upstreamHost_, upstreamPort_);
      if (upstream < 0) break;
      track(upstream);
      fromServer.clear();
    }
    std::string reply;
    bool untilClose = false;
    bool answered = sendAll(upstream, request) &&
                    readMessage(upstream, fromServer, reply, true, seen.method == "HEAD", untilClose);
    std::string replyHead = reply.substr(0, reply.find("\r\n\r\n") + 2);
    // The server is taken to be closing when its reply ran to the close, it did not answer, or it
    // sent Connection: close. The upstream connection is closed now, so the next request opens a
    // new one.
    bool serverCloses = untilClose || !answered || lower(header(replyHead, "connection")) == "close";
    if (serverCloses) {
      untrack(upstream);
      ::close(upstream);
      upstream = -1;
    }
    {
      // The request is logged after the server's reply is read but before the client gets it, so
      // waitFor may return while the reply is still on its way.
      std::lock_guard lock(mutex_);
      seen_.push_back(seen);
    }
    changed_.notify_all();
    if (auto observer = observerNow()) observer(seen);
    if (!answered) break;  // the client sees the close the server made

    // The client's connection lives on its own, as behind any proxy: a reply with a length keeps
    // it open even when the server closes its side.
    bool keep = !untilClose;
    if (keep) reply = withoutConnectionClose(reply);
    switch (fault.action) {
      // Pass keeps the client's connection only if the whole reply was sent.
      case Action::Pass: keep = sendAll(client, reply) && keep; break;
      case Action::Drop: keep = false; break;
      // When the proxy is stopping, wait returns false and the reply is never sent.
      case Action::Delay: keep = wait(fault.seconds) && sendAll(client, reply) && keep; break;
      case Action::Fail: break;  // answered above
      case Action::Cut: {
        // With the head ending at 100 and a 140-byte reply, the cut is at 120: the head plus 20
        // body bytes. With no body, the size equals bodyStart, so the cut is at 50, half the head.
        std::size_t bodyStart = reply.find("\r\n\r\n") + 4;
        std::size_t cut = reply.size() > bodyStart ? bodyStart + (reply.size() - bodyStart) / 2 : bodyStart / 2;
        sendAll(client, std::string_view(reply).substr(0, cut));
        keep = false;
        break;
      }
    }
    if (!keep) break;
  }
  // Each socket is untracked before it is closed, so the destructor never shuts down a descriptor
  // number that has since been reused.
  if (upstream >= 0) {
    untrack(upstream);
    ::close(upstream);
  }
  untrack(client);
  ::shutdown(client, SHUT_RDWR);
  ::close(client);
}
