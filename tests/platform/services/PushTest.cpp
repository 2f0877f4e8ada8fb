/*
 * Tests the push client's behaviour. The login broadcast comes after a delay and carries a
 * registration id that is kept per home directory. The device token arrives later on the main
 * loop. Payloads reach the handler in order, including those delivered before any handler existed.
 * The badge count persists. restart() clears what the services hold in memory but keeps the home,
 * so ids, tokens and the badge are read back from it.
 */
#include "ServicesTestSupport.h"

#include "foundation/NotificationCenter.h"

#include <nlohmann/json.hpp>

#include <regex>
#include <thread>
#include <utility>
#include <vector>

using namespace svctest;
using namespace svc;

class PushTest : public ServicesTest {
 protected:
  // Starts the client and collects its login broadcasts.
  void startAndObserve() {
    // The observer is added before start() so that the single login broadcast cannot be missed.
    // The token keeps the observation alive for the whole test.
    token = fnd::NotificationCenter::defaultCenter().addObserver(
        Push::kDidLoginNotification, [this](const fnd::Notification& n) {
          EXPECT_TRUE(fnd::isMainThread()) << "broadcasts reach their observers on the main thread";
          logins.push_back(fnd::textValue(n.userInfo, "registrationID"));
        });
    Push::start(nlohmann::json::object(), "f19ce07b3da24e8c6b5f0a17", "App Store", true);
  }
  fnd::NotificationCenter::Token token;
  std::vector<std::string> logins;
};

TEST_F(PushTest, LoginBroadcastCarriesARegistrationIdThatStaysWithTheHome) {
  startAndObserve();
  EXPECT_TRUE(Push::isStarted());
  EXPECT_EQ(Push::channel(), "App Store");
  EXPECT_TRUE(Push::isProduction());
  // Half of kLoginDelay is too early: nothing has been broadcast yet and registrationID() is still
  // empty. After one more full delay, 1.5 delays in total, exactly one broadcast must have
  // arrived.
  fnd::RunLoop::main().runFor(Push::kLoginDelay / 2);
  EXPECT_TRUE(logins.empty());
  EXPECT_EQ(Push::registrationID(), "");

  fnd::RunLoop::main().runFor(Push::kLoginDelay);
  ASSERT_EQ(logins.size(), 1u);
  // The id is exactly 19 lowercase hex digits.
  EXPECT_TRUE(std::regex_match(logins[0], std::regex("^[0-9a-f]{19}$"))) << logins[0];
  EXPECT_EQ(Push::registrationID(), logins[0]);
  std::string first = logins[0];

  // Next run: the same id, announced again.
  restart();
  logins.clear();
  startAndObserve();
  // On a restart with the same home, one second of loop time is enough here for the stored id to
  // be announced again.
  fnd::RunLoop::main().runFor(1);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0], first);

  // Another device.
  restart();
  logins.clear();
  // A new home directory plays the part of another device, so the broadcast must carry a different
  // id.
  fnd::Paths::setHome(makeHome("other"));
  startAndObserve();
  fnd::RunLoop::main().runFor(1);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_NE(logins[0], first);
}

TEST_F(PushTest, RegistrationAnswersWithAStableDeviceToken) {
  std::vector<std::string> tokens;
  Push::setRegistrationHandler([&](const std::string& t) { tokens.push_back(t); });
  Push::registerForRemoteNotificationTypes(Push::Badge | Push::Sound | Push::Alert);
  // The three flags are kept together and read back as 7.
  EXPECT_EQ(Push::registeredTypes(), 7u);
  EXPECT_TRUE(tokens.empty());  // the system answers later, on the loop
  fnd::RunLoop::main().runFor(1);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_TRUE(std::regex_match(tokens[0], std::regex("^[0-9a-f]{64}$")));

  // Giving the token back makes deviceToken() return it.
  Push::registerDeviceToken(tokens[0]);
  EXPECT_EQ(Push::deviceToken(), tokens[0]);

  restart();
  Push::setRegistrationHandler([&](const std::string& t) { tokens.push_back(t); });
  Push::registerForRemoteNotificationTypes(Push::Alert);
  fnd::RunLoop::main().runFor(1);
  ASSERT_EQ(tokens.size(), 2u);
  // After a restart the token answered is the same as before, so it does not depend on memory that
  // restart() clears.
  EXPECT_EQ(tokens[1], tokens[0]);
}

TEST_F(PushTest, PayloadsReachTheHandlerInOrderEvenBeforeItIsRegistered) {
  std::vector<std::pair<std::string, bool>> got;
  // With no handler set yet, these payloads wait together with their at-launch flags.
  Push::deliver({{"type", "10"}}, true);
  Push::deliver({{"type", "11"}}, false);
  Push::setRemoteNotificationHandler([&](const fnd::Json& p, bool atLaunch) {
    EXPECT_TRUE(fnd::isMainThread());
    got.emplace_back(fnd::textValue(p, "type"), atLaunch);
  });
  EXPECT_TRUE(got.empty());  // handed over on the loop, after the registering code
  // Since it arrives after the handler is set but before the loop runs, it has to queue behind the
  // two waiting payloads.
  Push::deliver({{"type", "12"}}, false);  // behind the waiting ones
  fnd::RunLoop::main().drain();
  std::vector<std::pair<std::string, bool>> expected{{"10", true}, {"11", false}, {"12", false}};
  EXPECT_EQ(got, expected);

  // Running: at once on the main thread, and from a worker via the main loop.
  Push::deliver({{"type", "14"}}, false);
  ASSERT_EQ(got.size(), 4u);
  // A delivery from another thread goes through the main loop, so the count stays at 4 until the
  // loop is drained.
  std::thread([] { Push::deliver({{"type", "99"}}, false); }).join();
  EXPECT_EQ(got.size(), 4u);
  fnd::RunLoop::main().drain();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[4].first, "99");
}

TEST_F(PushTest, BadgeIsKeptAndResets) {
  EXPECT_EQ(Push::badge(), 0);
  Push::setBadge(5);
  restart();
  EXPECT_EQ(Push::badge(), 5);
  Push::resetBadge();
  EXPECT_EQ(Push::badge(), 0);
  // A negative badge is stored as 0.
  Push::setBadge(-3);
  EXPECT_EQ(Push::badge(), 0);
}
