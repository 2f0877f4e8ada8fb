// The window's input as SDL hands it over, driven through WindowHost::handle without opening a
// window: where a press lands, what a key reaches.
#include <SDL.h>

#include "HostTestSupport.h"
#include "SdlEvents.h"
#include "host/WindowHost.h"
#include "ui/AlertController.h"
#include "ui/Compositor.h"
#include "render/Bitmap.h"
#include "ui/ViewController.h"
#include "ui/Visibility.h"
#include "ui/ScrollView.h"

namespace {

// The left button only; the pressed or released state follows from the event type.
SDL_Event mouseButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event mouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  // Reports the left button as held, so the host treats the motion as a drag.
  e.motion.state = SDL_BUTTON_LMASK;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event wheel(int x, int y, float notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  // Both the whole-notch count and the precise value are filled, so the host can read either.
  e.wheel.y = int(notches);
  e.wheel.preciseY = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.mouseX = x;
  e.wheel.mouseY = y;
  return e;
}

SDL_Event text(const char* typed) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // snprintf cuts the text to the event's buffer and always ends it with a terminating zero.
  std::snprintf(e.text.text, sizeof e.text.text, "%s", typed);
  return e;
}

// Only a key-down event; no matching key-up is sent.
SDL_Event key(SDL_Keycode code) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = code;
  return e;
}

class WindowInputTest : public HostTest {
 protected:
  // Taps anywhere on the screen count in boardTaps.
  void coverWithBoard() {
    // The board covers the full 375 × 667 point screen, so every press that lands in the picture
    // counts one tap.
    board = std::make_shared<ui::Button>(ui::Rect{0, 0, 375, 667});
    board->addAction([this](ui::Control&) { ++boardTaps; }, ui::ControlEvents::TouchUpInside);
    window->addSubview(board);
  }

  void click(int x, int y) {
    // A press and a release at the same spot, which is a tap if that spot is in the picture.
    host.handle(mouseButton(SDL_MOUSEBUTTONDOWN, x, y));
    host.handle(mouseButton(SDL_MOUSEBUTTONUP, x, y));
  }

  host::WindowHost host;
  std::shared_ptr<ui::Button> board;
  int boardTaps = 0;
};

TEST_F(WindowInputTest, APressOnTheBarsAroundThePictureTouchesNothing) {
  coverWithBoard();
  // 1200 × 1000: the picture is 1000 high, 562 wide, with bars of 319 on either side.
  host.handle(windowSized(1200, 1000));
  struct Case {
    int x, y;
    bool lands;
  } cases[] = {
      {319 - 150, 500, false},  // the left bar
      {1200 - 150, 500, false},  // the right bar
      {0, 0, false},
      {325, 500, true},  // just inside the left edge
      {600, 500, true},
      {875, 990, true},
  };
  for (const auto& c : cases) {
    int before = boardTaps;
    click(c.x, c.y);
    EXPECT_EQ(boardTaps - before, c.lands ? 1 : 0) << c.x << "," << c.y;
    // After every click, whether it lands or not, no touch may be left in progress.
    EXPECT_FALSE(ui::Application::shared().isTouching());
  }

  // A tall window: bars above and below.
  host.handle(windowSized(375, 1000));
  int before = boardTaps;
  click(200, 100);
  click(200, 900);
  EXPECT_EQ(boardTaps, before) << "the bars above and below the picture";
  click(200, 500);
  EXPECT_EQ(boardTaps, before + 1);
}

TEST_F(WindowInputTest, PressesLandWhereThePictureShowsThePoint) {
  // Half size: 375 × 667 window units for the 375 × 667 points, then twice that.
  for (int k : {1, 2}) {
    host.handle(windowSized(375 * k, 667 * k));
    int before = loginTaps;
    // The button covers x 20 to 140 and y 100 to 140 in points; at k = 2, the window point (160,
    // 240) maps back to (80, 120).
    click(80 * k, 120 * k);  // the login button (20,100,120,40)
    EXPECT_EQ(loginTaps, before + 1) << k;
  }
}

// The screen is drawn at the scale it shows at, fractional too, into a backing of the picture's
// very size: copied 1:1, nothing is resampled. A press lands on the point drawn under it.
TEST_F(WindowInputTest, TheScreenIsDrawnAtTheScaleItShowsAtAndCopiedUnscaled) {
  ui::Point touched;
  auto board = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 667});
  board->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      [&](ui::GestureRecognizer& g) { touched = g.locationInView(nullptr); }));
  window->addSubview(board);
  struct Case {
    int w, h;
    double scale;
  } cases[] = {{750, 1334, 2},         {500, 900, 500.0 / 375},  {600, 1000, 1000.0 / 667}, {1200, 1000, 1000.0 / 667},
               {900, 1600, 1600.0 / 667}, {375, 667, 1},           {1500, 2668, 4},           {1, 1, 0.25}};
  for (const Case& c : cases) {
    host.handle(windowSized(c.w, c.h));
    EXPECT_NEAR(host.drawingScale(), c.scale, 1e-9) << c.w << " × " << c.h;
    const ui::Rect shown = host.pictureRect();
    ui::Compositor backing(ui::Application::screenSize(), host.drawingScale());
    // The backing bitmap for this scale has exactly the size of the picture rectangle, so it is
    // copied onto the window without resampling.
    EXPECT_EQ(shown.width(), backing.bitmap()->width()) << c.w << " × " << c.h;
    EXPECT_EQ(shown.height(), backing.bitmap()->height()) << c.w << " × " << c.h;
    EXPECT_EQ(shown.x(), std::floor(shown.x())) << "on a whole pixel";
    EXPECT_EQ(shown.y(), std::floor(shown.y())) << "on a whole pixel";
    // When the window is narrower than the screen in points, the centring and the press checks are
    // skipped.
    if (c.w < 375) continue;
    EXPECT_NEAR(shown.midX(), c.w / 2.0, 0.5) << c.w << " × " << c.h;
    EXPECT_NEAR(shown.midY(), c.h / 2.0, 0.5) << c.w << " × " << c.h;
    for (ui::Point p : {ui::Point{30.4, 120.7}, ui::Point{187.5, 333.5}, ui::Point{374.6, 666.6}}) {
      // The window pixel (one a window unit here) in which the point is drawn.
      const int x = int(std::floor(shown.x() + p.x * c.scale)), y = int(std::floor(shown.y() + p.y * c.scale));
      // The point is reset first, so a tap that reaches nothing fails the comparison instead of
      // passing with the previous value.
      touched = {-1, -1};
      click(x, y);
      // The tolerance is 1 / scale points, which is one window pixel at that scale.
      EXPECT_NEAR(touched.x, p.x, 1 / c.scale) << c.w << " × " << c.h << " at " << p.x;
      EXPECT_NEAR(touched.y, p.y, 1 / c.scale) << c.w << " × " << c.h << " at " << p.y;
    }
  }
}

TEST_F(WindowInputTest, AMinimisedWindowShowsNoScreen) {
  auto event = [](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  };
  // Minimising and hiding both mark the screen as not shown, and restoring and showing bring it
  // back.
  host.handle(event(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_FALSE(ui::isScreenShown());
  EXPECT_FALSE(ui::canBeSeen(*login));
  host.handle(event(SDL_WINDOWEVENT_RESTORED));
  EXPECT_TRUE(ui::canBeSeen(*login));
  host.handle(event(SDL_WINDOWEVENT_HIDDEN));
  EXPECT_FALSE(ui::isScreenShown());
  host.handle(event(SDL_WINDOWEVENT_SHOWN));
  EXPECT_TRUE(ui::isScreenShown());
}

TEST_F(WindowInputTest, ADragThatLeavesThePictureStaysOnItsEdge) {
  host.handle(windowSized(1200, 1000));
  // Down on the pad (0,500,375,100), then off to the left bar and back up.
  const double scale = 1000.0 / 667, left = (1200 - 375 * scale) / 2;
  const int y = int(550 * scale);
  host.handle(mouseButton(SDL_MOUSEBUTTONDOWN, int(left + 300 * scale), y));
  // The drag moves left 40 window pixels at a time, past the picture's left edge into the bar, and
  // is released at x 10.
  for (int x = int(left + 280 * scale); x > 0; x -= 40) host.handle(mouseMotion(x, y));
  host.handle(mouseButton(SDL_MOUSEBUTTONUP, 10, y));
  EXPECT_EQ(panEnds, 1);
  // The press started at point x 300 and the finger is held at the screen's edge at 0, so the pan
  // ends at −300 and not further out in the bar.
  EXPECT_NEAR(panEnd.x, -300, 1) << "the finger ends on the screen's left edge";
}

TEST_F(WindowInputTest, KeysWhileAnAlertIsUpReachNothingBehindIt) {
  auto screen = std::make_shared<ui::ViewController>();
  window->setRootViewController(screen);
  screen->view()->addSubview(phone);
  phone->becomeFirstResponder();
  host.handle(text("138"));
  ASSERT_EQ(phone->text(), "138");

  // Both alert styles are tried, and before the next one is presented each is dismissed through
  // its cancel action, with runFor(1) letting the dismissal finish.
  for (auto style : {ui::AlertControllerStyle::Alert, ui::AlertControllerStyle::ActionSheet}) {
    auto alert = std::make_shared<ui::AlertController>("", "确定要退出编辑吗？", style);
    alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
    screen->presentViewController(alert, false);
    ASSERT_EQ(ui::AlertController::current(), alert.get());
    host.handle(text("abc"));
    host.handle(key(SDLK_BACKSPACE));
    host.handle(key(SDLK_RETURN));
    EXPECT_EQ(phone->text(), "138");
    // A return key must not reach the field's return handling either.
    EXPECT_EQ(returns, 0);
    EXPECT_FALSE(headless->type("x")) << "a script's keys too";
    EXPECT_TRUE(phone->isFirstResponder()) << "the field keeps its focus behind the alert";
    alert->performAction(alert->actions().front());
    runFor(1);
    ASSERT_FALSE(ui::AlertController::current());
  }
  host.handle(text("0"));
  EXPECT_EQ(phone->text(), "1380") << "with the alert gone, keys reach the field again";
}

struct DragCounter : ui::ScrollViewDelegate {
  int drags = 0, scrolls = 0;
  void scrollViewWillBeginDragging(ui::ScrollView*) override { ++drags; }
  void scrollViewDidScroll(ui::ScrollView*) override { ++scrolls; }
};

TEST_F(WindowInputTest, TheWheelScrollsTheScrollViewUnderThePointer) {
  host.handle(windowSized(375, 667));
  // A list (0,200,375,300) of 1000 points; in it a sideways strip (0,0,375,100).
  auto list = std::make_shared<ui::ScrollView>(ui::Rect{0, 200, 375, 300});
  list->setContentSize({375, 1000});
  auto counter = std::make_shared<DragCounter>();
  list->setDelegate(counter);
  auto strip = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, 375, 100});
  strip->setContentSize({750, 100});
  list->addSubview(strip);
  window->addSubview(list);

  // Negative notches scroll down the list; three of them must move it more than 60 points.
  host.handle(wheel(100, 400, -3));  // three notches towards the user: on down the list
  const double down = list->contentOffset().y;
  EXPECT_GT(down, 60);
  // Each wheel turn begins one drag for the delegate, and the drag is over by the time handle
  // returns.
  EXPECT_EQ(counter->drags, 1) << "each turn is a drag to the list's delegate";
  EXPECT_FALSE(list->isDragging());
  // The sideways-only strip does not take the vertical turn, so the list keeps scrolling and the
  // strip keeps its x offset of 0.
  host.handle(wheel(100, 250, -1));  // over the strip, which scrolls only sideways
  EXPECT_GT(list->contentOffset().y, down);
  EXPECT_EQ(strip->contentOffset().x, 0);

  const int scrolls = counter->scrolls;
  // (100, 100) lies above the list's frame, which runs from y 200 to 500, so no scroll callback
  // may follow.
  host.handle(wheel(100, 100, -5));  // not over the list
  EXPECT_EQ(counter->scrolls, scrolls);

  // Turns far beyond the range are clamped: at the top, the offset is 0; at the bottom, it is 1000
  // − 300 = 700.
  host.handle(wheel(100, 400, 100));
  EXPECT_EQ(list->contentOffset().y, 0) << "kept inside the range";
  host.handle(wheel(100, 400, -100));
  EXPECT_EQ(list->contentOffset().y, 700);
}

}  // namespace
