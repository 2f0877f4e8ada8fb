// A small HTTP/1.1 proxy on 127.0.0.1 between the app's client and a server, that misbehaves on
// purpose, request by request: it passes the reply on, drops it after the server has answered
// (the client's connection closes without a byte), holds it for a while, cuts it short, or
// answers itself as a gateway whose server is gone (the server never sees the request). It
// reads each request and each reply whole (Content-Length or chunked) before acting, so a dropped
// reply always belongs to a request the server has handled. Used by tests in-process and, as
// bexo-fault-proxy, by hand. The client's connection is kept alive on its own (a server that closes
// after each reply is reconnected to), as behind any proxy, so clients reuse their connections.
// All members are safe to call from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class FaultProxy {
 public:
  enum class Action {
    Pass,   // the reply as the server sent it
    Drop,   // the server's reply is read and thrown away; the client's connection closes
    Delay,  // the reply goes on after `seconds`
    Cut,    // the reply's head and half its body (half the head when it has none), then close
    Fail,   // not forwarded: the proxy answers 502 with a page of HTML
  };
  struct Fault {
    Action action = Action::Pass;
    double seconds = 0;  // Delay only
  };
  struct Seen {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;    // without the query
    std::size_t index = 0;  // 0-based, over every request the proxy has read
    Action action = Action::Pass;  // what was done with it (set once decided)
    std::string request;  // head and body as the client sent them
    // The value of a query parameter, decoded ("" when absent).
    std::string param(std::string_view key) const;
  };
  // Decides what happens to each request's reply; called on the connection's thread.
  using Rule = std::function<Fault(const Seen&)>;

  // Listens on `listenPort` (0: a free one) and forwards to host:port.
  FaultProxy(std::string upstreamHost, int upstreamPort, int listenPort = 0);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  bool listening() const { return port_ > 0; }
  int port() const { return port_; }
  std::string baseUrl() const;  // "http://127.0.0.1:<port>"

  void setRule(Rule rule);
  // `fault` for the first `times` requests whose method is not GET or HEAD and whose path
  // contains `pathPart`, then pass.
  static Rule writes(Fault fault, std::size_t times = static_cast<std::size_t>(-1), std::string pathPart = "");
  // `fault` for the requests of `method` to exactly `path` whose number among them (1-based) is
  // listed.
  struct Numbered {
    std::string method;
    std::string path;
    std::set<std::size_t> numbers;
    Fault fault;
  };
  // The first of `faults` that names a request decides; the rest pass.
  static Rule numbered(std::vector<Numbered> faults);

  std::vector<Seen> seen() const;
  // Requests of `method` whose path contains `pathPart`.
  std::size_t count(std::string_view method, std::string_view pathPart = "") const;
  // Requests of `method` to exactly `path`.
  std::vector<Seen> calls(std::string_view method, std::string_view path) const;
  // Waits (real time) until at least `n` such requests have been answered or dealt with.
  bool waitFor(std::string_view method, std::string_view pathPart, std::size_t n, double timeoutSeconds = 10) const;

  // Sends a request again to the server exactly as the client sent it; the reply's body ("" when
  // none came).
  std::string resend(const Seen& request) const;

  // Called with each request once its fate is known (for the standalone program's log).
  void setObserver(std::function<void(const Seen&)> observer);

 private:
  void acceptLoop();
  void serve(int client);
  bool wait(double seconds);  // false once stopping
  std::function<void(const Seen&)> observerNow() const;
  void track(int fd);
  void untrack(int fd);

  std::string upstreamHost_;
  int upstreamPort_;
  int listenFd_ = -1;
  int port_ = 0;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  int connections_ = 0;
  std::set<int> fds_;
  Rule rule_;
  std::function<void(const Seen&)> observer_;
  std::vector<Seen> seen_;
  std::size_t next_ = 0;
};
