#include "Core/QVHTTPSessionManager.h"

#include "Core/QVAccount.h"
#include "Core/QVCategory.h"
#include "Core/QVParametersSign.h"
#include "Core/QVReplyStatus.h"
#include "Core/QVRootScreens.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/ProcessReset.h"
#include "foundation/Text.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "net/Reachability.h"
#include "services/Analytics.h"
#include "services/Device.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr double kTimeout = 15;

// One 450103 alert at a time: replies arriving together must not stack alerts and logouts. The
// guard is the alert itself, so an alert taken down another way (a new root, a 440101 logout)
// no longer silences the next 450103.
std::weak_ptr<ui::AlertController> signedInElsewhereAlert;

const bool sessionManagerResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::App, [] { signedInElsewhereAlert.reset(); });

// The request ids of writes that met no reply (lost, cut short or too late): the server may have
// stored them, so the same write sent again is the same submission and carries the same id, and
// the server answers it with its first reply instead of storing it twice. A write that gets a
// reply, or waits longer than a retry would, is forgotten. They are kept in the home, so the rule
// holds for a write sent again after the app restarted; a damaged file is read as none.
class PendingSubmissions {
 public:
  static constexpr double kKeptFor = 30 * 60;  // seconds
  static constexpr std::size_t kMost = 64;
  static constexpr const char* kFileName = "pending_requests.json";

  std::string idFor(const std::string& key) {
    std::lock_guard lock(mutex_);
    load();
    const double now = fnd::now();
    // Only a digest of the write is kept: its parameters hold the token and what the user typed.
    const std::string digest = QVCategory::md5(key);
    bool changed = std::erase_if(entries_, [&](const Entry& e) { return !(now - e.made < kKeptFor) || now < e.made; }) > 0;
    for (const auto& e : entries_)
      if (e.key == digest) {
        if (changed) save();
        return e.id;
      }
    if (entries_.size() >= kMost) entries_.pop_front();
    entries_.push_back({digest, QVHTTPSessionManager::newRequestId(), now});
    save();
    return entries_.back().id;
  }

  // The write `id` got a reply.
  void answered(const std::string& id) {
    std::lock_guard lock(mutex_);
    load();
    if (std::erase_if(entries_, [&](const Entry& e) { return e.id == id; }) > 0) save();
  }

  void reset() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    loaded_ = false;
  }

 private:
  struct Entry {
    std::string key;
    std::string id;
    double made;
  };

  static std::filesystem::path file() { return QVCategory::appendDocumentDir(kFileName); }

  void load() {
    if (loaded_) return;
    loaded_ = true;
    auto bytes = fnd::readFile(file());
    auto stored = bytes ? fnd::parseJson(*bytes) : std::nullopt;
    if (!stored || !stored->is_array()) return;
    for (const auto& e : *stored) {
      if (!e.is_object() || entries_.size() >= kMost) continue;
      const fnd::Json* made = fnd::member(e, "made");
      std::string key = fnd::textValue(e, "key"), id = fnd::textValue(e, "id");
      if (key.empty() || id.empty() || !made || !made->is_number()) continue;
      entries_.push_back({std::move(key), std::move(id), made->get<double>()});
    }
  }

  // A write that cannot be kept still goes out with its id; only a restart forgets it.
  void save() const {
    fnd::Json out = fnd::Json::array();
    for (const auto& e : entries_) out.push_back({{"key", e.key}, {"id", e.id}, {"made", e.made}});
    const auto path = file();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!fnd::writeFileAtomically(path, out.dump())) fnd::log("cannot keep the pending request ids in " + path.string());
  }

  std::mutex mutex_;
  std::deque<Entry> entries_;
  bool loaded_ = false;
};

PendingSubmissions& pendingSubmissions() {
  static PendingSubmissions* pending = new PendingSubmissions;
  return *pending;
}

const bool pendingSubmissionsResetRegistered =
    fnd::registerProcessReset(fnd::ResetLayer::App, [] { pendingSubmissions().reset(); });

// The GETs the server acts on: each is a submission like any other write, with its request id,
// and never repeated by the transport.
constexpr std::string_view kStateChangingGETs[] = {"/rest/3.0/task/coin/"};

bool changesState(const std::string& method, const std::string& path) {
  if (method != "GET" && method != "HEAD") return true;
  std::string_view p = path;
  if (p.ends_with('?')) p.remove_suffix(1);
  return std::find(std::begin(kStateChangingGETs), std::end(kStateChangingGETs), p) != std::end(kStateChangingGETs);
}

// What makes two writes the same submission: the method, the address and every parameter's bytes,
// escaped so that no key or value can pass for a separator.
std::string submissionKey(const std::string& method, const std::string& url, const net::QueryParameters& query) {
  return method + " " + url + " " + query.encoded(fnd::UrlAllowed::Signature);
}

// A token in a log is a credential handed to whoever reads it: the request log keeps a short
// prefix, enough to tell sessions apart.
constexpr std::size_t kLoggedTokenPrefix = 4;

std::string shortenedToken(const std::string& token) {
  return token.substr(0, std::min(kLoggedTokenPrefix, token.size() / 2)) + "…";
}

fnd::Json withShortenedTokens(const fnd::Json& value) {
  if (value.is_array()) {
    fnd::Json out = fnd::Json::array();
    for (const auto& item : value) out.push_back(withShortenedTokens(item));
    return out;
  }
  if (!value.is_object()) return value;
  fnd::Json out = fnd::Json::object();
  for (const auto& [key, item] : value.items()) {
    if ((key == "token" || key == "access_token") && item.is_string()) {
      out[key] = shortenedToken(item.get_ref<const std::string&>());
    } else {
      out[key] = withShortenedTokens(item);
    }
  }
  return out;
}

void logRequestLine(const std::string& url, const net::QueryParameters& query, const std::string& action) {
  if (fnd::logQuiet()) return;
  std::string text;
  for (const auto& [key, value] : query.pairs()) {
    if (!text.empty()) text += '&';
    text.append(key).append("=").append(key == "token" || key == "access_token" ? shortenedToken(value) : value);
  }
  fnd::logRequest("\n<<< 请求\naction = " + action + ", \nURL = " + url + "?" + text + "\n>>>\n\n");
}

// A refusal the server gave with an HTTP client-error status (a request line too long, say) still
// carries its envelope: the screen shows its msg rather than a network failure. A server error
// (5xx) stays a failed request.
std::optional<fnd::Json> refusalEnvelope(const net::Error& error) {
  if (error.domain != net::kResponseErrorDomain || error.statusCode < 400 || error.statusCode > 499)
    return std::nullopt;
  auto body = fnd::parseJson(error.responseBody);
  if (!body || !body->is_object()) return std::nullopt;
  if (QVReplyStatus::status(*body).value_or(0) == 0 || QVReplyStatus::message(*body).empty()) return std::nullopt;
  return body;
}

std::string actionOf(const fnd::Json& parameters) {
  const fnd::Json* action = fnd::member(parameters, "action");
  return action ? fnd::textValue(*action) : "(null)";
}

std::string formURL(std::string domain, std::string path) {
  if (!domain.empty() && domain.back() == '/') domain.pop_back();
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  if (path.back() == '?') path.pop_back();
  return domain + path;
}

ui::ViewController* topPresentedOfKeyWindowRoot() {
  ui::Window* window = ui::Application::shared().keyWindow();
  ui::ViewController* vc = window ? window->rootViewController().get() : nullptr;
  // The root may be presenting a pushed page; the alert must still reach the user.
  while (vc && vc->presentedViewController()) vc = vc->presentedViewController().get();
  return vc;
}

void showSignedInElsewhereAlert() {
  if (auto up = signedInElsewhereAlert.lock(); up && up->presentingViewController()) return;
  ui::ViewController* host = topPresentedOfKeyWindowRoot();
  if (!host) return;
  auto alert = std::make_shared<ui::AlertController>(
      "", "您的帐号在另一台设备登录，您已被迫下线。如非本人操作，请重新登录。");
  alert->addAction(ui::AlertAction::make("确定", ui::AlertActionStyle::Default,
                                         [](auto&) { QVHTTPSessionManager::forcedLogout(); }));
  host->presentViewController(alert, true);
  signedInElsewhereAlert = alert;
}

}  // namespace

void QVHTTPSessionManager::GETWithPath(const std::string& path, const fnd::Json& parameters, bool appendBase,
                                       bool sign, bool printLog, Success success, Failure failure) {
  requestWithDomain(net::serverAddress(), path, "GET", appendBase, sign, printLog, parameters,
                    std::move(success), std::move(failure));
}

void QVHTTPSessionManager::POSTWithPath(const std::string& path, const fnd::Json& parameters, bool appendBase,
                                        bool sign, bool printLog, Success success, Failure failure) {
  requestWithDomain(net::serverAddress(), path, "POST", appendBase, sign, printLog, parameters,
                    std::move(success), std::move(failure));
}

void QVHTTPSessionManager::PUTWithPath(const std::string& path, const fnd::Json& parameters, bool appendBase,
                                       bool sign, bool printLog, Success success, Failure failure) {
  requestWithDomain(net::serverAddress(), path, "PUT", appendBase, sign, printLog, parameters,
                    std::move(success), std::move(failure));
}

void QVHTTPSessionManager::DELETEWithPath(const std::string& path, const fnd::Json& parameters, bool appendBase,
                                          bool sign, bool printLog, Success success, Failure failure) {
  requestWithDomain(net::serverAddress(), path, "DELETE", appendBase, sign, printLog, parameters,
                    std::move(success), std::move(failure));
}

void QVHTTPSessionManager::requestWithDomain(const std::string& domain, const std::string& path,
                                             const std::string& method, bool /*appendBase*/, bool /*sign*/,
                                             bool printLog, const fnd::Json& parameters, Success success,
                                             Failure failure) {
  send(domain, path, method, printLog, parameters, "", std::move(success), std::move(failure));
}

void QVHTTPSessionManager::POSTWithRequestId(const std::string& path, const fnd::Json& parameters,
                                             const std::string& requestId, Success success, Failure failure) {
  send(net::serverAddress(), path, "POST", true, parameters, requestId, std::move(success), std::move(failure));
}

std::string QVHTTPSessionManager::newRequestId() {
  static std::random_device device;
  static std::mutex mutex;
  static const char* kHex = "0123456789abcdef";
  std::lock_guard lock(mutex);
  std::string id;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t bits = device();
    for (int j = 0; j < 8; ++j, bits >>= 4) id += kHex[bits & 0xf];
  }
  return id;
}

void QVHTTPSessionManager::send(const std::string& domain, const std::string& path, const std::string& method,
                                bool printLog, const fnd::Json& parameters, std::string requestId, Success success,
                                Failure failure) {
  svc::Analytics::event(actionOf(parameters));

  net::HTTPManager manager;
  manager.requestSerializer().setTimeoutInterval(kTimeout);
  manager.responseSerializer().addAcceptableContentType("text/html");

  const std::string url = formURL(domain, path);
  // The one reading of the parameters that the signature, the log line, the retry key and the
  // wire text all come from. A "sign" of the caller's is not sent, so it is not signed either.
  fnd::Json sent = parameters.is_object() ? parameters : fnd::Json::object();
  sent.erase("sign");
  const auto query = net::QueryParameters::of(sent);
  const std::string action = actionOf(parameters);

  auto& headers = manager.requestSerializer();
  headers.setValue("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
  headers.setValue("sign", QVParametersSign::signedStringWithMethod(query, method, url, QVParametersSign::kSignKey));
  if (auto account = QVAccount::accountFromSandBox()) headers.setValue("uid", std::to_string(account->user_id));
  if (std::string imei = svc::Device::identifierForVendor(); !imei.empty()) headers.setValue("imei", imei);
  headers.setValue("os", "2");
  headers.setValue("os-name", QVCategory::deviceVersion());
  headers.setValue("os_version", svc::Device::systemVersion());
  headers.setValue("app-version", "3100");
  headers.setValue("network", GetCurrentNetWork());
  headers.setValue("corporation", std::to_string(getTelephoneNetworkType()));
  headers.setValue("location", "");
  headers.setValue("channel", "AppStore");

  if (printLog) logRequestLine(url, query, action);

  // A caller's own id is its to keep; only the ids made here are remembered until answered.
  const bool ownId = requestId.empty();
  if (changesState(method, path)) {
    if (ownId) requestId = pendingSubmissions().idFor(submissionKey(method, url, query));
    headers.setValue("request-id", requestId);
    headers.setChangesState(true);
  }
  const std::string pendingId = ownId ? requestId : std::string();
  auto onSuccess = [printLog, action, success, failure, requestId = pendingId](const net::TaskPtr& task,
                                                                               const fnd::Json& reply) {
    if (!requestId.empty() && reply.is_object()) pendingSubmissions().answered(requestId);
    handleSuccessPrint(printLog, action, task, reply, success, failure);
  };
  auto onFailure = [printLog, action, success, failure, requestId = pendingId](const net::TaskPtr& task,
                                                                               const net::Error& error) {
    if (auto refusal = refusalEnvelope(error)) {
      if (!requestId.empty()) pendingSubmissions().answered(requestId);
      handleSuccessPrint(printLog, action, task, *refusal, success, failure);
      return;
    }
    handleFailurePrint(printLog, action, task, error, failure);
  };
  if (method == "GET" || method == "DELETE") {
    manager.send(method, url, query, onSuccess, onFailure);
  } else {
    manager.send(method, bodylessURL(url, query, method == "POST"), net::QueryParameters(), onSuccess, onFailure);
  }
}

std::string QVHTTPSessionManager::bodylessURL(const std::string& url, const fnd::Json& parameters, bool isPost) {
  return bodylessURL(url, net::QueryParameters::of(parameters), isPost);
}

std::string QVHTTPSessionManager::bodylessURL(const std::string& url, const net::QueryParameters& query, bool isPost) {
  // Each key and value escaped on its own rather than the whole URL as one, so that only the
  // separators written here separate parameters.
  std::string full = fnd::percentEncode(url, fnd::UrlAllowed::Url) + "?" + query.encoded(fnd::UrlAllowed::UrlParameter);
  if (!isPost) return full;
  std::string out;
  for (char c : full) out += c == '+' ? std::string("%2b") : std::string(1, c);
  return out;
}


std::string QVHTTPSessionManager::requestURLWithBaseURLString(const std::string& url, const fnd::Json& parameters,
                                                              bool printLog, const std::string& action) {
  const auto query = net::QueryParameters::of(parameters);
  if (printLog) logRequestLine(url, query, action);
  return url + "?" + query.unescaped();
}

void QVHTTPSessionManager::handleSuccessPrint(bool printLog, const std::string& action, const net::TaskPtr& task,
                                              const fnd::Json& result, const Success& success,
                                              const Failure& failure) {
  if (!printLog) {
    if (success) success(task, result);
    return;
  }
  if (!result.is_object()) {
    // Every screen expects exactly one call, and needs a dictionary to read "status" from.
    fnd::logRequest("\n<<< 响应\naction = " + action + ", \nresponseObject = \nnil\n>>>\n\n");
    net::Error error;
    error.domain = net::kResponseErrorDomain;
    error.code = net::kErrorCannotDecodeContent;
    error.localizedDescription = "The server's reply is not a JSON object.";
    error.statusCode = task ? task->statusCode() : 0;
    error.failingURL = task ? task->originalURL() : "";
    handleFailurePrint(printLog, action, task, error, failure);
    return;
  }
  handleSessionStatus(QVReplyStatus::status(result).value_or(0));
  if (!fnd::logQuiet()) {
    std::string pretty = withShortenedTokens(result).dump(4, ' ', false, fnd::Json::error_handler_t::replace);
    std::erase(pretty, '\\');
    fnd::logRequest("\n<<< 响应\naction = " + action + ", \nresponseObject = \n" + pretty + "\n>>>\n\n");
  }
  if (success) success(task, result);
}

void QVHTTPSessionManager::handleFailurePrint(bool printLog, const std::string& action, const net::TaskPtr& task,
                                              const net::Error& error, const Failure& failure) {
  if (printLog)
    fnd::logRequest("\n<<< 错误\n action = " + action + ", \n ERROR = " + error.localizedDescription + "\n>>>\n\n");
  if (failure) failure(task, error);
}

int QVHTTPSessionManager::getTelephoneNetworkType() {
  const std::string carrier = svc::Device::carrierName();
  if (carrier == "中国移动") return 1;
  if (carrier == "中国联通") return 2;
  if (carrier == "中国电信") return 3;
  return 0;
}

std::optional<std::string> QVHTTPSessionManager::GetCurrentNetWork() {
  switch (net::Reachability::shared().status()) {
    case net::ReachabilityStatus::ViaWiFi: return "wifi";
    case net::ReachabilityStatus::ViaWWAN: return "cellular";
    default: return std::nullopt;
  }
}

void QVHTTPSessionManager::handleSessionStatus(int64_t status) {
  if (status != kStatusSignedInElsewhere && status != kStatusLoginAbnormal) return;
  if (!QVAccount::accountFromSandBox()) return;
  if (status == kStatusSignedInElsewhere) {
    showSignedInElsewhereAlert();
  } else {
    ui::ProgressHUD::showInfo("登录异常，请重新登录", ui::ProgressHUDMaskType::Dark);
    forcedLogout();
  }
}

void QVHTTPSessionManager::forcedLogout() {
  QVRootScreens::showLogin();
  QVAccount::removeSignedInUser();
}
