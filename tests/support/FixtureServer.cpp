/*
 * Runs an in-process HTTP fixture: the constructor binds cpp-httplib to a free loopback port, runs
 * its listen loop on a thread, and sends every request to serve(). serve() records the request,
 * copies the matching Route, may delay or hold it, then answers with a redirect, the route's
 * handler or a 404, and finally applies the route's fault. The test thread sets routes and reads
 * recordings while httplib's workers serve. One mutex guards routes_, recorded_, waiting_,
 * released_ and stopping_. Every change notifies changed_, so each wait re-checks its predicate.
 */
#include "FixtureServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <stdexcept>

namespace {

// ASCII-only lowering; header names are stored lowered in serve(), so header() and hasHeader()
// lower the lookup name to match without regard to case.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// -1 marks a non-hex digit, so decode() can check both digits before it consumes them.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX decoding only: the app sends a literal "+" to mean a plus.
std::string decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after '%': "%41" becomes "A", while "%zz" or a trailing "%4"
    // pass through literally.
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Splits on '&', then on the first '='. Empty pairs and empty keys are skipped, a key without '='
// maps to "", and a repeated key keeps its last value: "a=1&&b&a=2" gives {a:"2", b:""}.
std::map<std::string, std::string> parseQuery(std::string_view query) {
  std::map<std::string, std::string> params;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    // With no '&' left, this pair is the last and the loop ends.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    std::string key = decode(pair.substr(0, eq));
    if (key.empty()) continue;
    params[key] = eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1));
  }
  return params;
}

}  // namespace

std::string FixtureServer::Request::header(std::string_view name) const {
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

bool FixtureServer::Request::hasHeader(std::string_view name) const { return headers.count(lower(name)) != 0; }

std::string FixtureServer::Request::param(const std::string& key) const {
  auto it = query.find(key);
  return it == query.end() ? std::string() : it->second;
}

std::string FixtureServer::Request::formField(const std::string& name) const {
  auto it = form.find(name);
  return it == form.end() ? std::string() : it->second;
}

FixtureServer::FixtureServer() : http_(std::make_unique<httplib::Server>()) {
  // A dropped connection must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  // Every method below shares this handler, so the ".*" patterns send all routes through serve().
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
  // A POST or PUT without Content-Length has an empty body (HTTP/1.1); httplib would
  // refuse it with 400 before routing, so it is served here.
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Unhandled lets httplib read the body and route the request as usual.
    if (req.method == "GET" || req.method == "HEAD" || req.has_header("Content-Length") ||
        req.has_header("Transfer-Encoding")) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    serve(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  http_->Get(".*", handler);
  http_->Post(".*", handler);
  http_->Put(".*", handler);
  http_->Delete(".*", handler);
  http_->Patch(".*", handler);
  // Each delayed or held request blocks one of these workers while it waits.
  http_->new_task_queue = [] { return new httplib::ThreadPool(16); };
  http_->set_tcp_nodelay(true);
  // The client keeps idle connections open; without this, stop() waits out their keep-alive.
  http_->set_keep_alive_max_count(1);
  port_ = http_->bind_to_any_port("127.0.0.1");
  // bind_to_any_port reports failure as a non-positive port.
  if (port_ <= 0) throw std::runtime_error("fixture server: cannot bind 127.0.0.1");
  // The constructor returns only once is_running() reports true.
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FixtureServer::~FixtureServer() {
  {
    // Setting stopping_ under the lock means a waiter between its predicate check and its wait
    // cannot miss the notify.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();  // ends delays at once
  // Waits are woken first so blocked workers return; the join needs listen_after_bind() to return.
  http_->stop();
  thread_.join();
}

std::string FixtureServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FixtureServer::hold(const std::string& method, const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  routeLocked(method, path).held = true;
}

// k indexes the requests still waiting, so releasing 0 twice answers the first two arrivals. The
// ticket leaves the queue here, and the worker's own erase then finds nothing.
bool FixtureServer::releaseHeld(const std::string& method, const std::string& path, std::size_t k) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] gives an unknown route an empty queue, so the call returns false.
    auto& queue = waiting_[{method, path}];
    if (k >= queue.size()) return false;
    released_.insert(queue[k]);
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(k));
  }
  changed_.notify_all();
  return true;
}

// Only requests waiting now are queued for release; later ones are not held because held is false.
void FixtureServer::unhold(const std::string& method, const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    routeLocked(method, path).held = false;
    auto& queue = waiting_[{method, path}];
    released_.insert(queue.begin(), queue.end());
    queue.clear();
  }
  changed_.notify_all();
}

std::size_t FixtureServer::heldCount(const std::string& method, const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = waiting_.find({method, path});
  return it == waiting_.end() ? 0 : it->second.size();
}

// The predicate is checked first, so this returns true at once if n are already waiting, and false
// on timeout.
bool FixtureServer::waitForHeld(const std::string& method, const std::string& path, std::size_t n,
                                double timeoutSeconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] {
    auto it = waiting_.find({method, path});
    return it != waiting_.end() && it->second.size() >= n;
  });
}

// The caller must hold mutex_. A route is created with defaults on first use, so setFault() on a
// route without an answer gives the "no answer set" 404.
FixtureServer::Route& FixtureServer::routeLocked(const std::string& method, const std::string& path) {
  return routes_[{method, path}];
}

void FixtureServer::on(const std::string& method, const std::string& path, const nlohmann::json& body) {
  // The body is dumped once, so every reply serves the same text. Invalid UTF-8 is replaced
  // instead of throwing.
  std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  on(method, path, [text](const Request&) { return Reply{200, "application/json", text}; });
}

void FixtureServer::on(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  Route& route = routeLocked(method, path);
  route.handler = std::move(handler);
  // Clearing location lets on() replace an earlier redirect, which serve() would otherwise check
  // first.
  route.location.clear();
}

// The handler is kept; the redirect takes precedence while location is set.
void FixtureServer::redirect(const std::string& method, const std::string& path, const std::string& location) {
  std::lock_guard<std::mutex> lock(mutex_);
  routeLocked(method, path).location = location;
}

void FixtureServer::setFault(const std::string& method, const std::string& path, Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  routeLocked(method, path).fault = fault;
}

void FixtureServer::setDelay(const std::string& method, const std::string& path, double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  routeLocked(method, path).delay = seconds;
}

void FixtureServer::serve(const httplib::Request& req, httplib::Response& res) {
  Request recorded;
  recorded.method = req.method;
  recorded.path = req.path;
  recorded.target = req.target;
  std::size_t q = req.target.find('?');
  // The query is parsed from the raw target with decode(), so a '+' stays a plus.
  if (q != std::string::npos) recorded.query = parseQuery(std::string_view(req.target).substr(q + 1));
  for (const auto& [name, value] : req.headers) recorded.headers[lower(name)] = value;
  recorded.body = req.body;
  // Multipart fields are stored by name with their content.
  for (const auto& [name, field] : req.files) recorded.form[name] = field.content;

  Route route;
  bool routed = false;
  const auto key = std::make_pair(req.method, req.path);
  std::uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    recorded_.push_back(recorded);
    auto it = routes_.find(key);
    if (it != routes_.end()) {
      // A copy is taken so the handler runs outside the lock; later changes to the route do not
      // reach this request unless it is held.
      route = it->second;
      routed = true;
    }
    // Queued with its record, so the held queue keeps the order requests() reports: two
    // requests on two connections would otherwise race between the two steps.
    if (route.held) {
      ticket = nextTicket_++;
      waiting_[key].push_back(ticket);
    }
  }
  // Wakes waitForRequests() and waitForHeld() to re-count.
  changed_.notify_all();

  if (route.delay > 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait ends early only when the destructor sets stopping_; other notifications re-check
    // the predicate and keep waiting.
    changed_.wait_for(lock, std::chrono::duration<double>(route.delay), [this] { return stopping_; });
  }
  if (route.held) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Each request waits for its own ticket, so releases can answer in any order; shutdown also
    // lets it through.
    changed_.wait(lock, [&] { return stopping_ || released_.count(ticket) != 0; });
    released_.erase(ticket);
    auto& queue = waiting_[key];
    queue.erase(std::remove(queue.begin(), queue.end(), ticket), queue.end());
    // The answer is the one set at release time.
    auto it = routes_.find(key);
    // Re-reading the route makes the answer, fault and redirect the ones set at release time.
    if (it != routes_.end()) route = it->second;
  }

  Reply reply;
  // A redirect wins over the handler and any fault: status 302 with no body.
  if (!route.location.empty()) {
    res.status = 302;
    res.set_header("Location", route.location);
    return;
  }
  if (route.handler) {
    reply = route.handler(recorded);
  } else {
    reply = {404, "application/json",
             routed ? R"({"status":404,"msg":"no answer set","result":{}})"
                    : R"({"status":404,"msg":"no fixture route","result":{}})"};
  }

  // The handler has already run, so Status500 and Html keep its body, while the other faults
  // replace it.
  switch (route.fault) {
    case Fault::None: break;
    case Fault::Drop:
      res.status = 200;
      // The declared length of 64 goes into the headers; the provider then returns false, so
      // httplib closes the connection before any body.
      res.set_content_provider(
          64, "application/json", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      return;
    case Fault::Status500: reply.status = 500; break;
    case Fault::Html: reply.contentType = "text/html"; break;
    case Fault::EmptyBody: reply = {200, "application/json", ""}; break;
    case Fault::TopLevelArray: reply = {200, "application/json", R"([{"status":0,"msg":"","result":{}}])"}; break;
    case Fault::InvalidJson: reply = {200, "application/json", R"({"status":0,"msg":"","result":{)"}; break;
  }
  res.status = reply.status;
  res.set_content(reply.body, reply.contentType.c_str());
}

std::vector<FixtureServer::Request> FixtureServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return recorded_;
}

std::vector<FixtureServer::Request> FixtureServer::requests(std::string_view method, std::string_view path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Request> out;
  for (const Request& r : recorded_) {
    if (r.method == method && r.path == path) out.push_back(r);
  }
  return out;
}

std::optional<FixtureServer::Request> FixtureServer::lastRequest(std::string_view method,
                                                                 std::string_view path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = recorded_.rbegin(); it != recorded_.rend(); ++it) {
    if (it->method == method && it->path == path) return *it;
  }
  return std::nullopt;
}

std::size_t FixtureServer::count(std::string_view method, std::string_view path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = 0;
  // Each match adds the bool as 0 or 1.
  for (const Request& r : recorded_) n += r.method == method && r.path == path;
  return n;
}

bool FixtureServer::waitForRequests(std::string_view method, std::string_view path, std::size_t n,
                                    double timeoutSeconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] {
    std::size_t seen = 0;
    for (const Request& r : recorded_) seen += r.method == method && r.path == path;
    return seen >= n;
  });
}

// Routes and held queues stay as they are.
void FixtureServer::clearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  recorded_.clear();
}
