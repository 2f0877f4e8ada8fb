#pragma once
// The HTTP engine under every manager: one libcurl multi handle driven by one worker thread,
// started on the first request and stopped at process exit. Requests may be started from any
// thread. Cookies go to and come from CookieStorage::shared(); fresh GET responses may be served
// by URLCache::shared(). Redirects are followed here (up to 16), so cookies set on the way count.
#include "net/HTTPTask.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace net {

inline constexpr std::size_t kMaxResponseBytes = 32u << 20;  // 32 MiB

struct Request {
  std::string method = "GET";  // GET, POST, PUT, DELETE, HEAD or any other token
  std::string url;
  HeaderList headers;
  std::string body;        // POST and PUT always send it (maybe empty); other methods but GET and HEAD when not empty
  double timeout = 60;     // seconds for the whole exchange, redirects included
  std::size_t maxResponseBytes = kMaxResponseBytes;
  bool useCache = true;    // GET may be answered from and stored in the shared URL cache
  bool useCookies = true;  // send stored cookies (unless a "Cookie" header is given), store Set-Cookie
  bool followRedirects = true;  // false: a 3xx response comes back as it is (a browser asks at each hop)
  // A GET or HEAD the server acts on (a claim, say): like every other method, never repeated by the
  // transport nor answered from the cache. Every method but GET and HEAD is taken as one anyway.
  bool changesState = false;
};

struct Response {
  int statusCode = 0;
  HeaderList headers;
  std::string body;
  std::string url;  // after redirects
  bool fromCache = false;
};

class HTTPClient {
 public:
  // Runs once per request, on the client's worker thread (or on the caller's thread when the
  // client has already been shut down): `error` is set for a transport failure, cancellation or
  // a body over the size limit; otherwise `response` holds whatever status the server sent.
  // Keep it short: hand anything slow to another thread. The completion is let go on the worker
  // once it returns, so it moves (never copies) what it hands to the main loop: a caller's block
  // copied into a dispatch may be the last owner of a screen when the worker lets go of it.
  using Completion = std::function<void(const TaskPtr&, Response&&, const Error* error)>;

  static HTTPClient& shared();

  TaskPtr start(Request request, Completion completion);

  // Requests started and not yet completed. Each change is handed to the network activity
  // indicator on the main loop.
  int requestsInFlight() const;

  // From now on no request started waits longer than `seconds` (0: each its own time-out). For
  // tests, which cannot wait out the app's real time-outs; the process reset lifts it.
  void limitTimeouts(double seconds);

  // Cancels everything in flight (each completes with kErrorCancelled) and joins the worker.
  // Registered to run at exit; later requests fail at once as cancelled.
  void shutdown();

  // Headers every request carries unless it names them itself.
  static HeaderList defaultHeaders();

  HTTPClient(const HTTPClient&) = delete;
  HTTPClient& operator=(const HTTPClient&) = delete;

 private:
  HTTPClient();
  ~HTTPClient();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Readable reason phrase of a status code in lower case ("not found"), for error texts.
std::string statusReason(int statusCode);

}  // namespace net
