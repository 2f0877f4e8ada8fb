/*
 * Drives the host's overlays through the headless screen and checks both what the user sees and
 * what the callers are told. The overlays are a timed banner, a share sheet that answers with the
 * code of the tapped button, a push menu that delivers the chosen JSON payload, a device menu that
 * switches the simulated meter and Bluetooth and holds sample pictures to the camera, and a
 * message that reports how a share ended. Each test shows an overlay with a host call, then finds
 * or taps its text through headless. It then checks the host's is…Showing query and the state the
 * tap changed. Time moves only through headless->wait, so lifetimes are checked on either side of
 * their deadline.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "HostTestSupport.h"
#include "services/Bluetooth.h"
#include "services/Camera.h"
#include "services/Photos.h"
#include "services/Share.h"
#include "services/SimulatedMeter.h"

TEST_F(HostTest, BannerShowsItsTextAtTheTopForAFewSeconds) {
  // Three seconds of life: the checks at 2.9 s and at 3.1 s (2.9 + 0.2) fall on either side of
  // that deadline.
  host::showBanner("该喝水啦", 3);
  auto* text = headless->findText("该喝水啦");
  ASSERT_TRUE(text);
  auto r = host::Headless::visibleRect(*text);
  ASSERT_TRUE(r);
  // A maxY under 100 points keeps the whole banner within the top band of the screen.
  EXPECT_LT(r->maxY(), 100) << "at the top of the screen";
  // A tap on text outside the banner must still reach the screen beneath it, so the banner does
  // not swallow the window's touches.
  EXPECT_TRUE(headless->tapText("登录")) << "the screen below the banner still works";
  EXPECT_EQ(loginTaps, 1);
  headless->wait(2.9);
  EXPECT_TRUE(host::isBannerShowing());
  headless->wait(0.2);
  EXPECT_FALSE(host::isBannerShowing());
  EXPECT_FALSE(headless->findText("该喝水啦"));

  // Two banners shown back to back: only the second may remain, and tapping its text dismisses it.
  host::showBanner("第一条");
  host::showBanner("第二条");
  EXPECT_FALSE(headless->findText("第一条")) << "a newer banner replaces the old one";
  ASSERT_TRUE(headless->tapText("第二条"));
  EXPECT_FALSE(host::isBannerShowing()) << "a tap takes it away";
}

TEST_F(HostTest, ShareSheetAnswersWithTheButtonTapped) {
  // Each case pairs a request kind with the sheet title it must show, the button to tap and the
  // code the callback must receive.
  struct Case {
    svc::ShareRequest::Kind kind;
    const char* title;
    const char* button;
    int code;
  };
  const Case cases[] = {
      {svc::ShareRequest::Kind::Share, "分享到微信朋友圈", "分享", svc::ShareCode::Success},
      {svc::ShareRequest::Kind::Share, "分享到微信朋友圈", "取消", svc::ShareCode::Cancelled},
      {svc::ShareRequest::Kind::SignIn, "使用微信好友登录", "同意", svc::ShareCode::Success},
  };
  for (const auto& c : cases) {
    svc::ShareRequest request;
    request.kind = c.kind;
    // Sign-in requests go to wxsession and shares to wxtimeline, which gives the titles the cases
    // expect.
    request.platform = c.kind == svc::ShareRequest::Kind::SignIn ? "wxsession" : "wxtimeline";
    request.content.title = "我的运动记录";
    int answered = 0, code = 0;
    // The callback counts its calls, so a sheet that answered twice, or not at all, fails the
    // check below.
    host::presentShareSheet(request, [&](int k) { ++answered, code = k; });
    EXPECT_TRUE(headless->findText(c.title)) << c.title;
    ASSERT_TRUE(headless->tapText(c.button));
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(host::isShareSheetShowing());
  }
  // A sheet over a sheet: the first is answered as cancelled.
  svc::ShareRequest request;
  request.platform = "qq";
  int first = 0, second = 0;
  // Presenting a second sheet answers the first one at once with Cancelled. The second stays
  // pending with its code still 0 until resetOverlays cancels it.
  host::presentShareSheet(request, [&](int k) { first = k; });
  host::presentShareSheet(request, [&](int k) { second = k; });
  EXPECT_EQ(first, svc::ShareCode::Cancelled);
  EXPECT_EQ(second, 0);
  host::resetOverlays();
  EXPECT_EQ(second, svc::ShareCode::Cancelled) << "every operation is answered exactly once";
}

TEST_F(HostTest, PushMenuDeliversTheChosenPayload) {
  fnd::Json delivered;
  // Each demo push is a menu title and a JSON string. The delivered value compares equal to a
  // parsed Json object, so the menu parses the string before delivering it.
  host::setDemoPushes({{"系统消息", R"({"type":"14"})"}, {"健康助手", R"({"type":"12","url":"/a/"})"}});
  host::showPushMenu([&](const fnd::Json& p) { delivered = p; });
  ASSERT_TRUE(headless->tapText("健康助手"));
  EXPECT_EQ(delivered, (fnd::Json{{"type", "12"}, {"url", "/a/"}}));
  EXPECT_FALSE(host::isPushMenuShowing());
  // Reopened with the same callback to check that "关闭" closes the menu without a choice.
  host::showPushMenu([&](const fnd::Json& p) { delivered = p; });
  ASSERT_TRUE(headless->tapText("关闭"));
  EXPECT_FALSE(host::isPushMenuShowing());
}

TEST_F(HostTest, DeviceMenuSwitchesTheMeterAndBluetoothSetsTheReadingAndHoldsPictures) {
  auto pictures = svc::camera::samplePictures();
  ASSERT_FALSE(pictures.empty());
  // The expected order is: the meter switch, the Bluetooth switch, three readings written as
  // sys/dia/pulse, then one entry per sample picture named by its file stem.
  auto entries = host::deviceMenuEntries();
  std::vector<std::string> titles;
  for (auto& e : entries) titles.push_back(e.title);
  std::vector<std::string> want{"打开血压计", "关闭蓝牙", "118/76/72", "137/86/73", "165/102/88"};
  for (auto& p : pictures) want.push_back(p.stem().string());
  EXPECT_EQ(titles, want);

  // Every entry fits on the screen.
  host::showDeviceMenu();
  for (auto& t : want) {
    auto* v = headless->findText(t);
    ASSERT_TRUE(v) << t;
    EXPECT_TRUE(host::Headless::visibleRect(*v)) << t;
  }
  // Each tap closes the menu, so it is reopened before every choice. The switch titles follow the
  // state: once the meter is on, the entry offers to close it.
  ASSERT_TRUE(headless->tapText("打开血压计"));
  EXPECT_TRUE(svc::ble::sim::meterOn());
  EXPECT_FALSE(host::isDeviceMenuShowing());
  EXPECT_TRUE(headless->findText("血压计已打开"));

  host::showDeviceMenu();
  ASSERT_TRUE(headless->tapText("137/86/73"));
  auto r = svc::ble::sim::nextReading();
  // The reading picked in the menu becomes the simulated meter's next measurement, in the order
  // sys, dia, pulse.
  EXPECT_EQ((std::vector{r.sys, r.dia, r.pulse}), (std::vector{137, 86, 73}));
  host::showDeviceMenu();
  ASSERT_TRUE(headless->tapText("关闭血压计"));
  EXPECT_FALSE(svc::ble::sim::meterOn());
  host::showDeviceMenu();
  ASSERT_TRUE(headless->tapText("关闭蓝牙"));
  EXPECT_FALSE(svc::ble::sim::poweredOn());
  host::showDeviceMenu();
  ASSERT_TRUE(headless->tapText("打开蓝牙"));
  EXPECT_TRUE(svc::ble::sim::poweredOn());

  // A running capture session with a QR/EAN13 metadata output plays the part of an app that is
  // scanning. Tapping a picture entry holds that picture up to it.
  auto catcher = std::make_shared<CodeCatcher>();
  auto session = std::make_shared<svc::camera::CaptureSession>();
  session->addInput(svc::camera::CaptureDeviceInput::make(svc::camera::CaptureDevice::defaultVideoDevice()));
  auto output = std::make_shared<svc::camera::MetadataOutput>();
  session->addOutput(output);
  output->setDelegate(catcher);
  output->setMetadataObjectTypes({svc::camera::CodeType::QR, svc::camera::CodeType::EAN13});
  session->startRunning();
  host::showDeviceMenu();
  ASSERT_TRUE(headless->tapText(pictures.front().stem().string()));
  // The report arrives after the tap, so the clock is moved 0.1 s before counting reports.
  headless->wait(0.1);
  ASSERT_EQ(catcher->reports.size(), 1u);
  // The expected report is whatever decode finds in the same picture for the output's types, so
  // the check does not depend on the picture's content.
  EXPECT_EQ(catcher->reports[0], svc::camera::decode(*svc::Photos::pick(pictures.front()), output->metadataObjectTypes()));
  session->stopRunning();

  host::showDeviceMenu();
  ASSERT_TRUE(headless->tapText("关闭"));
  EXPECT_FALSE(host::isDeviceMenuShowing());
}

// The app shows nothing after a share, so the stand-in says what it did, low on the screen,
// without taking taps from the screen below.
TEST_F(HostTest, TheShareStandInSaysWhatItDid) {
  struct Case {
    bool withSheet;
    const char* platform;
    const char* button;  // on the sheet; none: the headless outcome
    const char* says;
  };
  const Case cases[] = {
      {false, "wxsession", nullptr, "已分享到微信好友"},
      {true, "wxtimeline", "分享", "已分享到微信朋友圈"},
      {true, "qzone", "取消", "已取消分享"},
  };
  svc::Share::setWechat("wxdemo", "secret", "http://127.0.0.1/share");
  svc::Share::setQQ("1000", "key", "http://127.0.0.1/share");
  for (const auto& c : cases) {
    // connectShareLayer(false) lets the post finish without a sheet (the headless outcome). With
    // true, the sheet appears and the case's button is tapped on it.
    host::connectShareLayer(c.withSheet);
    int code = 0;
    svc::Share::post(c.platform, {"标题", "正文", "", ""}, [&](int k) { code = k; });
    if (c.button) {
      ASSERT_TRUE(headless->tapText(c.button)) << c.platform;
    }
    // The answer and the message come a moment after the post or the tap, hence the 0.1 s wait
    // before code is checked.
    headless->wait(0.1);
    ASSERT_NE(code, 0) << c.platform;
    auto* said = headless->findText(c.says);
    ASSERT_TRUE(said) << c.says;
    auto r = host::Headless::visibleRect(*said);
    ASSERT_TRUE(r);
    // A minY above 400 keeps the message in the lower part of the screen, well clear of banners,
    // which are checked to end above 100.
    EXPECT_GT(r->minY(), 400) << "low on the screen, clear of the banners";
    host::disconnectShareLayer();
  }
  // shareResultText turns a record into its message without showing anything. For NotInstalled the
  // message names the platform.
  svc::ShareRecord missing{"qq", {}, 0, svc::ShareCode::NotInstalled};
  EXPECT_EQ(host::shareResultText(missing), "未安装QQ");

  host::showShareResult({"wxsession", {}, 0, svc::ShareCode::Success});
  auto* said = headless->findText("已分享到微信好友");
  ASSERT_TRUE(said);
  auto r = host::Headless::visibleRect(*said);
  ASSERT_TRUE(r);
  // hitTest at the message's centre must return some other view, which shows that touches pass
  // through the message.
  EXPECT_NE(ui::Application::shared().hitTest(r->center()), said) << "taps go through the message";
  // Waiting just past kShareResultSeconds must take the message away.
  headless->wait(host::kShareResultSeconds + 0.1);
  EXPECT_FALSE(host::isShareResultShowing());
}
