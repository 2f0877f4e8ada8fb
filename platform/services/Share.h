#pragma once
// Social share and sign-in layer, and the WeChat client library it sits on.
//
// Platforms: "wxsession" (WeChat chat) and "wxtimeline" (WeChat moments) belong to the WeChat
// application, "qq" and "qzone" to the QQ application. Which applications count as installed is a
// setting: all of them unless BEXO_APPS_NOT_INSTALLED lists some ("wechat", "qq", comma-separated)
// or setApplicationInstalled says otherwise.
//
// The other application is played by a small sheet: the window host installs a sheet presenter
// that shows the share or the sign-in and answers with a response code. Without a presenter
// (headless) an operation completes on the main loop's next turn with the headless outcome,
// Success unless a test set another. An operation still waiting for its answer also ends when
// the other application comes back through handleOpenURL, or as Cancelled when the app becomes
// active again without an answer.
//
// WeChat sign-in ("wxsession" only): after the sheet agrees, the layer trades the authorisation
// code for an access token with GET <WeChat host>/sns/oauth2/access_token (appid, secret, code,
// grant_type "authorization_code"), answered by the stand-in server. The phone holds one WeChat user:
// its code is made once and kept in <home>/System/WeChatUser.json, which the app's sign-out leaves,
// so every sign-in trades the same code; BEXO_WECHAT_USER=<name> signs in as another user instead; the reply's "access_token"
// and "openid" become the platform's stored account, kept in <home>/System/SocialAccounts.json.
// A reply with a non-zero "errcode", a status outside 200-299, a body that is not a JSON object or
// a transport failure ends the sign-in with Failed and keeps the previous account.
//
// Every completion runs on the main loop, exactly once. Main thread only.
#include "foundation/Json.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace svc {

// Response codes of the share layer.
namespace ShareCode {
inline constexpr int Success = 200;
inline constexpr int BadRequest = 400;    // unknown platform, nothing to share, no sign-in there
inline constexpr int NotInstalled = 404;  // the platform's application is not installed
inline constexpr int Cancelled = 499;     // the user backed out
inline constexpr int Failed = 500;        // the platform or its server failed
}  // namespace ShareCode

struct ShareContent {
  std::string title;
  std::string text;
  std::string image;  // encoded image data (PNG or JPEG); empty: none
  std::string url;    // empty: the link given with the platform's application identifiers
};

struct SocialAccount {
  std::string platformName;
  std::string accessToken;
  std::string openId;
};

// What the sheet shows.
struct ShareRequest {
  enum class Kind { Share, SignIn };
  Kind kind = Kind::Share;
  std::string platform;
  ShareContent content;  // Share only; url resolved
  int messageType = 0;   // the platform's message type at the time of the request
};

// One finished share (tests, the result observer).
struct ShareRecord {
  std::string platform;
  ShareContent content;
  int messageType = 0;
  int code = 0;
};

namespace Share {

// ---- Configuration ----
void setAppKey(const std::string& key);
std::string appKey();
// Also registers the WeChat application identifier with the WeChat client library.
void setWechat(const std::string& appId, const std::string& appSecret, const std::string& url);
void setQQ(const std::string& appId, const std::string& appKey, const std::string& url);
// A platform's message type: a number of the platform's own (WeChat: 2 image, 4 web page).
void setMessageType(const std::string& platform, int type);
int messageType(const std::string& platform);
// From now on these platforms are hidden whenever their application is missing.
void hideNotInstalledPlatforms(const std::vector<std::string>& platforms);
bool isPlatformHidden(const std::string& platform);

// ---- Installed applications ----
bool isKnownPlatform(const std::string& platform);
bool isInstalled(const std::string& platform);
// app: "wechat" or "qq"; nullopt returns to the environment's answer.
void setApplicationInstalled(const std::string& app, std::optional<bool> installed);

// ---- Operations ----
void post(const std::string& platform, const ShareContent& content,
          std::function<void(int code)> completion);
void signIn(const std::string& platform,
            std::function<void(int code, const SocialAccount& account)> completion);
std::optional<SocialAccount> account(const std::string& platform);

// True when the URL belongs to the layer: its scheme is the configured WeChat identifier
// ("wx…://…") or "tencent" followed by the QQ identifier. It ends a waiting operation of that application: a sign-in with
// "code=<c>" in the query goes on with that code, "errCode=-2" cancels, anything else succeeds.
bool handleOpenURL(const std::string& url);
void applicationDidBecomeActive();

// ---- Host and test hooks ----
using SheetPresenter =
    std::function<void(const ShareRequest& request, std::function<void(int code)> finish)>;
void setSheetPresenter(SheetPresenter presenter);
// Told of every finished share, after its completion, so that the stand-in can say what it did
// (the app itself shows nothing).
using ResultObserver = std::function<void(const ShareRecord& record)>;
void setResultObserver(ResultObserver observer);
void setHeadlessOutcome(int code);
// Operations shown and not yet answered.
int pendingOperations();
std::vector<ShareRecord> history();
// Scheme, host and port of the WeChat stand-in; defaults to the app's server (net::serverAddress).
void setWechatHost(std::optional<std::string> host);
std::string wechatHost();
// Forget configuration, settings, hooks, history and waiting operations (stored accounts stay).
void reset();

}  // namespace Share

// The WeChat client library.
namespace WeChat {

class Delegate {
 public:
  virtual ~Delegate() = default;
  // The answer WeChat sent back in the URL's query, as a dictionary of texts.
  virtual void onResp(const fnd::Json& response) { (void)response; }
};

void registerApp(const std::string& appId);
bool isWXAppInstalled();
// True when the URL's scheme is the registered identifier ("wx…://…"); the delegate (may be null) gets the query's fields.
bool handleOpenURL(const std::string& url, Delegate* delegate);

}  // namespace WeChat
}  // namespace svc
