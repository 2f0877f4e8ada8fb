/*
 * Tests a global progress indicator that shows one status panel at a time in the key window,
 * reached through static calls. Info, success, error and image messages go away after a time that
 * grows with the text's character count, busy stays until dismiss(), and each new call replaces
 * the shown one. The mask type decides whether touches reach the screen and how the window,
 * keyboard included, is shaded. Tests run the clock with runFor and read the outcome through
 * isVisible, current() and the window's subviews.
 */
#include <gtest/gtest.h>

#include <string>

#include "WidgetTestSupport.h"
#include "render/Bitmap.h"
#include "ui/Compositor.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/TextField.h"

using ui::ProgressHUD;
using ui::ProgressHUDMaskType;
using ui::ProgressHUDStyle;

namespace {

// Counts only direct subviews that are indicators, so a replaced or faded-out indicator shows up
// as a change in this number.
int hudsIn(const ui::View& v) {
  int n = 0;
  for (auto& s : v.subviews()) n += dynamic_cast<ProgressHUD*>(s.get()) != nullptr;
  return n;
}

// Builds texts of a known character count: repeat("网", 30) is 30 characters, though more bytes.
std::string repeat(const char* unit, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += unit;
  return s;
}

}  // namespace

TEST_F(WidgetTest, ProgressHUDDisplayDurationFollowsTheTextLength) {
  struct Case {
    std::string text;
    double seconds;
  };
  // The values follow 0.5 s plus 0.06 s per character, kept between 1.5 s and 5 s: 30 characters
  // give 0.5 + 1.8 = 2.3, 50 give 3.5, and 200 would give 12.5, cut to 5.
  const Case cases[] = {
      {"", 1.5},                     // never shorter than 1.5 s
      {"成功打卡", 1.5},             // 0.5 + 4 × 0.06 = 0.74, raised to the minimum
      {repeat("网", 30), 2.3},       // counted in characters, not bytes
      {repeat("a", 50), 3.5},
      {repeat("长", 200), 5.0},      // capped
  };
  for (const auto& c : cases) EXPECT_NEAR(ProgressHUD::displayDuration(c.text), c.seconds, 1e-9) << c.text;
}

TEST_F(WidgetTest, ProgressHUDGoesAwayByItselfAfterItsDuration) {
  struct Case {
    void (*show)(std::string_view, ProgressHUDMaskType);
    ProgressHUDStyle style;
  };
  const std::string text = repeat("字", 40);  // 2.9 s
  const Case cases[] = {{&ProgressHUD::showInfo, ProgressHUDStyle::Info},
                        {&ProgressHUD::showSuccess, ProgressHUDStyle::Success},
                        {&ProgressHUD::showError, ProgressHUDStyle::Error}};
  for (const auto& c : cases) {
    c.show(text, ProgressHUDMaskType::Black);
    ASSERT_TRUE(ProgressHUD::isVisible());
    EXPECT_EQ(ProgressHUD::current()->style(), c.style);
    EXPECT_EQ(ProgressHUD::current()->status(), text);
    // 2.85 s is just short of the 2.9 s duration and 2.95 s just past it; isVisible turns false as
    // the fade begins, while the view leaves the window only after kFadeDuration more.
    runFor(2.85);
    EXPECT_TRUE(ProgressHUD::isVisible());
    runFor(0.1);
    EXPECT_FALSE(ProgressHUD::isVisible());
    runFor(ProgressHUD::kFadeDuration);
    EXPECT_EQ(hudsIn(*window), 0) << "faded out and removed";
  }
}

TEST_F(WidgetTest, ProgressHUDBusyStaysUntilDismissed) {
  ProgressHUD::showBusy("加载中...", ProgressHUDMaskType::Dark);
  runFor(60);
  ASSERT_TRUE(ProgressHUD::isVisible());
  EXPECT_EQ(ProgressHUD::current()->style(), ProgressHUDStyle::Busy);
  ProgressHUD::dismiss();
  EXPECT_FALSE(ProgressHUD::isVisible());
  runFor(1);
  EXPECT_EQ(hudsIn(*window), 0);
  ProgressHUD::dismiss();  // nothing showing: no effect
  EXPECT_FALSE(ProgressHUD::isVisible());
}

TEST_F(WidgetTest, ProgressHUDNewCallReplacesTheCurrentOne) {
  ProgressHUD::showSuccess("已保存", ProgressHUDMaskType::Black);  // 1.5 s
  runFor(1.0);
  ProgressHUD::showError(repeat("错", 40), ProgressHUDMaskType::None);  // 2.9 s from now
  // The second call leaves a single indicator in the window, with the new style and mask.
  EXPECT_EQ(hudsIn(*window), 1);
  auto hud = ProgressHUD::current();
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->style(), ProgressHUDStyle::Error);
  EXPECT_EQ(hud->maskType(), ProgressHUDMaskType::None);
  runFor(1.0);  // past the first message's end: its timer must not take the second one down
  EXPECT_TRUE(ProgressHUD::isVisible());
  // The clock now stands 1.0 + 1.95 = 2.95 s after the error was shown, just past its 2.9 s.
  runFor(1.95);
  EXPECT_FALSE(ProgressHUD::isVisible());

  // A busy call replacing a message stops its timer; a message replacing busy starts one.
  ProgressHUD::showInfo("提示");
  ProgressHUD::showBusy("加载中...");
  runFor(10);
  EXPECT_TRUE(ProgressHUD::isVisible());
  ProgressHUD::showInfo("好了");
  // Two characters fall under the 1.5 s minimum, so 1.6 s is enough for the message to go.
  runFor(1.6);
  EXPECT_FALSE(ProgressHUD::isVisible());
}

TEST_F(WidgetTest, ProgressHUDShowsAboveOverlaysAndTakesBackAFadingOne) {
  ProgressHUD::showBusy("请稍候");
  auto overlay = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 667});
  window->addSubview(overlay);
  // The overlay was added after the busy indicator, so showing again has to lift the indicator
  // back above it.
  ProgressHUD::showInfo("提示");
  EXPECT_EQ(window->subviews().back(), ProgressHUD::current()) << "brought to the front again";

  ProgressHUD::dismiss();
  // Halfway through the fade the old indicator is still in the window when the next call shows
  // one.
  runFor(ProgressHUD::kFadeDuration / 2);
  ProgressHUD::showSuccess("回来了");  // during the fade-out
  runFor(ProgressHUD::kFadeDuration);
  ASSERT_TRUE(ProgressHUD::isVisible()) << "the fade's end must not remove a shown indicator";
  EXPECT_EQ(ProgressHUD::current()->alpha(), 1.0f);
}

TEST_F(WidgetTest, ProgressHUDMaskDecidesWhetherTapsReachTheScreen) {
  struct Case {
    ProgressHUDMaskType mask;
    bool blocks;
  };
  const Case cases[] = {{ProgressHUDMaskType::None, false},
                        {ProgressHUDMaskType::Clear, true},
                        {ProgressHUDMaskType::Black, true},
                        {ProgressHUDMaskType::Dark, true}};
  int taps = 0;
  countingButton({0, 0, 375, 667}, &taps);  // under the whole screen, panel included
  for (const auto& c : cases) {
    taps = 0;
    ProgressHUD::showBusy("加载中", c.mask);
    // One point lies beside the panel, the other on the centre of the 375 × 667 screen, where the
    // panel sits.
    ui::Application::shared().tap({30, 600});           // beside the panel
    ui::Application::shared().tap({187.5, 333.5});      // on the panel
    EXPECT_EQ(taps, c.blocks ? 0 : 2) << int(c.mask);
    EXPECT_TRUE(ProgressHUD::isVisible()) << "busy keeps its touches";
    ProgressHUD::dismiss();
    // A fading indicator no longer takes touches whatever its mask, so each case gains exactly one
    // tap here.
    ui::Application::shared().tap({30, 600});  // at once, while it fades
    EXPECT_EQ(taps, c.blocks ? 1 : 3) << int(c.mask);
    runFor(1);

    // A message that goes by itself: a tap on its mask is not lost silently, it takes the
    // message away, and the next tap reaches the screen.
    taps = 0;
    ProgressHUD::showSuccess("短信验证码发送成功", c.mask);
    ui::Application::shared().tap({187.5, 333.5});
    EXPECT_EQ(taps, c.blocks ? 0 : 1) << int(c.mask);
    // With no mask the tap passes to the button and the message stays; any other mask swallows the
    // tap and ends the message.
    EXPECT_EQ(ProgressHUD::isVisible(), !c.blocks) << int(c.mask);
    ui::Application::shared().tap({30, 600});
    EXPECT_EQ(taps, c.blocks ? 1 : 2) << int(c.mask);
    ProgressHUD::dismiss();
    runFor(1);
  }
}

// The keyboard is a window above the indicator's: the mask covers it too, whenever it comes up.
TEST_F(WidgetTest, ProgressHUDMaskCoversTheKeyboard) {
  auto field = std::make_shared<ui::TextField>(ui::Rect{20, 100, 335, 40});
  window->addSubview(field);
  ui::Compositor compositor(ui::Application::screenSize(), 1);
  const ui::Point key{30, 500};
  for (bool keyboardFirst : {true, false}) {
    SCOPED_TRACE(keyboardFirst ? "keyboard up first" : "keyboard up under the message");
    field->setText("");
    if (keyboardFirst) field->becomeFirstResponder();
    runFor(1);
    compositor.renderNow();
    // The unmasked key colour is the reference both for the half-dimmed check and for the check
    // that the shade is gone.
    const auto bare = compositor.bitmap()->pixel(int(key.x), int(key.y));
    ProgressHUD::showSuccess("短信验证码发送成功", ProgressHUDMaskType::Black);
    if (!keyboardFirst) field->becomeFirstResponder();
    runFor(0.5);
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    compositor.renderNow();
    const auto masked = compositor.bitmap()->pixel(int(key.x), int(key.y));
    EXPECT_NEAR(masked.r, bare.r / 2, 3) << "dimmed by half";
    ui::Application::shared().tap(key);
    EXPECT_EQ(field->text(), "") << "the key was masked";
    EXPECT_FALSE(ProgressHUD::isVisible()) << "the tap took the message away";
    runFor(1);
    ui::Application::shared().tap(key);
    EXPECT_NE(field->text(), "") << "the next tap types";
    compositor.renderNow();
    EXPECT_EQ(compositor.bitmap()->pixel(int(key.x), int(key.y)).r, bare.r) << "the shade went with it";
    field->resignFirstResponder();
    runFor(1);
  }
}

TEST_F(WidgetTest, ProgressHUDDefaultMaskAppliesToCallsWithoutOne) {
  int taps = 0;
  countingButton({0, 0, 375, 667}, &taps);
  ProgressHUD::setDefaultMaskType(ProgressHUDMaskType::Black);
  ProgressHUD::showError("网络不给力");
  // The default is stored on the indicator itself, and it blocks a tap beside the panel as an
  // explicit black mask would.
  EXPECT_EQ(ProgressHUD::current()->maskType(), ProgressHUDMaskType::Black);
  ui::Application::shared().tap({30, 600});
  EXPECT_EQ(taps, 0);
}

TEST_F(WidgetTest, ProgressHUDBlackMaskDimsTheWindowByHalf) {
  ui::Compositor compositor(ui::Application::screenSize(), 1);
  ProgressHUD::showInfo("提示", ProgressHUDMaskType::Black);
  runFor(1);  // past the fade-in
  compositor.renderNow();
  auto corner = compositor.bitmap()->pixel(5, 600);
  // The window is white at (5, 600), as the clear case's 255 shows, so a half-black mask leaves
  // about 128 with red equal to blue.
  EXPECT_NEAR(corner.r, 128, 2);
  EXPECT_EQ(corner.r, corner.b);
  auto panel = compositor.bitmap()->pixel(188, 300);
  EXPECT_LT(panel.r, 60) << "dark panel in the middle";

  ProgressHUD::showInfo("提示", ProgressHUDMaskType::Clear);
  compositor.renderNow();
  EXPECT_EQ(compositor.bitmap()->pixel(5, 600).r, 255) << "the clear mask draws nothing";
}

TEST_F(WidgetTest, ProgressHUDPanelHoldsItsTextAndFitsLongOnes) {
  ProgressHUD::showInfo(
      "亲，每个人的精力有限，为了达到最佳使用效果，专家建议在同一时间段内同时 进行的任务最好不要超过六个哦～ ",
      ProgressHUDMaskType::Dark);
  auto hud = ProgressHUD::current();
  hud->layoutIfNeeded();
  ui::Rect panel = hud->panel()->frame();
  // The panel is capped at 240 wide and grows in height instead, staying centred on the screen at
  // (187.5, 333.5).
  EXPECT_LE(panel.width(), 240);
  EXPECT_GT(panel.height(), 100) << "long text wraps onto several lines";
  EXPECT_NEAR(panel.midX(), 187.5, 0.5);
  EXPECT_NEAR(panel.midY(), 333.5, 0.5);
  // The text is a label, so hosts and tests find it.
  bool found = false;
  for (auto& s : hud->panel()->subviews())
    if (auto* l = dynamic_cast<ui::Label*>(s.get()); l && !l->isHidden() && l->text() == hud->status()) found = true;
  EXPECT_TRUE(found);
}

TEST_F(WidgetTest, ProgressHUDWithoutKeyWindowDoesNothing) {
  // Resetting the application leaves no key window to put the indicator in.
  ui::Application::shared().reset();
  ProgressHUD::showSuccess("成功");
  EXPECT_FALSE(ProgressHUD::isVisible());
}

TEST_F(WidgetTest, ProgressHUDShowsAGivenImageAboveItsStatus) {
  auto picture = ui::Image::fromColor(ui::Color::hex(0x7c59c4), {120, 60});
  ProgressHUD::showImage(picture, "任务已终止", ProgressHUDMaskType::Dark);
  auto hud = ProgressHUD::current();
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->style(), ProgressHUDStyle::Image);
  hud->layoutIfNeeded();
  const ui::ImageView* shown = nullptr;
  for (auto& s : hud->panel()->subviews())
    if (auto* iv = dynamic_cast<const ui::ImageView*>(s.get()); iv && !iv->isHidden()) shown = iv;
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->image(), picture);
  // 120 × 60 scales to 64 × 32, the same 2 : 1 shape.
  EXPECT_EQ(shown->frame().size, (ui::Size{64, 32})) << "a large picture is fitted, keeping its shape";
  // Five characters fall under the 1.5 s minimum, so the image message is gone by 1.55 s.
  runFor(1.55);
  EXPECT_FALSE(ProgressHUD::isVisible()) << "goes away by itself like a success";
}
