#include "net/Reachability.h"

#include "FixtureServer.h"
#include "foundation/RunLoop.h"
#include "net/Config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

class ReachabilityTest : public ::testing::Test {
 protected:
  void SetUp() override { fnd::RunLoop::main().bindToCurrentThread(); }
  void TearDown() override {
    auto& r = net::Reachability::shared();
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

TEST_F(ReachabilityTest, StatusNeverWaitsForTheCheck) {
  // An address that swallows connection attempts: the check itself takes its full time-out.
  net::setServerAddress("http://10.255.255.1:9");
  auto& r = net::Reachability::shared();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    r.refresh();
    (void)r.status();
  }
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 0.1);
}

TEST(ReachabilityCheck, ConnectsOnlyToAListeningPort) {
  FixtureServer server;
  EXPECT_TRUE(net::Reachability::canConnect("127.0.0.1", server.port(), 1));
  EXPECT_FALSE(net::Reachability::canConnect("127.0.0.1", 1, 1));
  EXPECT_FALSE(net::Reachability::canConnect("no-such-host.invalid", 80, 1));
}

}  // namespace
