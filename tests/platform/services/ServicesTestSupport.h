#pragma once
// Shared fixture of the device-service tests: a fresh temporary home, a manual clock and an empty
// main loop per test, and every service back to its start-up state (as in a new process).
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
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
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace svctest {

namespace fs = std::filesystem;

// 2026-01-07 10:00:00 UTC, a Wednesday.
inline constexpr double kWednesday10 = 1767780000.0;

// Restores an environment variable when the test ends.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvGuard() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline void resetServices() {
  svc::Device::reset();
  svc::Analytics::reset();
  svc::Push::reset();
  svc::LocalNotifications::reset();
  svc::Pedometer::setAvailable(std::nullopt);
  svc::Pedometer::useSimulatedWalk();
  svc::Share::reset();
  svc::UploadConfig::reset();
  svc::Photos::reset();
}

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bexo-svc-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home = pattern;
    fnd::Paths::setHome(home);
    fnd::RunLoop::main().bindToCurrentThread();
    fnd::RunLoop::main().reset();
    clock = std::make_shared<fnd::ManualClock>(kWednesday10);
    fnd::Clock::install(clock);
    resetServices();
  }
  void TearDown() override {
    resetServices();
    fnd::RunLoop::main().reset();
    fnd::Clock::useRealClock();
    fnd::Paths::setHome({});
    std::error_code ec;
    fs::remove_all(home, ec);
  }
  // A restart of the app: services forget what they held in memory, the home stays.
  void restart() {
    fnd::RunLoop::main().reset();
    resetServices();
  }
  fs::path makeHome(const char* name) {
    fs::path p = home / name;
    fs::create_directories(p);
    return p;
  }

  fs::path home;
  std::shared_ptr<fnd::ManualClock> clock;
};

}  // namespace svctest
