#pragma once
// What one HTTP request hands back to its caller: the task handle (request and response line and
// headers) and, on failure, an error that a person can read in the console.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive ASCII comparison of header names.
bool headerNameEquals(std::string_view a, std::string_view b);
// Value of the first header named `name`, or none.
std::optional<std::string> findHeader(const HeaderList& headers, std::string_view name);

// Error domains and codes. Transport codes keep the numbers phone code is used to seeing.
inline constexpr const char* kTransportErrorDomain = "net.transport";
inline constexpr const char* kResponseErrorDomain = "net.response";

enum ErrorCode : long {
  kErrorUnknown = -1,
  kErrorCancelled = -999,
  kErrorBadURL = -1000,
  kErrorTimedOut = -1001,
  kErrorUnsupportedURL = -1002,
  kErrorCannotFindHost = -1003,
  kErrorCannotConnect = -1004,
  kErrorConnectionLost = -1005,
  kErrorTooManyRedirects = -1007,
  kErrorBadServerResponse = -1011,  // status outside 200-299 or an unacceptable content type
  kErrorCannotDecodeContent = -1016,  // body that is not JSON
  kErrorResponseTooLarge = -1103,
  kErrorSecureConnectionFailed = -1200,
};

struct Error {
  std::string domain;
  long code = kErrorUnknown;
  std::string localizedDescription;
  int statusCode = 0;        // HTTP status of the response; 0 when none arrived
  std::string responseBody;  // what the server sent with a failed response (may be empty)
  std::string failingURL;
};

class Task {
 public:
  enum class State { Running, Completed, Cancelled };

  Task(uint64_t identifier, std::string method, std::string url);

  uint64_t identifier() const { return identifier_; }
  const std::string& method() const { return method_; }
  // The URL as requested (with the query string of GET and DELETE).
  const std::string& originalURL() const { return url_; }
  // The URL of the last response, after redirects.
  std::string currentURL() const;
  // The headers sent with the first request (the client's defaults and cookies included).
  HeaderList requestHeaders() const;

  // 0 until a response has arrived.
  int statusCode() const;
  HeaderList responseHeaders() const;
  std::optional<std::string> responseHeader(std::string_view name) const;
  // Media type of the response without parameters, lower case ("application/json"); empty when
  // the response names none.
  std::string mimeType() const;
  bool fromCache() const;

  State state() const { return state_.load(); }
  // Ends the request early; its failure block gets kErrorCancelled. No effect once finished.
  void cancel();

  // Filled by the client.
  void setRequestHeaders(HeaderList headers);
  void setResponse(int status, HeaderList headers, std::string url, bool fromCache);
  void setCancelHook(std::function<void(uint64_t)> hook) { cancelHook_ = std::move(hook); }
  // True for the one caller that moves the task out of Running.
  bool finish(State state);

 private:
  const uint64_t identifier_;
  const std::string method_;
  const std::string url_;
  HeaderList requestHeaders_;
  std::function<void(uint64_t)> cancelHook_;
  std::atomic<State> state_{State::Running};
  mutable std::mutex mutex_;
  int status_ = 0;
  HeaderList responseHeaders_;
  std::string currentURL_;
  bool fromCache_ = false;
};

using TaskPtr = std::shared_ptr<Task>;

}  // namespace net
