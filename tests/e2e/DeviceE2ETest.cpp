// Blood pressure and devices against the stand-in server's demo world, in China time: a reading
// from the simulated meter taken on the blood-pressure page and stored once; a partner bound
// through its authorisation page from the device list; codes held to the camera stand-in and the
// pages they open.
#include "E2ESupport.h"
#include "FaultProxy.h"

#include "services/CodeImages.h"

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::textOf;
using screen::shownOf;
using screen::title;

// The demo world's sleep app: unbound, its return link carries a longer name ending in its own
// param_name before the code ("xcode=1&code=…").
const int kSleepApp = 1203002;

// What the list row of that partner's name shows on its button ("<no row>" without the row).
std::string rowButton(const std::string& dump, const std::string& name) {
  for (const auto& n : shownOf(dump, "deviceName")) {
    if (n.text != name) continue;
    for (const auto& b : shownOf(dump, "bindingBtn"))
      if (b.frame.y <= n.frame.y + n.frame.h && b.frame.y + b.frame.h >= n.frame.y) return b.text;
    return "<no button>";
  }
  return "<no row>";
}

bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class DeviceE2ETest : public AppE2ETest {
 protected:
  DeviceE2ETest() { childEnv["TZ"] = "Asia/Shanghai"; }
  void SetUp() override {
    AppE2ETest::SetUp();
    childEnv["BEXO_PARTNER"] = serverAddress();
  }

  // A QR code of the text, as a picture file to hold to the camera.
  std::string qrPicture(const std::string& name, const std::string& text) {
    const std::string png = svc::camera::qrCodePng(text);
    EXPECT_FALSE(png.empty()) << text;
    const fs::path file = tmp / name;
    std::ofstream(file, std::ios::binary) << png;
    return file.string();
  }
};

TEST_F(DeviceE2ETest, MeterReadingShowsLiveThenStoredOnceAndManualRecordOpens) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string user = std::to_string(kDemoUser);
  const std::string lastBefore = db.value("SELECT COALESCE(MAX(id), 0) FROM bp_readings");
  ASSERT_NE(db.value("SELECT COUNT(*) FROM bp_readings WHERE user_id = " + user), "0") << "the demo history";

  AppRun r = app("home", kToDiscovery +
                             // The meter tile: the left half of the two-service row.
                             "tap 血压管理\nwait-for 请您链接设备 30\n" + kSettle + "dump\n" +
                             "meter reading 137 86 73\nmeter on\nwait-for 开始测量 30\n" + kSettle + "dump\n" +
                             "# the meter measures for 4.6 s on the app's clock\n"
                             "tap 开始测量\nwait 1.5\ndump\n"
                             "wait 6\n" + kSettle + "dump\n" +
                             "tap 手动记录\nwait-for 最近的血压记录： 30\n" + kSettle + "dump\n" + kBackAndSettle +
                             // Back on the page: a new search finds the meter again, which must
                             // not hand in the old reading a second time.
                             "wait-for 开始测量 30\nwait 2\n" + kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 6u);
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 6 + std::size_t(i)]; };

  // No meter yet: the prompt in the header and the tip bar.
  const std::string& prompt = mine(0);
  EXPECT_TRUE(contains(prompt, title("血压管理"))) << prompt;
  EXPECT_EQ(textOf(prompt, "currentStatues"), "请您链接设备") << prompt;
  EXPECT_TRUE(contains(textOf(prompt, "label"), "支持绑定37血压计")) << prompt;
  EXPECT_TRUE(contains(prompt, "\"手动记录\"")) << prompt;

  // Connected: ready to measure.
  const std::string& ready = mine(1);
  EXPECT_EQ(textOf(ready, "label"), "开始测量") << ready;
  EXPECT_EQ(textOf(ready, "currentStatues"), "链接成功,准备测量") << ready;

  // Measuring: the cuff's live pressure, the last reading covered.
  const std::string& measuring = mine(2);
  const std::string live = textOf(measuring, "processLabel");
  EXPECT_TRUE(allDigits(live) && live != "0") << "live pressure " << live << "\n" << measuring;
  EXPECT_TRUE(contains(measuring, "#coverView")) << measuring;

  // The reading in the measuring cell, as the server gives it back.
  const std::string& done = mine(3);
  EXPECT_EQ(textOf(done, "highLabel"), "137") << done;
  EXPECT_EQ(textOf(done, "lowLabel"), "86") << done;
  EXPECT_EQ(textOf(done, "heartRateLabel"), "73") << done;
  EXPECT_FALSE(contains(done, "#coverView")) << done;

  // The manual record page: the server's page for the signed-in user.
  const std::string& manual = mine(4);
  EXPECT_TRUE(contains(manual, title("手动录入"))) << manual;
  EXPECT_TRUE(contains(manual, "收缩压 137 舒张压 86\u00a0mmHg 心率 73\u00a0次/分")) << manual;
  EXPECT_FALSE(contains(manual, "请先登录")) << manual;

  const std::string& again = mine(5);
  EXPECT_TRUE(contains(again, title("血压管理"))) << again;
  EXPECT_EQ(textOf(again, "highLabel"), "137") << again;

  // Exactly one new reading, the demo user's, with the meter's values.
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM bp_readings WHERE id > " + lastBefore), "1");
  auto stored = db.row("SELECT user_id, hv, lv, hr FROM bp_readings WHERE id > " + lastBefore, 4);
  ASSERT_TRUE(stored) << "no reading stored";
  EXPECT_EQ(*stored, (std::vector<std::string>{user, "137", "86", "73"}));
}

// The meter's upload through the fault proxy: a reading the server did not answer for stays on
// the phone, marked, and goes up again, stored once.
class KeptReadingE2ETest : public DeviceE2ETest {
 protected:
  void SetUp() override {
    DeviceE2ETest::SetUp();
    if (HasFatalFailure()) return;
    db = std::make_unique<Database>(tmp / "server.sqlite");
    ASSERT_TRUE(db->isOpen());
    proxy = std::make_unique<FaultProxy>("127.0.0.1", port);
    ASSERT_TRUE(proxy->listening());
    appServer = proxy->baseUrl();
    lastBefore = db->value("SELECT COALESCE(MAX(id), 0) FROM bp_readings");
  }
  void TearDown() override {
    proxy.reset();
    db.reset();
    DeviceE2ETest::TearDown();
  }
  // The readings stored since the test began, "hv/lv/hr" each.
  std::string storedSince() {
    return db->value("SELECT COALESCE(GROUP_CONCAT(hv || '/' || lv || '/' || hr), '') FROM bp_readings WHERE id > " +
                     lastBefore);
  }
  // The request ids the uploads carried, in order.
  std::vector<std::string> uploadIds() {
    std::vector<std::string> ids;
    for (const auto& call : proxy->calls("POST", "/rest/3.0/device/indicator/bp/")) {
      const auto at = call.request.find("\r\nrequest-id: ");
      ids.push_back(at == std::string::npos ? ""
                                            : call.request.substr(at + 14, call.request.find("\r\n", at + 2) - at - 14));
    }
    return ids;
  }

  // From the discovery tab: the page, a measurement of 141/92/77 whose upload fails.
  const std::string measure =
      "tap 血压管理\nwait-for 请您链接设备 30\n" + kSettle + "meter reading 141 92 77\nmeter on\nwait-for 开始测量 30\n" +
      kSettle + "tap 开始测量\nwait-for 网络不给力，测量结果已保存，稍后自动上传 20\nwait-idle 15\ndump\n";
  const std::string reopen = "tap 血压管理\nwait 2\nwait-idle 15\n" + kSettle + "dump\n";

  std::unique_ptr<Database> db;
  std::unique_ptr<FaultProxy> proxy;
  std::string lastBefore;
};

TEST_F(KeptReadingE2ETest, AReadingAnswered502IsShownUnsentAndStoredOnceWhenThePageOpensAgain) {
  proxy->setRule(FaultProxy::writes({FaultProxy::Action::Fail}, 1, "/device/indicator/bp/"));
  AppRun r = app("home", kToDiscovery + measure + "wait 3\n" + kSettle + kBack + reopen);
  ASSERT_EQ(r.code, 0) << r.err << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 2u);
  const std::string &failed = dumps[dumps.size() - 2], &stored = dumps.back();
  EXPECT_EQ(textOf(failed, "pendingLabel"), "未上传") << failed;
  EXPECT_EQ(textOf(failed, "highLabel"), "141") << failed;
  EXPECT_EQ(textOf(failed, "lowLabel"), "92");
  EXPECT_EQ(textOf(failed, "heartRateLabel"), "77");
  EXPECT_FALSE(contains(stored, "#pendingLabel")) << stored;
  EXPECT_EQ(textOf(stored, "highLabel"), "141") << stored;
  EXPECT_EQ(storedSince(), "141/92/77");
  EXPECT_EQ(uploadIds().size(), 2u);
}

TEST_F(KeptReadingE2ETest, AReadingWhoseReplyWasLostGoesUpAgainAfterARestartAndIsStoredOnce) {
  proxy->setRule(FaultProxy::writes({FaultProxy::Action::Drop}, 1, "/device/indicator/bp/"));
  AppRun first = app("home", kToDiscovery + measure);
  ASSERT_EQ(first.code, 0) << first.err;
  const auto dumps = dumpsOf(first.out);
  ASSERT_FALSE(dumps.empty());
  EXPECT_EQ(textOf(dumps.back(), "pendingLabel"), "未上传") << dumps.back();
  EXPECT_EQ(storedSince(), "141/92/77") << "the server had it; its reply was lost";

  // The next start sends it again as the same submission.
  AppRun again = app("home", "wait-for 健走 30\nwait-idle 15\n" + kSettle + "tap 发现\nwait-for 健康小助手 30\n" + kSettle + reopen);
  ASSERT_EQ(again.code, 0) << again.err;
  const std::string page = dumpsOf(again.out).back();
  EXPECT_FALSE(contains(page, "#pendingLabel")) << page;
  EXPECT_EQ(textOf(page, "highLabel"), "141") << page;
  EXPECT_EQ(storedSince(), "141/92/77");
  const auto ids = uploadIds();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0].size(), 32u);
  EXPECT_EQ(ids[1], ids[0]);
}

TEST_F(DeviceE2ETest, PartnerBoundThroughItsPageShowsBoundOnTheNextVisit) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string bound = "SELECT COUNT(*) FROM user_devices WHERE user_id = " + std::to_string(kDemoUser) +
                            " AND did = " + std::to_string(kSleepApp);
  ASSERT_EQ(db.value(bound), "0");
  const std::string name = db.value("SELECT name FROM devices WHERE id = " + std::to_string(kSleepApp));
  ASSERT_EQ(name, "好眠");

  const std::string toList = "tap 328 640\nwait-for 设备&app 30\n" + kSettle +
                             "tap 设备&app\nwait-for 设备&app管理 30\n" + kSettle;
  AppRun r = app("home", kSignInDemoUser + kPastSignInMessage + kSettle + toList + "dump\n" +
                             // The first group opens closed; the sleep group opens on a tap.
                             "tap 步数\n" + kSettle + "tap 睡眠\n" + kSettle + "dump\n" +
                             "tap " + name + "\nwait-for #devicedescLabel 30\n" + kSettle + "dump\n" +
                             "tap 立即绑定\nwait-for 同意授权 30\n" + kSettle + "dump\n" +
                             "tap 同意授权\nwait-for 绑定成功 30\ndump\n"
                             "# the page goes back to the list a second after the reply\n"
                             "wait-for 设备&app管理 10\n" + kSettle + "dump\n" +
                             // A new visit.
                             kBackAndSettle + "tap 设备&app\nwait-for 设备&app管理 30\n" + kSettle + "tap 步数\n" +
                             kSettle + "tap 睡眠\n" + kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 7u);
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 7 + std::size_t(i)]; };

  // The groups under their names; the first one open with its partners.
  const std::string& list = mine(0);
  EXPECT_TRUE(contains(list, title("设备&app管理"))) << list;
  std::vector<std::string> groups;
  for (const auto& g : shownOf(list, "typeNameLabel")) groups.push_back(g.text);
  ASSERT_GE(groups.size(), 3u) << list;
  EXPECT_EQ(std::vector<std::string>(groups.begin(), groups.begin() + 3),
            (std::vector<std::string>{"步数", "跑步", "睡眠"}));
  EXPECT_FALSE(shownOf(list, "deviceName").empty()) << "the first group opens with its rows\n" << list;

  const std::string& sleep = mine(1);
  EXPECT_EQ(rowButton(sleep, name), "去绑定") << sleep;
  EXPECT_EQ(rowButton(sleep, "眠眠睡眠带"), "已绑定") << sleep;

  const std::string& detail = mine(2);
  EXPECT_TRUE(contains(detail, title(name))) << detail;
  EXPECT_EQ(textOf(detail, "deviceTitle"), name) << detail;

  const std::string& partnerPage = mine(3);
  EXPECT_TRUE(contains(partnerPage, title(name + "授权"))) << partnerPage;

  // The code caught from the return link bound the partner; the message shows, the list returns.
  EXPECT_TRUE(contains(mine(4), "\"绑定成功\"")) << mine(4);
  EXPECT_TRUE(contains(mine(5), title("设备&app管理"))) << mine(5);
  EXPECT_EQ(db.value(bound), "1");
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM device_codes WHERE did = " + std::to_string(kSleepApp) + " AND used = 1"),
            "1");

  EXPECT_EQ(rowButton(mine(6), name), "已绑定") << mine(6);
}

TEST_F(DeviceE2ETest, ScannedCodesOpenTheirPagesAndBackTurnsTheCameraOff) {
  const std::string marked = qrPicture("hand.png", "<quovia>" + serverAddress() + "/page/device/hand.html");
  const std::string aio = qrPicture("aio.png", "<quovia>aio011001#v120&m=3");
  const std::string plain = "<b>血压</b> 137/86 <script>alert(1)</script>";
  const std::string text = qrPicture("text.png", plain);

  // The scan button on the right of the discovery tab's bar.
  const std::string scan = "tap 351 42\nwait-for 扫一扫 30\n" + kSettle;
  auto scanned = [&](const std::string& picture) {
    return scan + "camera " + picture + "\n" + kSettle + "dump\n" + kBackAndSettle;
  };
  AppRun r = app("home", kToDiscovery + scanned(marked) + scanned(aio) + scanned(text) + scan + "dump\n" +
                             "tap #backBtn\n" + kSettle + "dump\ncamera " + aio + "\n" + kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 6u);
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 6 + std::size_t(i)]; };

  // A marked link to the server's own page goes with the token: the user's readings, no sign-in.
  const std::string& hand = mine(0);
  EXPECT_TRUE(contains(hand, title("手动录入"))) << hand;
  EXPECT_TRUE(contains(hand, "最近的血压记录：")) << hand;
  EXPECT_FALSE(contains(hand, "请先登录")) << hand;

  // The all-in-one code: the server's scan page of that station with the code's value.
  const std::string& station = mine(1);
  EXPECT_TRUE(contains(station, title("社区健康一体机"))) << station;
  EXPECT_TRUE(contains(station, "一体机编号：1001")) << station;
  EXPECT_TRUE(contains(station, "测量值（v）：120")) << station;
  EXPECT_TRUE(contains(station, "m = 3")) << station;
  EXPECT_FALSE(contains(station, "请先登录")) << station;

  // Plain text is shown as written, markup and all.
  const std::string& shown = mine(2);
  EXPECT_TRUE(contains(shown, title("扫一扫"))) << shown;
  EXPECT_TRUE(contains(shown, "<b>血压</b> 137/86 <script>alert(1)</script>")) << shown;

  // The scanner with its camera running, then back: gone, and a code held up opens nothing.
  const std::string& scanner = mine(3);
  EXPECT_TRUE(contains(scanner, title("扫一扫"))) << scanner;
  EXPECT_TRUE(contains(scanner, "#previewLayer")) << scanner;
  for (int i : {4, 5}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(contains(mine(i), title("发现"))) << mine(i);
    EXPECT_FALSE(contains(mine(i), "#previewLayer")) << mine(i);
    EXPECT_FALSE(contains(mine(i), "社区健康一体机")) << mine(i);
  }
}

}  // namespace
