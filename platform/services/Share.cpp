/*
 * Runs share and social sign-in operations. Each post or signIn call builds a shared Operation. A
 * refused operation is finished on the main loop. Any other goes through present(), which adds it
 * to the pending list and either gives it to the sheet presenter or answers it headlessly with the
 * configured outcome. finish() ends an operation at most once; it is reached from the presenter's
 * callback, from URL answers in handleOpenURL, or from applicationDidBecomeActive, which cancels
 * every pending operation. A finished share is added to the history and reported to the completion
 * and the result observer. A successful sign-in trades an authorisation code for a token over HTTP
 * and stores the account in SocialAccounts.json. A generation counter makes blocks queued before
 * reset() do nothing.
 */
#include "services/Share.h"

#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "net/Config.h"
#include "net/HTTPClient.h"
#include "services/StateFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>

namespace svc {

namespace {

// finished is read and set under the state mutex, so finish() acts only once per operation.
struct Operation {
  ShareRequest request;
  std::function<void(int)> shareDone;
  std::function<void(int, const SocialAccount&)> signInDone;
  bool finished = false;
};
using OperationPtr = std::shared_ptr<Operation>;

struct ShareState {
  // The mutex is recursive because fetchWechatToken calls Share::wechatHost, which locks it again,
  // while already holding it.
  std::recursive_mutex mutex;
  std::string appKey;
  std::string wechatId, wechatSecret, wechatURL;
  std::string qqId, qqKey, qqURL;
  std::string registeredWechatId;  // WeChat client library
  std::map<std::string, int> messageTypes;
  std::set<std::string> hideWhenMissing;
  // Per-application overrides from setApplicationInstalled; with no entry, appInstalled falls back
  // to the environment.
  std::map<std::string, bool> installed;  // by application
  Share::SheetPresenter presenter;
  Share::ResultObserver resultObserver;
  // The code that present() answers with when no sheet presenter is set.
  int headlessOutcome = ShareCode::Success;
  std::vector<OperationPtr> pending;
  std::vector<ShareRecord> history;
  std::optional<std::string> wechatHost;
  unsigned generation = 0;
};

ShareState& shareState() {
  static ShareState s;
  return s;
}

// The application a platform belongs to; "" for an unknown platform.
std::string applicationOf(const std::string& platform) {
  if (platform == "wxsession" || platform == "wxtimeline") return "wechat";
  if (platform == "qq" || platform == "qzone") return "qq";
  return "";
}

// The variable is a comma list compared without spaces or case: "QQ, WeChat" marks both
// applications as missing. When it is unset, every application counts as installed.
bool installedFromEnvironment(const std::string& app) {
  const char* v = std::getenv("BEXO_APPS_NOT_INSTALLED");
  if (!v) return true;
  std::stringstream list(v);
  std::string item;
  while (std::getline(list, item, ',')) {
    item.erase(std::remove_if(item.begin(), item.end(), [](unsigned char c) { return std::isspace(c); }),
               item.end());
    if (fnd::asciiLower(item) == app) return false;
  }
  return true;
}

bool appInstalled(ShareState& s, const std::string& app) {
  auto it = s.installed.find(app);
  return it != s.installed.end() ? it->second : installedFromEnvironment(app);
}

// Runs `block` on the main loop: now when already there, else posted.
void onMain(std::function<void()> block) {
  if (fnd::isMainThread())
    block();
  else
    fnd::dispatchMain(std::move(block));
}

// A URL without a colon has no scheme and matches no application.
std::string schemeOf(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos) return "";
  return fnd::asciiLower(url.substr(0, colon));
}

// The query's fields as texts ("a=1&b=x%20y" -> {"a":"1","b":"x y"}).
fnd::Json queryFields(const std::string& url) {
  fnd::Json fields = fnd::Json::object();
  // Answers from other applications put their fields after "?" or straight after "://".
  auto q = url.find('?');
  if (q == std::string::npos) {
    q = url.find("://");
    if (q == std::string::npos) return fields;
    q += 2;
  }
  std::string query = url.substr(q + 1);
  // Anything after '#' is a fragment and is dropped before the pairs are split.
  if (auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
  std::stringstream pairs(query);
  std::string pair;
  while (std::getline(pairs, pair, '&')) {
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    std::string key = pair.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
    // When percent-decoding fails, the raw text is kept; a pair without '=' gets an empty value.
    auto k = fnd::percentDecode(key, true);
    auto v = fnd::percentDecode(value, true);
    fields[k ? *k : key] = v ? *v : value;
  }
  return fields;
}

// Four 32-bit draws, eight hex digits each, give a 32-digit code.
std::string randomCode() {
  static const char* hex = "0123456789abcdef";
  std::random_device rd;
  std::string code;
  for (int i = 0; i < 4; ++i) {
    uint32_t r = rd();
    for (int k = 0; k < 8; ++k, r >>= 4) code += hex[r & 0xF];
  }
  return code;
}

// The WeChat user this phone's WeChat application is signed in as. The stand-in makes one user per
// code, so the phone trades the same code every time; it lives in the phone's state, not the app's
// files, and a sign-out of the app keeps it. BEXO_WECHAT_USER names another user for a run.
std::string wechatUserCode() {
  // The environment override does not touch the stored file, so the stored user comes back in
  // later runs.
  if (const char* v = std::getenv("BEXO_WECHAT_USER"); v && *v) return std::string("user-") + v;
  auto file = detail::stateFile("WeChatUser.json");
  auto json = detail::readJsonFile(file);
  // A missing or empty code is made once and written, so later sign-ins trade the same code.
  std::string code = json && json->is_object() ? fnd::textValue(*json, "code") : "";
  if (code.empty()) {
    code = randomCode();
    detail::writeJsonFile(file, fnd::Json{{"code", code}});
  }
  return code;
}

std::filesystem::path accountsFile() { return detail::stateFile("SocialAccounts.json"); }

void storeAccount(const SocialAccount& account) {
  auto json = detail::readJsonFile(accountsFile());
  fnd::Json all = json && json->is_object() ? *json : fnd::Json::object();
  // Accounts are keyed by platform, so signing in again replaces that platform's entry.
  all[account.platformName] = {{"platformName", account.platformName},
                               {"accessToken", account.accessToken},
                               {"openId", account.openId}};
  detail::writeJsonFile(accountsFile(), all);
}

void completeSignIn(const OperationPtr& op, int code, const SocialAccount& account) {
  if (op->signInDone) op->signInDone(code, account);
}

// Trades an authorisation code for the account's token at the WeChat stand-in.
void fetchWechatToken(const OperationPtr& op, const std::string& authCode) {
  std::string url;
  {
    auto& s = shareState();
    std::lock_guard lock(s.mutex);
    // The URL is built under the lock so that the id and secret come from one consistent
    // configuration.
    auto enc = [](const std::string& v) { return fnd::percentEncode(v, fnd::UrlAllowed::Signature); };
    url = Share::wechatHost() + "/sns/oauth2/access_token?appid=" + enc(s.wechatId) +
          "&secret=" + enc(s.wechatSecret) + "&code=" + enc(authCode) +
          "&grant_type=authorization_code";
  }
  net::Request request;
  request.url = url;
  request.timeout = 15;
  request.useCache = false;
  request.useCookies = false;
  std::string platform = op->request.platform;
  // The generation is captured before the request starts, so the reply can detect a reset() that
  // ran in between.
  unsigned gen;
  {
    std::lock_guard lock(shareState().mutex);
    gen = shareState().generation;
  }
  net::HTTPClient::shared().start(
      std::move(request),
      [op = OperationPtr(op), platform, gen](const net::TaskPtr&, net::Response&& response,
                                            const net::Error* error) mutable {
        int code = ShareCode::Failed;
        SocialAccount account;
        // Checks run in order and stop at the first failure (transport error, status outside
        // 200–299, a body that is not a JSON object, a non-zero errcode), each leaving the code
        // Failed: a 404 answer, for example, fails at the status check.
        if (error) {
          fnd::logf("share: WeChat token request failed: %s", error->localizedDescription.c_str());
        } else if (response.statusCode < 200 || response.statusCode > 299) {
          fnd::logf("share: WeChat token request answered status %d", response.statusCode);
        } else if (auto body = fnd::parseJson(response.body); !body || !body->is_object()) {
          fnd::log("share: WeChat token reply is not a JSON object");
        } else if (fnd::intValue(*body, "errcode") != 0) {
          fnd::logf("share: WeChat refused the sign-in: %s", fnd::textValue(*body, "errmsg").c_str());
        } else {
          code = ShareCode::Success;
          account = {platform, fnd::textValue(*body, "access_token"), fnd::textValue(*body, "openid")};
        }
        // The operation moves on: its completion must not be let go on this thread.
        fnd::dispatchMain([op = std::move(op), code, account, gen] {
          if (gen != shareState().generation) return;  // reset() while the request ran
          // Only a successful answer is written to the accounts file; the completion runs either
          // way.
          if (code == ShareCode::Success) storeAccount(account);
          completeSignIn(op, code, account);
        });
      });
}

// Ends an operation once: records a share, or goes on with a sign-in the user agreed to.
void finish(const OperationPtr& op, int code, const std::string& authCode = "") {
  auto& s = shareState();
  ShareRecord record;
  {
    std::lock_guard lock(s.mutex);
    // A second path to the same operation, such as a presenter answer arriving after
    // applicationDidBecomeActive, returns here.
    if (op->finished) return;
    op->finished = true;
    std::erase(s.pending, op);
    record = {op->request.platform, op->request.content, op->request.messageType, code};
    // Only shares go into the history; sign-ins are not recorded.
    if (op->request.kind == ShareRequest::Kind::Share) s.history.push_back(record);
  }
  if (op->request.kind == ShareRequest::Kind::Share) {
    // The completion runs first, then the observer, which is read under the lock when the block
    // runs, so a later setResultObserver takes effect.
    onMain([op, record = std::move(record)] {
      if (op->shareDone) op->shareDone(record.code);
      Share::ResultObserver observer;
      {
        std::lock_guard lock(shareState().mutex);
        observer = shareState().resultObserver;
      }
      if (observer) observer(record);
    });
    return;
  }
  // A refused or cancelled sign-in reports an empty account and makes no request.
  if (code != ShareCode::Success) {
    onMain([op, code] { completeSignIn(op, code, SocialAccount{}); });
    return;
  }
  // An answer URL's code is used when present; otherwise, as in the headless case, the phone's
  // WeChat user code is traded.
  fetchWechatToken(op, authCode.empty() ? wechatUserCode() : authCode);
}

// Shows the operation's sheet, or answers it headlessly.
void present(const OperationPtr& op) {
  auto& s = shareState();
  Share::SheetPresenter presenter;
  int outcome;
  unsigned gen;
  {
    std::lock_guard lock(s.mutex);
    // The operation is added to the pending list before anything answers it, so handleOpenURL and
    // applicationDidBecomeActive can find it.
    s.pending.push_back(op);
    presenter = s.presenter;
    outcome = s.headlessOutcome;
    gen = s.generation;
  }
  if (presenter) {
    // The presenter is called outside the lock, and its answer goes through finish() like any
    // other.
    presenter(op->request, [op](int code) { finish(op, code); });
    return;
  }
  // A headless answer comes on a later main-loop turn, never during post() or signIn(), and is
  // dropped if reset() ran first.
  fnd::dispatchMain([op, outcome, gen] {
    if (gen == shareState().generation) finish(op, outcome);
  });
}

}  // namespace

namespace Share {

void setAppKey(const std::string& key) {
  std::lock_guard lock(shareState().mutex);
  shareState().appKey = key;
}

std::string appKey() {
  std::lock_guard lock(shareState().mutex);
  return shareState().appKey;
}

void setWechat(const std::string& appId, const std::string& appSecret, const std::string& url) {
  {
    std::lock_guard lock(shareState().mutex);
    shareState().wechatId = appId;
    shareState().wechatSecret = appSecret;
    shareState().wechatURL = url;
  }
  WeChat::registerApp(appId);
}

void setQQ(const std::string& appId, const std::string& appKey, const std::string& url) {
  std::lock_guard lock(shareState().mutex);
  shareState().qqId = appId;
  shareState().qqKey = appKey;
  shareState().qqURL = url;
}

void setMessageType(const std::string& platform, int type) {
  std::lock_guard lock(shareState().mutex);
  shareState().messageTypes[platform] = type;
}

int messageType(const std::string& platform) {
  std::lock_guard lock(shareState().mutex);
  auto it = shareState().messageTypes.find(platform);
  return it == shareState().messageTypes.end() ? 0 : it->second;
}

void hideNotInstalledPlatforms(const std::vector<std::string>& platforms) {
  std::lock_guard lock(shareState().mutex);
  shareState().hideWhenMissing.insert(platforms.begin(), platforms.end());
}

bool isPlatformHidden(const std::string& platform) {
  auto& s = shareState();
  std::lock_guard lock(s.mutex);
  return s.hideWhenMissing.count(platform) && isKnownPlatform(platform) &&
         !appInstalled(s, applicationOf(platform));
}

bool isKnownPlatform(const std::string& platform) { return !applicationOf(platform).empty(); }

bool isInstalled(const std::string& platform) {
  auto& s = shareState();
  std::lock_guard lock(s.mutex);
  auto app = applicationOf(platform);
  return !app.empty() && appInstalled(s, app);
}

void setApplicationInstalled(const std::string& app, std::optional<bool> installed) {
  auto& s = shareState();
  std::lock_guard lock(s.mutex);
  if (installed)
    s.installed[fnd::asciiLower(app)] = *installed;
  else
    s.installed.erase(fnd::asciiLower(app));
}

void post(const std::string& platform, const ShareContent& content,
          std::function<void(int)> completion) {
  auto op = std::make_shared<Operation>();
  op->request.kind = ShareRequest::Kind::Share;
  op->request.platform = platform;
  op->request.content = content;
  op->shareDone = std::move(completion);
  int refusal = 0;
  {
    auto& s = shareState();
    std::lock_guard lock(s.mutex);
    auto app = applicationOf(platform);
    // An unknown platform gives BadRequest before installation is checked; a known platform whose
    // application is missing gives NotInstalled.
    if (app.empty())
      refusal = ShareCode::BadRequest;
    else if (!appInstalled(s, app))
      refusal = ShareCode::NotInstalled;
    // An empty URL takes the one configured for the platform's application, and an unknown
    // platform gets "".
    if (op->request.content.url.empty())
      op->request.content.url = app == "wechat" ? s.wechatURL : app == "qq" ? s.qqURL : "";
    auto it = s.messageTypes.find(platform);
    op->request.messageType = it == s.messageTypes.end() ? 0 : it->second;
  }
  // The emptiness check runs after the default URL is filled in, so a wxsession share with no text
  // or image still goes ahead when a WeChat URL is set.
  if (!refusal && content.text.empty() && content.image.empty() && op->request.content.url.empty())
    refusal = ShareCode::BadRequest;
  if (refusal) {
    {
      std::lock_guard lock(shareState().mutex);
      // A refused share is still added to the pending list and finished, so it is recorded in the
      // history with its refusal code and reported to the observer.
      shareState().pending.push_back(op);
    }
    fnd::dispatchMain([op, refusal] { finish(op, refusal); });
    return;
  }
  present(op);
}

void signIn(const std::string& platform, std::function<void(int, const SocialAccount&)> completion) {
  auto op = std::make_shared<Operation>();
  op->request.kind = ShareRequest::Kind::SignIn;
  op->request.platform = platform;
  op->signInDone = std::move(completion);
  int refusal = 0;
  {
    auto& s = shareState();
    std::lock_guard lock(s.mutex);
    // Only wxsession supports sign-in. A refused sign-in skips the pending list and finish(), so
    // it reaches only the completion.
    if (platform != "wxsession")
      refusal = ShareCode::BadRequest;
    else if (!appInstalled(s, "wechat"))
      refusal = ShareCode::NotInstalled;
  }
  if (refusal) {
    fnd::dispatchMain([op, refusal] { completeSignIn(op, refusal, SocialAccount{}); });
    return;
  }
  present(op);
}

// The accounts file is read on each call, so accounts stored by earlier runs are found.
std::optional<SocialAccount> account(const std::string& platform) {
  auto json = detail::readJsonFile(accountsFile());
  if (!json || !json->is_object()) return std::nullopt;
  auto* entry = fnd::member(*json, platform);
  if (!entry || !entry->is_object()) return std::nullopt;
  return SocialAccount{fnd::textValue(*entry, "platformName"), fnd::textValue(*entry, "accessToken"),
                       fnd::textValue(*entry, "openId")};
}

bool handleOpenURL(const std::string& url) {
  auto& s = shareState();
  std::string app;
  std::vector<OperationPtr> waiting;
  {
    std::lock_guard lock(s.mutex);
    std::string scheme = schemeOf(url);
    // WeChat's identifiers are their own scheme ("wx…"); QQ's get "tencent" in front.
    if (!s.wechatId.empty() && scheme == fnd::asciiLower(s.wechatId))
      app = "wechat";
    else if (!s.qqId.empty() && scheme == fnd::asciiLower("tencent" + s.qqId))
      app = "qq";
    if (app.empty()) return false;
    // Every pending operation of the matched application gets the same answer.
    for (auto& op : s.pending)
      if (applicationOf(op->request.platform) == app) waiting.push_back(op);
  }
  auto fields = queryFields(url);
  std::string authCode = fnd::textValue(fields, "code");
  // Only errCode "-2" counts as a cancel; any other value, or no errCode, counts as success.
  int code = fnd::textValue(fields, "errCode") == "-2" ? ShareCode::Cancelled : ShareCode::Success;
  for (auto& op : waiting) finish(op, code, authCode);
  return true;
}

void applicationDidBecomeActive() {
  std::vector<OperationPtr> waiting;
  {
    std::lock_guard lock(shareState().mutex);
    waiting = shareState().pending;
  }
  // Every operation still pending is cancelled, and those that finished in the meantime are
  // skipped by finish().
  for (auto& op : waiting) finish(op, ShareCode::Cancelled);
}

void setSheetPresenter(SheetPresenter presenter) {
  std::lock_guard lock(shareState().mutex);
  shareState().presenter = std::move(presenter);
}

void setResultObserver(ResultObserver observer) {
  std::lock_guard lock(shareState().mutex);
  shareState().resultObserver = std::move(observer);
}

void setHeadlessOutcome(int code) {
  std::lock_guard lock(shareState().mutex);
  shareState().headlessOutcome = code;
}

int pendingOperations() {
  std::lock_guard lock(shareState().mutex);
  return static_cast<int>(shareState().pending.size());
}

std::vector<ShareRecord> history() {
  std::lock_guard lock(shareState().mutex);
  return shareState().history;
}

void setWechatHost(std::optional<std::string> host) {
  std::lock_guard lock(shareState().mutex);
  shareState().wechatHost = std::move(host);
}

std::string wechatHost() {
  std::lock_guard lock(shareState().mutex);
  std::string host = shareState().wechatHost ? *shareState().wechatHost : net::serverAddress();
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

void reset() {
  auto& s = shareState();
  std::lock_guard lock(s.mutex);
  // Marking operations finished makes late presenter answers and URL answers for them do nothing.
  for (auto& op : s.pending) op->finished = true;  // their completions never run
  s.pending.clear();
  s.appKey.clear();
  s.wechatId.clear();
  s.wechatSecret.clear();
  s.wechatURL.clear();
  s.qqId.clear();
  s.qqKey.clear();
  s.qqURL.clear();
  s.registeredWechatId.clear();
  s.messageTypes.clear();
  s.hideWhenMissing.clear();
  s.installed.clear();
  s.presenter = nullptr;
  s.resultObserver = nullptr;
  s.headlessOutcome = ShareCode::Success;
  s.history.clear();
  s.wechatHost.reset();
  // The bump makes headless answers and token replies queued before the reset return early.
  ++s.generation;
}

}  // namespace Share

namespace WeChat {

void registerApp(const std::string& appId) {
  std::lock_guard lock(shareState().mutex);
  shareState().registeredWechatId = appId;
}

bool isWXAppInstalled() {
  auto& s = shareState();
  std::lock_guard lock(s.mutex);
  return appInstalled(s, "wechat");
}

bool handleOpenURL(const std::string& url, Delegate* delegate) {
  std::string id;
  {
    std::lock_guard lock(shareState().mutex);
    id = shareState().registeredWechatId;
  }
  // A matching URL counts as handled even when no delegate is given.
  if (id.empty() || schemeOf(url) != fnd::asciiLower(id)) return false;
  if (delegate) delegate->onResp(queryFields(url));
  return true;
}

}  // namespace WeChat
}  // namespace svc

namespace svc {
namespace {
const bool shareResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Services, [] {
  Share::reset();
});
}  // namespace
}  // namespace svc
