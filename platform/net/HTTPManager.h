#pragma once
// A manager object made for one request (or a few alike): its request serializer holds the
// time-out and the header fields, its JSON reply decoder the content types it accepts. The
// settings are copied when a request starts, so the manager need not outlive its requests.
//
//   net::HTTPManager m;
//   m.requestSerializer().setTimeoutInterval(15);
//   m.responseSerializer().addAcceptableContentType("text/html");
//   m.GET(url, params, [](const net::TaskPtr&, const fnd::Json& reply) {...},
//                      [](const net::TaskPtr&, const net::Error& e) {...});
//
// Exactly one of the two blocks runs per request, always on the main loop.
#include "foundation/Json.h"
#include "net/HTTPClient.h"
#include "net/QueryParameters.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace net {

class RequestSerializer {
 public:
  double timeoutInterval() const { return timeout_; }
  void setTimeoutInterval(double seconds) { timeout_ = seconds; }

  // Sets a header field (replacing one of the same name); none removes it.
  void setValue(std::string_view field, std::optional<std::string> value);
  void removeValue(std::string_view field) { setValue(field, std::nullopt); }
  std::optional<std::string> value(std::string_view field) const;
  const HeaderList& headers() const { return headers_; }
  // A GET the server acts on: the transport never sends it twice (see Request::changesState).
  bool changesState() const { return changesState_; }
  void setChangesState(bool changes) { changesState_ = changes; }

  // Parameters as query text: pairs sorted by key, "key=value" joined by "&", keys and values
  // percent-encoded keeping letters, digits and "-._~/?" (UTF-8, upper-case hex). Values are
  // written as their text (numbers in decimal). Anything but an object gives "".
  static std::string queryString(const fnd::Json& parameters);
  // `url` with the query text appended after "?" (or "&" when it already has a query).
  static std::string urlWithQuery(const std::string& url, const fnd::Json& parameters);
  static std::string urlWithQuery(const std::string& url, const QueryParameters& parameters);

 private:
  double timeout_ = 60;
  HeaderList headers_;
  bool changesState_ = false;
};

class JSONResponseSerializer {
 public:
  // Media types as they appear before any ";" parameters, lower case.
  const std::set<std::string>& acceptableContentTypes() const { return types_; }
  void setAcceptableContentTypes(std::set<std::string> types);
  void addAcceptableContentType(std::string type);

  // Checks and decodes a response: status 200-299, an accepted content type (not checked when
  // the body is empty) and JSON text. An empty or all-whitespace body decodes to null.
  // False with `error` filled when the response is refused.
  bool decode(const Response& response, fnd::Json& reply, Error& error) const;

 private:
  std::set<std::string> types_ = {"application/json", "text/json", "text/javascript"};
};

class HTTPManager {
 public:
  using Success = std::function<void(const TaskPtr& task, const fnd::Json& reply)>;
  using Failure = std::function<void(const TaskPtr& task, const Error& error)>;

  RequestSerializer& requestSerializer() { return request_; }
  JSONResponseSerializer& responseSerializer() { return response_; }

  // GET and DELETE put the parameters in the query string; POST and PUT send them form-encoded
  // in the body (an empty body without parameters). Callable from any thread.
  TaskPtr GET(const std::string& url, const fnd::Json& parameters, Success success, Failure failure);
  TaskPtr POST(const std::string& url, const fnd::Json& parameters, Success success, Failure failure);
  TaskPtr PUT(const std::string& url, const fnd::Json& parameters, Success success, Failure failure);
  TaskPtr DELETE(const std::string& url, const fnd::Json& parameters, Success success, Failure failure);
  TaskPtr send(const std::string& method, const std::string& url, const fnd::Json& parameters,
               Success success, Failure failure);
  TaskPtr send(const std::string& method, const std::string& url, const QueryParameters& parameters,
               Success success, Failure failure);

 private:
  RequestSerializer request_;
  JSONResponseSerializer response_;
};

// Requests of the HTTP client in flight (every manager's, the image loader's, uploads, web pages):
// the count the network activity indicator follows.
int networkActivityCount();

}  // namespace net
