#pragma once
// Shared fixture of the device-service tests: a fresh temporary home, a manual clock and an empty
// main loop per test, and every service back to its start-up state (as in a new process).
#include "EnvGuard.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "services/Analytics.h"
#include "services/Device.h"
#include "services/LocalNotifications.h"
#include "services/Pedometer.h"
#include "services/Photos.h"
#include "services/Push.h"
#include "services/Share.h"
#include "services/Upload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace svctest {

namespace fs = std::filesystem;

// 2026-01-07 10:00:00 UTC, a Wednesday.
inline constexpr double kWednesday10 = 1767780000.0;

using ::EnvGuard;

class ServicesTest : public UiTest {
 protected:
  ServicesTest() : UiTest(kWednesday10) {}

  // A restart of the app: services forget what they held in memory, the home stays.
  void restart() {
    fnd::RunLoop::main().reset();
    fnd::resetProcess();
  }
  fs::path makeHome(const char* name) {
    fs::path p = home / name;
    fs::create_directories(p);
    return p;
  }

  TempHome tempHome;
  const fs::path home = tempHome.path();
};

}  // namespace svctest
