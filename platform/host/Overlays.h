#pragma once
// What the hosts show above the app, each in a window of its own above the app's windows:
// - banners: a local notification (or anything the app wants to say) as a card at the top of
//   the screen for a few seconds; a tap or a newer banner takes it away;
// - the share sheet: the other application's part of a share or a WeChat sign-in, answering
//   svc::ShareCode::Success or Cancelled;
// - the share result: what the stand-in did with a share ("已分享到微信好友"), a short message
//   low on the screen that lets taps through;
// - the demo-push menu (the window host's F2): a few remote-notification payloads to deliver;
// - the device menu (the window host's F4): the simulated meter and Bluetooth on or off, the
//   reading the meter's next measurement ends with, and the sample pictures to hold to the camera.
// (The status bar and the launch image have headers of their own.)
// They are ordinary views, so taps, dumps and screenshots see them. Main thread only.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Json.h"

namespace svc {
struct ShareRequest;
struct ShareRecord;
}

namespace host {

constexpr double kBannerSeconds = 4;

void showBanner(std::string_view text, double seconds = kBannerSeconds);
void dismissBanner();
bool isBannerShowing();

void presentShareSheet(const svc::ShareRequest& request, std::function<void(int code)> finish);
bool isShareSheetShowing();

constexpr double kShareResultSeconds = 2;
// "已分享到微信好友", "已取消分享", "未安装微信", …
std::string shareResultText(const svc::ShareRecord& record);
void showShareResult(const svc::ShareRecord& record);
bool isShareResultShowing();
// Hands the share layer its stand-in: the result message always, the sheet when `withSheet`
// (without it operations end with the headless outcome); disconnectShareLayer undoes it.
void connectShareLayer(bool withSheet);
void disconnectShareLayer();

struct DemoPush {
  std::string title;
  std::string payload;  // JSON object text
};
// The menu's entries (the app may set payloads whose ids exist on its server).
std::vector<DemoPush> demoPushes();
void setDemoPushes(std::vector<DemoPush> pushes);
void showPushMenu(std::function<void(const fnd::Json& payload)> deliver);
void dismissPushMenu();
bool isPushMenuShowing();

struct DeviceMenuEntry {
  std::string section;  // the group it is shown in
  std::string title;
  std::function<void()> run;
};
// The device menu's entries as things stand (the switches are titled by what they would do).
std::vector<DeviceMenuEntry> deviceMenuEntries();
void showDeviceMenu();
void dismissDeviceMenu();
bool isDeviceMenuShowing();

// Takes every overlay down, the status bar and the launch image included (tests).
void resetOverlays();

}  // namespace host
