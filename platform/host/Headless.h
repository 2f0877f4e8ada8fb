#pragma once
// Headless: drives the app's windows without a display, for tests, scripts and screenshots.
//
// It works on ui::Application's visible windows and its key window; when there is no key
// window it makes one (the screen's size, 375 × 667 points, white) and keeps it. Every step
// lets the main run loop run what is due (posted blocks, timers at the clock's now) and lays
// out pending views, so what a step checks is what the screen would show.
//
// Finding views: a view is visible when it and its ancestors are shown (not hidden, alpha at
// least 0.01) and some part of it lies on the screen inside every clipping ancestor. "Text"
// lookups compare View::visibleText() with the text (exactly, then with blanks trimmed);
// identifier lookups compare View::identifier(). When several match, the frontmost wins (the
// one drawn last). Taps go through ui::Application's touch delivery, so buttons, gesture
// recognisers and table rows react as to a finger.
//
// Time: wait() advances the fnd::Clock: a manual clock jumps (firing due timers in order), the
// real clock runs the loop for real, calling the frame hook (the window host redraws there)
// about 60 times a second. waitFor() and waitForIdentifier() run the loop until a text or a view
// with the identifier shows, or a real-time timeout passes (the clock itself is not moved: under
// a manual clock only posted work, such as replies from worker threads, runs meanwhile).
// waitStill() is the exception: it moves a manual clock through animations and scrolling.
//
// Every step first brings the host's own windows in step: the launch image goes once the app's
// first screen is up, and the status bar follows the clock, the screen and network activity.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Json.h"
#include "ui/Geometry.h"

namespace gfx {
class Bitmap;
}

namespace ui {
class View;
class Window;
class Compositor;
}  // namespace ui

namespace host {

// What a step came to: ok, or why it could not be done.
struct Outcome {
  bool ok = true;
  std::string why;
  static Outcome success() { return {}; }
  static Outcome failure(std::string why) { return {false, std::move(why)}; }
  explicit operator bool() const { return ok; }
};

class Headless {
 public:
  Headless();
  ~Headless();
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // The key window (made at the screen's size when there was none).
  ui::Window& window();

  // Touches, in screen points (the same as window points: windows fill the screen).
  Outcome tap(ui::Point point);
  Outcome tapText(std::string_view text);
  Outcome tapIdentifier(std::string_view identifier);
  // A straight drag in `steps` moves spread over `seconds` on the clock.
  Outcome swipe(ui::Point from, ui::Point to, double seconds = 0.3, int steps = 8);

  // Keyboard: into the first responder (a view that takes text input).
  Outcome type(std::string_view text);
  Outcome pressReturn();
  Outcome deleteBackward();
  // Whether the first responder takes text input (the window host's text input follows it).
  static bool firstResponderTakesText();

  void wait(double seconds);
  Outcome waitFor(std::string_view text, double timeoutSeconds);
  Outcome waitForIdentifier(std::string_view identifier, double timeoutSeconds);
  // Runs the loop until no HTTP request is in flight and the replies' blocks have run.
  Outcome waitIdle(double timeoutSeconds);
  // Runs the loop until the screen is at rest: no request or image load in flight, no animation
  // running or completion (the end of a push, pop, presentation or dismissal) still to run, no
  // scroll view decelerating, bouncing or scrolling to an offset, for two rounds in a row, or
  // until the real-time timeout passes. A manual clock moves only while something moves: to the
  // end of the running animations at once (as `wait` would), a frame at a time while a scroll
  // view moves; it stands while only requests are awaited.
  Outcome waitStill(double timeoutSeconds);
  // Lets the loop run what is due now, takes the launch image down once the app's first screen
  // is up, brings the status bar in step and lays out pending views.
  void settle();

  // A remote notification that arrives while the app runs; goes to the hook (default:
  // svc::Push::deliver(payload, false), the road the app delegate listens on).
  void setRemoteNotificationHook(std::function<void(const fnd::Json&)> hook);
  Outcome deliverRemoteNotification(const fnd::Json& payload);

  // One line a visible view, indented two blanks a level:
  //   Class #identifier (x,y,w,h) "text"
  // frames in screen points; "#identifier" and the text only when there are some.
  std::string dump();
  // The screen at scale 2, what the window shows.
  std::shared_ptr<gfx::Bitmap> renderScreen();
  Outcome writePNG(const std::filesystem::path& path);

  // Lookups (null when nothing matches).
  ui::View* findText(std::string_view text);
  ui::View* findIdentifier(std::string_view identifier);
  // The visible part of the view, in screen points (none when nothing of it shows).
  static std::optional<ui::Rect> visibleRect(const ui::View& view);

  // Called about 60 times a second while wait()/waitFor() run on the real clock.
  void setFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }
  // Replaces the waits' 1/60-second slices on the real clock: the hook sleeps on the loop until
  // its next timer, input or the given seconds (the window host's own idling).
  void setIdleHook(std::function<void(double most)> hook) { idleHook_ = std::move(hook); }
  // The window was asked to close (its close button, SIGTERM): the waits on the real clock end
  // at once and a script stops after its current step.
  void requestStop() { stopRequested_ = true; }
  bool stopRequested() const { return stopRequested_; }

 private:
  Outcome tapView(ui::View& view, std::string_view what);
  void idleFor(double realSeconds);
  // Runs the loop until `found` holds or the real-time timeout passes.
  bool runUntilFound(const std::function<bool()>& found, double timeoutSeconds);

  std::shared_ptr<ui::Window> ownWindow_;
  std::unique_ptr<ui::Compositor> compositor_;
  std::function<void(const fnd::Json&)> remoteHook_;
  std::function<void()> frameHook_;
  std::function<void(double)> idleHook_;
  bool stopRequested_ = false;
};

}  // namespace host
