#pragma once
// Scripts that drive the app through a host, one command a line:
//
//   tap 登录               the frontmost visible view showing the text (quotes allowed: tap "A B")
//   tap #loginBtn          the view with that identifier
//   tap 120 300            a point, in screen points
//   type 13800000000       text into the first responder (the rest of the line, as written)
//   return                 the return key
//   swipe x1 y1 x2 y2      a drag from point to point
//   wait 2                 advance the clock by seconds
//   wait-for 任务 10        until a text shows, at most that many real seconds (default 10)
//   wait-for #loginBtn 10  until a view with that identifier shows (quote a text that starts
//                          with "#": wait-for "#话题")
//   wait-idle 10           until no request is in flight and their replies have run, at most
//                          that many real seconds (default 10)
//   wait-still 10          until the screen is at rest: nothing in flight, no animation, no
//                          scrolling, no transition (a manual clock moves through them), at most
//                          that many real seconds (default 10)
//   push {"type":"11"}     a remote notification with that JSON payload
//   shot out.png           a PNG of the screen (relative paths from the working directory)
//   photo meal.jpg         offers the picture to the camera and photo-library pickers, before
//                          anything offered earlier (relative paths as for shot)
//   steps 8000             today's phone steps so far (the pedometer's count for today)
//   steps 20260105 9000    the whole day's phone steps of that date
//   steps off | steps on   the phone cannot / can count steps again
//   meter on | meter off   the Bluetooth blood-pressure meter in range and switched on / off
//   meter reading 137 86 73  what the meter's next measurement ends with: systolic, diastolic, pulse
//   meter frame AAAA02...  a raw notification (hex bytes) from the connected meter, sent at once
//   bluetooth on | bluetooth off  the phone's Bluetooth
//   camera code.png        holds the picture to the camera: every running capture session reads
//                          its codes (relative paths as for shot)
//   dump                   the visible view tree on the output
//   quit                   stop here, successfully
//
// A line starting with "# " (or just "#") is a comment; blank lines are skipped. The whole
// script is read before anything runs: a line that cannot be read stops it before its first
// step. A step that cannot be done (no such view, a wait-for that timed out) stops the run.
// Either way the reason goes to the error stream as "<script>:<line>: <why>" and the run
// returns non-zero.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Geometry.h"

namespace host {

class Headless;

struct ScriptCommand {
  enum class Kind {
    TapText, TapIdentifier, TapPoint, Type, Return, Swipe, Wait, WaitFor, WaitForIdentifier, WaitIdle, WaitStill, Push, Shot, Dump, Quit,
    Photo, Steps, MeterOn, MeterOff, MeterReading, MeterFrame, BluetoothOn, BluetoothOff, Camera
  };
  Kind kind = Kind::Dump;
  int line = 0;
  std::string text;       // TapText, TapIdentifier and WaitForIdentifier (without "#"), Type, WaitFor,
                          // Push (JSON text), Shot, Photo and Camera (path), MeterFrame (hex digits)
  ui::Point point;        // TapPoint; Swipe: start
  ui::Point to;           // Swipe: end
  double seconds = 0;     // Wait; WaitFor, WaitForIdentifier, WaitIdle and WaitStill: timeout
  // Steps: the count, and in `text` the date ("yyyyMMdd"), "" for today so far, or "off" / "on".
  long long steps = 0;
  int reading[3] = {0, 0, 0};  // MeterReading: systolic, diastolic, pulse
};

struct ScriptError {
  int line = 0;
  std::string why;
};

// One line: the command, none for a comment or a blank line, or the reason it cannot be read.
struct ParsedLine {
  std::optional<ScriptCommand> command;
  std::optional<std::string> error;
};
ParsedLine parseScriptLine(std::string_view line, int lineNumber = 0);

struct ParsedScript {
  std::vector<ScriptCommand> commands;
  std::vector<ScriptError> errors;
};
ParsedScript parseScript(std::string_view text);

constexpr double kDefaultWaitForTimeout = 10;

class ScriptRunner {
 public:
  // `name` prefixes the error lines (the script's path).
  ScriptRunner(Headless& host, std::ostream& out, std::ostream& err, std::string name = "script");

  // 0 when every step was done (or quit came, or the window was closed), 1 when a step could
  // not be done, 2 when the script could not be read.
  int run(std::string_view text);
  int runFile(const std::filesystem::path& path);
  // Runs one command; false (with the reason on the error stream) when it could not be done.
  bool step(const ScriptCommand& command);
  bool quitRequested() const { return quit_; }
  // Called after every step (the window host redraws there).
  void setAfterStep(std::function<void()> hook) { afterStep_ = std::move(hook); }

 private:
  void fail(int line, const std::string& why);
  Headless& host_;
  std::ostream& out_;
  std::ostream& err_;
  std::string name_;
  bool quit_ = false;
  std::function<void()> afterStep_;
};

}  // namespace host
