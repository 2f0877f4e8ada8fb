/*
 * Drives AlertController through the UiTest fixture. Each test presents alerts or action sheets
 * over a LoggingScreen that SetUp makes key. It taps them through Application::shared() and
 * advances the test clock with runFor. It then checks button order and frames, the handler log,
 * dimming measured in rendered pixels, and which taps reach the views below. LoggingScreen writes
 * to the same CallLog as the handlers the alert helper installs, so comparing the log whole shows
 * that nothing else was called. Layout is forced with layoutIfNeeded before any button frame is
 * read or tapped.
 */
#include "ui/AlertController.h"

#include <gtest/gtest.h>

#include "LoggingScreen.h"
#include "UiTestSupport.h"
#include "ui/Button.h"
#include "ui/Compositor.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Keeps the actions' order, so order checks compare plain title strings.
std::vector<std::string> titlesOf(const std::vector<std::shared_ptr<AlertAction>>& actions) {
  std::vector<std::string> out;
  for (auto& a : actions) out.push_back(a->title());
  return out;
}

}  // namespace

class AlertControllerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    screen = std::make_shared<LoggingScreen>("screen", &log);
    showKeyWindow(screen);
    // Drops whatever presenting the screen wrote, so every test starts from an empty log.
    log.clear();
  }
  // An alert whose handlers write "<title> handler" to the log.
  std::shared_ptr<AlertController> alert(std::vector<std::pair<std::string, AlertActionStyle>> actions,
                                         AlertControllerStyle style = AlertControllerStyle::Alert) {
    // Every alert from this helper has the same title and message; only the actions and the style
    // vary. The handlers capture this, so the fixture must outlive them.
    auto a = std::make_shared<AlertController>("提示", "您确定要终止任务吗？", style);
    for (auto& [title, st] : actions)
      a->addAction(AlertAction::make(title, st, [this](AlertAction& act) { log.push_back(act.title() + " handler"); }));
    return a;
  }
  // Shared by the screen and by every handler the helper installs, so one comparison sees both.
  CallLog log;
  std::shared_ptr<LoggingScreen> screen;
};

// Each case lists the actions in the order they were added and the order expected on screen. A
// two-action alert puts cancel first; a longer alert and a sheet put it last.
TEST_F(AlertControllerTest, ActionsShowInThePhonesOrder) {
  using S = AlertActionStyle;
  struct Case {
    const char* name;
    AlertControllerStyle style;
    std::vector<std::pair<std::string, S>> actions;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"two: cancel on the left", AlertControllerStyle::Alert, {{"确定", S::Default}, {"取消", S::Cancel}}, {"取消", "确定"}},
      {"three: cancel last", AlertControllerStyle::Alert,
       {{"取消", S::Cancel}, {"a", S::Default}, {"b", S::Destructive}}, {"a", "b", "取消"}},
      {"sheet: cancel at the bottom", AlertControllerStyle::ActionSheet,
       {{"取消", S::Cancel}, {"拍照", S::Default}}, {"拍照", "取消"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = alert(c.actions, c.style);
    // The order is checked on the controller before presenting, then again through the real
    // buttons and their titles.
    EXPECT_EQ(titlesOf(a->displayedActions()), c.shown);
    screen->presentViewController(a, false);
    Application::shared().layoutIfNeeded();  // the alert's window too
    std::vector<Rect> frames;
    for (auto& act : a->displayedActions()) {
      Button* b = a->buttonFor(*act);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->currentTitle(), act->title());
      // Frames are taken in window coordinates (a nullptr target), so buttons can be compared by
      // position across the whole screen.
      frames.push_back(b->convertRectTo(b->bounds(), nullptr));
    }
    // Only a two-action alert lays its buttons in one row; every other case stacks them from top
    // to bottom.
    if (c.style == AlertControllerStyle::Alert && c.shown.size() == 2) {
      EXPECT_LT(frames[0].x(), frames[1].x());  // side by side
      EXPECT_EQ(frames[0].y(), frames[1].y());
    } else {
      for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_LT(frames[i - 1].y(), frames[i].y());
    }
    if (c.style == AlertControllerStyle::ActionSheet) {
      // The sheet's last button, cancel, ends 8 points above the bottom at 667 and is set apart
      // from the buttons above it by at least 8 points.
      EXPECT_NEAR(frames.back().maxY(), 667 - 8, 0.5);
      EXPECT_GE(frames.back().y() - frames[frames.size() - 2].maxY(), 8);  // apart from the others
    } else {
      // The alert box is centred on the 375-point width, so its midX is 187.5, and it has the
      // fixed alert width.
      EXPECT_NEAR(a->contentFrame().midX(), 375 / 2.0, 0.5);
      EXPECT_EQ(a->contentFrame().width(), AlertController::kAlertWidth);
    }
    // Dismissed without animation so that the next case can present; only one alert may be up at a
    // time.
    a->dismissViewController(false);
  }
}

TEST_F(AlertControllerTest, TheScreenBehindStaysAndHearsNothing) {
  auto a = alert({{"确定", AlertActionStyle::Default}});
  screen->presentViewController(a, true);
  EXPECT_EQ(a->view()->alpha(), 1);  // fading in: the model is at its end value
  EXPECT_TRUE(a->view()->hasAnimations());
  // 0.3 seconds lets the fade finish before the layout is inspected.
  runFor(0.3);
  // The presenter's view stays in its window under the alert instead of being taken out.
  EXPECT_EQ(screen->view()->superview(), window.get());
  // The alert's view covers the whole window, which is how its backdrop catches taps meant for the
  // screen.
  EXPECT_EQ(a->view()->frame(), window->bounds());
  Application::shared().layoutIfNeeded();
  Application::shared().tap(centerOnScreen(*a->buttonFor(*a->actions()[0])));
  runFor(0.3);
  EXPECT_EQ(log, (CallLog{"确定 handler"}));  // no appearance calls for the screen
  EXPECT_EQ(screen->view()->superview(), window.get());
}

// The handler runs only once the dismissal has finished, and a tap during the dismissal is
// dropped.
TEST_F(AlertControllerTest, TappingAnActionDismissesThenRunsItsHandler) {
  auto a = alert({{"不需要", AlertActionStyle::Cancel}, {"确认", AlertActionStyle::Default}});
  screen->presentViewController(a, true);
  runFor(0.3);
  EXPECT_EQ(AlertController::current(), a.get());
  log.clear();
  Application::shared().layoutIfNeeded();
  Button* confirm = a->buttonFor(*a->actions()[1]);
  Application::shared().tap(centerOnScreen(*confirm));
  EXPECT_TRUE(log.empty());  // the handler waits for the dismissal
  Application::shared().tap(centerOnScreen(*confirm));  // a second tap while it goes: ignored
  runFor(0.3);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "确认 handler");
  // Exactly one entry shows that the second tap queued no further call.
  EXPECT_EQ(std::count(log.begin(), log.end(), "确认 handler"), 1);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
  EXPECT_EQ(AlertController::current(), nullptr);
  EXPECT_EQ(a->view()->superview(), nullptr);
}

// A second presentation is refused outright: its completion never runs, and it is not queued for
// later.
TEST_F(AlertControllerTest, OnlyOneAlertAtATime) {
  auto first = alert({{"确定", AlertActionStyle::Default}});
  auto second = alert({{"好", AlertActionStyle::Default}});
  screen->presentViewController(first, false);
  bool completed = false;
  screen->presentViewController(second, false, [&] { completed = true; });
  EXPECT_EQ(screen->presentedViewController(), first);
  // The second alert either never loaded its view or has it outside any hierarchy.
  EXPECT_FALSE(second->isViewLoaded() && second->view()->superview());
  EXPECT_FALSE(completed);
  EXPECT_EQ(AlertController::current(), first.get());
  // Not from another presenter either: here the first alert itself.
  first->presentViewController(second, false, [&] { completed = true; });
  EXPECT_EQ(first->presentedViewController(), nullptr);
  EXPECT_FALSE(completed);
  // Once the first is gone another may come.
  Application::shared().layoutIfNeeded();
  Application::shared().tap(centerOnScreen(*first->buttonFor(*first->actions()[0])));
  runFor(0.3);
  // The same controller that was refused earlier can be presented once the first alert has been
  // dismissed.
  screen->presentViewController(second, false);
  EXPECT_EQ(AlertController::current(), second.get());
}

TEST_F(AlertControllerTest, ASecondCancelActionIsRefused) {
  // The second cancel-style action is dropped, while the default action after it is kept, so the
  // remaining order is unchanged.
  auto a = alert({{"取消", AlertActionStyle::Cancel}, {"算了", AlertActionStyle::Cancel}, {"确定", AlertActionStyle::Default}});
  EXPECT_EQ(titlesOf(a->actions()), (std::vector<std::string>{"取消", "确定"}));
}

TEST_F(AlertControllerTest, TitleMessageAndAttributedTitle) {
  auto a = std::make_shared<AlertController>("", "确定要删除吗？");
  // An empty title gives no title label at all, not an empty one.
  EXPECT_EQ(a->titleLabel(), nullptr);  // no title
  ASSERT_NE(a->messageLabel(), nullptr);
  EXPECT_EQ(a->messageLabel()->text(), "确定要删除吗？");
  auto b = std::make_shared<AlertController>("", "确认后您会接到我们的语音电话哦！");
  // An attributed title creates the label even though the alert was built with an empty title. The
  // label's plain text mirrors the attributed string, and its runs carry the font.
  b->setAttributedTitle(AttributedString("有点儿小意外，可以试试语音验证码～", {.font = Font::system(14)}));
  ASSERT_NE(b->titleLabel(), nullptr);
  ASSERT_TRUE(b->titleLabel()->attributedText().has_value());
  EXPECT_EQ(b->titleLabel()->attributedText()->runs().front().attributes.font, Font::system(14));
  EXPECT_EQ(b->titleLabel()->text(), "有点儿小意外，可以试试语音验证码～");
}

TEST_F(AlertControllerTest, SheetBackdropTapCountsAsCancel) {
  auto sheet = alert({{"拍照", AlertActionStyle::Default}, {"取消", AlertActionStyle::Cancel}},
                     AlertControllerStyle::ActionSheet);
  screen->presentViewController(sheet, false);
  log.clear();
  // (187, 100) lies on the backdrop, well above the sheet's buttons, which sit at the bottom.
  Application::shared().tap({187, 100});
  runFor(0.3);
  EXPECT_EQ(log.back(), "取消 handler");
  // An alert's backdrop takes taps but does nothing with them.
  auto a = alert({{"确定", AlertActionStyle::Default}});
  screen->presentViewController(a, false);
  log.clear();
  Application::shared().tap({187, 100});
  runFor(0.3);
  EXPECT_TRUE(log.empty());
  // The alert is still presented, because its backdrop swallowed the tap.
  EXPECT_EQ(screen->presentedViewController(), a);
}

// The other actions take the tint of the presenter's window, the app's colour.
TEST_F(AlertControllerTest, DestructiveActionsAreRedTheOthersInTheTint) {
  const Color purple = Color::rgb255(124, 89, 196);
  // The tint is set on the window before the alert exists, so it must be picked up when the alert
  // is presented.
  window->setTintColor(purple);
  auto a = alert({{"删除", AlertActionStyle::Destructive}, {"确定", AlertActionStyle::Default},
                  {"取消", AlertActionStyle::Cancel}});
  // The destructive red is fixed when the button is built, so it already holds before presenting.
  EXPECT_EQ(a->buttonFor(*a->actions()[0])->currentTitleColor(), Color::rgb255(255, 59, 48));
  screen->presentViewController(a, false);
  EXPECT_EQ(a->buttonFor(*a->actions()[0])->currentTitleColor(), Color::rgb255(255, 59, 48));
  // The other actions are checked only after presenting, once the alert has taken the tint from
  // the presenter's window.
  EXPECT_EQ(a->buttonFor(*a->actions()[1])->currentTitleColor(), purple);
  EXPECT_EQ(a->buttonFor(*a->actions()[2])->currentTitleColor(), purple);
  a->setMessage("您确定要删除吗？");  // built again while it shows
  EXPECT_EQ(a->buttonFor(*a->actions()[1])->currentTitleColor(), purple);
}

// A button floating over the screen, in the same window or a higher one, is dimmed with it and
// takes no taps while the alert is up; the alert's own buttons still do.
TEST_F(AlertControllerTest, BackdropDimsAndShieldsEveryWindowBelowItsOwn) {
  // A white screen makes dimming measurable: an unshaded pixel reads 255 in its red channel.
  screen->view()->setBackgroundColor(Color::white());
  int floatingTaps = 0, upperTaps = 0;
  // Makes a white button that counts its TouchUpInside events in the given counter, captured by
  // reference. The counters must therefore outlive the buttons.
  auto whiteButton = [](Rect frame, int& taps) {
    auto b = std::make_shared<Button>(frame);
    b->setBackgroundColor(Color::white());
    b->addAction([&taps](Control&) { ++taps; }, ControlEvents::TouchUpInside);
    return b;
  };
  window->addSubview(whiteButton({300, 500, 55, 55}, floatingTaps));
  // A separate 40-point window at status-bar level stands above the main window, covering its top
  // strip.
  auto upper = std::make_shared<Window>(Rect{0, 0, 375, 40});
  upper->addSubview(whiteButton({0, 0, 375, 40}, upperTaps));
  upper->setWindowLevel(WindowLevelStatusBar);
  upper->setHidden(false);
  // Recorded so the test can check that dismissal leaves no extra window behind.
  const std::size_t windowsBefore = Application::shared().windows().size();

  Compositor compositor;
  // Renders a frame and reads the red channel. Points are multiplied by the compositor's scale to
  // give pixel coordinates.
  auto brightness = [&](Point at) {
    compositor.renderNow();
    const double s = compositor.scale();
    return int(compositor.bitmap()->pixel(int(at.x * s), int(at.y * s)).r);
  };
  const Point screenSpot{20, 300}, floatingSpot{327, 527}, upperSpot{20, 20};
  for (Point at : {screenSpot, floatingSpot, upperSpot}) EXPECT_EQ(brightness(at), 255);

  auto a = alert({{"删除", AlertActionStyle::Destructive}, {"取消", AlertActionStyle::Cancel}});
  screen->presentViewController(a, false);
  // The presenter's window stays key while the alert is up.
  EXPECT_TRUE(window->isKeyWindow());
  for (Point at : {screenSpot, floatingSpot, upperSpot}) {
    SCOPED_TRACE(at.y);
    // Black at 40 % over white leaves 255 × 0.6 = 153; the tolerance of 2 allows for rounding.
    EXPECT_NEAR(brightness(at), 153, 2);  // white under black at 40 %
  }
  // Both buttons sit under the alert's backdrop, so neither counter may move.
  for (Point at : {floatingSpot, upperSpot}) Application::shared().tap(at);
  runFor(0.3);
  EXPECT_EQ(floatingTaps + upperTaps, 0);
  EXPECT_EQ(screen->presentedViewController(), a);

  Application::shared().tap(centerOnScreen(*a->buttonFor(*a->actions()[0])));
  runFor(0.3);
  EXPECT_EQ(log, (CallLog{"删除 handler"}));
  // The count of windows is back to what it was before the alert appeared.
  EXPECT_EQ(Application::shared().windows().size(), windowsBefore);
  for (Point at : {screenSpot, floatingSpot, upperSpot}) EXPECT_EQ(brightness(at), 255);
  for (Point at : {floatingSpot, upperSpot}) Application::shared().tap(at);
  EXPECT_EQ(floatingTaps, 1);
  EXPECT_EQ(upperTaps, 1);
  // Hidden so that the extra window does not linger into later tests.
  upper->setHidden(true);
}

// An alert shown while a field edits lies above the keyboard: the keyboard is dimmed with the
// screen and its keys type nothing, while the field keeps its focus and the keyboard stays up
// behind the alert, as it is again once the alert goes.
TEST_F(AlertControllerTest, AnAlertLiesAboveTheKeyboardAndTheFieldKeepsItsFocus) {
  auto field = std::make_shared<TextField>(Rect{20, 100, 335, 40});
  screen->view()->addSubview(field);
  // The field must become first responder to raise the keyboard, which the test then covers with
  // the alert.
  ASSERT_TRUE(field->becomeFirstResponder());
  runFor(0.3);
  ASSERT_TRUE(Keyboard::shared().isVisible());

  Compositor compositor;
  auto brightness = [&](Point at) {
    compositor.renderNow();
    const double s = compositor.scale();
    return int(compositor.bitmap()->pixel(int(at.x * s), int(at.y * s)).r);
  };
  // Beside the glyph on the white cap of the keyboard's first key, "1".
  const Point keyCap{7, 667 - Keyboard::kHeight + 10};
  ASSERT_EQ(brightness(keyCap), 255);
  Application::shared().tap(keyCap);
  // This tap before the alert proves the key types, so the unchanged text later is due to the
  // alert alone.
  ASSERT_EQ(field->text(), "1");

  auto a = alert({{"确定", AlertActionStyle::Default}, {"取消", AlertActionStyle::Cancel}});
  screen->presentViewController(a, false);
  EXPECT_NEAR(brightness(keyCap), 153, 2);  // white under black at 40 %
  Application::shared().tap(keyCap);
  runFor(0.3);
  // The tap reached the backdrop, not the key, so nothing was typed.
  EXPECT_EQ(field->text(), "1");
  EXPECT_EQ(screen->presentedViewController(), a);
  EXPECT_TRUE(field->isFirstResponder());
  // Presenting neither resigns the field nor lowers the keyboard.
  EXPECT_TRUE(Keyboard::shared().isVisible());

  Application::shared().tap(centerOnScreen(*a->buttonFor(*a->actions()[0])));
  runFor(0.3);
  EXPECT_EQ(log, (CallLog{"确定 handler"}));
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(brightness(keyCap), 255);
  Application::shared().tap(keyCap);
  // The key types again and appends to the earlier 1.
  EXPECT_EQ(field->text(), "11");
}
