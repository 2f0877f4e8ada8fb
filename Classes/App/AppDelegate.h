#pragma once
// The application delegate: brings the app up in a fixed order (services, root screen, window),
// answers the life-cycle calls and routes remote notifications, the ones that arrive while the
// app runs and the one that launched it.
#include <memory>
#include <optional>
#include <string>

#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "services/Share.h"
#include "ui/Responder.h"

namespace ui {
class Window;
class ViewController;
}  // namespace ui

class AppDelegate : public ui::Responder, public svc::WeChat::Delegate {
 public:
  enum class ApplicationState { Active, Inactive, Background };

  // Service configuration.
  static constexpr const char* kPushAppKey = "f19ce07b3da24e8c6b5f0a17";
  static constexpr const char* kPushChannel = "App Store";
  static constexpr bool kPushProduction = true;
  static constexpr const char* kShareAppKey = "9b2e7c40d1f86a35e0c47b19";
  static constexpr const char* kAnalyticsAppKey = "9b2e7c40d1f86a35e0c47b19";
  static constexpr int kAnalyticsReportPolicy = 1;
  static constexpr std::size_t kURLCacheMemoryCapacity = 10u * 1024 * 1024;
  static constexpr std::size_t kURLCacheDiskCapacity = 100u * 1024 * 1024;
  static constexpr double kLaunchHoldSeconds = 1.0;
  // The launch options' entry holding the remote notification that launched the app.
  static constexpr const char* kLaunchOptionsRemoteNotificationKey = "remoteNotification";

  AppDelegate();
  ~AppDelegate() override;

  // The launch sequence; returns true.
  bool didFinishLaunchingWithOptions(const fnd::Json& launchOptions);
  // Hands the URL to the share layer first, then to the WeChat library; the share layer's answer.
  bool openURL(const std::string& url, const std::string& sourceApplication, const fnd::Json& annotation);
  void applicationWillResignActive();
  void applicationDidEnterBackground();
  // Clears the push client's badge and the icon's badge.
  void applicationWillEnterForeground();
  void applicationDidBecomeActive();
  void applicationWillTerminate() {}
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken);
  void didFailToRegisterForRemoteNotificationsWithError(const std::string& error);
  // A remote notification that arrived while the app runs.
  void didReceiveRemoteNotification(const fnd::Json& payload);

  // Service configuration and root choice (launch step 4).
  virtual void loadLaunchOptionMethod();
  // The push client's login: stores its registration id under "regIDString", once per run.
  void networkDidReceiveMessage(const fnd::Notification& notification);
  // Routes the remote notification that launched the app.
  virtual void jumpToOtherControllerWith(const fnd::Json& payload);

  // The first screen: the intro pages after an install or upgrade, else the tab frame when an
  // account is archived, else the login screen.
  static std::shared_ptr<ui::ViewController> chooseRootViewController();

  const std::shared_ptr<ui::Window>& window() const { return window_; }
  ApplicationState applicationState() const { return state_; }
  // Tests and hosts that model the phone's states.
  void setApplicationState(ApplicationState state) { state_ = state; }

 private:
  bool signedIn() const;
  void openWebPage(const fnd::Json& payload);
  void present(std::shared_ptr<ui::ViewController> screen);
  void connectToPlatform();

  std::shared_ptr<ui::Window> window_;
  ApplicationState state_ = ApplicationState::Active;
  fnd::NotificationCenter::Token pushLoginObservation_;
};
