/*
 * Turns a manager's settings into a client Request, then checks and decodes the reply as JSON
 * before handing the outcome to the main loop. send copies the serializer's time-out, headers and
 * state flag at start. Parameters go into the URL query for GET, DELETE and HEAD, and into a
 * form-encoded body for every other method. The response serializer is copied into a shared
 * decoder, so changing or destroying the manager does not touch a request in flight. Decoding runs
 * on the client's worker, and at most one of the success and failure blocks then runs on the main
 * loop.
 */
#include "net/HTTPManager.h"

#include "foundation/RunLoop.h"
#include "foundation/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <utility>

namespace net {

namespace {

// Trace: " Application/JSON ; charset=utf-8" is cut at ";" to " Application/JSON ", trimmed to
// "Application/JSON" and lowered to "application/json". A missing or blank header gives "".
std::string mediaType(const HeaderList& headers) {
  auto type = findHeader(headers, "Content-Type");
  if (!type) return {};
  std::string t = type->substr(0, type->find(';'));
  auto first = t.find_first_not_of(" \t");
  auto last = t.find_last_not_of(" \t");
  // When t is only blanks, first is npos, so the check comes before any position arithmetic.
  return first == std::string::npos ? std::string() : fnd::asciiLower(t.substr(first, last - first + 1));
}

// An empty string counts as whitespace because all_of on an empty range is true, so an empty body
// decodes to null.
bool allWhitespace(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// The status and body go into the error so a failure block can show what the server actually sent.
Error responseError(long code, std::string text, const Response& r, const std::string& url) {
  Error e;
  e.domain = kResponseErrorDomain;
  e.code = code;
  e.localizedDescription = std::move(text);
  e.statusCode = r.statusCode;
  e.responseBody = r.body;
  e.failingURL = url;
  return e;
}

}  // namespace

// ---- RequestSerializer ----

void RequestSerializer::setValue(std::string_view field, std::optional<std::string> value) {
  // Every header of that name goes, whatever its case, so the list keeps one entry per name set
  // here. The new value goes at the end, and none only removes.
  std::erase_if(headers_, [&](auto& h) { return headerNameEquals(h.first, field); });
  if (value) headers_.emplace_back(std::string(field), std::move(*value));
}

std::optional<std::string> RequestSerializer::value(std::string_view field) const {
  return findHeader(headers_, field);
}

std::string RequestSerializer::queryString(const fnd::Json& parameters) {
  return QueryParameters::of(parameters).encoded(fnd::UrlAllowed::QueryComponent);
}

std::string RequestSerializer::urlWithQuery(const std::string& url, const fnd::Json& parameters) {
  return urlWithQuery(url, QueryParameters::of(parameters));
}

std::string RequestSerializer::urlWithQuery(const std::string& url, const QueryParameters& parameters) {
  std::string query = parameters.encoded(fnd::UrlAllowed::QueryComponent);
  if (query.empty()) return url;
  std::string base = url;
  std::string fragment;
  // The fragment must stay last, since text after "#" is never sent to the server.
  if (auto hash = base.find('#'); hash != std::string::npos) {
    fragment = base.substr(hash);
    base.erase(hash);
  }
  return base + (base.find('?') == std::string::npos ? "?" : "&") + query + fragment;
}

// ---- JSONResponseSerializer ----

void JSONResponseSerializer::setAcceptableContentTypes(std::set<std::string> types) {
  // Lower-cased because decode looks up mediaType's lower-case result with an exact set match.
  types_.clear();
  for (auto& t : types) types_.insert(fnd::asciiLower(t));
}

void JSONResponseSerializer::addAcceptableContentType(std::string type) { types_.insert(fnd::asciiLower(std::move(type))); }

bool JSONResponseSerializer::decode(const Response& response, fnd::Json& reply, Error& error) const {
  const std::string& url = response.url;
  int status = response.statusCode;
  // Status is checked first, so a 404 HTML page reads "Request failed: not found (404)" rather
  // than a content-type complaint.
  if (status < 200 || status > 299) {
    error = responseError(kErrorBadServerResponse,
                          "Request failed: " + statusReason(status) + " (" + std::to_string(status) + ")",
                          response, url);
    return false;
  }
  bool empty = allWhitespace(response.body);
  std::string type = mediaType(response.headers);
  // The type check is skipped for an empty body, so a 204 without Content-Type still succeeds with
  // a null reply.
  if (!empty && !types_.contains(type)) {
    error = responseError(kErrorBadServerResponse,
                          "Request failed: unacceptable content-type: " + (type.empty() ? std::string("(none)") : type),
                          response, url);
    return false;
  }
  if (empty) {
    reply = nullptr;
    return true;
  }
  auto parsed = fnd::parseJson(response.body);
  if (!parsed) {
    error = responseError(kErrorCannotDecodeContent,
                          "The data couldn't be read because it isn't in the correct format.", response, url);
    return false;
  }
  reply = std::move(*parsed);
  return true;
}

// ---- HTTPManager ----

TaskPtr HTTPManager::GET(const std::string& url, const fnd::Json& parameters, Success success, Failure failure) {
  return send("GET", url, parameters, std::move(success), std::move(failure));
}
TaskPtr HTTPManager::POST(const std::string& url, const fnd::Json& parameters, Success success, Failure failure) {
  return send("POST", url, parameters, std::move(success), std::move(failure));
}
TaskPtr HTTPManager::PUT(const std::string& url, const fnd::Json& parameters, Success success, Failure failure) {
  return send("PUT", url, parameters, std::move(success), std::move(failure));
}
TaskPtr HTTPManager::DELETE(const std::string& url, const fnd::Json& parameters, Success success, Failure failure) {
  return send("DELETE", url, parameters, std::move(success), std::move(failure));
}

TaskPtr HTTPManager::send(const std::string& method, const std::string& url, const fnd::Json& parameters,
                          Success success, Failure failure) {
  // The Json form is turned into QueryParameters, so both overloads share one request builder.
  return send(method, url, QueryParameters::of(parameters), std::move(success), std::move(failure));
}

TaskPtr HTTPManager::send(const std::string& method, const std::string& url, const QueryParameters& parameters,
                          Success success, Failure failure) {
  Request request;
  request.method = method;
  // Settings are read once here, so later changes to the serializer affect only later requests.
  request.timeout = request_.timeoutInterval();
  request.headers = request_.headers();
  request.changesState = request_.changesState();
  // Any other method token, such as PATCH, takes the body path.
  bool inQuery = method == "GET" || method == "DELETE" || method == "HEAD";
  if (inQuery) {
    request.url = RequestSerializer::urlWithQuery(url, parameters);
  } else {
    request.url = url;
    request.body = parameters.encoded(fnd::UrlAllowed::QueryComponent);
    // Content-Type is added only for a non-empty body the caller has not typed; an empty POST goes
    // out without one.
    if (!request.body.empty() && !findHeader(request.headers, "Content-Type"))
      request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  }
  // The copy is owned by the completion, so decoding never reads the manager itself.
  auto decoder = std::make_shared<JSONResponseSerializer>(response_);
  auto task = HTTPClient::shared().start(
      std::move(request), [decoder, success = std::move(success), failure = std::move(failure)](
                              const TaskPtr& task, Response&& response, const Error* transportError) mutable {
        // Decoding runs here on the worker. The blocks move on to the main loop, never copied: what
        // they capture (a screen, say) must not be let go on this thread.
        fnd::Json reply;
        std::optional<Error> error;
        // A transport error wins; the response is then not decoded at all.
        if (transportError) {
          error = *transportError;
        } else if (Error refused; !decoder->decode(response, reply, refused)) {
          error = std::move(refused);
        }
        // std::exchange leaves empty functions in the completion, which is why the lambda is
        // mutable, so nothing captured stays with the worker once the blocks leave.
        fnd::dispatchMain([task, reply = std::move(reply), error = std::move(error),
                           success = std::exchange(success, nullptr), failure = std::exchange(failure, nullptr)] {
          // A null block is skipped, so no block may run at all.
          if (error) {
            if (failure) failure(task, *error);
          } else if (success) {
            success(task, reply);
          }
        });
      });
  return task;
}

int networkActivityCount() { return HTTPClient::shared().requestsInFlight(); }

}  // namespace net
