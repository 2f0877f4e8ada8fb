// An in-process HTTP server for screen tests: cpp-httplib on 127.0.0.1 with a free
// port. Each test says how a route (method + exact path) answers, then checks what
// the app sent: every request is recorded with its decoded query parameters (a "+"
// stays a plus, as the app means it) and its headers. Routes can misbehave on
// purpose (delay, dropped connection, status 500, wrong content type, empty body,
// top-level array, invalid JSON). All members are safe to call from any thread.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

class FixtureServer {
 public:
  struct Request {
    std::string method;
    std::string path;    // decoded, without the query
    std::string target;  // path and query exactly as they arrived
    std::map<std::string, std::string> query;    // decoded query parameters
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;                            // empty for multipart/form-data: see `form`
    std::map<std::string, std::string> form;     // multipart/form-data fields by name

    // The header's value, or "" (the name is matched without regard to case).
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // The query parameter's value, or "".
    std::string param(const std::string& key) const;
    bool hasParam(const std::string& key) const { return query.count(key) != 0; }
    // The form field's value, or "".
    std::string formField(const std::string& name) const;
  };

  struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
  };

  using Handler = std::function<Reply(const Request&)>;

  enum class Fault {
    None,
    Drop,           // headers promise a body, then the connection closes
    Status500,      // the route's body with HTTP status 500
    Html,           // the route's body served as "text/html"
    EmptyBody,      // status 200, "application/json", no body
    TopLevelArray,  // status 200, a JSON array instead of an object
    InvalidJson,    // status 200, "application/json", a truncated object
  };

  FixtureServer();
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const;  // "http://127.0.0.1:<port>", no trailing slash

  // Answers `method` `path` with `body` as JSON (status 200). Replaces an earlier answer.
  void on(const std::string& method, const std::string& path, const nlohmann::json& body);
  void on(const std::string& method, const std::string& path, Handler handler);
  // Answers `method` `path` with a redirect (status 302, the Location header `location`).
  void redirect(const std::string& method, const std::string& path, const std::string& location);
  void setFault(const std::string& method, const std::string& path, Fault fault);
  // Waits this many real seconds before answering (or misbehaving); 0 removes the delay.
  void setDelay(const std::string& method, const std::string& path, double seconds);
  // Requests of a held route wait, in arrival order (as requests() lists them), until the test
  // releases them one by one, in any order, so replies can overtake each other. The answer is
  // computed at release time.
  void hold(const std::string& method, const std::string& path);
  // Answers the k-th waiting request of the route (0-based, in arrival order); false: none.
  bool releaseHeld(const std::string& method, const std::string& path, std::size_t k = 0);
  // Stops holding the route and answers everything waiting.
  void unhold(const std::string& method, const std::string& path);
  std::size_t heldCount(const std::string& method, const std::string& path) const;
  // Waits (real time) until at least `n` requests of the route are waiting.
  bool waitForHeld(const std::string& method, const std::string& path, std::size_t n,
                   double timeoutSeconds = 5.0) const;

  std::vector<Request> requests() const;
  std::vector<Request> requests(std::string_view method, std::string_view path) const;
  std::optional<Request> lastRequest(std::string_view method, std::string_view path) const;
  std::size_t count(std::string_view method, std::string_view path) const;
  // Waits (real time) until at least `n` requests of `method` `path` have arrived.
  bool waitForRequests(std::string_view method, std::string_view path, std::size_t n,
                       double timeoutSeconds = 5.0) const;
  void clearRequests();

 private:
  struct Route {
    Handler handler;
    std::string location;  // a redirect's target
    Fault fault = Fault::None;
    double delay = 0;
    bool held = false;
  };

  void serve(const httplib::Request& req, httplib::Response& res);
  Route& routeLocked(const std::string& method, const std::string& path);

  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  int port_ = -1;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::pair<std::string, std::string>, Route> routes_;
  std::vector<Request> recorded_;
  std::map<std::pair<std::string, std::string>, std::vector<std::uint64_t>> waiting_;  // held tickets
  std::set<std::uint64_t> released_;
  std::uint64_t nextTicket_ = 0;
};
