// The driver against the simulated meter, on the manual clock: finding and connecting, the
// measurement conversation, one report per result, losing the meter and Bluetooth.
#include "Device/Mhealth37.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "services/Bluetooth.h"

namespace {

namespace sim = svc::ble::sim;
using fnd::Json;

const std::string kResult137 = "aaaa020f0106" "00000000000000" "0089" "0056" "0049" "00";  // 137/86/73
const std::string kResult120 = "aaaa020f0106" "00000000000000" "0078" "0050" "0040" "00";  // 120/80/64
const std::string kDeviceInfo = "aaaa020a0403" "010150100c1f" "0007" "00";
const std::string kDeviceNo = "0037" "0001" "0080" "02" "0001" "0001" "0080" "16" "12" "31" "0007";
const std::string kProgress90 = "aaaa02080105" "00000000" "5a" "0000";

class Mhealth37DriverTest : public UiTest {
 protected:
  // Midday 15 June 2026 (UTC), so the meter's date reads the same in any zone a test runs in.
  Mhealth37DriverTest() : UiTest(1781524800.0) {}

  void SetUp() override {
    UiTest::SetUp();
    sim::reset();
  }
  void TearDown() override {
    driver.reset();
    sim::reset();
    UiTest::TearDown();
  }

  // Runs the chain of posted events to its end (each event may post the next) without moving the clock.
  static void settle() {
    for (int i = 0; i < 20; ++i) drain();
  }
  // A driver as the page makes it, recording what it reports.
  void makeDriver() {
    driver = std::make_shared<Mhealth37>();
    driver->press = [this](const Json& reading) { reports.push_back(reading); };
    driver->linkState = [this](const std::string& s) { links.push_back(s); };
  }
  std::string state() const { return driver->connectState().value_or("(none)"); }
  std::string progress() const { return fnd::textValue(driver->dataPro(), "Progress"); }
  bool everyNotifierOn() const {
    int notifiers = 0;
    for (auto& s : driver->periperal()->services())
      for (auto& c : s->characteristics())
        if (c->properties() & svc::ble::PropertyNotify) {
          ++notifiers;
          if (!c->isNotifying()) return false;
        }
    return notifiers > 0;
  }
  // A connected, subscribed driver.
  void connected() {
    sim::setMeterOn(true);
    makeDriver();
    settle();
    ASSERT_EQ(state(), "已连接到设备");
  }
  // The page's start: fresh dictionaries, then the commands.
  void measure() {
    driver->setDataPro(Json::object());
    driver->setArrrrrrrr(Json::object());
    driver->startMessure();
  }

  std::shared_ptr<Mhealth37> driver;
  std::vector<Json> reports;
  std::vector<std::string> links;
};

TEST_F(Mhealth37DriverTest, FindsConnectsAndSubscribes) {
  sim::setMeterOn(true);
  makeDriver();
  EXPECT_FALSE(driver->connectState());  // nothing until the manager reports
  EXPECT_TRUE(driver->dataPro().empty());
  settle();
  EXPECT_EQ(state(), "已连接到设备");
  ASSERT_TRUE(driver->periperal());
  EXPECT_EQ(driver->periperal()->name(), std::string(sim::kMeterName));
  EXPECT_EQ(driver->dataArr().size(), 1u);
  EXPECT_FALSE(driver->manger()->isScanning());
  EXPECT_TRUE(everyNotifierOn());
  EXPECT_EQ(links, std::vector<std::string>{"连接成功"});
  // Subscribing reads each characteristic once: no old reading is replayed.
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(driver->dataPro().empty());
}

TEST_F(Mhealth37DriverTest, WaitsScanningWhileNoMeterIsInRange) {
  makeDriver();
  runFor(5);
  EXPECT_EQ(state(), "蓝牙已打开，请扫描外设");
  EXPECT_TRUE(driver->manger()->isScanning());
  sim::setMeterOn(true);
  settle();
  EXPECT_EQ(state(), "已连接到设备");
}

TEST_F(Mhealth37DriverTest, AMeasurementEndsInOneReport) {
  connected();
  sim::setNextReading(137, 86, 73);
  measure();
  EXPECT_TRUE(sim::measuring());
  EXPECT_EQ(progress(), "");  // nothing before the first progress frame
  // The page's poll: the live pressure rises, then falls.
  std::vector<int> seen;
  for (int i = 0; i < 20 * 6 && reports.empty(); ++i) {
    runFor(0.05);
    if (!progress().empty() && (seen.empty() || seen.back() != std::stoi(progress())))
      seen.push_back(std::stoi(progress()));
  }
  ASSERT_GE(seen.size(), 10u);
  auto peak = std::max_element(seen.begin(), seen.end());
  EXPECT_GE(*peak, 137);
  EXPECT_NE(peak, seen.begin());
  EXPECT_LT(seen.back(), *peak);
  // The acknowledged result brings the device info, and with it the reading: once.
  ASSERT_EQ(reports.size(), 1u);
  const Json expected = {{"high", "137"},
                         {"low", "86"},
                         {"herad", "73"},
                         {"device_no", "0037" "0001" "0080" "02" "0001" "0001" "0080" "26" "06" "15" "1057"}};
  EXPECT_EQ(reports[0], expected);
  EXPECT_EQ(driver->arrrrrrrr(), expected);
  runFor(10);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_FALSE(sim::measuring());

  // The next measurement reports its own reading.
  sim::setNextReading(121, 79, 66);
  measure();
  runFor(10);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1]["high"], "121");
  EXPECT_EQ(reports[1]["herad"], "66");
}

TEST_F(Mhealth37DriverTest, DeviceInfoReportsOnlyAfterANewResult) {
  connected();
  // Device info before any result: nothing to report.
  ASSERT_TRUE(sim::sendFrame(kDeviceInfo));
  settle();
  EXPECT_TRUE(reports.empty());

  ASSERT_TRUE(sim::sendFrame(kResult137));
  settle();
  EXPECT_TRUE(reports.empty());  // the result alone is held, not reported
  EXPECT_EQ(driver->arrrrrrrr(), (Json{{"high", "137"}, {"low", "86"}, {"herad", "73"}}));
  ASSERT_TRUE(sim::sendFrame(kDeviceInfo));
  ASSERT_TRUE(sim::sendFrame(kDeviceInfo));  // the meter repeating itself
  settle();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (Json{{"high", "137"}, {"low", "86"}, {"herad", "73"}, {"device_no", kDeviceNo}}));

  // A new result replaces the old one whole; its device info reports it.
  ASSERT_TRUE(sim::sendFrame(kResult120 + kDeviceInfo));
  settle();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], (Json{{"high", "120"}, {"low", "80"}, {"herad", "64"}, {"device_no", kDeviceNo}}));
}

TEST_F(Mhealth37DriverTest, NotificationsHoldingSeveralFramesOrNone) {
  connected();
  struct Case {
    const char* name;
    std::string hex;
    std::string progress;  // dataPro's "Progress" afterwards
    Json held;             // arrrrrrrr afterwards
  };
  const Json none = Json::object();
  const std::vector<Case> cases = {
      {"progress then result", kProgress90 + kResult137, "90", {{"high", "137"}, {"low", "86"}, {"herad", "73"}}},
      {"garbage before a progress frame", "0102" + kProgress90, "90", none},
      {"a result of 21 bytes", kResult137 + "00", "", none},
      {"a progress frame of 12 bytes", kProgress90.substr(0, 24), "", none},
      {"no marker", "5c5c5c", "", none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    driver->setDataPro(Json::object());
    driver->setArrrrrrrr(Json::object());
    ASSERT_TRUE(sim::sendFrame(c.hex));
    settle();
    EXPECT_EQ(progress(), c.progress);
    EXPECT_EQ(driver->arrrrrrrr(), c.held);
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(Mhealth37DriverTest, StartWithoutAMeterOnlyScans) {
  makeDriver();
  settle();
  driver->manger()->stopScan();
  driver->startMessure();
  EXPECT_TRUE(driver->manger()->isScanning());
  EXPECT_TRUE(driver->dataArr().empty());
  EXPECT_FALSE(sim::measuring());
}

TEST_F(Mhealth37DriverTest, LosingTheMeter) {
  connected();
  // Lost while idle, back in range: no reconnection by itself (the scan ended with the find).
  sim::setMeterOn(false);
  settle();
  EXPECT_EQ(state(), "已断开连接");
  EXPECT_EQ(links, (std::vector<std::string>{"连接成功", "断开连接"}));
  sim::setMeterOn(true);
  runFor(5);
  EXPECT_EQ(state(), "已断开连接");
  EXPECT_EQ(driver->dataArr().size(), 1u);

  // The next start's scan finds it again; it stays listed once, so each command goes to it once.
  measure();
  settle();
  EXPECT_EQ(state(), "已连接到设备");
  ASSERT_EQ(driver->dataArr().size(), 1u);
  EXPECT_EQ(driver->dataArr()[0], driver->periperal());

  // Lost in the middle of a measurement: no reading.
  measure();
  runFor(1);
  ASSERT_TRUE(sim::measuring());
  ASSERT_FALSE(progress().empty());
  sim::setMeterOn(false);
  settle();
  EXPECT_EQ(state(), "已断开连接");
  EXPECT_FALSE(sim::measuring());
  runFor(10);
  EXPECT_TRUE(reports.empty());

  // That start's scan is still on and finds the meter when it returns; the next measurement reports.
  sim::setMeterOn(true);
  settle();
  EXPECT_EQ(state(), "已连接到设备");
  EXPECT_EQ(driver->dataArr().size(), 1u);
  measure();
  runFor(10);
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(Mhealth37DriverTest, TheFirstMeterWins) {
  sim::addMeter("Thermo-9");   // no "RBP" in its name
  sim::addMeter("rbp-lower");  // the test is case-sensitive
  sim::setMeterOn(true);       // "RBP-37A1"
  sim::addMeter("XRBP-2");
  makeDriver();
  runFor(3);
  ASSERT_TRUE(driver->periperal());
  EXPECT_EQ(driver->periperal()->name(), std::string(sim::kMeterName));
  EXPECT_EQ(driver->dataArr().size(), 1u);
  EXPECT_FALSE(driver->manger()->isScanning());
  EXPECT_EQ(links, std::vector<std::string>{"连接成功"});
}

TEST_F(Mhealth37DriverTest, FailedConnection) {
  sim::setMeterOn(true);
  makeDriver();
  // The meter goes away between being heard and the connection.
  driver->linkState = [this](const std::string& s) {
    links.push_back(s);
    if (s == "连接成功") sim::setMeterOn(false);
  };
  settle();
  EXPECT_EQ(state(), "连接失败");
  EXPECT_EQ(links, (std::vector<std::string>{"连接成功", "连接失败"}));
}

TEST_F(Mhealth37DriverTest, BluetoothOffAndOn) {
  sim::setPoweredOn(false);
  sim::setMeterOn(true);
  makeDriver();
  runFor(2);
  EXPECT_EQ(state(), "蓝牙已关闭");
  EXPECT_FALSE(driver->periperal());
  sim::setPoweredOn(true);
  settle();
  EXPECT_EQ(state(), "已连接到设备");

  // Off in the middle of a measurement: no reading, and the state says why.
  measure();
  runFor(1);
  ASSERT_TRUE(sim::measuring());
  sim::setPoweredOn(false);
  runFor(10);
  EXPECT_EQ(state(), "蓝牙已关闭");
  EXPECT_EQ(links.back(), "断开连接");
  EXPECT_TRUE(reports.empty());
  EXPECT_FALSE(sim::measuring());
}

TEST_F(Mhealth37DriverTest, DroppingTheDriverFreesTheMeter) {
  connected();
  measure();
  runFor(1);
  ASSERT_TRUE(sim::measuring());
  driver.reset();
  settle();
  EXPECT_FALSE(sim::measuring());
  // The page's next visit finds the meter advertising again.
  makeDriver();
  settle();
  EXPECT_EQ(state(), "已连接到设备");
  EXPECT_TRUE(reports.empty());
}

}  // namespace
