#include "App/AppDelegate.h"

#include "App/QVGuideController.h"
#include "App/QVLaunchController.h"
#include "App/QVLoginController.h"
#include "App/QVNotificationJumpController.h"
#include "App/QVTabBarController.h"
#include "Circle/QVCommentController.h"
#include "Core/QVAccount.h"
#include "Core/QVAppInfo.h"
#include "Core/QVHealthListDetailController.h"
#include "Core/QVNavigationController.h"
#include "Core/QVPalette.h"
#include "Core/QVRootScreens.h"
#include "Device/QVDeviceEntry.h"
#include "Mine/QVMesInformationController.h"
#include "foundation/DayChange.h"
#include "foundation/Log.h"
#include "foundation/Mapper.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/Reachability.h"
#include "net/URLCache.h"
#include "services/Analytics.h"
#include "services/Device.h"
#include "services/LocalNotifications.h"
#include "services/Push.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"
#include "widgets/NetworkActivityIndicator.h"

#include <nlohmann/json.hpp>

namespace {

// The root screens the core and the subsystems switch to without including this folder, installed
// as the program starts, before any screen exists.
const bool rootScreensInstalled = [] {
  QVRootScreens::install([] { return std::make_shared<QVLoginController>(); },
                         [] { return std::make_shared<QVTabBarController>(); });
  return true;
}();

// The route flags: each set to its own key before a pushed screen shows.
constexpr const char* kRouteFlags[] = {"push", "infoAndCoin", "messagePush"};

void setRouteFlag(const char* key) {
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setString(key, key);
  defaults.synchronize();
}

// What a remote notification says, mapped where it arrives: its kind ("10" a comment on a post,
// "11" and "14" information and coins, "12" a page) and, for a comment, the comment and its post.
struct PushPayload {
  std::string type, cid, mid;
  static const fnd::Fields<PushPayload>& mapping() {
    static const fnd::Fields<PushPayload> fields{
        {"type", &PushPayload::type}, {"cid", &PushPayload::cid}, {"mid", &PushPayload::mid}};
    return fields;
  }
};

// The payload's address, when it has one a page can load: only a text is one.
std::optional<std::string> usableURL(const fnd::Json& payload) {
  const fnd::Json* url = fnd::member(payload, "url");
  if (!url || !url->is_string()) return std::nullopt;
  const std::string& text = url->get_ref<const std::string&>();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return text;
}

}  // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
  svc::Push::setRegistrationHandler(nullptr);
  svc::Push::setRemoteNotificationHandler(nullptr);
}

void AppDelegate::connectToPlatform() {
  std::weak_ptr<AppDelegate> weak = weakAs<AppDelegate>();
  svc::Push::setRegistrationHandler(fnd::weakly(weak, &AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken));
  // A notification that launched the app may also come through the push client's queue.
  svc::Push::setRemoteNotificationHandler(
      fnd::weakly(weak, [](const auto& self, const fnd::Json& payload, bool atLaunch) {
        if (atLaunch)
          self->jumpToOtherControllerWith(payload);
        else
          self->didReceiveRemoteNotification(payload);
      }));
}

bool AppDelegate::didFinishLaunchingWithOptions(const fnd::Json& launchOptions) {
  // Keeps the launch image up.
  fnd::Clock::current().sleep(kLaunchHoldSeconds);

  // The phone's day-changed broadcast, for the screens that show today.
  fnd::startDayChanges();

  window_ = std::make_shared<ui::Window>(ui::Application::screenBounds());
  // Bar items, carets and checkmarks take the app's colour rather than the system's blue.
  window_->setTintColor(QVPalette::kAccent);

  // A flag left by an earlier run (killed with a pushed page open) must not put a close button
  // on a page this run opens.
  auto& defaults = fnd::UserDefaults::standard();
  for (const char* flag : kRouteFlags) defaults.removeObjectForKey(flag);
  defaults.synchronize();

  connectToPlatform();
  svc::Push::registerForRemoteNotificationTypes(svc::Push::Badge | svc::Push::Sound | svc::Push::Alert);
  svc::Push::start(launchOptions, kPushAppKey, kPushChannel, kPushProduction);

  loadLaunchOptionMethod();

  window_->setBackgroundColor(ui::Color::white());
  window_->makeKeyAndVisible();

  ui::NetworkActivityIndicator::shared().setEnabled(true);
  net::URLCache::shared().setMemoryCapacity(kURLCacheMemoryCapacity);
  net::URLCache::shared().setDiskCapacity(kURLCacheDiskCapacity);
  net::Reachability::shared().startMonitoring();
  // Readings the server did not get go up at start and again whenever the network comes back.
  net::Reachability::shared().setStatusChangeBlock([](net::ReachabilityStatus status) {
    if (status == net::ReachabilityStatus::ViaWiFi || status == net::ReachabilityStatus::ViaWWAN) QVUploadKeptReadings();
  });
  QVUploadKeptReadings();

  if (fnd::doubleValue(fnd::Json(svc::Device::systemVersion())) > 8)
    svc::LocalNotifications::registerUserNotificationSettings(svc::Push::Badge | svc::Push::Sound | svc::Push::Alert);

  std::weak_ptr<AppDelegate> weak = weakAs<AppDelegate>();
  auto onPushLogin = fnd::weakly(weak, &AppDelegate::networkDidReceiveMessage);
  pushLoginObservation_ =
      fnd::NotificationCenter::defaultCenter().addObserver(svc::Push::kDidLoginNotification, onPushLogin);

  if (const fnd::Json* payload = fnd::member(launchOptions, kLaunchOptionsRemoteNotificationKey))
    jumpToOtherControllerWith(*payload);
  return true;
}

void AppDelegate::loadLaunchOptionMethod() {
  svc::Share::setAppKey(kShareAppKey);
  svc::Analytics::start(kAnalyticsAppKey, kAnalyticsReportPolicy, "");
  svc::Share::setWechat(QVAppInfo::kWechatAppId, QVAppInfo::kWechatAppSecret, QVAppInfo::kShareLinkURL);
  svc::Share::setQQ(QVAppInfo::kQQAppId, QVAppInfo::kQQAppKey, QVAppInfo::kShareLinkURL);
  svc::Share::hideNotInstalledPlatforms({"qq", "qzone", "wxsession", "wxtimeline"});
  window_->setRootViewController(chooseRootViewController());
}

std::shared_ptr<ui::ViewController> AppDelegate::chooseRootViewController() {
  auto& defaults = fnd::UserDefaults::standard();
  const std::string version = QVAppInfo::bundleShortVersionString();
  const std::optional<std::string> stored = defaults.stringForKey("app_version");
  const bool signedIn = QVAccount::accountFromSandBox() != nullptr;
  // The archive decides the sign-in. A sign-in comes only after a launch that stored the
  // version, so an archive without one is a home whose defaults were lost or damaged, not a
  // first run: the intro pages would lead to the login screen although the user is signed in.
  if (!stored && signedIn) {
    defaults.setString("app_version", version);
    defaults.synchronize();
    return std::make_shared<QVTabBarController>();
  }
  // Compared as text, character by character: an absent value is the empty text, so the
  // first run shows the intro pages.
  if (version > stored.value_or("")) {
    defaults.setString("app_version", version);
    defaults.synchronize();
    return std::make_shared<QVLaunchController>();
  }
  if (signedIn) {
    // A new user who quit while the guide's invite card was up meets it again.
    if (auto guide = QVGuideController::unfinishedGuide()) return std::make_shared<QVNavigationController>(guide);
    return std::make_shared<QVTabBarController>();
  }
  return std::make_shared<QVLoginController>();
}

bool AppDelegate::openURL(const std::string& url, const std::string& /*sourceApplication*/,
                          const fnd::Json& /*annotation*/) {
  bool result = svc::Share::handleOpenURL(url);
  if (!result) svc::WeChat::handleOpenURL(url, this);
  return result;
}

void AppDelegate::applicationWillResignActive() { state_ = ApplicationState::Inactive; }

void AppDelegate::applicationDidEnterBackground() { state_ = ApplicationState::Background; }

void AppDelegate::applicationWillEnterForeground() {
  state_ = ApplicationState::Inactive;
  svc::Push::setBadge(0);
  ui::Application::shared().setApplicationIconBadgeNumber(0);
}

void AppDelegate::applicationDidBecomeActive() {
  state_ = ApplicationState::Active;
  svc::Share::applicationDidBecomeActive();
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken) {
  svc::Push::registerDeviceToken(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
  fnd::log("did Fail To Register For Remote Notifications With Error: " + error);
}

void AppDelegate::networkDidReceiveMessage(const fnd::Notification& notification) {
  std::string id = svc::Push::registrationID();
  if (id.empty()) id = fnd::textValue(notification.userInfo, "registrationID");
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setString("regIDString", id);
  defaults.synchronize();
  pushLoginObservation_.reset();
}

bool AppDelegate::signedIn() const {
  auto account = QVAccount::accountFromSandBox();
  return account && !account->token.empty();
}

void AppDelegate::didReceiveRemoteNotification(const fnd::Json& payload) {
  if (!payload.is_object() || !signedIn()) return;
  const std::string type = fnd::map<PushPayload>(payload).type;
  if (type == "10") fnd::NotificationCenter::defaultCenter().post("pushNotification", nullptr, payload);
  // Only a notification the user tapped (delivered while coming back from the background) opens a screen.
  if (state_ != ApplicationState::Inactive) return;
  if (type == "11" || type == "14") {
    setRouteFlag("infoAndCoin");
    present(std::make_shared<QVMesInformationController>());
  } else if (type == "12") {
    openWebPage(payload);
  }
}

void AppDelegate::jumpToOtherControllerWith(const fnd::Json& payload) {
  if (!payload.is_object() || !signedIn()) return;
  const auto push = fnd::map<PushPayload>(payload);
  if (push.type == "10") {
    setRouteFlag("push");
    auto comment = std::make_shared<QVCommentController>();
    comment->setPushCid(push.cid);
    comment->setPushMid(push.mid);
    present(comment);
  } else if (push.type == "11" || push.type == "14") {
    setRouteFlag("infoAndCoin");
    present(std::make_shared<QVMesInformationController>());
  } else {
    openWebPage(payload);
  }
}

void AppDelegate::openWebPage(const fnd::Json& payload) {
  // Without an address there is nothing to show, and a flag set for nothing would linger.
  auto url = usableURL(payload);
  if (!url) return;
  auto account = QVAccount::accountFromSandBox();
  const std::string token = account ? account->token : std::string();
  const std::string suffix = (url->find('?') != std::string::npos ? "&token=" : "?token=") + token;
  setRouteFlag("messagePush");
  if (url->starts_with("http")) {
    auto page = std::make_shared<QVNotificationJumpController>();
    page->setNotificationUrlString(*url + suffix);
    present(page);
  } else {
    auto page = std::make_shared<QVHealthListDetailController>();
    page->setHealthListURLString(net::serverAddress() + "/rest/3.0/" + *url + suffix);
    present(page);
  }
}

void AppDelegate::present(std::shared_ptr<ui::ViewController> screen) {
  if (!window_) return;
  std::shared_ptr<ui::ViewController> host = window_->rootViewController();
  if (!host) return;
  // A second route while a pushed screen is up goes over that screen instead of being lost
  // (the root can present only one).
  while (auto presented = host->presentedViewController()) host = presented;
  host->presentViewController(std::make_shared<ui::NavigationController>(std::move(screen)), true);
}
