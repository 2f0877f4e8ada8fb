#pragma once
// Push-notification client and the system's remote-notification road, as one stand-in.
//
// - registerForRemoteNotificationTypes: like the phone, the system answers with a device token a
//   moment later (0.1 s on the main loop); the host forwards it to the app delegate through the
//   registration handler, and the app hands it back with registerDeviceToken.
// - start: 0.5 s later on the main loop the client "logs in": it posts kDidLoginNotification with
//   {"registrationID": id}, after which registrationID() returns the id. The id is issued once per
//   home and kept in <home>/System/Push.json, like the phone's push client keeps it.
// - deliver: the hosts hand over a remote-notification payload that arrived while running
//   (atLaunch false) or that launched the app (atLaunch true); it goes to the handler the app
//   delegate registered. Payloads delivered before a handler exists wait for it and are handed
//   over on the main loop right after it is registered.
// - Badge: the push service's badge count for this device (kept with the id).
//
// Main thread only, except deliver and registrationID, which may be called from any thread.
#include "foundation/Json.h"

#include <functional>
#include <string>

namespace svc::Push {

enum Type : unsigned { Badge = 1u << 0, Sound = 1u << 1, Alert = 1u << 2 };

inline constexpr const char* kDidLoginNotification = "svc.push.didLogin";
inline constexpr double kRegistrationDelay = 0.1;
inline constexpr double kLoginDelay = 0.5;

void registerForRemoteNotificationTypes(unsigned types);
unsigned registeredTypes();
void setRegistrationHandler(std::function<void(const std::string& deviceToken)> handler);

void start(const fnd::Json& launchOptions, const std::string& appKey, const std::string& channel,
           bool production);
bool isStarted();
std::string appKey();
std::string channel();
bool isProduction();

void registerDeviceToken(const std::string& token);
std::string deviceToken();  // as given by the app; "" before

void setBadge(int value);
void resetBadge();
int badge();

// "" until the login broadcast of this run.
std::string registrationID();

using RemoteHandler = std::function<void(const fnd::Json& payload, bool atLaunch)>;
void setRemoteNotificationHandler(RemoteHandler handler);
void deliver(const fnd::Json& payload, bool atLaunch);

// Tests: forget everything held in memory (as a new process would); the stored id stays.
void reset();

}  // namespace svc::Push
