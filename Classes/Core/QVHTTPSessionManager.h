#pragma once
// The only road from the app to its server. Every call makes a fresh HTTP manager, signs the
// request into the "sign" header, adds the fixed device headers and sends the parameters in the
// query string; exactly one of the two blocks runs, on the main loop. Before a screen sees a
// reply the client acts on the forced-logout statuses 450103 and 440101. A write (every method but
// GET, and the few GETs the server acts on, such as the coin claim) carries a "request-id" header,
// the same again when the same write follows one that met no reply, so the server stores a retried
// submission once; the transport never sends a write twice by itself. A refusal sent with an HTTP 4xx status
// reaches the success block as its envelope, so the screen shows the server's msg.
#include "foundation/Json.h"
#include "net/HTTPTask.h"
#include "net/QueryParameters.h"

#include <functional>
#include <optional>
#include <string>

inline constexpr int kStatusSignedInElsewhere = 450103;
inline constexpr int kStatusLoginAbnormal = 440101;

class QVHTTPSessionManager {
 public:
  using Success = std::function<void(const net::TaskPtr& task, const fnd::Json& reply)>;
  using Failure = std::function<void(const net::TaskPtr& task, const net::Error& error)>;

  // appendBaseParameters and sign are accepted and ignored: every request is signed and carries
  // every header. printLog switches the console lines and the reply checks.
  static void GETWithPath(const std::string& path, const fnd::Json& parameters, bool appendBaseParameters,
                          bool sign, bool printLog, Success success, Failure failure);
  static void POSTWithPath(const std::string& path, const fnd::Json& parameters, bool appendBaseParameters,
                           bool sign, bool printLog, Success success, Failure failure);
  static void PUTWithPath(const std::string& path, const fnd::Json& parameters, bool appendBaseParameters,
                          bool sign, bool printLog, Success success, Failure failure);
  static void DELETEWithPath(const std::string& path, const fnd::Json& parameters, bool appendBaseParameters,
                             bool sign, bool printLog, Success success, Failure failure);

  // A POST whose request id the caller keeps with what it sends (a reading kept on the phone
  // until the server has it), so a retry however late, after a restart too, is the same submission.
  static void POSTWithRequestId(const std::string& path, const fnd::Json& parameters, const std::string& requestId,
                                Success success, Failure failure);
  // A fresh request id: 32 hexadecimal digits.
  static std::string newRequestId();

  // The common road of the four.
  static void requestWithDomain(const std::string& domain, const std::string& path, const std::string& method,
                                bool appendBaseParameters, bool sign, bool printLog,
                                const fnd::Json& parameters, Success success, Failure failure);

  // The URL, "?" and the parameters' query text; writes the request line when printLog is set.
  static std::string requestURLWithBaseURLString(const std::string& url, const fnd::Json& parameters,
                                                 bool printLog, const std::string& action = "(null)");
  static void handleSuccessPrint(bool printLog, const std::string& action, const net::TaskPtr& task,
                                 const fnd::Json& result, const Success& success, const Failure& failure);
  static void handleFailurePrint(bool printLog, const std::string& action, const net::TaskPtr& task,
                                 const net::Error& error, const Failure& failure);

  // 1 "中国移动", 2 "中国联通", 3 "中国电信", else 0.
  static int getTelephoneNetworkType();
  // "wifi", "cellular" or none.
  static std::optional<std::string> GetCurrentNetWork();

  // The URL a POST or PUT is sent to: every key and value escaped as a URL component (so "&",
  // "=" and "#" inside them cannot split the parameters), POST then writing "+" as "%2b".
  static std::string bodylessURL(const std::string& url, const fnd::Json& parameters, bool isPost);
  static std::string bodylessURL(const std::string& url, const net::QueryParameters& query, bool isPost);

  // The forced logout of the statuses 450103 and 440101: a new login screen at the root, then
  // the signed-in user's local state is removed.
  static void forcedLogout();

  // What a reply's status asks of a signed-in user: 450103 the signed-in-elsewhere alert, 440101
  // the forced logout; nothing for any other status or while signed out. The image host's refusal
  // of a token carries the same statuses.
  static void handleSessionStatus(int64_t status);

 private:
  // requestWithDomain with the caller's request id (none: the pending write's own, for a write).
  static void send(const std::string& domain, const std::string& path, const std::string& method, bool printLog,
                   const fnd::Json& parameters, std::string requestId, Success success, Failure failure);
};
