#pragma once
// Scripts that drive the app through a host, one command a line, e.g.:
//
//   tap 登录               the frontmost visible view showing the text (quotes allowed: tap "A B")
//   tap #loginBtn          the view with that identifier
//   wait-for 任务 10        until a text shows, at most that many real seconds (default 10)
//   shot out.png           a PNG of the screen (relative paths from the working directory)
//
// Every command, its forms and what each does are one table in Script.cpp, which the parser reads
// lines by and scriptCommandHelp() prints (`bexo-app --help`).
//
// A line starting with "# " (or just "#") is a comment; blank lines are skipped. The whole
// script is read before anything runs: a line that cannot be read stops it before its first
// step. A step that cannot be done (no such view, a wait-for that timed out) stops the run.
// Either way the reason goes to the error stream as "<script>:<line>: <why>" and the run
// returns non-zero.
#include <cstddef>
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

// Every script command's forms, one a line after `indent` blanks, each followed by what it does,
// wrapped to `width` columns.
std::string scriptCommandHelp(std::size_t indent, std::size_t width = 80);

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
