#pragma once
// Keyboard: the simulated on-screen keyboard. It comes up (216 points, or the height of the
// input's own input view) when a text input becomes first responder and goes down when the
// input resigns; moving from one input to another keeps it up (and announces it again, as the
// phone does). It lives in a window of its own above every other window but alerts' windows,
// drawn as a plain key grid (digits for the number pads; the return key titled after the input's
// return key type) or showing the input's inputView; touches outside it go to the windows below.
//
// Broadcasts on fnd::NotificationCenter::defaultCenter(), no object:
//   "UIKeyboardWillChangeFrameNotification" then "UIKeyboardWillShowNotification" (or
//   "UIKeyboardWillHideNotification") when it starts to move, and
//   "UIKeyboardDidChangeFrameNotification" then "UIKeyboardDidShowNotification" (or
//   "UIKeyboardDidHideNotification") 0.25 s later on the fnd::Clock.
// User info:
//   "frameBegin", "frameEnd": {"x", "y", "width", "height"}, the keyboard's frame in screen
//       points before and after the move (hidden: just below the screen, y = screen height);
//   "duration": 0.25 (seconds of the move);
//   "curve": 7 (the phone's keyboard animation curve number).
// Keyboard::frameFromUserInfo() reads a frame back.
#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ui/Geometry.h"
#include "ui/KeyInput.h"

namespace ui {

class View;
class Window;
class Responder;

class Keyboard {
 public:
  static constexpr double kHeight = 216;
  static constexpr double kAnimationDuration = 0.25;
  static constexpr int kAnimationCurve = 7;
  static constexpr double kWindowLevel = 10000000;

  static constexpr const char* WillShowNotification = "UIKeyboardWillShowNotification";
  static constexpr const char* DidShowNotification = "UIKeyboardDidShowNotification";
  static constexpr const char* WillHideNotification = "UIKeyboardWillHideNotification";
  static constexpr const char* DidHideNotification = "UIKeyboardDidHideNotification";
  static constexpr const char* WillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
  static constexpr const char* DidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
  static constexpr const char* kFrameBeginKey = "frameBegin";
  static constexpr const char* kFrameEndKey = "frameEnd";
  static constexpr const char* kDurationKey = "duration";
  static constexpr const char* kCurveKey = "curve";

  static Keyboard& shared();

  // Up or coming up.
  bool isVisible() const { return visible_; }
  // Where it is (or is going), in screen points; below the screen when down.
  Rect frame() const { return frame_; }
  // The input it serves (null when down or when that input is gone).
  KeyInput* input() const;
  // The keyboard's view and window (for dumps and tests); the window shows while it is up.
  View* view() const;
  Window* window() const;

  // Text inputs call these when they become and stop being first responder.
  void inputDidBegin(KeyInput& input, const Responder& responder);
  void inputDidEnd(const KeyInput& input);
  // Held by an input while it becomes first responder: the input that resigns on the way does
  // not take the keyboard down, the new one takes it over.
  class Handoff {
   public:
    Handoff();
    ~Handoff();
    Handoff(const Handoff&) = delete;
    Handoff& operator=(const Handoff&) = delete;
  };

  // The text input the keys go to: the first responder when it takes text, none while an alert
  // or action sheet is up (AlertController::current()). Every road of keys goes through it.
  static KeyInput* keyTarget();
  // Into keyTarget(); false when there is none.
  bool type(std::string_view text);
  bool pressReturn();
  bool deleteBackward();

  // Reads "frameEnd" (or another frame key) of a keyboard broadcast's user info.
  static Rect frameFromUserInfo(const nlohmann::json& userInfo, const char* key = kFrameEndKey);
  // Animation options (Animation.h) for moving along with the keyboard: its curve (7 is the
  // keyboard's own, an ease-in-out here), starting from the current state.
  static unsigned animationOptionsFromUserInfo(const nlohmann::json& userInfo);

  // Tests: down at once, without broadcasts; its window and views gone until it comes up again.
  void reset();

  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

 private:
  Keyboard();
  ~Keyboard();
  struct State;
  void show(double height);
  void hide();
  void move(const Rect& to, bool showing);
  void ensureWindow();

  std::unique_ptr<State> s_;
  bool visible_ = false;
  Rect frame_;
};

}  // namespace ui
