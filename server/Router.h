// Routes requests to the resource handlers. Four kinds of route:
//  - api:   under "/rest/3.0/"; the "sign" header is checked first, then (Auth::User)
//           the "token" parameter; replies are envelopes. A user's write with a "request-id"
//           header (every method but GET, and a GET that acts, as the coin claim) is done once: a
//           repeat gets the first success's reply, the same id with other parameters a refusal.
//  - page:  the server's web pages (GET, unsigned, HTML; "token" optional);
//  - form:  what their forms post (POST, unsigned, HTML): the fields of an
//           application/x-www-form-urlencoded body join the query's, taking their place.
//  - plain: the image host, the upload form and the WeChat stand-ins (unsigned).
// A request's body may be as long as its route takes (bodyLimit), read from its head: the API and
// the forms take kilobytes, a plain route kSmallBody unless it says more.
// A GET of an api or page route reads: its token lookup and handler run in one read of the store
// (Store::read), beside the writer; one whose handler writes says so (Access::Write). Every other
// api route with a user runs its token lookup and handler in one transact().
// Patterns are paths whose "{name}" segments match a run of digits and "{name:text}"
// segments any non-empty segment; a trailing "/" is optional on both sides. Parameters come from
// the query string for every method (and for form routes from the body too).
#pragma once

#include "Context.h"
#include "Text.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
struct Request;
}

namespace bexo::server {

struct Reply {
  int http = 200;
  std::string contentType = "application/json";
  std::string body;
  std::string location;  // sent as the "Location" header when not empty
  // When set, the body instead of `body`: `streamSize` bytes read a piece at a time as the client
  // takes them (HttpServer::Pieces), so a slow reader holds a piece, not the body.
  std::function<bool(std::size_t offset, const std::function<bool(std::string_view piece)>& write)> stream;
  std::size_t streamSize = 0;
  int retryAfter = 0;  // seconds, sent as "Retry-After" when not 0

  static Reply envelope(int status, std::string_view msg, const nlohmann::json& result);
  static Reply envelope(int status, std::string_view msg);  // empty object as result
  static Reply ok(const nlohmann::json& result, std::string_view msg = "");
  static Reply html(std::string body, int http = 200);
  static Reply text(std::string body, std::string contentType, int http = 200);
  static Reply notFound();
  // 302 to `location` (an absolute address).
  static Reply redirect(std::string location);
};

// Compact UTF-8 JSON; invalid UTF-8 in strings is replaced, never thrown on.
std::string toJsonText(const nlohmann::json& value);

// One request as a handler sees it.
struct Call {
  std::string method;  // "GET", "POST", "PUT" or "DELETE" (HEAD is served as GET)
  std::string path;    // decoded, without the query
  Params params;       // decoded query parameters
  std::map<std::string, std::string> pathArgs;
  std::string origin;     // the server's own address, for links and redirects (Context::origin)
  std::string addressed;  // "http://" + the Host header: what the client signed, for the signature only
  const httplib::Request* raw = nullptr;
  std::int64_t userId = 0;  // set on Auth::User routes
  std::string token;

  const std::string& param(const std::string& key) const;
  bool has(const std::string& key) const { return params.count(key) != 0; }
  std::int64_t pathId(const std::string& name) const;
};

enum class Auth { None, User };
// What a GET route's handler does with the store (a route of another method writes).
enum class Access { Read, Write };

using Handler = std::function<Reply(Call&, Context&)>;

// The API's bodies: room for its longest field (a post's 2,000 characters, escaped) should a client
// send it in the body; the app sends every parameter in the query.
inline constexpr std::size_t kApiBody = 32 * 1024;
// The forms' bodies (a reading, a form token) and any route that says nothing else.
inline constexpr std::size_t kSmallBody = 8 * 1024;

class Router {
 public:
  void api(std::string method, std::string pattern, Auth auth, Handler handler);
  void api(std::string method, std::string pattern, Auth auth, Access access, Handler handler);
  void page(std::string pattern, Handler handler);
  void page(std::string pattern, Access access, Handler handler);
  void form(std::string pattern, Handler handler);
  void plain(std::string method, std::string pattern, Handler handler, std::size_t maxBody = kSmallBody);
  // Answers a request of `method` that no route matched.
  void fallback(std::string method, Handler handler);

  Reply dispatch(const httplib::Request& request, Context& context) const;
  // The longest body a request may have, from its request line alone (`path` still escaped).
  std::size_t bodyLimit(std::string_view method, std::string_view path) const;

  // Exposed for tests.
  static bool match(std::string_view pattern, std::string_view path, std::map<std::string, std::string>& args);

 private:
  enum class Kind { Api, Page, Plain };
  struct Route {
    Kind kind;
    std::string method;
    std::string pattern;
    Auth auth;
    Handler handler;
    std::size_t maxBody;
    bool reads = false;  // runs in a read of the store
  };

  Reply run(const Route& route, Call& call, Context& context) const;
  // The token check and the handler, within the store's read or transaction that run() opened.
  Reply serve(const Route& route, Call& call, Context& context, Db& db) const;
  // A user's write carrying a request id: its first reply again when it comes again.
  Reply runOnce(const Route& route, Call& call, Context& context, Db& db, const std::string& requestId) const;

  std::vector<Route> routes_;
  std::map<std::string, Handler> fallbacks_;
};

}  // namespace bexo::server
