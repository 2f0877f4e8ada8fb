/*
 * Tests NotificationCenter, which delivers synchronously. addObserver registers a callback for a
 * name, optionally filtered by an object, and returns a token, or binds the callback to an owner's
 * lifetime. post calls the matching callbacks on the calling thread before returning. Observation
 * ends when the token is reset, the owner is destroyed or removeObserver is called. An ending
 * takes effect even inside a running post, while an observer added during a post sees only later
 * posts. Observing and posting must happen on the thread bound to RunLoop::main.
 */
#include "foundation/NotificationCenter.h"

#include "foundation/Checks.h"
#include "foundation/RunLoop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

using namespace fnd;

TEST(NotificationCenter, DeliversNameObjectAndUserInfoSynchronously) {
  // Binding the main run loop to this thread is what lets the main-thread checks pass here.
  RunLoop::main().bindToCurrentThread();
  NotificationCenter center;
  std::vector<std::string> got;
  auto token = center.addObserver("DataSourceDeviceName", [&](const Notification& n) {
    // value() falls back to "" when userInfo lacks the key.
    got.push_back(n.name + ":" + n.userInfo.value("deviceName", ""));
  });
  center.post("other");
  center.post("DataSourceDeviceName", nullptr, Json{{"deviceName", "手机"}});
  EXPECT_EQ(got, (std::vector<std::string>{"DataSourceDeviceName:手机"}));
}

// Observing and posting belong to the main thread; another thread hands over with dispatchMain.
TEST(NotificationCenterDeathTest, TouchedFromAnotherThreadAborts) {
  if (!BEXO_CHECKS_ON) GTEST_SKIP() << "checks are compiled away in this build";
  // The "threadsafe" style re-executes the test binary for each death test, which is needed
  // because the statement starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RunLoop::main().bindToCurrentThread();
  NotificationCenter center;
  auto offMain = [&](auto touch) {
    // Capturing by reference is fine because join waits before the lambda's locals go away.
    std::thread([&] { touch(); }).join();
  };
  EXPECT_DEATH(offMain([&] { center.post("DataSourceDeviceName"); }),
               "main-thread check failed: fnd::NotificationCenter::post touched from thread");
  EXPECT_DEATH(offMain([&] { (void)center.addObserver("n", [](const Notification&) {}); }),
               "NotificationCenter::addObserver touched from thread .* not the main thread");
}

TEST(NotificationCenter, ObjectFilterOnlyPassesBroadcastsOfThatObject) {
  NotificationCenter center;
  auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
  int hits = 0, all = 0;
  auto t1 = center.addObserver("n", [&](const Notification& n) {
    ++hits;
    EXPECT_EQ(n.object, a);
  }, a);
  auto t2 = center.addObserver("n", [&](const Notification&) { ++all; });
  center.post("n", a);
  center.post("n", b);
  center.post("n");
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(all, 3);
}

TEST(NotificationCenter, ObservationEndsWithTokenOrOwnerOrRemoval) {
  NotificationCenter center;
  int byToken = 0, byOwner = 0, removed = 0;
  auto token = center.addObserver("n", [&](const Notification&) { ++byToken; });
  auto owner = std::make_shared<int>(0);
  // Resetting the only shared_ptr ends this observation, so the center does not keep the owner
  // alive.
  center.addObserver(owner, "n", [&](const Notification&) { ++byOwner; });
  auto other = std::make_shared<int>(0);
  center.addObserver(other, "n", [&](const Notification&) { ++removed; });
  center.post("n");
  token.reset();
  owner.reset();
  center.removeObserver(other.get());
  center.post("n");
  EXPECT_EQ(byToken, 1);
  EXPECT_EQ(byOwner, 1);
  EXPECT_EQ(removed, 1);
}

TEST(NotificationCenter, ObserverEndingAnotherDuringDeliveryIsSafe) {
  NotificationCenter center;
  auto victim = std::make_shared<int>(0);
  int victimCalls = 0, killerCalls = 0;
  NotificationCenter::Token selfToken;
  // The first observer ends the second one's owner and its own token while the post is running.
  selfToken = center.addObserver("n", [&](const Notification&) {
    ++killerCalls;
    // The test relies on this observer running before the victim's. The victim's owner is gone by
    // its turn, so it is never called, even in the first post.
    victim.reset();
    selfToken.reset();
  });
  center.addObserver(victim, "n", [&](const Notification&) { ++victimCalls; });
  center.post("n");
  center.post("n");
  EXPECT_EQ(killerCalls, 1);
  EXPECT_EQ(victimCalls, 0);
}

TEST(NotificationCenter, ObserverAddedDuringDeliveryGetsOnlyLaterBroadcasts) {
  NotificationCenter center;
  int late = 0;
  NotificationCenter::Token lateToken;
  auto t = center.addObserver("n", [&](const Notification&) {
    // The guard adds a single late observer; it misses the post that created it and counts only
    // the second.
    if (!lateToken) lateToken = center.addObserver("n", [&](const Notification&) { ++late; });
  });
  center.post("n");
  EXPECT_EQ(late, 0);
  center.post("n");
  EXPECT_EQ(late, 1);
}
