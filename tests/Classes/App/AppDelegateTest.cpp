/*
 * Drives the app delegate through whole launches on the fixture's temporary home and fixture
 * server, then checks what each launch leaves behind. It covers the first screen chosen from the
 * stored version and the account archive, recovery from a damaged defaults file, the guide's
 * invite card, the intro pages, the order of service setup, badges, incoming URLs and the
 * resending of kept readings. Each test sets state first with ranBefore and signIn, then calls
 * launch(). endRun() ends a run so that the next launch() starts as a new process on the same home
 * and network.
 */
#include "App/QVGuideController.h"
#include "ViewLookup.h"
#include "App/QVLaunchController.h"
#include "App/QVLoginController.h"
#include "App/QVTabBarController.h"
#include "AppFrameTestSupport.h"
#include "Core/QVAppInfo.h"
#include "Core/QVNavigationController.h"
#include "Device/QVKeptReadings.h"
#include "Task/Remind/QVRemindListController.h"
#include "foundation/FileUtil.h"
#include "host/Headless.h"
#include "net/HTTPManager.h"
#include "net/URLCache.h"
#include "services/Analytics.h"
#include "services/Device.h"
#include "services/LocalNotifications.h"
#include "services/Push.h"
#include "services/Share.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "widgets/NetworkActivityIndicator.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using RootCheck = bool (*)(const std::shared_ptr<ui::ViewController>&);
// Lets each table row name its expected root class as a plain function pointer matching RootCheck;
// true only when the controller's dynamic type is T or derives from it.
template <class T>
bool is(const std::shared_ptr<ui::ViewController>& vc) {
  return std::dynamic_pointer_cast<T>(vc) != nullptr;
}

// One launch scenario: stored is the "app_version" written before launch (nullopt writes none),
// bundle is the version the app reports, archived means an account is saved, expected checks the
// root, and storedAfter is the "app_version" expected after launch.
struct RootCase {
  const char* name;
  std::optional<std::string> stored;  // "app_version" before the launch
  std::string bundle;
  bool archived;
  RootCheck expected;
  std::string storedAfter;
};

// Googletest calls this to print a parameter, so a failing case shows its name instead of a byte
// dump.
void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class RootChoiceTest : public AppFrameTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootChoiceTest, PicksTheFirstScreenFromVersionAndArchive) {
  const RootCase& c = GetParam();
  // Only rows with a stored version seed the defaults, so nullopt rows launch with no
  // "app_version" key at all.
  if (c.stored) ranBefore(*c.stored);
  if (c.archived) signIn();
  QVAppInfo::setBundleShortVersionString(c.bundle);

  launch();

  ASSERT_TRUE(root());
  EXPECT_TRUE(c.expected(root())) << root()->className();
  // value_or("") makes a missing key compare as an empty string, so a launch that wrote no version
  // fails against every row.
  EXPECT_EQ(flag("app_version").value_or(""), c.storedAfter);
  EXPECT_TRUE(delegate->window()->isKeyWindow());
  // The account stays archived whatever the first screen is.
  EXPECT_EQ(QVAccount::accountFromSandBox() != nullptr, c.archived);
}

// Traced through the rows: "3.2" against "3.1" counts as newer, so the intro shows and "3.2" is
// stored. "3.10" against "3.9" compares '1' with '9' at the third character, so it is not newer,
// no intro shows and "3.9" stays. A downgrade keeps the higher stored value and, with no archive,
// lands on login. The lambda turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootChoiceTest,
    ::testing::Values(RootCase{"FirstRun", std::nullopt, "3.1.0", false, is<QVLaunchController>, "3.1.0"},
                      // Defaults lost beside a sound archive: not a first run, and not a sign-out.
                      RootCase{"NoVersionWithArchive", std::nullopt, "3.1.0", true, is<QVTabBarController>, "3.1.0"},
                      RootCase{"SameVersionSignedIn", "3.1.0", "3.1.0", true, is<QVTabBarController>, "3.1.0"},
                      RootCase{"SameVersionSignedOut", "3.1.0", "3.1.0", false, is<QVLoginController>, "3.1.0"},
                      // As text "3.10" < "3.9": no intro pages, and the stored version stays.
                      RootCase{"Upgrade39To310ComparesAsText", "3.9", "3.10", true, is<QVTabBarController>, "3.9"},
                      RootCase{"Upgrade31To32", "3.1", "3.2", true, is<QVLaunchController>, "3.2"},
                      RootCase{"Downgrade", "3.2", "3.1", false, is<QVLoginController>, "3.2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged defaults file reads as empty defaults and is rebuilt at launch; the sound account
// archive keeps the user signed in, with no intro pages and no login screen.
TEST_F(AppFrameTest, ADamagedDefaultsFileNeverSignsTheUserOut) {
  // One way to spoil the defaults file, with a name for SCOPED_TRACE and the action that damages
  // the file at the given path.
  struct Damage {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
  };
  const std::vector<Damage> damages = {
      {"truncated", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2); }},
      {"emptied", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, 0); }},
      {"random bytes", [](const std::filesystem::path& f) { std::ofstream(f, std::ios::trunc) << std::string("\x8b\x1f\0\xe9{", 5); }},
      {"a folder", [](const std::filesystem::path& f) {
         // The file is removed and a directory is made in its place. The child folder means the
         // path is a non-empty directory, not a readable file.
         std::filesystem::remove(f);
         std::filesystem::create_directories(f / "inside");
       }},
  };
  // The defaults file lives in the fixture's fresh home, so each damage only touches this test's
  // data.
  const std::filesystem::path file = home.path() / "defaults.json";
  // Each pass repeats the whole sign-in, run and damage sequence, and the trailing endRun leaves
  // the next pass a fresh process.
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    signIn();
    ranBefore(QVAppInfo::bundleShortVersionString());
    fnd::UserDefaults::standard().setString("regIDString", "reg-1");
    // Writes the defaults to disk now, so the damage is done to a complete file and not to one
    // still waiting to be written.
    ASSERT_TRUE(fnd::UserDefaults::standard().synchronize());
    damage.make(file);
    // Ends the run before launching, so the next launch reads the damaged file from disk as a new
    // process would.
    endRun();

    launch();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(root())) << root()->className();
    EXPECT_TRUE(QVAccount::accountFromSandBox());
    // Rebuilt whole, with the version, so the next launch reads it as it should.
    auto rebuilt = fnd::parseJson(fnd::readFile(file).value_or(""));
    // The rebuilt file must parse as a JSON object; a folder or garbage left in place would fail
    // here.
    ASSERT_TRUE(rebuilt && rebuilt->is_object());
    EXPECT_EQ(fnd::textValue(*rebuilt, "app_version"), QVAppInfo::bundleShortVersionString());

    // A second clean run checks that the rebuilt file is read back correctly, still landing on the
    // tab frame.
    endRun();
    launch();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(root()));
    endRun();
  }
}

// A new user who quits while the guide's invite card is up meets the guide and its card at the
// next launch, until the card is skipped (or a code redeemed); another user on the phone never does.
TEST_F(AppFrameTest, TheGuidesInviteCardComesBackUntilItIsClosed) {
  // Returns null unless the root is a navigation controller whose bottom controller is a guide, so
  // a guide pushed elsewhere does not count.
  const auto guideAtRoot = [&]() -> std::shared_ptr<QVGuideController> {
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(root());
    if (!nav || nav->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<QVGuideController>(nav->viewControllers().front());
  };
  host::Headless screen;
  ranBefore(QVAppInfo::bundleShortVersionString());
  QVAccount::accountWithDict({{"token", "NEW"}, {"user_id", 42}, {"sex", "-1"}})->save();
  launch();
  // Right after sign-in nothing has put the guide up yet, so this first launch shows the tab
  // frame.
  ASSERT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(root())) << "no card offered yet";
  // The login screen's hand-over to the guide.
  auto first = std::make_shared<QVGuideController>();
  // The coin amount set here must appear on the card as "+ 5金币", both now and after the relaunch.
  first->setCoin(5);
  delegate->window()->setRootViewController(std::make_shared<QVNavigationController>(first));
  screen.settle();
  ASSERT_TRUE(screen.findText("+ 5金币"));

  // Quit under the card: it is there at the next launch, with the reward.
  first.reset();
  endRun();
  launch();
  screen.settle();
  auto again = guideAtRoot();
  ASSERT_TRUE(again) << root()->className();
  EXPECT_TRUE(screen.findText("+ 5金币"));
  // The card is looked up by identifier and must be a direct child of the window, covering the
  // whole app and not just the guide.
  ui::View* card = delegate->window()->viewWithIdentifier("coverView");
  EXPECT_TRUE(card && card->superview() == delegate->window().get());

  // Another user signed in on the phone goes to the tab frame.
  endRun();
  // Saving another account replaces the new user's archive, and this launch must not bring back
  // the first user's card.
  signIn("OTHER", 43);
  launch();
  EXPECT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(root()));

  // Skipped: the card stays closed.
  endRun();
  // Saves the new user again, so the next launch brings the guide and its card back.
  QVAccount::accountWithDict({{"token", "NEW"}, {"user_id", 42}, {"sex", "-1"}})->save();
  launch();
  screen.settle();
  ASSERT_TRUE(guideAtRoot());
  // Skipping closes the card; the launch after it goes straight to the tab frame.
  ASSERT_TRUE(screen.tapIdentifier("skipClickEvent"));
  endRun();
  launch();
  EXPECT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(root()));
}

TEST_F(AppFrameTest, AfterAnUpgradeTheIntroButtonOpensLoginAndTheNextLaunchTheTabFrame) {
  // A stored version older than the bundle's counts as an upgrade, so the intro pages come first
  // even though the user is signed in.
  ranBefore("3.0.0");
  signIn();
  launch();
  ASSERT_TRUE(std::dynamic_pointer_cast<QVLaunchController>(root()));

  host::Headless screen;
  // The button lies on the second page: swipe there, then tap it.
  EXPECT_FALSE(screen.findIdentifier("loginPress"));
  // Swiping from x 300 to x 40 moves the paging scroll view one page forward; runFor(1) lets the
  // page settle before the tap.
  ASSERT_TRUE(screen.swipe({300, 300}, {40, 300}));
  runFor(1);
  ASSERT_TRUE(screen.tapIdentifier("loginPress"));
  EXPECT_TRUE(std::dynamic_pointer_cast<QVLoginController>(root()));
  EXPECT_TRUE(QVAccount::accountFromSandBox()) << "the archive stays in place";

  // A new run of the app.
  endRun();
  // The upgrade launch has already stored the current version, so this run is not an upgrade and
  // lands on the tab frame.
  launch();
  EXPECT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(root()));
}

TEST_F(AppFrameTest, IntroPagesAreTwoPicturesOnAPagingScrollViewWithTheButtonOnTheSecond) {
  auto intro = std::make_shared<QVLaunchController>();
  // Calling view() forces the controller to load and lay out its views before they are looked up.
  intro->view();
  auto* sv = viewNamed<ui::ScrollView>(*intro, "launchScrollView");
  ASSERT_TRUE(sv);
  const double w = 375, h = 667;
  EXPECT_EQ(sv->frame(), (ui::Rect{0, 0, w, h}));
  EXPECT_TRUE(sv->isPagingEnabled());
  // Two pages side by side: 2 × 375 = 750 wide and 667 high.
  EXPECT_EQ(sv->contentSize(), (ui::Size{2 * w, h}));
  std::vector<std::string> pictures;
  ui::Button* button = nullptr;
  for (auto& v : sv->subviews()) {
    if (auto iv = std::dynamic_pointer_cast<ui::ImageView>(v)) {
      pictures.push_back(iv->image()->name());
      // Each picture sits one page further right than the last: index 0 at x 0, index 1 at x 375.
      EXPECT_EQ(iv->frame(), (ui::Rect{w * double(pictures.size() - 1), 0, w, h}));
    }
    if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) button = b.get();
  }
  EXPECT_EQ(pictures, (std::vector<std::string>{"1", "2"}));
  ASSERT_TRUE(button);
  // The button is centred on the second page, 90 points above the bottom: x = 375 + (375 − 103) /
  // 2 = 511 and y = 667 − 90 = 577, size 103 by 33.
  EXPECT_EQ(button->frame(), (ui::Rect{w + (w - 103) / 2, h - 90, 103, 33}));
  EXPECT_EQ(button->backgroundImage(ui::ControlState::Normal)->name(), "but");
  EXPECT_EQ(button->backgroundImage(ui::ControlState::Selected)->name(), "but");
}

// Checks, at the delegate's own steps, what the launch has done so far.
class OrderProbe : public AppDelegate {
 public:
  // One entry per check, in the order the delegate reached it; a failed check is stored with ":
  // NO" appended.
  std::vector<std::string> log;
  // The clock time when the launch began, set by the test just before
  // didFinishLaunchingWithOptions, for the hold check.
  double startedAt = 0;

  // The checks before the base call show what the launch has done by this step; the checks after
  // it show what the base step itself set up.
  void loadLaunchOptionMethod() override {
    // Passes only if at least 1.0 on the clock has gone by since startedAt when this step runs.
    note("held 1 s", fnd::Clock::current().now() - startedAt >= 1.0);
    note("window made, not yet shown", window() && !window()->isKeyWindow());
    note("push registered before configuration",
         svc::Push::registeredTypes() == (svc::Push::Badge | svc::Push::Sound | svc::Push::Alert));
    note("push started", svc::Push::isStarted() && svc::Push::appKey() == "f17992599502804b71940f21" &&
                             svc::Push::channel() == "App Store" && svc::Push::isProduction());
    note("analytics not yet", !svc::Analytics::isStarted());
    AppDelegate::loadLaunchOptionMethod();
    note("analytics started", svc::Analytics::isStarted());
    note("share configured", svc::Share::appKey() == "9ba2b213eaebac111c669b2c");
    note("missing qq hidden", svc::Share::isPlatformHidden("qq") && svc::Share::isPlatformHidden("qzone"));
    note("root chosen, window not yet shown", window()->rootViewController() && !window()->isKeyWindow());
    // The cache must still be below the enlarged capacity here, which shows the enlargement
    // happens later, in the routing step.
    note("cache not yet enlarged", net::URLCache::shared().memoryCapacity() != kURLCacheMemoryCapacity);
  }
  // Runs when the launch push is routed; the checks show that the window and the remaining
  // services are ready before the payload goes through.
  void jumpToOtherControllerWith(const fnd::Json& payload) override {
    note("window shown before routing", window()->isKeyWindow() && window()->isVisible());
    // 10485760 is 10 × 1024 × 1024 bytes of memory and 104857600 is 100 × 1024 × 1024 bytes of
    // disk.
    note("cache enlarged",
         net::URLCache::shared().memoryCapacity() == 10485760 && net::URLCache::shared().diskCapacity() == 104857600);
    note("activity indicator on", ui::NetworkActivityIndicator::shared().isEnabled());
    note("settings registered", svc::LocalNotifications::userNotificationTypes() == 7u);
    note("reachability watched", net::Reachability::shared().isMonitoring());
    AppDelegate::jumpToOtherControllerWith(payload);
  }

 private:
  // Appending ": NO" instead of asserting keeps the whole sequence, so one comparison of the
  // vector shows both a missing step and a failed one.
  void note(const std::string& what, bool ok) { log.push_back(what + (ok ? "" : ": NO")); }
};

TEST_F(AppFrameTest, LaunchConfiguresTheServicesInOrderAndRoutesTheLaunchPushLast) {
  // The bundle's own version is stored, so this launch is neither a first run nor an upgrade.
  ranBefore(QVAppInfo::kBundleShortVersion);
  // With the app reported as not installed, the share layer is expected to hide both of its
  // platforms.
  svc::Share::setApplicationInstalled("qq", false);
  // A system version above 8, so the notification settings are registered during the launch.
  svc::Device::setSystemVersion("9.3.2");
  auto d = std::make_shared<OrderProbe>();
  // Stored in the fixture's delegate, so TearDown and root() work on this probe.
  delegate = d;
  d->startedAt = clock->now();
  // A launch push payload makes the delegate route it, which is what calls
  // jumpToOtherControllerWith.
  EXPECT_TRUE(d->didFinishLaunchingWithOptions(launchedBy({{"type", "14"}})));

  // An exact match proves both the order of the steps and that every check passed, since a failed
  // one would carry ": NO".
  EXPECT_EQ(d->log,
            (std::vector<std::string>{"held 1 s", "window made, not yet shown", "push registered before configuration",
                                      "push started", "analytics not yet", "analytics started", "share configured",
                                      "missing qq hidden", "root chosen, window not yet shown",
                                      "cache not yet enlarged", "window shown before routing", "cache enlarged",
                                      "activity indicator on", "settings registered", "reachability watched"}));

  // The analytics client got its key, report policy 1 and no channel.
  std::ifstream log(svc::Analytics::logFile());
  // Only the first line of the analytics log is read: the start record, as one JSON object.
  std::string first;
  std::getline(log, first);
  auto start = fnd::parseJson(first);
  ASSERT_TRUE(start);
  EXPECT_EQ(fnd::textValue(*start, "key"), "9ba2b213eaebac111c669b2c");
  EXPECT_EQ(fnd::intValue(*start, "policy"), 1);
  EXPECT_EQ(fnd::textValue(*start, "channel"), "");
}

TEST_F(AppFrameTest, NotificationSettingsAreRegisteredOnlyAboveSystemVersion8) {
  struct Case {
    const char* version;
    bool registered;
  };
  // The "8.0" and "8" rows show that version 8 itself does not register; only versions above it,
  // such as 8.1, do.
  for (Case c : {Case{"7.1", false}, Case{"8.0", false}, Case{"8", false}, Case{"8.1", true}, Case{"10.3.1", true}}) {
    svc::Device::setSystemVersion(c.version);
    launch();
    EXPECT_EQ(svc::LocalNotifications::userNotificationTypes() != 0, c.registered) << c.version;
    endRun();
  }
}

TEST_F(AppFrameTest, DeviceTokenGoesToThePushClientAndTheRegistrationIdIsStoredOncePerRun) {
  launch();
  // Right after launch no token has arrived and no registration id is stored.
  EXPECT_EQ(svc::Push::deviceToken(), "");
  EXPECT_FALSE(flag("regIDString"));
  // Waits just past the push client's login delay, after which the token and the registration id
  // are present.
  runFor(svc::Push::kLoginDelay + 0.1);
  EXPECT_EQ(svc::Push::deviceToken().size(), 64u);
  const std::string id = svc::Push::registrationID();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(flag("regIDString"), id);

  // A second login broadcast of the same run changes nothing.
  fnd::UserDefaults::standard().setString("regIDString", "kept");
  fnd::NotificationCenter::defaultCenter().post(svc::Push::kDidLoginNotification, nullptr,
                                                {{"registrationID", "other"}});
  EXPECT_EQ(flag("regIDString"), "kept");
  // Nothing about it goes to the server at launch.
  EXPECT_EQ(server.count("POST", "/rest/3.0/user/jpush/"), 0u);
}

TEST_F(AppFrameTest, EnteringTheForegroundClearsBothBadgesEveryTime) {
  launch();
  // Two rounds show that every return to the foreground clears the badges, not only the first.
  for (int round = 0; round < 2; ++round) {
    svc::Push::setBadge(5);
    ui::Application::shared().setApplicationIconBadgeNumber(3);
    // Walks the full background and foreground cycle; the badges must already be 0 in the inactive
    // state, before the app is active.
    delegate->applicationWillResignActive();
    delegate->applicationDidEnterBackground();
    EXPECT_EQ(delegate->applicationState(), AppDelegate::ApplicationState::Background);
    delegate->applicationWillEnterForeground();
    EXPECT_EQ(delegate->applicationState(), AppDelegate::ApplicationState::Inactive);
    EXPECT_EQ(svc::Push::badge(), 0);
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 0);
    delegate->applicationDidBecomeActive();
    EXPECT_EQ(delegate->applicationState(), AppDelegate::ApplicationState::Active);
  }
}

TEST_F(AppFrameTest, IncomingUrlsGoToTheShareLayerFirst) {
  launch();
  // A sign-in waits for WeChat to come back through the app.
  std::optional<int> code;
  // A presenter that does nothing keeps the sign-in from showing any sheet while it waits for the
  // callback.
  svc::Share::setSheetPresenter([](const svc::ShareRequest&, std::function<void(int)>) {});
  svc::Share::signIn("wxsession", [&](int c, const svc::SocialAccount&) { code = c; });
  // A URL whose scheme no handler owns returns false and must not complete the pending sign-in.
  EXPECT_FALSE(delegate->openURL("bexo://elsewhere", "com.example", nullptr));
  runFor(0.1);
  EXPECT_FALSE(code) << "a URL of no one's scheme ends nothing";
  // A callback URL in the share layer's own scheme with errCode=-2 is accepted and ends the
  // sign-in as cancelled.
  EXPECT_TRUE(
      delegate->openURL(std::string(QVAppInfo::kWechatAppId) + "://oauth?errCode=-2", "com.tencent.xin", nullptr));
  runFor(0.1);
  EXPECT_EQ(code, svc::ShareCode::Cancelled);
}

TEST_F(AppFrameTest, ABarButtonsTitleTakesTheAppsColour) {
  ranBefore(QVAppInfo::bundleShortVersionString());
  signIn();
  // The list loads without a message dimming the screen.
  server.on("GET", "/rest/3.0/task/user/remind/", nlohmann::json{{"status", 0}, {"msg", ""}, {"result", nlohmann::json::array()}});
  launch();
  auto frame = std::dynamic_pointer_cast<QVTabBarController>(root());
  ASSERT_TRUE(frame);
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(frame->selectedViewController());
  ASSERT_TRUE(nav);
  nav->pushViewController(std::make_shared<QVRemindListController>(), false);
  host::Headless screen;
  // Waits up to 10 for all requests to finish, then 2 more so that transitions end before the
  // screenshot.
  runUntil([] { return net::networkActivityCount() == 0; }, 10);
  runFor(2);
  screen.settle();
  const ui::View* add = screen.findText("添加提醒");
  ASSERT_TRUE(add);
  const auto shot = screen.renderScreen();
  // Pixels per point of the screenshot. A shot twice the screen's width in points gives 2, so
  // point coordinates are doubled to find pixels.
  const double scale = shot->width() / ui::Application::screenSize().width;
  const ui::Point o = add->convertToScreen({0, 0});
  int accent = 0, blue = 0;
  // Scans only the pixel box under the "添加提醒" title, converted from points to pixels.
  for (int y = int(o.y * scale); y < int((o.y + add->height()) * scale); ++y)
    for (int x = int(o.x * scale); x < int((o.x + add->width()) * scale); ++x) {
      const gfx::Pixel p = shot->pixel(x, y);
      // Strokes of #7c59c4 against the system's #007aff.
      accent += p.r > 100 && p.r < 150 && p.g > 70 && p.g < 110 && p.b > 180;
      blue += p.r < 60 && p.g > 90 && p.b > 200;
    }
  // More than 20 accent pixels and no blue ones means the title is drawn in the app's colour.
  EXPECT_GT(accent, 20);
  EXPECT_EQ(blue, 0);
}

// A blood-pressure reading the server has not answered for goes up when the app starts, and
// again, with the same request id, when the network comes back.
TEST_F(AppFrameTest, KeptReadingsGoUpAtLaunchAndWhenTheNetworkReturns) {
  ranBefore(QVAppInfo::bundleShortVersionString());
  signIn();
  const std::string path = "/rest/3.0/device/indicator/bp/";
  server.on("POST", path, nlohmann::json{{"status", 0}, {"msg", ""}});
  // Every upload fails with a 500, so the reading stays kept after the launch attempt.
  server.setFault("POST", path, FixtureServer::Fault::Status500);
  // Keeps a reading before launch; its request id is what every upload must carry.
  const auto reading = QVKeptReadings::keep("141", "92", "77");
  launch();
  // Waits for exactly one upload and an idle network, giving up after 10.
  ASSERT_TRUE(runUntil([&] { return server.count("POST", path) == 1 && net::networkActivityCount() == 0; }, 10));
  drain();
  EXPECT_EQ(server.lastRequest("POST", path)->header("request-id"), reading.requestId);
  // The failed upload leaves the reading kept.
  EXPECT_EQ(QVKeptReadings::ofSignedInUser().size(), 1u);

  server.setFault("POST", path, FixtureServer::Fault::None);
  // Losing and regaining the network is what triggers the resend; drain lets the lost state take
  // effect before WiFi returns.
  net::Reachability::shared().setOverride(net::ReachabilityStatus::NotReachable);
  drain();
  net::Reachability::shared().setOverride(net::ReachabilityStatus::ViaWiFi);
  // Exactly two uploads in all, and the kept list empties only after the server's good answer.
  ASSERT_TRUE(runUntil([&] { return server.count("POST", path) == 2 && QVKeptReadings::ofSignedInUser().empty(); }, 10));
  EXPECT_EQ(server.lastRequest("POST", path)->header("request-id"), reading.requestId);
}

}  // namespace
