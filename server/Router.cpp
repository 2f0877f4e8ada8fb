/*
 * Turns an httplib request into a Call, runs the first registered route whose pattern and method
 * both match, and returns its Reply. dispatch builds the Call and finds the route. run checks an
 * api route's signature and merges form fields, then runs the handler inside a store read, inside
 * a transaction, or with no store opened at all. serve looks up a user's token inside that read or
 * transaction, and sends a write that carries a request id through runOnce, which replays a kept
 * reply. Paths that match no route go to a per-method fallback, or get an envelope or a plain 404
 * or 405.
 */
#include "Router.h"

#include "Accounts.h"
#include "Outcome.h"
#include "Signature.h"
#include "Status.h"
#include "Submissions.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace bexo::server {

namespace {

constexpr std::string_view kApiRoot = "/rest/3.0/";

// Drops one trailing slash but leaves the root "/" alone, so "/a/" and "/a" compare equal while
// "/" stays a path.
std::string_view trimSlash(std::string_view path) {
  if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

bool isApiPath(std::string_view path) { return path.substr(0, kApiRoot.size()) == kApiRoot; }

}  // namespace

std::string toJsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reply Reply::envelope(int status, std::string_view msg, const nlohmann::json& result) {
  Reply reply;
  reply.body = toJsonText({{"status", status}, {"msg", std::string(msg)}, {"result", result}});
  return reply;
}

Reply Reply::envelope(int status, std::string_view msg) { return envelope(status, msg, nlohmann::json::object()); }

Reply Reply::ok(const nlohmann::json& result, std::string_view msg) { return envelope(status::kOk, msg, result); }

Reply answer(const Outcome& outcome, std::string_view okMsg) {
  if (const auto* refusal = std::get_if<Refusal>(&outcome)) return Reply::envelope(refusal->status, refusal->msg);
  return Reply::ok(std::get<nlohmann::json>(outcome), okMsg);
}

Reply Reply::html(std::string body, int http) {
  Reply reply;
  reply.http = http;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = std::move(body);
  return reply;
}

Reply Reply::text(std::string body, std::string contentType, int http) {
  Reply reply;
  reply.http = http;
  reply.contentType = std::move(contentType);
  reply.body = std::move(body);
  return reply;
}

Reply Reply::notFound() { return text("Not Found\n", "text/plain", 404); }

Reply Reply::redirect(std::string location) {
  Reply reply = text("Found\n", "text/plain", 302);
  reply.location = std::move(location);
  return reply;
}

const std::string& Call::param(const std::string& key) const {
  static const std::string kEmpty;
  auto it = params.find(key);
  return it == params.end() ? kEmpty : it->second;
}

// A missing arg gives 0, and so does one longer than 18 characters, so std::stoll only sees
// numbers that fit in int64, whose largest value has 19 digits. For a plain {name} segment, match
// has already required digits.
std::int64_t Call::pathId(const std::string& name) const {
  auto it = pathArgs.find(name);
  if (it == pathArgs.end() || it->second.size() > 18) return 0;
  return std::stoll(it->second);
}

void Router::api(std::string method, std::string pattern, Auth auth, Handler handler) {
  api(std::move(method), std::move(pattern), auth, Access::Read, std::move(handler));
}

// Only a GET with Access::Read counts as a read. A GET marked Write, and every other method, runs
// as a write; on an Auth::User route that means a transaction and the request-id check.
void Router::api(std::string method, std::string pattern, Auth auth, Access access, Handler handler) {
  const bool reads = method == "GET" && access == Access::Read;
  routes_.push_back({Kind::Api, std::move(method), std::move(pattern), auth, std::move(handler), kApiBody, reads});
}

void Router::page(std::string pattern, Handler handler) { page(std::move(pattern), Access::Read, std::move(handler)); }

void Router::page(std::string pattern, Access access, Handler handler) {
  routes_.push_back({Kind::Page, "GET", std::move(pattern), Auth::None, std::move(handler), kSmallBody,
                     access == Access::Read});
}

void Router::form(std::string pattern, Handler handler) {
  routes_.push_back({Kind::Page, "POST", std::move(pattern), Auth::None, std::move(handler), kSmallBody});
}

void Router::plain(std::string method, std::string pattern, Handler handler, std::size_t maxBody) {
  routes_.push_back({Kind::Plain, std::move(method), std::move(pattern), Auth::None, std::move(handler), maxBody});
}

void Router::fallback(std::string method, Handler handler) { fallbacks_[std::move(method)] = std::move(handler); }

// Compares segment by segment, each segment keeping its leading '/'. Take pattern
// "/rest/3.0/message/{id}" and path "/rest/3.0/message/42/": the trailing slashes go, "/rest",
// "/3.0" and "/message" match as text, and "/{id}" takes "/42" as args["id"] = "42". "/abc" in
// that place fails unless the pattern says "{id:text}". When one side runs out of segments before
// the other, the match fails.
bool Router::match(std::string_view pattern, std::string_view path, std::map<std::string, std::string>& args) {
  pattern = trimSlash(pattern);
  path = trimSlash(path);
  args.clear();
  while (!pattern.empty() || !path.empty()) {
    if (pattern.empty() || path.empty()) return false;
    std::size_t ps = pattern.find('/', 1);
    std::size_t qs = path.find('/', 1);
    std::string_view pseg = pattern.substr(0, ps);
    std::string_view qseg = path.substr(0, qs);
    pattern = ps == std::string_view::npos ? std::string_view() : pattern.substr(ps);
    path = qs == std::string_view::npos ? std::string_view() : path.substr(qs);
    if (pseg.size() > 3 && pseg.substr(0, 2) == "/{" && pseg.back() == '}') {
      std::string_view name = pseg.substr(2, pseg.size() - 3);
      bool anyText = name.size() > 5 && name.substr(name.size() - 5) == ":text";
      if (anyText) name.remove_suffix(5);
      if (qseg.size() < 2 || (!anyText && !isDigits(qseg.substr(1)))) return false;
      args[std::string(name)] = std::string(qseg.substr(1));
    } else if (pseg != qseg) {
      return false;
    }
  }
  return true;
}

std::size_t Router::bodyLimit(std::string_view method, std::string_view path) const {
  std::string decoded = percentDecode(path);
  std::map<std::string, std::string> args;
  for (const Route& route : routes_) {
    if (route.method == (method == "HEAD" ? "GET" : method) && match(route.pattern, decoded, args)) return route.maxBody;
  }
  return isApiPath(decoded) ? kApiBody : kSmallBody;
}

Reply Router::dispatch(const httplib::Request& request, Context& context) const {
  Call call;
  call.method = request.method == "HEAD" ? "GET" : request.method;
  call.path = request.path;
  call.raw = &request;
  std::string_view target = request.target;
  std::size_t q = target.find('?');
  if (q != std::string_view::npos) call.params = parseQuery(target.substr(q + 1));
  std::string host = request.get_header_value("Host");
  if (host.empty()) host = request.local_addr + ":" + std::to_string(request.local_port);
  call.addressed = "http://" + host;
  call.origin = context.origin;

  // Routes are tried in registration order, and the first whose pattern and method both match
  // runs. pathKnown records that some pattern matched, so a wrong method gets 405 rather than 404.
  bool pathKnown = false;
  for (const Route& route : routes_) {
    std::map<std::string, std::string> args;
    if (!match(route.pattern, call.path, args)) continue;
    pathKnown = true;
    if (route.method != call.method) continue;
    call.pathArgs = std::move(args);
    return run(route, call, context);
  }
  // Fallbacks serve only paths that no pattern knows and that lie outside the API root, so a known
  // path with the wrong method never reaches them.
  if (!pathKnown && !isApiPath(call.path)) {
    auto fb = fallbacks_.find(call.method);
    if (fb != fallbacks_.end()) {
      try {
        return fb->second(call, context);
      } catch (const std::exception& e) {
        context.log.write("error: " + call.method + " " + call.path + ": " + e.what());
        return Reply::text("Internal Server Error\n", "text/plain", 500);
      }
    }
  }
  if (isApiPath(call.path)) {
    Reply reply = pathKnown ? Reply::envelope(status::kBadMethod, status::kBadMethodMsg)
                            : Reply::envelope(status::kNotFound, status::kNotFoundMsg);
    reply.http = pathKnown ? 405 : 404;
    return reply;
  }
  return pathKnown ? Reply::text("Method Not Allowed\n", "text/plain", 405) : Reply::notFound();
}

Reply Router::run(const Route& route, Call& call, Context& context) const {
  try {
    if (route.kind == Kind::Api) {
      std::string sign = call.raw->get_header_value("sign");
      // The signature covers the method, the address the client used plus the path, and the query
      // parameters. It is checked before the token and the body; on failure the kBadSign envelope
      // goes out with HTTP 200.
      if (!signatureMatches(sign, call.method, call.addressed + call.path, call.params)) {
        return Reply::envelope(status::kBadSign, status::kBadSignMsg);
      }
    }
    // Form fields overwrite query parameters of the same name; other content types leave params as
    // the query gave them.
    if (route.kind == Kind::Page && call.method == "POST" &&
        lowercase(call.raw->get_header_value("Content-Type")).starts_with("application/x-www-form-urlencoded")) {
      for (auto& [key, value] : parseFormBody(call.raw->body)) call.params[key] = std::move(value);
    }
    // The token is looked up in the handler's own read or transaction: one snapshot, one lock.
    if (route.reads) return context.store.read([&](Db& db) { return serve(route, call, context, db); });
    // A user's api write runs its token lookup, its handler and the request-id record in one
    // transaction. Every other non-read route, including api routes without a user, forms and
    // plain routes, calls its handler with no store wrapper opened here.
    if (route.kind == Kind::Api && route.auth == Auth::User)
      return context.store.transact([&](Db& db) { return serve(route, call, context, db); });
    return route.handler(call, context);
  } catch (const std::exception& e) {
    context.log.write("error: " + call.method + " " + call.path + ": " + e.what());
    if (route.kind == Kind::Api) {
      Reply reply = Reply::envelope(status::kInternal, status::kInternalMsg);
      reply.http = 500;
      return reply;
    }
    return Reply::text("Internal Server Error\n", "text/plain", 500);
  }
}

Reply Router::serve(const Route& route, Call& call, Context& context, Db& db) const {
  if (route.kind == Kind::Api && route.auth == Auth::User) {
    call.token = call.param("token");
    std::int64_t userId = 0;
    TokenState state = lookupToken(db, call.token, userId);
    if (state == TokenState::Superseded) return Reply::envelope(status::kSignedInElsewhere, status::kSignedInElsewhereMsg);
    if (state != TokenState::Valid) return Reply::envelope(status::kLoginAbnormal, status::kLoginAbnormalMsg);
    call.userId = userId;
    // Every write, and a GET that acts (the coin claim, a write route), is done once per id; a
    // read keeps no record.
    if (!route.reads) {
      std::string requestId = call.raw->get_header_value("request-id");
      if (isRequestId(requestId)) return runOnce(route, call, context, db, requestId);
    }
  }
  return route.handler(call, context);
}

// Runs within the transaction that holds the store's lock, so two copies of a submission arriving
// together run one after the other and the second finds the first's reply. A refusal changes
// nothing and is not kept: a retry runs again. The same id with other parameters is another write
// under a used name: it is refused rather than answered as done.
Reply Router::runOnce(const Route& route, Call& call, Context& context, Db& db, const std::string& requestId) const {
  const std::int64_t now = context.now();
  // The trimmed path keys the kept reply, so a retry with or without the trailing slash finds it.
  const std::string path(trimSlash(call.path));
  const std::string digest = submissionDigest(call.params);
  if (auto kept = recallSubmission(db, call.userId, requestId, call.method, path, now)) {
    // An empty kept digest matches any parameters, so a reply kept before digests were stored is
    // still replayed.
    if (kept->digest.empty() || kept->digest == digest) return kept->reply;
    Reply refusal = Reply::envelope(status::kRequestIdReused, status::kRequestIdReusedMsg);
    refusal.http = 409;
    return refusal;
  }
  Reply reply = route.handler(call, context);
  // Only a JSON 200 reply whose status is kOk is kept. A body that fails to parse gives a
  // discarded value, which is not an object, so nothing is kept then either.
  if (reply.http == 200 && reply.contentType == "application/json") {
    auto parsed = nlohmann::json::parse(reply.body, nullptr, false);
    if (parsed.is_object() && parsed.value("status", -1) == status::kOk)
      rememberSubmission(db, call.userId, requestId, call.method, path, digest, reply, now);
  }
  return reply;
}

}  // namespace bexo::server
