#include <functional>
#include <set>

#include "BloodPressureTestSupport.h"
#include "Core/QVCategory.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Device/BloodPressureColors.h"
#include "Device/QVDeviceEntry.h"
#include "Device/QVKeptReadings.h"
#include "foundation/FileUtil.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

using json = nlohmann::json;
namespace sim = svc::ble::sim;

namespace {

const ui::Color kFirst = BloodPressureColors::kAccent;
const ui::Color kPrompt = QVPalette::kAccent;
const ui::Color kReady = BloodPressureColors::kCuffReady;
const std::string kKeptText = "网络不给力，测量结果已保存，稍后自动上传";

}  // namespace

TEST_F(BloodPressureTest, OpensWithTitleHistoryAndFirstTipBar) {
  server.hold("GET", BloodPressureController::kHistoryPath);  // "before the history" by design, not by luck
  page = std::make_shared<BloodPressureController>();
  nav->pushViewController(page, false);
  headless->settle();
  EXPECT_EQ(page->title(), "血压管理");
  ASSERT_TRUE(tipBarInWindow());
  auto* bar = tipBar();
  auto* label = tipLabel();
  EXPECT_EQ(bar->frame(), (ui::Rect{0, 667 - 43, 375, 43}));
  EXPECT_EQ(bar->backgroundColor(), kFirst);
  EXPECT_EQ(label->text(), BloodPressureController::kPromptText);
  EXPECT_FALSE(label->isUserInteractionEnabled()) << "the first look takes no touches";

  // Before the history: "0" three times, the live value "0", the cover hidden.
  EXPECT_EQ(shownReading(), (std::vector<std::string>{"0", "0", "0"}));
  auto cell = measuringCell();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->processLabel.lock()->text(), "0");
  EXPECT_EQ(cell->processLabel.lock()->font().familyName, "DINCondensed-Bold");
  EXPECT_EQ(cell->processLabel.lock()->font().pointSize, 57);
  EXPECT_TRUE(cell->coverView.lock()->isHidden());

  server.unhold("GET", BloodPressureController::kHistoryPath);
  settle();
  ASSERT_EQ(historyCount(), 1u);
  auto asked = server.lastRequest("GET", BloodPressureController::kHistoryPath);
  EXPECT_EQ(asked->param("token"), bp_world::kToken);
  EXPECT_EQ(shownReading(), (std::vector<std::string>{"120", "80", "70"}));
}

// The tip bar and the header follow the driver's state on the manual clock.
TEST_F(BloodPressureTest, TipBarLooksFollowTheMeter) {
  struct Case {
    const char* name;
    std::function<void()> act;
    ui::Color colour;
    std::string text;
    std::string status;
  };
  auto meterConnected = [this] {
    sim::setMeterOn(true);
    runFor(3);
  };
  const std::vector<Case> cases = {
      {"bluetooth on, no meter", [this] { runFor(1); }, kPrompt,
       BloodPressureController::kPromptText, "请您链接设备"},
      {"bluetooth off",
       [this] {
         sim::setPoweredOn(false);
         runFor(1);
       },
       kPrompt, BloodPressureController::kPromptText, "请您链接设备"},
      {"meter connected", meterConnected, kReady, "开始测量", "链接成功,准备测量"},
      {"meter lost after connecting",
       [this, meterConnected] {
         meterConnected();
         sim::setMeterOn(false);
         runFor(1);
       },
       kPrompt, BloodPressureController::kPromptText, "请您链接设备"},
      {"connection failed after connecting",
       [this, meterConnected] {
         meterConnected();
         ASSERT_TRUE(driver());
         auto& sdk = *driver();
         ASSERT_TRUE(sdk.periperal());
         sdk.didFailToConnect(*sdk.manger(), *sdk.periperal(), nullptr);
         runFor(1);
       },
       kPrompt, BloodPressureController::kPromptText, "请您链接设备"},
      {"bluetooth off after connecting",
       [this, meterConnected] {
         meterConnected();
         sim::setPoweredOn(false);
         runFor(1);
       },
       kPrompt, BloodPressureController::kPromptText, "请您链接设备"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::reset();
    open();
    c.act();
    auto* bar = tipBar();
    auto* label = tipLabel();
    ASSERT_TRUE(bar && label);
    EXPECT_EQ(bar->backgroundColor(), c.colour);
    EXPECT_EQ(label->text(), c.text);
    EXPECT_TRUE(label->isUserInteractionEnabled());
    auto header = std::dynamic_pointer_cast<TopView>(table()->headerViewForSection(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->currentStatues.lock()->text(), c.status);
    nav->popToRootViewController(false);
    settle();
  }
}

// With nothing changed, the poll leaves every view as it is, so nothing is redrawn.
TEST_F(BloodPressureTest, PollWithNothingChangedRedrawsNothing) {
  sim::setMeterOn(true);
  open();
  runFor(3);
  ASSERT_EQ(tipLabel()->text(), "开始测量");
  const auto before = ui::displayGeneration();
  for (int i = 0; i < 20; ++i) page->bloothState();
  EXPECT_EQ(ui::displayGeneration(), before);
}

TEST_F(BloodPressureTest, MeasurementAgainstTheSimulatedMeter) {
  sim::setMeterOn(true);
  sim::setNextReading(137, 86, 73);
  open();
  runFor(3);
  ASSERT_EQ(tipLabel()->text(), "开始测量");

  tap("label");
  runFor(1);
  auto cell = measuringCell();
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->coverView.lock()->isHidden()) << "the cover shows while the cuff works";
  const std::string live = cell->processLabel.lock()->text();
  EXPECT_NE(live, "0");
  EXPECT_GT(std::stoi(live), 0);
  EXPECT_EQ(uploadCount(), 0u);

  runFor(8);
  settleNetwork();
  ASSERT_EQ(uploadCount(), 1u);
  auto upload = server.lastRequest("POST", BloodPressureController::kUploadPath);
  EXPECT_EQ(upload->param("hv"), "137");
  EXPECT_EQ(upload->param("lv"), "86");
  EXPECT_EQ(upload->param("hr"), "73");
  EXPECT_EQ(upload->param("token"), bp_world::kToken);
  EXPECT_EQ(upload->query.size(), 4u) << "no time and no device number go up";

  // The history was asked for after the upload, so the cell and the charts show the new reading.
  const auto all = server.requests();
  std::size_t uploadAt = all.size(), historyAfter = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].path == BloodPressureController::kUploadPath) uploadAt = i;
    if (all[i].path == BloodPressureController::kHistoryPath && i > uploadAt) ++historyAfter;
  }
  EXPECT_EQ(historyAfter, 1u);
  runFor(0.2);
  EXPECT_EQ(shownReading(), (std::vector<std::string>{"137", "86", "73"}));
  EXPECT_TRUE(measuringCell()->coverView.lock()->isHidden());
  EXPECT_EQ(measuringCell()->processLabel.lock()->text(), "137") << "not the cuff's last pressure";
  // A later history reply rebuilds the cell; the reading's systolic stays before any poll.
  table()->reloadRowsAtIndexPaths({ui::IndexPath{0, 0}});
  table()->layoutIfNeeded();
  EXPECT_EQ(measuringCell()->processLabel.lock()->text(), "137") << "a rebuilt cell";
  auto bars = barCell();
  ASSERT_TRUE(bars);
  ASSERT_EQ(bars->bloodArray.size(), 2u);
  EXPECT_EQ(fnd::intValue(bars->bloodArray[1], "hv"), 137);

  // Stored once: nothing more goes up while the page stays.
  runFor(10);
  settleNetwork();
  EXPECT_EQ(uploadCount(), 1u);
}

// A report without all three values is no reading: nothing goes up, the page stays as it was.
TEST_F(BloodPressureTest, IncompleteReportIsIgnored) {
  open();
  const std::vector<json> reports = {
      {{"device_no", "00370001008002000100010080161201" "0007"}},
      {{"high", "120"}, {"low", "80"}},
      {{"high", "120"}, {"herad", "70"}},
      {{"low", "80"}, {"herad", "70"}},
      json::object(),
      json::array(),
  };
  for (const auto& report : reports) {
    SCOPED_TRACE(report.dump());
    driver()->press(report);
    settleNetwork();
    EXPECT_EQ(uploadCount(), 0u);
    EXPECT_EQ(shownReading(), (std::vector<std::string>{"120", "80", "70"}));
  }
}

// However the upload ends, the history is asked for afterwards (never before), and a refusal or a
// failure is shown in the error style. A reading the server did not answer for stays kept.
TEST_F(BloodPressureTest, HistoryIsAskedAgainOnceTheUploadHasEnded) {
  struct Case {
    const char* name;
    std::function<void(FixtureServer&)> arrange;
    std::string hud;
    bool kept;
  };
  const std::string path = BloodPressureController::kUploadPath;
  const std::vector<Case> cases = {
      {"accepted", [](FixtureServer&) {}, "", false},
      {"refused with a message",
       [path](FixtureServer& s) { s.on("POST", path, json{{"status", 450601}, {"msg", "血压值不合理"}}); },
       "血压值不合理", false},
      {"refused without a message", [path](FixtureServer& s) { s.on("POST", path, json{{"status", 1}}); },
       "网络不给力", false},
      {"connection dropped", [path](FixtureServer& s) { s.setFault("POST", path, FixtureServer::Fault::Drop); },
       kKeptText, true},
      {"reply is no JSON", [path](FixtureServer& s) { s.setFault("POST", path, FixtureServer::Fault::InvalidJson); },
       kKeptText, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ProgressHUD::dismiss();
    runFor(1);
    c.arrange(server);
    open();
    const std::size_t before = historyCount();
    server.hold("POST", path);
    driver()->press({{"high", "131"}, {"low", "85"}, {"herad", "66"}, {"device_no", "x"}});
    ASSERT_TRUE(server.waitForHeld("POST", path, 1));
    settleNetwork(1);
    EXPECT_EQ(historyCount(), before) << "not before the upload has ended";
    server.unhold("POST", path);
    settleNetwork();
    EXPECT_EQ(historyCount(), before + 1);
    EXPECT_EQ(hudError(), c.hud);
    EXPECT_EQ(QVKeptReadings::ofSignedInUser().size(), c.kept ? 1u : 0u);
    nav->popToRootViewController(false);
    settle();
    std::filesystem::remove(QVCategory::appendDocumentDir(QVKeptReadings::kFileName));
  }
}

// A reading the server did not answer for is kept in the home, shown with its mark instead of the
// history's older one, and sent again with its first request id when the page opens, or when the
// app starts; once the server has it the mark goes. Another user's readings stay out of sight.
TEST_F(BloodPressureTest, AReadingTheServerDidNotAnswerIsKeptMarkedAndSentAgainWithItsFirstId) {
  const std::string path = BloodPressureController::kUploadPath;
  auto mark = [&] {
    auto cell = measuringCell();
    auto label = cell ? cell->pendingLabel.lock() : nullptr;
    return label && !label->isHidden() ? label->text() : std::string("<none>");
  };
  auto lastId = [&] { return server.lastRequest("POST", path)->header("request-id"); };
  const struct {
    const char* name;
    FixtureServer::Fault fault;
    bool reopen;  // sent again by opening the page, else by the app's start
  } cases[] = {{"server error, page opens", FixtureServer::Fault::Status500, true},
               {"reply lost, app starts", FixtureServer::Fault::Drop, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    server.setFault("POST", path, c.fault);
    driver()->press({{"high", "141"}, {"low", "92"}, {"herad", "77"}});
    settleNetwork();
    runFor(0.2);
    EXPECT_EQ(hudError(), kKeptText);
    EXPECT_EQ(shownReading(), (std::vector<std::string>{"141", "92", "77"})) << "not the history's 120/80/70";
    EXPECT_EQ(mark(), "未上传");
    const std::string first = lastId();
    EXPECT_EQ(first.size(), 32u);
    const auto kept = fnd::readFile(QVCategory::appendDocumentDir(QVKeptReadings::kFileName));
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->find(first), std::string::npos) << *kept;

    // A second failed reading: both kept, the newest shown.
    driver()->press({{"high", "139"}, {"low", "90"}, {"herad", "75"}});
    settleNetwork();
    runFor(0.2);
    EXPECT_EQ(shownReading(), (std::vector<std::string>{"139", "90", "75"}));
    EXPECT_EQ(mark(), "2条未上传");
    const std::string second = lastId();
    EXPECT_NE(second, first);

    server.setFault("POST", path, FixtureServer::Fault::None);
    nav->popToRootViewController(false);
    settle();
    const std::size_t sent = uploadCount();
    if (c.reopen) {
      open();
    } else {
      QVUploadKeptReadings();
      settleNetwork();
      open();
    }
    settleNetwork();
    runFor(0.2);
    const auto all = server.requests();
    std::vector<std::string> resent;
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].method == "POST" && all[i].path == path) resent.push_back(all[i].header("request-id"));
    ASSERT_EQ(resent.size(), sent + 2);
    EXPECT_EQ((std::set<std::string>{resent[sent], resent[sent + 1]}), (std::set<std::string>{first, second}));
    EXPECT_TRUE(QVKeptReadings::ofSignedInUser().empty());
    EXPECT_EQ(mark(), "<none>");
    nav->popToRootViewController(false);
    settle();
  }

  // Another user's kept reading is neither shown nor sent; a damaged file holds none.
  server.setFault("POST", path, FixtureServer::Fault::Drop);
  open();
  driver()->press({{"high", "150"}, {"low", "95"}, {"herad", "80"}});
  settleNetwork();
  nav->popToRootViewController(false);
  settle();
  QVAccount::accountWithDict({{"token", "other"}, {"user_id", 8}, {"user_name", "小红"}})->save();
  server.setFault("POST", path, FixtureServer::Fault::None);
  const std::size_t before = uploadCount();
  open();
  settleNetwork();
  EXPECT_EQ(uploadCount(), before);
  EXPECT_EQ(mark(), "<none>");
  nav->popToRootViewController(false);
  settle();
  for (const std::string damage : {"", "[{\"user_id\":8,", "\x7f\x01rubbish", "{}"}) {
    ASSERT_TRUE(fnd::writeFileAtomically(QVCategory::appendDocumentDir(QVKeptReadings::kFileName), damage));
    EXPECT_TRUE(QVKeptReadings::ofSignedInUser().empty()) << damage;
  }
}

// A history reply that is refused, flagged or carries no object changes nothing; the refused and
// the empty ones say so, and with nothing shown yet a tap above the figures asks again.
TEST_F(BloodPressureTest, UnusableHistoryRepliesChangeNothingAndATapAsksAgain) {
  const json good = {{"hv", 150}, {"lv", 95}, {"hr", 80}, {"bps", json::array()}, {"hrs", json::array()}};
  struct Case {
    json reply;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{{"status", 0}, {"type", true}, {"result", good}}, ""},
      {{{"status", 410001}, {"msg", "未登录"}, {"result", good}}, "未登录"},
      {{{"status", 0}, {"result", json::array({good})}}, "网络不给力"},
      {{{"status", 0}, {"result", "150"}}, "网络不给力"},
      {{{"status", 0}}, "网络不给力"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.dump());
    ui::ProgressHUD::dismiss();
    runFor(1);
    server.on("GET", BloodPressureController::kHistoryPath, c.reply);
    int broadcasts = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        "bloodPressHeartRate", [&broadcasts](const fnd::Notification&) { ++broadcasts; });
    open();
    EXPECT_EQ(broadcasts, 0);
    EXPECT_FALSE(page->hasHistory());
    EXPECT_EQ(shownReading(), (std::vector<std::string>{"0", "0", "0"}));
    auto hud = ui::ProgressHUD::current();
    EXPECT_EQ(hud && ui::ProgressHUD::isVisible() ? hud->status() : "", c.said);
    EXPECT_EQ(QVLoadFailure::retryView(*table()) != nullptr, !c.said.empty());
    nav->popToRootViewController(false);
    settle();
  }

  server.setFault("GET", BloodPressureController::kHistoryPath, FixtureServer::Fault::Drop);
  open();
  ASSERT_TRUE(ui::ProgressHUD::current());
  EXPECT_EQ(ui::ProgressHUD::current()->status(), "网络不给力");
  ui::ProgressHUD::dismiss();
  runFor(1);
  server.setFault("GET", BloodPressureController::kHistoryPath, FixtureServer::Fault::None);
  server.on("GET", BloodPressureController::kHistoryPath, json{{"status", 0}, {"result", good}});
  const std::size_t before = historyCount();
  ASSERT_TRUE(headless->tapText(QVLoadFailure::kRetryText));
  runFor(0.5);
  settle();
  EXPECT_EQ(historyCount(), before + 1);
  EXPECT_EQ(shownReading(), (std::vector<std::string>{"150", "95", "80"}));
  EXPECT_FALSE(QVLoadFailure::retryView(*table())) << "the strip goes with the good reply";

  // Once shown, a failed reload keeps the figures and offers nothing in their place.
  server.setFault("GET", BloodPressureController::kHistoryPath, FixtureServer::Fault::Drop);
  page->requestIndicatorData();
  settle();
  EXPECT_EQ(shownReading(), (std::vector<std::string>{"150", "95", "80"}));
  EXPECT_FALSE(QVLoadFailure::retryView(*table()));
}

// Leaving the screen takes the tip bar off the window and drops the driver; the manual-record
// page is one such departure, and coming back starts over.
TEST_F(BloodPressureTest, ManualRecordPageAndLeavingTheScreen) {
  server.on("GET", "/page/device/hand.html", [](const FixtureServer::Request&) {
    return FixtureServer::Reply{200, "text/html; charset=utf-8", "<html><head><title>手动录入</title></head></html>"};
  });
  sim::setMeterOn(true);
  open();
  runFor(3);
  ASSERT_TRUE(driver());
  std::weak_ptr<Mhealth37> firstDriver = driver()->sharedAs<Mhealth37>();
  ASSERT_FALSE(firstDriver.expired());
  const std::size_t historyBefore = historyCount();

  auto outcome = headless->tapText("手动记录");
  ASSERT_TRUE(outcome) << outcome.why;
  runFor(0.5);  // the push slides in
  settle();
  auto top = nav->topViewController();
  ASSERT_NE(top, page);
  EXPECT_EQ(top->title(), "手动录入");
  EXPECT_TRUE(top->hidesBottomBarWhenPushed());
  ASSERT_TRUE(server.waitForRequests("GET", "/page/device/hand.html", 1));
  auto asked = server.lastRequest("GET", "/page/device/hand.html");
  EXPECT_EQ(asked->target, "/page/device/hand.html?token=" + std::string(bp_world::kToken));
  EXPECT_FALSE(tipBarInWindow());
  EXPECT_TRUE(firstDriver.expired()) << "the driver goes with the screen";
  EXPECT_FALSE(page->isPolling());

  // The meter was let go, so the new driver finds it again.
  nav->popViewController(false);
  settle();
  runFor(3);
  EXPECT_TRUE(tipBarInWindow());
  EXPECT_EQ(historyCount(), historyBefore + 1);
  ASSERT_TRUE(driver());
  EXPECT_EQ(tipLabel()->text(), "开始测量");

  nav->popViewController(false);
  settle();
  EXPECT_FALSE(tipBarInWindow());
  EXPECT_FALSE(driver());
}

// A kept reading sent again as the page opens may be delivered before the page's first layout; the
// history asked for on opening may not hold it, so it is asked for again all the same.
TEST_F(BloodPressureTest, AKeptReadingDeliveredBeforeTheFirstLayoutHasTheHistoryAskedAgain) {
  const std::string path = BloodPressureController::kUploadPath;
  open();
  server.setFault("POST", path, FixtureServer::Fault::Status500);
  driver()->press({{"high", "141"}, {"low", "92"}, {"herad", "77"}});
  settleNetwork();
  ASSERT_EQ(QVKeptReadings::ofSignedInUser().size(), 1u);
  server.setFault("POST", path, FixtureServer::Fault::None);
  nav->popToRootViewController(false);
  settle();

  const std::size_t before = historyCount();
  server.hold("GET", BloodPressureController::kHistoryPath);
  page = std::make_shared<BloodPressureController>();
  nav->pushViewController(page, false);
  settleReplies(1);  // the upload's reply, before any layout; the history still held
  EXPECT_TRUE(QVKeptReadings::ofSignedInUser().empty());
  server.unhold("GET", BloodPressureController::kHistoryPath);
  settle();
  EXPECT_EQ(historyCount(), before + 2) << "on opening, and once the reading was delivered";
  EXPECT_EQ(shownReading(), (std::vector<std::string>{"141", "92", "77"}));
}
