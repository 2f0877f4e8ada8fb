/*
 * Drives the fixture's screen through host::Headless the way a script would: taps by text,
 * identifier or point, typing, swipes, waits, dumps, PNG shots and pushed notifications. Each step
 * returns an Outcome whose ok says whether it could be done and whose why says why not. Timers
 * advance on the fixture's manual clock. Two tests use a Gate opened from the host's frame hook so
 * that a change from another thread arrives only after a wait has looked once.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

#include "Gate.h"
#include "HostTestSupport.h"
#include "PixelCompare.h"

using host::Outcome;

// (80,120) falls inside loginBtn's frame, 20..140 by 100..140, so all three taps reach it.
// (300,20) lands only on the plain root view, which still counts as a tap that was done.
TEST_F(HostTest, TapsByTextIdentifierAndPointReachTheButton) {
  EXPECT_TRUE(headless->tapText("登录"));
  EXPECT_TRUE(headless->tapIdentifier("loginBtn"));
  EXPECT_TRUE(headless->tap({80, 120}));
  EXPECT_EQ(loginTaps, 3);
  EXPECT_TRUE(headless->tap({300, 20}));  // on nothing that reacts
  EXPECT_EQ(loginTaps, 3);
}

TEST_F(HostTest, StepsThatCannotBeDoneSayWhy) {
  struct Case {
    Outcome outcome;
    const char* why;
  };
  // The initialisers run every step, in order, before any is checked, so a failed step that still
  // tapped something would show in loginTaps at the end.
  const Case cases[] = {
      {headless->tapText("注册"), "no visible view shows \"注册\""},          // hidden
      {headless->tapText("藏起来"), "no visible view shows \"藏起来\""},      // clipped away
      {headless->tapText("不存在"), "no visible view shows \"不存在\""},
      {headless->tapIdentifier("registerBtn"), "no visible view has the identifier #registerBtn"},
      {headless->tap({400, 10}), "outside the screen"},
      {headless->type("123"), "nothing takes text input"},
      {headless->pressReturn(), "nothing takes text input"},
      {headless->deliverRemoteNotification(fnd::Json::array()), "JSON object"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.outcome.ok) << c.why;
    EXPECT_NE(c.outcome.why.find(c.why), std::string::npos) << c.outcome.why;
  }
  EXPECT_EQ(loginTaps, 0);
}

TEST_F(HostTest, TheFrontmostOfSeveralMatchesIsTapped) {
  int back = 0, front = 0;
  auto b1 = std::make_shared<ui::Button>(ui::Rect{20, 420, 100, 40});
  b1->setTitle("确定");
  b1->addAction([&](ui::Control&) { ++back; }, ui::ControlEvents::TouchUpInside);
  auto b2 = std::make_shared<ui::Button>(ui::Rect{200, 420, 100, 40});
  b2->setTitle("确定");
  b2->setIdentifier("ok");
  b2->addAction([&](ui::Control&) { ++front; }, ui::ControlEvents::TouchUpInside);
  window->addSubview(b2);
  window->insertSubview(b1, 0);  // b1 under the root view's subtree, b2 above it
  // Both buttons show 确定, and only b2, added last above the root view, is counted, so the
  // frontmost match wins.
  ASSERT_TRUE(headless->tapText("确定"));
  EXPECT_EQ(front, 1);
  EXPECT_EQ(back, 0);
  // Trimmed blanks still match.
  ASSERT_TRUE(headless->tapText(" 确定 "));
  EXPECT_EQ(front, 2);
}

TEST_F(HostTest, TypingGoesToTheFieldBeingEditedAndReturnEndsIt) {
  ASSERT_TRUE(headless->tapIdentifier("phone"));
  ASSERT_TRUE(phone->isFirstResponder());
  // Typing appends to the first responder's text, so the two calls give 11 digits.
  ASSERT_TRUE(headless->type("1380000"));
  ASSERT_TRUE(headless->type("0000"));
  EXPECT_EQ(phone->text(), "13800000000");
  // Removes the last character, leaving 10 digits.
  ASSERT_TRUE(headless->deleteBackward());
  EXPECT_EQ(phone->text(), "1380000000");
  // Return fires the field's EditingDidEndOnExit action, which is counted in returns.
  ASSERT_TRUE(headless->pressReturn());
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(phone->text(), "1380000000") << "return inserts nothing";
}

TEST_F(HostTest, DumpListsVisibleViewsIndentedWithFramesAndTexts) {
  login->setTitle("登 \"录\"");
  std::string dump = headless->dump();
  // Children are indented two spaces per level and frames are in screen points: the strip's label
  // at (10,10) shows at (10,310). Quotes in a title are escaped with backslashes.
  const char* expected[] = {
      "Window (0,0,375,667)\n",
      "  View #root (0,0,375,667)\n",
      "    Label #title (20,40,200,30) \"你好\"\n",
      "    Button #loginBtn (20,100,120,40) \"登 \\\"录\\\"\"\n",
      "    TextField #phone (20,160,300,40)\n",
      "    View #strip (0,300,375,100)\n",
      "      Label (10,310,100,20) \"看得见\"\n",
      "    View #pad (0,500,375,100)\n",
  };
  // Each line is searched from the end of the previous match, so a missing or reordered line
  // fails.
  std::size_t at = 0;
  for (const char* line : expected) {
    auto found = dump.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "in:\n" << dump;
    at = found + std::string(line).size();
  }
  EXPECT_EQ(dump.find("注册"), std::string::npos) << "hidden views are left out";
  EXPECT_EQ(dump.find("藏起来"), std::string::npos) << "clipped views are left out";
  EXPECT_EQ(dump.find("registerBtn"), std::string::npos);
}

TEST_F(HostTest, DumpShowsFractionsAndRotatedFramesInScreenPoints) {
  auto small = std::make_shared<ui::View>(ui::Rect{10.25, 20.5, 30, 40});
  small->setIdentifier("small");
  window->addSubview(small);
  auto turned = std::make_shared<ui::View>(ui::Rect{100, 100, 40, 20});
  turned->setIdentifier("turned");
  // Rotating the 40x20 frame at (100,100) by 90° about its centre (120,110) gives a 20x40 box at
  // (110,90), which is what the dump prints.
  turned->setTransform(ui::AffineTransform::rotation(M_PI / 2));
  window->addSubview(turned);
  std::string dump = headless->dump();
  EXPECT_NE(dump.find("  View #small (10.25,20.5,30,40)\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("  View #turned (110,90,20,40)\n"), std::string::npos) << dump;
}

TEST_F(HostTest, ShotWritesAPngOfTheScreenAtScaleTwo) {
  TempDir dir;
  auto path = dir / "screen.png";
  ASSERT_TRUE(headless->writePNG(path));
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  auto be32 = [&](std::size_t at) {
    return (unsigned(uint8_t(bytes[at])) << 24) | (unsigned(uint8_t(bytes[at + 1])) << 16) |
           (unsigned(uint8_t(bytes[at + 2])) << 8) | unsigned(uint8_t(bytes[at + 3]));
  };
  // At scale 2, 375x667 points become 750x1334 pixels. After the 8-byte signature and the 4-byte
  // chunk length, the IHDR name sits at offset 12, with the big-endian width at 16 and height at
  // 20.
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(16), 750u);
  EXPECT_EQ(be32(20), 1334u);

  // A folder that does not exist makes the write fail with a reason.
  auto failed = headless->writePNG(dir / "no-such-folder" / "x.png");
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.why.find("could not write"), std::string::npos);
}

// The buffer made ahead on another thread (as the app starts) takes the first shot, which shows
// the screen as a buffer made on the spot does.
TEST_F(HostTest, TheScreenBufferMadeAheadShowsWhatOneMadeOnTheSpotDoes) {
  // Copied so the reference keeps its pixels while the second host renders.
  auto onTheSpot = headless->renderScreen()->copy();
  host::prepareScreenInBackground();
  host::Headless second;
  auto ahead = second.renderScreen();
  ASSERT_EQ(ahead->width(), onTheSpot->width());
  ASSERT_EQ(ahead->height(), onTheSpot->height());
  EXPECT_EQ(pixelsApartByMoreThanALevel(*ahead, *onTheSpot), 0);
}

TEST_F(HostTest, WaitAdvancesTheClockAndFiresTimers) {
  int fired = 0;
  // A 2 s one-shot timer: 1.5 s of waiting falls short of it, the extra 0.5 s reaches it, and the
  // clock moves by exactly the time waited.
  fnd::Timer::scheduled(2.0, false, [&](fnd::Timer&) { ++fired; });
  double start = clock->now();
  headless->wait(1.5);
  EXPECT_EQ(fired, 0);
  headless->wait(0.5);
  EXPECT_EQ(fired, 1);
  EXPECT_DOUBLE_EQ(clock->now() - start, 2.0);
}

namespace {
// Opens a gate once a wait has looked and not found what it waits for: the host calls its frame
// hook between the rounds of a wait, never before the first look.
std::shared_ptr<Gate> openedAfterTheFirstLook(host::Headless& headless) {
  auto looked = std::make_shared<Gate>();
  headless.setFrameHook([looked] { looked->open(); });
  return looked;
}
}  // namespace

TEST_F(HostTest, WaitForSeesATextThatArrivesFromAnotherThread) {
  auto label = std::make_shared<ui::Label>(ui::Rect{20, 250, 200, 30});
  window->addSubview(label);
  auto looked = openedAfterTheFirstLook(*headless);
  std::thread worker([&] {
    // The label changes only after the wait has looked once and missed, so seeing the text proves
    // the wait looks again.
    looked->pass();
    fnd::dispatchMain([label] { label->setText("加载完成"); });
  });
  auto seen = headless->waitFor("加载完成", 30);
  looked->open();  // never leave the worker waiting, whatever the wait did
  worker.join();
  EXPECT_TRUE(seen) << seen.why;
  // Cleared so later waits no longer open this test's gate.
  headless->setFrameHook(nullptr);

  // How soon past its time-out a wait gives up is bench_waits'.
  auto begin = std::chrono::steady_clock::now();
  auto missed = headless->waitFor("永远不会出现", 0.2);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_FALSE(missed.ok);
  EXPECT_EQ(missed.why, "\"永远不会出现\" did not show within 0.2 s");
  // The time-out is measured in real time, so the failed wait takes at least its 0.2 s.
  EXPECT_GE(took, 0.2);
}

TEST_F(HostTest, WaitForIdentifierSeesOnlyAVisibleViewWithIt) {
  auto badge = std::make_shared<ui::View>(ui::Rect{20, 250, 40, 40});
  badge->setIdentifier("badge");
  badge->setHidden(true);
  window->addSubview(badge);
  auto looked = openedAfterTheFirstLook(*headless);
  std::thread worker([&] {
    looked->pass();
    fnd::dispatchMain([badge] { badge->setHidden(false); });
  });
  auto seen = headless->waitForIdentifier("badge", 30);
  looked->open();
  worker.join();
  EXPECT_TRUE(seen) << seen.why;
  headless->setFrameHook(nullptr);

  badge->setHidden(true);
  auto hidden = headless->waitForIdentifier("badge", 0.1);
  EXPECT_FALSE(hidden.ok) << "a hidden view does not count";
  EXPECT_EQ(hidden.why, "no visible view has the identifier #badge within 0.1 s");
  EXPECT_FALSE(headless->waitForIdentifier("nowhere", 0.1).ok);
}

TEST_F(HostTest, SwipeDragsThroughTheGestureRecognisers) {
  // Both points lie in #pad (y 500..600), so its pan ends with a translation of 50-300 = -250 and
  // 560-550 = 10.
  ASSERT_TRUE(headless->swipe({300, 550}, {50, 560}));
  EXPECT_EQ(panEnds, 1);
  EXPECT_NEAR(panEnd.x, -250, 0.01);
  EXPECT_NEAR(panEnd.y, 10, 0.01);
}

TEST_F(HostTest, PushGoesToTheInstalledHook) {
  fnd::Json received;
  headless->setRemoteNotificationHook([&](const fnd::Json& payload) { received = payload; });
  // The payload reaches the hook unchanged.
  ASSERT_TRUE(headless->deliverRemoteNotification(fnd::Json{{"type", "11"}}));
  EXPECT_EQ(received, (fnd::Json{{"type", "11"}}));
}

TEST_F(HostTest, MakesAWindowWhenThereIsNone) {
  // With the fixture's host gone and the application reset, there is no window, so the new host
  // makes its own 375x667 key window.
  headless.reset();
  ui::Application::shared().reset();
  host::Headless own;
  ui::Window& w = own.window();
  EXPECT_TRUE(w.isKeyWindow());
  EXPECT_EQ(w.frame(), (ui::Rect{0, 0, 375, 667}));
}
