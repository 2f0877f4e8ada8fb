// bexo-app: the hosts run the app with AppDelegate's launch as the app's setup.
//
// A push that the hosts deliver (the script's `push`, the window's demo-push menu) is a
// notification the user tapped while the app was in the background: the app leaves the
// foreground, comes back inactive, gets the notification and becomes active again, as on the
// phone. BEXO_LAUNCH_PUSH (a JSON payload) starts the app as a tap on that notification would.
#include <cstdlib>
#include <memory>

#include "App/AppDelegate.h"
#include "App/QVLoginController.h"
#include "Core/QVAppInfo.h"
#include "foundation/Log.h"
#include "host/Overlays.h"
#include "host/Run.h"

#include <nlohmann/json.hpp>

namespace {

// Never destroyed by the exit handlers: Xlib calls exit() in the middle of the run when the
// display goes away, and the delegate's teardown uses statics that exit() has destroyed by then.
// main() takes it down while everything is alive.
std::shared_ptr<AppDelegate>& delegate = *new std::shared_ptr<AppDelegate>;

fnd::Json launchOptionsFromEnvironment() {
  fnd::Json options = fnd::Json::object();
  const char* text = std::getenv("BEXO_LAUNCH_PUSH");
  if (!text || !*text) return options;
  auto payload = fnd::parseJson(text);
  if (payload && payload->is_object())
    options[AppDelegate::kLaunchOptionsRemoteNotificationKey] = *payload;
  else
    fnd::log("BEXO_LAUNCH_PUSH is not a JSON object; ignored");
  return options;
}

void tappedFromBackground(const fnd::Json& payload) {
  if (!delegate) return;
  delegate->applicationWillResignActive();
  delegate->applicationDidEnterBackground();
  delegate->applicationWillEnterForeground();
  delegate->didReceiveRemoteNotification(payload);
  delegate->applicationDidBecomeActive();
}

void launch(host::AppContext& context) {
  // The demo world's pushes, whose ids and pages exist on the stand-in server.
  host::setDemoPushes({
      {"圈子评论 (10)", R"({"type":"10","cid":"1","mid":"1"})"},
      {"金币活动 (11)", R"({"type":"11","url":"activity/1/"})"},
      {"健康助手 (12)", R"({"type":"12","url":"notice/1/"})"},
      {"系统消息 (14)", R"({"type":"14","url":"system/info/1/"})"},
  });
  context.remoteNotification = tappedFromBackground;
  delegate = std::make_shared<AppDelegate>();
  delegate->didFinishLaunchingWithOptions(launchOptionsFromEnvironment());
}

}  // namespace

int main(int argc, char** argv) {
  int code = host::run(argc, argv, launch, QVAppInfo::bundleShortVersionString(), QVLoginController::fonts());
  delegate.reset();
  return code;
}
