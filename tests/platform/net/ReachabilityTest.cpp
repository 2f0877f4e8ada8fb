#include "net/Reachability.h"

#include "FixtureServer.h"
#include "Gate.h"
#include "foundation/RunLoop.h"
#include "net/Config.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class ReachabilityTest : public ::testing::Test {
 protected:
  void SetUp() override { fnd::RunLoop::main().bindToCurrentThread(); }
  void TearDown() override {
    auto& r = net::Reachability::shared();
    r.setCheck(nullptr);
    r.setStatusChangeBlock(nullptr);
    r.setOverride(std::nullopt);
    r.stopMonitoring();
  }
  static bool waitFor(net::ReachabilityStatus s, double timeout = 5) {
    return fnd::RunLoop::main().runUntil([s] { return net::Reachability::shared().status() == s; }, timeout);
  }
};

TEST_F(ReachabilityTest, OverrideAnswersAtOnceAndReportsTheChangeOnTheMainLoop) {
  auto& r = net::Reachability::shared();
  std::vector<net::ReachabilityStatus> seen;
  bool offMain = false;
  r.setStatusChangeBlock([&](net::ReachabilityStatus s) {
    offMain |= !fnd::isMainThread();
    seen.push_back(s);
  });
  r.setOverride(net::ReachabilityStatus::ViaWWAN);
  EXPECT_EQ(r.status(), net::ReachabilityStatus::ViaWWAN);
  EXPECT_TRUE(r.isReachableViaWWAN());
  r.setOverride(net::ReachabilityStatus::NotReachable);
  EXPECT_FALSE(r.isReachable());
  fnd::RunLoop::main().drain();
  EXPECT_EQ(seen, (std::vector{net::ReachabilityStatus::ViaWWAN, net::ReachabilityStatus::NotReachable}));
  EXPECT_FALSE(offMain);
}

TEST_F(ReachabilityTest, WiFiWhileTheServerAcceptsConnectionsAndNoneAfter) {
  auto server = std::make_unique<FixtureServer>();
  std::string address = server->baseUrl();
  net::setServerAddress(address);
  auto& r = net::Reachability::shared();
  r.refresh();
  EXPECT_TRUE(waitFor(net::ReachabilityStatus::ViaWiFi));
  EXPECT_STREQ(net::reachabilityStatusName(r.status()), "wifi");
  server.reset();  // the port is closed now
  r.startMonitoring(0.1);
  EXPECT_TRUE(waitFor(net::ReachabilityStatus::NotReachable));
  EXPECT_STREQ(net::reachabilityStatusName(r.status()), "none");
}

// Checks held until the test lets them go: status() and refresh() answer from the last result
// meanwhile, and checks run on a thread of their own. (How quickly they answer is bench_waits'.)
TEST_F(ReachabilityTest, StatusNeverWaitsForTheCheck) {
  struct Held {
    Gate entered, released;
    std::mutex mutex;
    std::thread::id caller = std::this_thread::get_id();
    bool onCaller = false;
    bool gaveUp = false;
  };
  auto held = std::make_shared<Held>();
  auto& r = net::Reachability::shared();
  r.setCheck([held] {
    {
      std::lock_guard lock(held->mutex);
      held->onCaller |= std::this_thread::get_id() == held->caller;
      if (held->gaveUp) return true;
    }
    held->entered.open();
    // A check gives up only when a caller waits for it, which then shows as a failure, not a hang.
    const bool released = held->released.pass(30);
    std::lock_guard lock(held->mutex);
    held->gaveUp |= !released;
    return true;
  });
  r.refresh();
  if (held->entered.pass(30)) {
    // Only a check could change the status, and they are all held.
    const net::ReachabilityStatus before = r.status();
    for (int i = 0; i < 5; ++i) {
      r.refresh();
      EXPECT_EQ(r.status(), before);
    }
    std::lock_guard lock(held->mutex);
    EXPECT_FALSE(held->gaveUp) << "a call waited for the check";
    EXPECT_FALSE(held->onCaller) << "a check ran on the caller's thread";
  } else {
    ADD_FAILURE() << "the check never ran";
  }
  held->released.open();
}

TEST(ReachabilityCheck, ConnectsOnlyToAListeningPort) {
  FixtureServer server;
  EXPECT_TRUE(net::Reachability::canConnect("127.0.0.1", server.port(), 1));
  EXPECT_FALSE(net::Reachability::canConnect("127.0.0.1", 1, 1));
  EXPECT_FALSE(net::Reachability::canConnect("no-such-host.invalid", 80, 1));
}

}  // namespace
