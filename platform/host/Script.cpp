/*
 * Reads script text line by line into ScriptCommand values and runs them against a Headless host.
 * parseScriptLine trims a line, skips comments, splits off the command word and looks it up in one
 * static table. Each table entry carries both its parser and the help forms that scriptCommandHelp
 * lays out, so the help and the parser list the same commands. parseScript collects every line's
 * error instead of stopping at the first. ScriptRunner::run refuses to start if any line failed,
 * then steps through the commands until one fails, quit is read, or the host asks to stop.
 */
#include "host/Script.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "foundation/Json.h"
#include "host/Headless.h"
#include "services/Bluetooth.h"
#include "services/Camera.h"
#include "services/Pedometer.h"
#include "services/Photos.h"

namespace host {

namespace {

using Kind = ScriptCommand::Kind;

// Only space and tab separate words; carriage returns and newlines are removed by trim instead.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (isBlank(s.front()) || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (isBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Splits on runs of blanks and drops empty pieces: "  a\t b " gives "a" and "b". The views point
// into s, which must outlive them.
std::vector<std::string_view> tokens(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlank(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !isBlank(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Accepts a leading + that from_chars would reject, then requires the whole text to be a finite
// number. "+2.5" reads 2.5, while "2s", "inf" and "nan" read nothing.
std::optional<double> number(std::string_view s) {
  double v = 0;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A text in double quotes (\" and \\ inside); `rest` gets what follows the closing quote.
std::optional<std::string> unquote(std::string_view s, std::string_view* rest) {
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
      out += s[++i];
    } else if (c == '"') {
      if (rest) *rest = trim(s.substr(i + 1));
      return out;
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

// A line's argument, as each command reads it.
struct Arguments {
  std::string word;          // the command word
  std::string_view written;  // after the one blank that separates it from the word, as written
  std::string_view text;     // the same, trimmed
  std::vector<std::string_view> tokens;  // the text's blank-separated words
};

// What a command's line is, filled into `c`, or why it cannot be read.
using Why = std::optional<std::string>;
using Parse = Why (*)(const Arguments&, ScriptCommand& c);

// A Why that holds nothing means success, so parsers return this to report no error.
constexpr auto kRead = std::nullopt;  // the line was read

Why parseNoArgument(const Arguments& a, ScriptCommand& c, Kind k) {
  if (!a.text.empty()) return a.word + " takes no argument";
  c.kind = k;
  return kRead;
}

// Forms are tried in order: a quoted text, two numbers as a point, a lone #word as an identifier,
// then anything else as plain text. So "tap 10 20" is a point, "tap #save" is an identifier, and
// "tap 10 abc" and "tap # x" are texts.
Why parseTap(const Arguments& a, ScriptCommand& c) {
  if (a.text.empty()) return "tap needs a text, #identifier or x y";
  std::string_view rest;
  if (auto q = unquote(a.text, &rest)) {
    if (!rest.empty()) return "unexpected text after the quoted text: " + std::string(rest);
    // Empty quotes would match nothing, so they are refused like a missing argument.
    if (q->empty()) return "tap needs a text, #identifier or x y";
    c.kind = Kind::TapText;
    c.text = *q;
    return kRead;
  }
  if (a.tokens.size() == 2) {
    auto x = number(a.tokens[0]), y = number(a.tokens[1]);
    if (x && y) {
      c.kind = Kind::TapPoint;
      c.point = {*x, *y};
      return kRead;
    }
  }
  if (a.text.size() > 1 && a.text.front() == '#' && a.tokens.size() == 1) {
    c.kind = Kind::TapIdentifier;
    c.text = std::string(a.text.substr(1));
    return kRead;
  }
  c.kind = Kind::TapText;
  c.text = std::string(a.text);
  return kRead;
}

// Uses the argument as written, so blanks beyond the one separator are typed too: "type  a " types
// " a ".
Why parseType(const Arguments& a, ScriptCommand& c) {
  if (a.written.empty()) return "type needs the text to type";
  c.kind = Kind::Type;
  c.text = std::string(a.written);
  return kRead;
}

Why parseSwipe(const Arguments& a, ScriptCommand& c) {
  if (a.tokens.size() != 4) return "swipe needs four numbers: x1 y1 x2 y2";
  double v[4];
  for (int i = 0; i < 4; ++i) {
    auto n = number(a.tokens[std::size_t(i)]);
    if (!n) return "swipe needs four numbers, not " + std::string(a.tokens[std::size_t(i)]);
    v[i] = *n;
  }
  c.kind = Kind::Swipe;
  c.point = {v[0], v[1]};
  c.to = {v[2], v[3]};
  return kRead;
}

// Exactly one number, and 0 is allowed.
Why parseWait(const Arguments& a, ScriptCommand& c) {
  auto n = a.tokens.size() == 1 ? number(a.tokens[0]) : std::nullopt;
  if (!n || *n < 0) return "wait needs a number of seconds (0 or more)";
  c.kind = Kind::Wait;
  c.seconds = *n;
  return kRead;
}

// wait-idle and wait-still: an optional timeout.
Why parseWaitUntil(const Arguments& a, ScriptCommand& c, Kind k) {
  // Unlike wait, a timeout of 0 is refused; with no argument the default timeout is used.
  c.kind = k;
  c.seconds = kDefaultWaitForTimeout;
  if (!a.text.empty()) {
    auto n = number(a.text);
    if (!n || *n <= 0) return a.word + "'s timeout must be a number of seconds above 0";
    c.seconds = *n;
  }
  return kRead;
}

Why parseWaitFor(const Arguments& a, ScriptCommand& c) {
  const std::string_view arg = a.text;
  if (arg.empty()) return "wait-for needs a text or #identifier (and a timeout in seconds)";
  c.kind = Kind::WaitFor;
  c.seconds = kDefaultWaitForTimeout;
  std::string_view rest;
  std::string_view timeout;
  // A quoted text takes whatever follows the quote as the timeout. Unquoted, the last token is a
  // timeout only if it is a number and something comes before it: "wait-for Save 5" waits 5
  // seconds for Save, while "wait-for 5" waits for the text 5.
  if (auto q = unquote(arg, &rest)) {
    c.text = *q;
    timeout = rest;
  } else if (a.tokens.size() >= 2 && number(a.tokens.back())) {
    timeout = a.tokens.back();
    // Everything before the last token, found by pointer difference because the tokens are views
    // into a.text, then trimmed: "Total 12 3" gives the text "Total 12" and a timeout of 3.
    c.text = std::string(trim(arg.substr(0, std::size_t(a.tokens.back().data() - arg.data()))));
  } else {
    c.text = std::string(arg);
  }
  // "#name" alone (as tap takes it) names an identifier; a quoted text stays a text.
  if (arg.front() != '"' && c.text.size() > 1 && c.text.front() == '#' &&
      c.text.find_first_of(" \t") == std::string::npos) {
    // "wait-for #login 5" therefore waits up to 5 seconds for the identifier login.
    c.kind = Kind::WaitForIdentifier;
    c.text.erase(0, 1);
  }
  if (c.text.empty()) return "wait-for needs a text";
  // Any text after a closing quote must be a valid timeout: wait-for "A" x is refused.
  if (!timeout.empty()) {
    auto n = number(timeout);
    if (!n || *n <= 0) return "wait-for's timeout must be a number of seconds above 0";
    c.seconds = *n;
  }
  return kRead;
}

// The JSON is checked here so a mistake fails before the script runs, but only the text is kept;
// step parses it again.
Why parsePush(const Arguments& a, ScriptCommand& c) {
  auto json = fnd::parseJson(a.text);
  if (!json || !json->is_object()) return "push needs a JSON object, e.g. push {\"type\":\"11\"}";
  c.kind = Kind::Push;
  c.text = std::string(a.text);
  return kRead;
}

// shot, photo and camera: a path, quoted or as written.
Why parsePath(const Arguments& a, ScriptCommand& c, Kind k) {
  std::string_view rest;
  std::string path;
  if (auto q = unquote(a.text, &rest)) {
    if (!rest.empty()) return "unexpected text after the quoted path: " + std::string(rest);
    path = *q;
  } else {
    path = std::string(a.text);
  }
  if (path.empty()) return a.word + " needs a file name";
  c.kind = k;
  c.text = path;
  return kRead;
}

// Counts must be non-negative whole numbers, with no sign, fraction or suffix.
Why parseSteps(const Arguments& a, ScriptCommand& c) {
  auto count = [](std::string_view t) -> std::optional<long long> {
    long long v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || v < 0) return std::nullopt;
    return v;
  };
  const char* usage = "steps needs a count, a date yyyyMMdd and a count, off or on";
  const auto& toks = a.tokens;
  c.kind = Kind::Steps;
  if (toks.size() == 1 && (toks[0] == "off" || toks[0] == "on")) {
    c.text = std::string(toks[0]);
    return kRead;
  }
  if (toks.size() == 1) {
    auto n = count(toks[0]);
    if (!n) return usage;
    // Nobody walks ten million steps: eight digits are a date whose count was left out.
    if (toks[0].size() >= 8) return "steps needs a count after the date";
    c.steps = *n;
    return kRead;
  }
  if (toks.size() == 2) {
    auto n = count(toks[1]);
    if (!n) return usage;
    // The date must be eight digits. Whether it names a real day is left to setDaySteps when the
    // step runs.
    if (toks[0].size() != 8 || !count(toks[0])) return "steps: the date must be written yyyyMMdd";
    c.text = std::string(toks[0]);
    c.steps = *n;
    return kRead;
  }
  return usage;
}

Why parseMeter(const Arguments& a, ScriptCommand& c) {
  const auto& toks = a.tokens;
  if (toks.size() == 1 && (toks[0] == "on" || toks[0] == "off")) {
    c.kind = toks[0] == "on" ? Kind::MeterOn : Kind::MeterOff;
    return kRead;
  }
  if (!toks.empty() && toks[0] == "reading") {
    // Each value goes into the frame as an unsigned 16-bit number.
    const char* readingUsage = "meter reading needs three whole numbers from 0 to 65535: SYS DIA PULSE";
    if (toks.size() != 4) return readingUsage;
    for (int i = 0; i < 3; ++i) {
      auto t = toks[std::size_t(i) + 1];
      int v = -1;
      // The value is read into an int and then range-checked: "70000", "-1" and "12.5" all fail.
      auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
      if (ec != std::errc() || end != t.data() + t.size() || v < 0 || v > 65535) return readingUsage;
      c.reading[i] = v;
    }
    c.kind = Kind::MeterReading;
    return kRead;
  }
  if (!toks.empty() && toks[0] == "frame") {
    std::string digits;
    // The hex may be split across tokens, so "AAAA 0208" and "AAAA0208" give the same digits. An
    // odd digit count or a non-hex character is refused.
    for (auto t : std::vector(toks.begin() + 1, toks.end())) digits += t;
    if (digits.empty() || digits.size() % 2 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return "meter frame needs whole bytes in hex, e.g. meter frame AAAA0208";
    c.kind = Kind::MeterFrame;
    c.text = digits;
    return kRead;
  }
  return "meter needs on, off, reading SYS DIA PULSE or frame HEX";
}

Why parseBluetooth(const Arguments& a, ScriptCommand& c) {
  const auto& toks = a.tokens;
  if (toks.size() != 1 || (toks[0] != "on" && toks[0] != "off")) return "bluetooth needs on or off";
  c.kind = toks[0] == "on" ? Kind::BluetoothOn : Kind::BluetoothOff;
  return kRead;
}

// One way to write a command: its arguments (after the command word) and what it does.
struct Form {
  const char* arguments;
  const char* does;
};

// One row per command word; the name is matched exactly, case included.
struct CommandEntry {
  const char* name;
  Parse parse;
  std::vector<Form> forms;
};

static_assert(kDefaultWaitForTimeout == 10, "the help below gives the default timeout");

// Every script command, in the order the help lists them; the parser reads a line by its entry.
const std::vector<CommandEntry>& commandTable() {
  // Built once. Captureless lambdas bind a Kind to the shared parsers and convert to the plain
  // Parse function pointer the entry stores.
  static const std::vector<CommandEntry> table{
      {"tap",
       parseTap,
       {{"TEXT", "the frontmost visible view showing the text (quotes allowed: tap \"A B\")"},
        {"#ID", "the view with that identifier"},
        {"X Y", "a point, in screen points"}}},
      {"type", parseType, {{"TEXT", "text into the first responder (the rest of the line, as written)"}}},
      {"return", [](const Arguments& a, ScriptCommand& c) { return parseNoArgument(a, c, Kind::Return); },
       {{"", "the return key"}}},
      {"swipe", parseSwipe, {{"X1 Y1 X2 Y2", "a drag from point to point"}}},
      {"wait", parseWait, {{"SECONDS", "advance the clock by seconds"}}},
      {"wait-for",
       parseWaitFor,
       {{"TEXT [SECONDS]",
         "until a text shows, at most that many real seconds (default 10); quote a text that starts "
         "with \"#\": wait-for \"#tag\""},
        {"#ID [SECONDS]", "until a view with that identifier shows"}}},
      {"wait-idle", [](const Arguments& a, ScriptCommand& c) { return parseWaitUntil(a, c, Kind::WaitIdle); },
       {{"[SECONDS]",
         "until no request is in flight and their replies have run, at most that many real seconds "
         "(default 10)"}}},
      {"wait-still", [](const Arguments& a, ScriptCommand& c) { return parseWaitUntil(a, c, Kind::WaitStill); },
       {{"[SECONDS]",
         "until the screen is at rest: nothing in flight, no animation, no scrolling, no transition "
         "(a manual clock moves through them), at most that many real seconds (default 10)"}}},
      {"push", parsePush, {{"{JSON}", "a remote notification with that JSON payload"}}},
      {"shot", [](const Arguments& a, ScriptCommand& c) { return parsePath(a, c, Kind::Shot); },
       {{"FILE.png", "a PNG of the screen (relative paths from the working directory)"}}},
      {"photo", [](const Arguments& a, ScriptCommand& c) { return parsePath(a, c, Kind::Photo); },
       {{"FILE",
         "offers the picture to the camera and photo-library pickers, before anything offered "
         "earlier (relative paths as for shot)"}}},
      {"steps",
       parseSteps,
       {{"N", "today's phone steps so far (the pedometer's count for today)"},
        {"YYYYMMDD N", "the whole day's phone steps of that date"},
        {"off", "the phone cannot count steps"},
        {"on", "the phone can count steps again"}}},
      {"meter",
       parseMeter,
       {{"on", "the Bluetooth blood-pressure meter in range and switched on"},
        {"off", "the meter switched off (gone: a connection to it ends)"},
        {"reading SYS DIA PULSE", "what the meter's next measurement ends with: systolic, diastolic, pulse"},
        {"frame HEX", "a raw notification (hex bytes) from the connected meter, sent at once"}}},
      {"bluetooth", parseBluetooth, {{"on", "the phone's Bluetooth on"}, {"off", "the phone's Bluetooth off"}}},
      {"camera", [](const Arguments& a, ScriptCommand& c) { return parsePath(a, c, Kind::Camera); },
       {{"FILE",
         "holds the picture to the camera: every running capture session reads its codes (relative "
         "paths as for shot)"}}},
      {"dump", [](const Arguments& a, ScriptCommand& c) { return parseNoArgument(a, c, Kind::Dump); },
       {{"", "the visible view tree on the output"}}},
      {"quit", [](const Arguments& a, ScriptCommand& c) { return parseNoArgument(a, c, Kind::Quit); },
       {{"", "stop here, successfully"}}},
  };
  return table;
}

}  // namespace

ParsedLine parseScriptLine(std::string_view raw, int lineNumber) {
  std::string_view line = trim(raw);
  // Blank lines, a lone # and # followed by a blank are skipped. "#tag" is not a comment and comes
  // out as an unknown command.
  if (line.empty() || line == "#" || line.starts_with("# ") || line.starts_with("#\t")) return {};
  std::size_t cut = 0;
  while (cut < line.size() && !isBlank(line[cut])) ++cut;
  Arguments a;
  a.word = std::string(line.substr(0, cut));
  // The argument as written: one blank after the command word is the separator.
  std::string_view afterWord = raw.substr(raw.find(a.word) + a.word.size());
  while (!afterWord.empty() && (afterWord.back() == '\r' || afterWord.back() == '\n')) afterWord.remove_suffix(1);
  if (!afterWord.empty() && isBlank(afterWord.front())) afterWord.remove_prefix(1);
  a.written = afterWord;
  a.text = trim(afterWord);
  a.tokens = tokens(a.text);

  const auto& table = commandTable();
  auto entry = std::find_if(table.begin(), table.end(), [&](const CommandEntry& e) { return a.word == e.name; });
  // An error with no command; a blank or comment line returns neither.
  if (entry == table.end()) return {std::nullopt, "unknown command \"" + a.word + "\""};
  ScriptCommand c;
  // The line number is kept so a failing step can cite its source line.
  c.line = lineNumber;
  // A parser may have partly filled c before failing; c is then thrown away.
  if (auto why = entry->parse(a, c)) return {std::nullopt, std::move(*why)};
  return {std::move(c), std::nullopt};
}

// Every form is padded to one shared column, and descriptions wrap at `width`.
std::string scriptCommandHelp(std::size_t indent, std::size_t width) {
  std::vector<std::pair<std::string, std::string_view>> rows;
  std::size_t widest = 0;
  for (const auto& e : commandTable())
    for (const auto& f : e.forms) {
      std::string form = e.name;
      if (*f.arguments) form += std::string(" ") + f.arguments;
      widest = std::max(widest, form.size());
      rows.emplace_back(std::move(form), f.does);
    }
  // What a form does starts two blanks after the widest form and wraps at `width`.
  const std::size_t column = indent + widest + 2;
  std::string out;
  for (const auto& [form, does] : rows) {
    std::string row = std::string(indent, ' ') + form;
    row.resize(column, ' ');
    for (auto word : tokens(does)) {
      // A row wraps only once it already holds a word, so a word wider than the space still gets a
      // row of its own. With indent 4 and a widest form of 20, descriptions start at column 26.
      if (row.size() > column && row.size() + 1 + word.size() > width) {
        out += row + "\n";
        row.assign(column, ' ');
      } else if (row.size() > column) {
        row += ' ';
      }
      row += word;
    }
    out += row + "\n";
  }
  return out;
}

// Splits on \n only, since trim removes any \r, and numbers lines from 1. Looping while pos <=
// size reads a last line that has no newline; a trailing newline yields one more empty line, which
// is skipped as blank.
ParsedScript parseScript(std::string_view text) {
  ParsedScript out;
  int lineNumber = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    ++lineNumber;
    auto parsed = parseScriptLine(line, lineNumber);
    if (parsed.error)
      out.errors.push_back({lineNumber, *parsed.error});
    else if (parsed.command)
      out.commands.push_back(std::move(*parsed.command));
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return out;
}

// Keeps references to the host and both streams, so they must outlive the runner; name prefixes
// every error.
ScriptRunner::ScriptRunner(Headless& host, std::ostream& out, std::ostream& err, std::string name)
    : host_(host), out_(out), err_(err), name_(std::move(name)) {}

// Errors read "name:line: why", flushed at once by endl.
void ScriptRunner::fail(int line, const std::string& why) { err_ << name_ << ":" << line << ": " << why << std::endl; }

bool ScriptRunner::step(const ScriptCommand& c) {
  // Cases that assign nothing, such as wait or meter on, leave this Outcome as constructed.
  Outcome result;
  switch (c.kind) {
    case Kind::TapText:
      result = host_.tapText(c.text);
      break;
    case Kind::TapIdentifier:
      result = host_.tapIdentifier(c.text);
      break;
    case Kind::TapPoint:
      result = host_.tap(c.point);
      break;
    case Kind::Type:
      result = host_.type(c.text);
      break;
    case Kind::Return:
      result = host_.pressReturn();
      break;
    case Kind::Swipe:
      result = host_.swipe(c.point, c.to);
      break;
    case Kind::Wait:
      host_.wait(c.seconds);
      break;
    case Kind::WaitFor:
      result = host_.waitFor(c.text, c.seconds);
      break;
    case Kind::WaitForIdentifier:
      result = host_.waitForIdentifier(c.text, c.seconds);
      break;
    case Kind::WaitIdle:
      result = host_.waitIdle(c.seconds);
      break;
    case Kind::WaitStill:
      result = host_.waitStill(c.seconds);
      break;
    case Kind::Push: {
      auto json = fnd::parseJson(c.text);
      // The text was checked at parse time; if it no longer parses, the step reports bad JSON.
      result = json ? host_.deliverRemoteNotification(*json) : Outcome::failure("bad JSON");
      break;
    }
    case Kind::Shot:
      result = host_.writePNG(c.text);
      break;
    case Kind::Photo: {
      std::error_code ec;
      // Resolved against the working directory. A missing file and a file that Photos::offer
      // rejects get different messages.
      std::filesystem::path file = std::filesystem::absolute(c.text, ec);
      if (ec || !std::filesystem::is_regular_file(file, ec))
        result = Outcome::failure("no such picture file: " + c.text);
      else if (!svc::Photos::offer(file))
        result = Outcome::failure(c.text + " is not a PNG, JPEG or GIF picture");
      break;
    }
    case Kind::MeterOn:
    case Kind::MeterOff:
      svc::ble::sim::setMeterOn(c.kind == Kind::MeterOn);
      break;
    case Kind::MeterReading:
      svc::ble::sim::setNextReading(c.reading[0], c.reading[1], c.reading[2]);
      break;
    case Kind::MeterFrame:
      // sendFrame returning false is reported as no connected meter.
      if (!svc::ble::sim::sendFrame(c.text)) result = Outcome::failure("no meter is connected");
      break;
    case Kind::BluetoothOn:
    case Kind::BluetoothOff:
      svc::ble::sim::setPoweredOn(c.kind == Kind::BluetoothOn);
      break;
    case Kind::Camera: {
      std::error_code ec;
      std::filesystem::path file = std::filesystem::absolute(c.text, ec);
      if (ec || !std::filesystem::is_regular_file(file, ec))
        result = Outcome::failure("no such picture file: " + c.text);
      else if (!svc::camera::hold(file))
        result = Outcome::failure(c.text + " is not a picture");
      break;
    }
    case Kind::Steps:
      // An empty text means the single-count form; any other text is the yyyyMMdd date.
      if (c.text == "off" || c.text == "on")
        svc::Pedometer::setAvailable(c.text == "on");
      else if (c.text.empty())
        svc::Pedometer::setStepsSoFar(c.steps);
      else if (!svc::Pedometer::setDaySteps(c.text, c.steps))
        result = Outcome::failure("no such date: " + c.text);
      break;
    case Kind::Dump:
      out_ << host_.dump();
      out_.flush();
      break;
    case Kind::Quit:
      quit_ = true;
      break;
  }
  // A step cut short by the window closing is no failure: the run ends there as at quit.
  if (host_.stopRequested()) {
    quit_ = true;
    result = Outcome::success();
  }
  if (!result) fail(c.line, result.why);
  // afterStep_ runs after every step, failed or not, before the result is returned.
  if (afterStep_) afterStep_();
  return result.ok;
}

// Returns 2 when any line fails to parse (every error is printed and nothing runs), 1 at the first
// failing step, and 0 otherwise, including after quit or a host stop.
int ScriptRunner::run(std::string_view text) {
  auto parsed = parseScript(text);
  if (!parsed.errors.empty()) {
    for (auto& e : parsed.errors) fail(e.line, e.why);
    return 2;
  }
  for (auto& c : parsed.commands) {
    // Checked before each step as well as inside it, so a stop between steps runs nothing more.
    if (host_.stopRequested()) break;
    if (!step(c)) return 1;
    if (quit_) break;
  }
  return 0;
}

int ScriptRunner::runFile(const std::filesystem::path& path) {
  // Read in binary, so \r\n endings reach the parser whole and are trimmed there; an unreadable
  // file returns 2, like a parse error.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err_ << path.string() << ": cannot read the script" << std::endl;
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return run(text.str());
}

}  // namespace host
