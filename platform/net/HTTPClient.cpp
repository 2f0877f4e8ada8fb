/*
 * Runs HTTP requests on one worker thread that drives a libcurl multi handle. start() normalizes
 * the Request, wraps it in a Transfer and queues it under the mutex; the worker swaps out queued
 * transfers and cancel ids each turn and keeps running transfers in its own active map. One easy
 * handle carries a Transfer across every redirect hop, which the worker follows itself, redoing
 * method, body, headers and cookies for each hop. Every ending, whether success, cache hit,
 * failure or cancel, goes through complete(), which records the result on the Task, frees the
 * handle and calls the completion before lowering the in-flight count.
 */
#include "net/HTTPClient.h"

#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "net/CookieStorage.h"
#include "net/URLCache.h"
#include "widgets/NetworkActivityIndicator.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace net {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Counts followed hops: with 16 already followed, the next redirect fails with
// kErrorTooManyRedirects.
constexpr int kMaxRedirects = 16;
// Given to the multi handle as its per-host connection limit; further transfers to that host wait
// inside libcurl.
constexpr long kMaxConnectionsPerHost = 6;
// Seconds; used when a request's timeout is zero, negative or NaN, since !(x > 0) is true for all
// three.
constexpr double kDefaultTimeout = 60;

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Header names and values come from callers; a line break inside one would start a new header.
std::string oneLine(std::string s) {
  // CR, LF and NUL each become a space, so "a\r\nX: y" stays one header value.
  for (auto& c : s)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return s;
}

// Rejects empty names and any byte that is a control character, space, colon, DEL or non-ASCII;
// such headers are silently left out of the request.
bool validHeaderName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == ':' || c >= 0x7f) return false;
  return true;
}

Error transportError(long code, std::string text, const std::string& url) {
  Error e;
  e.domain = kTransportErrorDomain;
  e.code = code;
  e.localizedDescription = std::move(text);
  e.failingURL = url;
  return e;
}

// Codes not listed keep kErrorUnknown with libcurl's own text; the error buffer's detail, when
// present, is appended in parentheses.
Error errorFromCurl(CURLcode rc, const char* detail, const std::string& url) {
  long code = kErrorUnknown;
  std::string text;
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
      code = kErrorTimedOut;
      text = "The request timed out.";
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      code = kErrorCannotFindHost;
      text = "A server with the specified hostname could not be found.";
      break;
    case CURLE_COULDNT_CONNECT:
      code = kErrorCannotConnect;
      text = "Could not connect to the server.";
      break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      code = kErrorConnectionLost;
      text = "The network connection was lost.";
      break;
    case CURLE_URL_MALFORMAT:
      code = kErrorBadURL;
      text = "The URL is not valid.";
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      code = kErrorUnsupportedURL;
      text = "The URL's scheme is not supported.";
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      code = kErrorTooManyRedirects;
      text = "Too many HTTP redirects.";
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      code = kErrorSecureConnectionFailed;
      text = "A secure connection to the server could not be made.";
      break;
    default:
      text = std::string("The request failed: ") + curl_easy_strerror(rc) + ".";
      break;
  }
  if (detail && *detail) text += std::string(" (") + detail + ")";
  return transportError(code, std::move(text), url);
}

// Owns its easy handle and header list; while libcurl works on it, it lives in Impl::active and
// libcurl reaches it through raw pointers set in configureHop, so it must not move or die before
// detach.
struct Transfer {
  TaskPtr task;
  Request request;
  HTTPClient::Completion completion;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::string method;  // of the current hop (a redirect may turn POST into GET)
  std::string url;     // of the current hop
  // Kept apart from request.body so a 303 can clear it; CURLOPT_POSTFIELDS points into it, so it
  // must stay unchanged while a hop runs.
  std::string body;
  int redirects = 0;
  SteadyClock::time_point deadline;
  // The current hop's response.
  HeaderList headers;
  std::string responseBody;
  // Sums every header line of every response in the hop, interim ones included, against
  // maxResponseBytes.
  std::size_t headerBytes = 0;
  bool tooLarge = false;
  char errorText[CURL_ERROR_SIZE] = {};

  // Reached only after detach has removed the handle from the multi, or for transfers that never
  // got one.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
  }
};

// Returning 0 makes libcurl abort with a write error; onDone checks tooLarge first so the caller
// sees the size error instead. Trace: limit 1000, 900 held, a 200-byte chunk is refused.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->responseBody.size() + n > t->request.maxResponseBytes) {
    t->tooLarge = true;
    return 0;  // aborts the transfer
  }
  t->responseBody.append(data, n);
  return n;
}

// libcurl calls this once per header line, status line and closing blank line included.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->headerBytes += n;
  if (t->headerBytes > t->request.maxResponseBytes) {
    t->tooLarge = true;
    return 0;
  }
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Also resets on each redirect hop's status line, so only the final response's headers remain.
  if (line.starts_with("HTTP/")) {  // a new response (after 100 Continue, say): start afresh
    t->headers.clear();
    return n;
  }
  if (line.empty()) return n;
  // A folded continuation line is joined to the previous value with one space.
  if ((line.front() == ' ' || line.front() == '\t') && !t->headers.empty()) {
    t->headers.back().second += " " + std::string(line.substr(line.find_first_not_of(" \t")));
    return n;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  // Names keep their case as received and duplicates stay in order, so every Set-Cookie line
  // survives.
  t->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return n;
}

// The status-bar spinner follows every request in flight (when the app has switched it on).
// Posted at each change, before the change's reply, so a reply block already sees it.
void reportActivity() {
  // The count is read when the block runs on the main loop, so it shows the latest value rather
  // than the value at posting time.
  fnd::dispatchMain(
      [] { ui::NetworkActivityIndicator::shared().setActivityCount(HTTPClient::shared().requestsInFlight()); });
}

}  // namespace

// incoming, cancels and the three state flags are guarded by mutex; the counters are atomics read
// from any thread; active is touched only by the worker.
struct HTTPClient::Impl {
  std::mutex mutex;
  std::deque<std::unique_ptr<Transfer>> incoming;
  std::vector<uint64_t> cancels;
  bool started = false;
  bool stopping = false;
  bool stopped = false;
  std::thread worker;
  CURLM* multi = nullptr;
  // Raised in start() before queuing and lowered in complete(), including for requests refused
  // after shutdown.
  std::atomic<int> inFlight{0};
  std::atomic<uint64_t> nextId{1};
  // Zero means no cap on request timeouts.
  std::atomic<double> longestWait{0};
  // Worker thread only.
  std::map<uint64_t, std::unique_ptr<Transfer>> active;

  void run();
  void begin(std::unique_ptr<Transfer> t);
  void configureHop(Transfer& t);
  void onDone(Transfer* t, CURLcode rc);
  void complete(std::unique_ptr<Transfer> t, Response&& response, const Error* error,
                Task::State state = Task::State::Completed);
  void fail(std::unique_ptr<Transfer> t, const Error& error, Task::State state = Task::State::Completed) {
    complete(std::move(t), Response{}, &error, state);
  }
  // The transfer must be in active; the lookup result is used unchecked.
  std::unique_ptr<Transfer> detach(Transfer* t) {
    curl_multi_remove_handle(multi, t->easy);
    auto it = active.find(t->task->identifier());
    auto owned = std::move(it->second);
    active.erase(it);
    return owned;
  }
};

namespace {
const bool timeoutLimitResetRegistered =
    fnd::registerProcessReset(fnd::ResetLayer::Net, [] { HTTPClient::shared().limitTimeouts(0); });
}  // namespace

HTTPClient& HTTPClient::shared() {
  // Never destroyed: completions may still be running on the worker while statics go away.
  static HTTPClient* client = new HTTPClient;
  return *client;
}

HTTPClient::HTTPClient() : impl_(std::make_unique<Impl>()) {}
HTTPClient::~HTTPClient() = default;

HeaderList HTTPClient::defaultHeaders() {
  return {{"Accept-Language", "zh-Hans-CN;q=1, en-CN;q=0.9"}, {"User-Agent", "Bexo/3100 (Linux)"}};
}

// Zero or a negative value removes the cap; only requests started afterwards are affected.
void HTTPClient::limitTimeouts(double seconds) { impl_->longestWait = seconds > 0 ? seconds : 0; }

int HTTPClient::requestsInFlight() const { return impl_->inFlight.load(); }

TaskPtr HTTPClient::start(Request request, Completion completion) {
  request.method = upper(request.method);
  if (request.method.empty()) request.method = "GET";
  if (!(request.timeout > 0)) request.timeout = kDefaultTimeout;
  // Trace: timeout 0 with a 10-second cap becomes 60, then min(60, 10) = 10.
  if (const double longest = impl_->longestWait.load(); longest > 0) request.timeout = std::min(request.timeout, longest);
  auto task = std::make_shared<Task>(impl_->nextId++, request.method, request.url);
  // A task may be cancelled as long as anyone holds it; the client (shared(), never destroyed) outlives it.
  Impl* impl = impl_.get();
  // Ignored before the worker exists and once stopping; otherwise the id is queued and the worker
  // woken from its poll.
  task->setCancelHook([impl](uint64_t id) {
    std::lock_guard lock(impl->mutex);
    if (!impl->started || impl->stopping) return;
    impl->cancels.push_back(id);
    curl_multi_wakeup(impl->multi);
  });

  auto t = std::make_unique<Transfer>();
  t->task = task;
  t->completion = std::move(completion);
  t->method = request.method;
  t->url = request.url;
  t->body = request.body;
  // One deadline for the whole transfer, shared by every redirect hop.
  t->deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                         std::chrono::duration<double>(request.timeout));
  t->request = std::move(request);
  impl_->inFlight++;
  reportActivity();

  std::unique_lock lock(impl_->mutex);
  // The failure runs on the caller's thread, so its completion is called before start() returns.
  if (impl_->stopping || impl_->stopped) {
    lock.unlock();
    Error e = transportError(kErrorCancelled, "The HTTP client has shut down.", task->originalURL());
    impl_->fail(std::move(t), e, Task::State::Cancelled);
    return task;
  }
  // Done under the mutex on the first start, so only one thread creates the multi handle and
  // worker.
  if (!impl_->started) {
    static std::once_flag curlInit;
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl_->multi = curl_multi_init();
    curl_multi_setopt(impl_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
    impl_->started = true;
    impl_->worker = std::thread([impl] { impl->run(); });
    // Registered once, because started never goes back to false.
    std::atexit([] { HTTPClient::shared().shutdown(); });
  }
  impl_->incoming.push_back(std::move(t));
  // Breaks the worker out of curl_multi_poll so it picks the transfer up at once.
  curl_multi_wakeup(impl_->multi);
  return task;
}

// Idempotent; before any start it only marks the client stopped, so later starts fail at once.
void HTTPClient::shutdown() {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping || impl_->stopped) return;
    if (!impl_->started) {
      impl_->stopped = true;
      return;
    }
    impl_->stopping = true;
    curl_multi_wakeup(impl_->multi);
  }
  // Joined outside the lock because run() takes the mutex each turn.
  impl_->worker.join();
  std::lock_guard lock(impl_->mutex);
  curl_multi_cleanup(impl_->multi);
  impl_->multi = nullptr;
  impl_->stopped = true;
}

void HTTPClient::Impl::run() {
  for (;;) {
    std::deque<std::unique_ptr<Transfer>> fresh;
    std::vector<uint64_t> cancelled;
    bool stop;
    {
      std::lock_guard lock(mutex);
      // Swapped under the lock so the work below runs without holding it.
      fresh.swap(incoming);
      cancelled.swap(cancels);
      stop = stopping;
    }
    for (auto& t : fresh) {
      if (stop) {
        Error e = transportError(kErrorCancelled, "The request was cancelled.", t->url);
        fail(std::move(t), e, Task::State::Cancelled);
      } else {
        begin(std::move(t));
      }
    }
    if (stop) break;
    // Ids already finished, or never started, are not in active and are skipped.
    for (uint64_t id : cancelled) {
      auto it = active.find(id);
      if (it == active.end()) continue;
      auto t = detach(it->second.get());
      std::string url = t->url;
      fail(std::move(t), transportError(kErrorCancelled, "The request was cancelled.", url), Task::State::Cancelled);
    }

    int running = 0;
    // onBody and onHeader run inside this call, on the worker thread.
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      CURLcode rc = msg->data.result;
      if (t) onDone(t, rc);
    }
    // Waits up to a second or until curl_multi_wakeup, so new work, cancels and stop requests are
    // seen promptly.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // Transfers still running at shutdown end as cancelled.
  while (!active.empty()) {
    auto t = detach(active.begin()->second.get());
    std::string url = t->url;
    fail(std::move(t), transportError(kErrorCancelled, "The request was cancelled.", url), Task::State::Cancelled);
  }
}

void HTTPClient::Impl::begin(std::unique_ptr<Transfer> t) {
  const std::string scheme = fnd::asciiLower(t->url.substr(0, t->url.find("://")));
  if (t->url.find("://") == std::string::npos || (scheme != "http" && scheme != "https")) {
    Error e = transportError(kErrorUnsupportedURL, "unsupported URL: " + t->url, t->url);
    fail(std::move(t), e);
    return;
  }
  // Only GETs that change nothing use the cache, and a request whose own Cache-Control mentions
  // no-cache skips the lookup.
  if (t->request.useCache && t->method == "GET" && !t->request.changesState) {
    auto noCache = findHeader(t->request.headers, "Cache-Control");
    if (!noCache || noCache->find("no-cache") == std::string::npos) {
      if (auto cached = URLCache::shared().cachedResponse(t->url)) {
        complete(std::move(t), std::move(*cached), nullptr);
        return;
      }
    }
  }
  t->easy = curl_easy_init();
  if (!t->easy) {
    std::string url = t->url;
    fail(std::move(t), transportError(kErrorUnknown, "The request could not be created.", url));
    return;
  }
  // Raw pointer taken before t moves into active; the unique_ptr keeps the Transfer's address
  // fixed for the pointers libcurl holds.
  Transfer* raw = t.get();
  configureHop(*raw);
  active[raw->task->identifier()] = std::move(t);
  curl_multi_add_handle(multi, raw->easy);
}

void HTTPClient::Impl::configureHop(Transfer& t) {
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Following here lets each hop get its own cookies, method change and redirect count.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, hop by hop
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Loopback addresses bypass any proxy.
  curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  // Servers drop idle connections after a few seconds; do not reuse one that may be closing.
  curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, 4L);
  // libcurl sends a request again, unasked, when a reused connection closes before any reply
  // byte, though the server may have acted on it. Only a request that changes nothing may be
  // repeated that way; every other goes on a connection of its own, which is never retried.
  const bool mayRepeat = (t.method == "GET" || t.method == "HEAD") && !t.request.changesState;
  curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, mayRepeat ? 0L : 1L);
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, mayRepeat ? 0L : 1L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);

  // Each hop gets only what is left before the deadline, at least 1 ms: a deadline already passed
  // gives 1 ms, so the hop times out at once.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - SteadyClock::now()).count();
  long ms = static_cast<long>(std::max<long long>(1, left));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms);

  // Method and body. POST and PUT always carry a body (possibly empty, with Content-Length 0).
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, nullptr);
  // The same handle is reused across hops, so the previous hop's body, method and HEAD setting are
  // cleared first.
  curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  if (t.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (t.method != "GET") {
    // Other methods carry a body only when it is non-empty; a GET never sends one.
    if (t.method == "POST" || t.method == "PUT" || !t.body.empty()) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
    }
    // POST uses libcurl's own method; any other method name is sent through CUSTOMREQUEST.
    if (t.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.method.c_str());
  }

  // Headers: the request's own, the client's defaults it does not name, stored cookies.
  if (t.headerList) curl_slist_free_all(t.headerList);
  t.headerList = nullptr;
  HeaderList sent;
  for (auto& [name, value] : t.request.headers) {
    // Invalid names are dropped; values are flattened to one line.
    if (!validHeaderName(name)) continue;
    sent.emplace_back(name, oneLine(value));
  }
  for (auto& [name, value] : HTTPClient::defaultHeaders())
    if (!findHeader(t.request.headers, name)) sent.emplace_back(name, value);
  // Looked up for this hop's URL, so a redirect to another host carries that host's cookies; a
  // caller-supplied Cookie header replaces them entirely.
  if (t.request.useCookies && !findHeader(t.request.headers, "Cookie")) {
    std::string cookies = CookieStorage::shared().cookieHeader(t.url);
    if (!cookies.empty()) sent.emplace_back("Cookie", oneLine(cookies));
  }
  for (auto& [name, value] : sent) {
    // "Name:" would remove curl's own header of that name; "Name;" sends it empty.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    t.headerList = curl_slist_append(t.headerList, line.c_str());
  }
  if (!findHeader(sent, "Expect"))  // no 100-continue round trip before a body
    t.headerList = curl_slist_append(t.headerList, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
  // The task keeps the headers of the first hop only.
  if (t.redirects == 0) t.task->setRequestHeaders(std::move(sent));

  // Clears the previous hop's response so headers and body do not mix across hops.
  t.headers.clear();
  t.responseBody.clear();
  t.headerBytes = 0;
  t.errorText[0] = '\0';
}

// Checks in order: size limit, transport error, followable redirect, then final response.
void HTTPClient::Impl::onDone(Transfer* raw, CURLcode rc) {
  if (raw->tooLarge) {
    auto t = detach(raw);
    Error e = transportError(kErrorResponseTooLarge,
                             "The response is larger than the client accepts (" +
                                 std::to_string(t->request.maxResponseBytes) + " bytes).",
                             t->url);
    fail(std::move(t), e);
    return;
  }
  if (rc != CURLE_OK) {
    auto t = detach(raw);
    Error e = errorFromCurl(rc, t->errorText, t->url);
    fail(std::move(t), e);
    return;
  }
  long status = 0;
  curl_easy_getinfo(raw->easy, CURLINFO_RESPONSE_CODE, &status);
  // Cookies from every hop are stored, each against the URL of its own hop.
  if (raw->request.useCookies) CookieStorage::shared().setCookiesFromResponse(raw->headers, raw->url);

  bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  char* location = nullptr;
  // Filled only for redirect statuses; the text belongs to the easy handle, so it is copied into
  // next before the handle is reconfigured.
  if (redirect) curl_easy_getinfo(raw->easy, CURLINFO_REDIRECT_URL, &location);
  std::string next = location ? location : "";
  // A redirect with no Location, or to another scheme, is returned to the caller as a final
  // response with its 3xx status.
  bool followable = !next.empty() && (next.starts_with("http://") || next.starts_with("https://"));
  if (redirect && followable && raw->request.followRedirects) {
    if (raw->redirects >= kMaxRedirects) {
      auto t = detach(raw);
      std::string url = t->url;
      fail(std::move(t), transportError(kErrorTooManyRedirects, "Too many HTTP redirects.", url));
      return;
    }
    // The handle leaves the multi, is reconfigured and rejoins; the Transfer stays in active under
    // the same id.
    curl_multi_remove_handle(multi, raw->easy);
    raw->redirects++;
    raw->url = next;
    // Browsers turn a redirected POST into a GET (301, 302) and everything but HEAD after a 303.
    if ((status == 303 && raw->method != "HEAD") || ((status == 301 || status == 302) && raw->method == "POST")) {
      raw->method = "GET";
      raw->body.clear();
    }
    configureHop(*raw);
    curl_multi_add_handle(multi, raw->easy);
    return;
  }

  auto t = detach(raw);
  Response response;
  response.statusCode = static_cast<int>(status);
  response.headers = std::move(t->headers);
  response.body = std::move(t->responseBody);
  response.url = t->url;
  // Responses reached through a redirect are never stored in the cache.
  if (t->request.useCache && t->method == "GET" && !t->request.changesState && t->redirects == 0)
    URLCache::shared().storeResponse(t->url, response);
  complete(std::move(t), std::move(response), nullptr);
}

void HTTPClient::Impl::complete(std::unique_ptr<Transfer> t, Response&& response, const Error* error,
                                Task::State state) {
  // On error the task's response stays unset; only its final state is recorded.
  if (!error) t->task->setResponse(response.statusCode, response.headers, response.url, response.fromCache);
  t->task->finish(state);
  auto completion = std::move(t->completion);
  auto task = t->task;
  t.reset();  // the easy handle goes before the caller hears back
  // The count drops only once the caller has heard back (and queued its reply for the main loop),
  // so "nothing in flight" never comes before a reply that is still to be applied.
  if (completion) completion(task, std::move(response), error);
  inFlight--;
  reportActivity();
}

// The table is tried first, then the hundreds class: 418 gives "client error", and anything
// outside 100 to 599 gives "unknown status".
std::string statusReason(int code) {
  // A constant table, never destroyed: the image loader's thread may still ask while the process
  // exits and the statics go.
  struct Reason {
    int code;
    const char* text;
  };
  static constexpr Reason reasons[] = {
      {400, "bad request"},           {401, "unauthorized"},
      {402, "payment required"},      {403, "forbidden"},
      {404, "not found"},             {405, "method not allowed"},
      {406, "unacceptable"},          {408, "request timed out"},
      {409, "conflict"},              {410, "no longer exists"},
      {411, "length required"},       {413, "request too large"},
      {414, "requested URL too long"}, {415, "unsupported media type"},
      {429, "too many requests"},     {500, "internal server error"},
      {501, "unimplemented"},         {502, "bad gateway"},
      {503, "service unavailable"},   {504, "gateway timed out"},
      {505, "HTTP version not supported"},
  };
  for (const Reason& r : reasons) {
    if (r.code == code) return r.text;
  }
  if (code >= 100 && code < 200) return "informational";
  if (code >= 200 && code < 300) return "success";
  if (code >= 300 && code < 400) return "redirected";
  if (code >= 400 && code < 500) return "client error";
  if (code >= 500 && code < 600) return "server error";
  return "unknown status";
}

}  // namespace net
