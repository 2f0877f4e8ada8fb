#include "host/Script.h"

#include <nlohmann/json.hpp>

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

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (isBlank(s.front()) || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (isBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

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

ParsedLine bad(std::string why) { return {std::nullopt, std::move(why)}; }
ParsedLine ok(ScriptCommand c) { return {std::move(c), std::nullopt}; }

}  // namespace

ParsedLine parseScriptLine(std::string_view raw, int lineNumber) {
  std::string_view line = trim(raw);
  if (line.empty() || line == "#" || line.starts_with("# ") || line.starts_with("#\t")) return {};
  std::size_t cut = 0;
  while (cut < line.size() && !isBlank(line[cut])) ++cut;
  std::string word(line.substr(0, cut));
  // The argument as written: one blank after the command word is the separator.
  std::string_view afterWord = raw.substr(raw.find(word) + word.size());
  while (!afterWord.empty() && (afterWord.back() == '\r' || afterWord.back() == '\n')) afterWord.remove_suffix(1);
  if (!afterWord.empty() && isBlank(afterWord.front())) afterWord.remove_prefix(1);
  std::string_view arg = trim(afterWord);
  auto toks = tokens(arg);

  ScriptCommand c;
  c.line = lineNumber;
  auto noArgument = [&](Kind k) -> ParsedLine {
    if (!arg.empty()) return bad(word + " takes no argument");
    c.kind = k;
    return ok(c);
  };

  if (word == "tap") {
    if (arg.empty()) return bad("tap needs a text, #identifier or x y");
    std::string_view rest;
    if (auto q = unquote(arg, &rest)) {
      if (!rest.empty()) return bad("unexpected text after the quoted text: " + std::string(rest));
      if (q->empty()) return bad("tap needs a text, #identifier or x y");
      c.kind = Kind::TapText;
      c.text = *q;
      return ok(c);
    }
    if (toks.size() == 2) {
      auto x = number(toks[0]), y = number(toks[1]);
      if (x && y) {
        c.kind = Kind::TapPoint;
        c.point = {*x, *y};
        return ok(c);
      }
    }
    if (arg.size() > 1 && arg.front() == '#' && toks.size() == 1) {
      c.kind = Kind::TapIdentifier;
      c.text = std::string(arg.substr(1));
      return ok(c);
    }
    c.kind = Kind::TapText;
    c.text = std::string(arg);
    return ok(c);
  }
  if (word == "type") {
    if (afterWord.empty()) return bad("type needs the text to type");
    c.kind = Kind::Type;
    c.text = std::string(afterWord);
    return ok(c);
  }
  if (word == "return") return noArgument(Kind::Return);
  if (word == "dump") return noArgument(Kind::Dump);
  if (word == "quit") return noArgument(Kind::Quit);
  if (word == "swipe") {
    if (toks.size() != 4) return bad("swipe needs four numbers: x1 y1 x2 y2");
    double v[4];
    for (int i = 0; i < 4; ++i) {
      auto n = number(toks[std::size_t(i)]);
      if (!n) return bad("swipe needs four numbers, not " + std::string(toks[std::size_t(i)]));
      v[i] = *n;
    }
    c.kind = Kind::Swipe;
    c.point = {v[0], v[1]};
    c.to = {v[2], v[3]};
    return ok(c);
  }
  if (word == "wait") {
    auto n = toks.size() == 1 ? number(toks[0]) : std::nullopt;
    if (!n || *n < 0) return bad("wait needs a number of seconds (0 or more)");
    c.kind = Kind::Wait;
    c.seconds = *n;
    return ok(c);
  }
  if (word == "wait-idle" || word == "wait-still") {
    c.kind = word == "wait-idle" ? Kind::WaitIdle : Kind::WaitStill;
    c.seconds = kDefaultWaitForTimeout;
    if (!arg.empty()) {
      auto n = number(arg);
      if (!n || *n <= 0) return bad(word + "'s timeout must be a number of seconds above 0");
      c.seconds = *n;
    }
    return ok(c);
  }
  if (word == "wait-for") {
    if (arg.empty()) return bad("wait-for needs a text or #identifier (and a timeout in seconds)");
    c.kind = Kind::WaitFor;
    c.seconds = kDefaultWaitForTimeout;
    std::string_view rest;
    std::string_view timeout;
    if (auto q = unquote(arg, &rest)) {
      c.text = *q;
      timeout = rest;
    } else if (toks.size() >= 2 && number(toks.back())) {
      timeout = toks.back();
      c.text = std::string(trim(arg.substr(0, std::size_t(toks.back().data() - arg.data()))));
    } else {
      c.text = std::string(arg);
    }
    // "#name" alone (as tap takes it) names an identifier; a quoted text stays a text.
    if (arg.front() != '"' && c.text.size() > 1 && c.text.front() == '#' &&
        c.text.find_first_of(" \t") == std::string::npos) {
      c.kind = Kind::WaitForIdentifier;
      c.text.erase(0, 1);
    }
    if (c.text.empty()) return bad("wait-for needs a text");
    if (!timeout.empty()) {
      auto n = number(timeout);
      if (!n || *n <= 0) return bad("wait-for's timeout must be a number of seconds above 0");
      c.seconds = *n;
    }
    return ok(c);
  }
  if (word == "push") {
    auto json = fnd::parseJson(arg);
    if (!json || !json->is_object()) return bad("push needs a JSON object, e.g. push {\"type\":\"11\"}");
    c.kind = Kind::Push;
    c.text = std::string(arg);
    return ok(c);
  }
  if (word == "meter") {
    const char* usage = "meter needs on, off, reading SYS DIA PULSE or frame HEX";
    if (toks.size() == 1 && (toks[0] == "on" || toks[0] == "off")) {
      c.kind = toks[0] == "on" ? Kind::MeterOn : Kind::MeterOff;
      return ok(c);
    }
    if (!toks.empty() && toks[0] == "reading") {
      // Each value goes into the frame as an unsigned 16-bit number.
      const char* readingUsage = "meter reading needs three whole numbers from 0 to 65535: SYS DIA PULSE";
      if (toks.size() != 4) return bad(readingUsage);
      for (int i = 0; i < 3; ++i) {
        auto t = toks[std::size_t(i) + 1];
        int v = -1;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || end != t.data() + t.size() || v < 0 || v > 65535) return bad(readingUsage);
        c.reading[i] = v;
      }
      c.kind = Kind::MeterReading;
      return ok(c);
    }
    if (!toks.empty() && toks[0] == "frame") {
      std::string digits;
      for (auto t : std::vector(toks.begin() + 1, toks.end())) digits += t;
      if (digits.empty() || digits.size() % 2 ||
          digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return bad("meter frame needs whole bytes in hex, e.g. meter frame AAAA0208");
      c.kind = Kind::MeterFrame;
      c.text = digits;
      return ok(c);
    }
    return bad(usage);
  }
  if (word == "bluetooth") {
    if (toks.size() != 1 || (toks[0] != "on" && toks[0] != "off")) return bad("bluetooth needs on or off");
    c.kind = toks[0] == "on" ? Kind::BluetoothOn : Kind::BluetoothOff;
    return ok(c);
  }
  if (word == "shot" || word == "photo" || word == "camera") {
    std::string_view rest;
    std::string path;
    if (auto q = unquote(arg, &rest)) {
      if (!rest.empty()) return bad("unexpected text after the quoted path: " + std::string(rest));
      path = *q;
    } else {
      path = std::string(arg);
    }
    if (path.empty()) return bad(word + " needs a file name");
    c.kind = word == "shot" ? Kind::Shot : word == "photo" ? Kind::Photo : Kind::Camera;
    c.text = path;
    return ok(c);
  }
  if (word == "steps") {
    auto count = [](std::string_view t) -> std::optional<long long> {
      long long v = 0;
      auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
      if (ec != std::errc() || end != t.data() + t.size() || v < 0) return std::nullopt;
      return v;
    };
    const char* usage = "steps needs a count, a date yyyyMMdd and a count, off or on";
    c.kind = Kind::Steps;
    if (toks.size() == 1 && (toks[0] == "off" || toks[0] == "on")) {
      c.text = std::string(toks[0]);
      return ok(c);
    }
    if (toks.size() == 1) {
      auto n = count(toks[0]);
      if (!n) return bad(usage);
      // Nobody walks ten million steps: eight digits are a date whose count was left out.
      if (toks[0].size() >= 8) return bad("steps needs a count after the date");
      c.steps = *n;
      return ok(c);
    }
    if (toks.size() == 2) {
      auto n = count(toks[1]);
      if (!n) return bad(usage);
      if (toks[0].size() != 8 || !count(toks[0])) return bad("steps: the date must be written yyyyMMdd");
      c.text = std::string(toks[0]);
      c.steps = *n;
      return ok(c);
    }
    return bad(usage);
  }
  return bad("unknown command \"" + word + "\"");
}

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

ScriptRunner::ScriptRunner(Headless& host, std::ostream& out, std::ostream& err, std::string name)
    : host_(host), out_(out), err_(err), name_(std::move(name)) {}

void ScriptRunner::fail(int line, const std::string& why) { err_ << name_ << ":" << line << ": " << why << std::endl; }

bool ScriptRunner::step(const ScriptCommand& c) {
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
      result = json ? host_.deliverRemoteNotification(*json) : Outcome::failure("bad JSON");
      break;
    }
    case Kind::Shot:
      result = host_.writePNG(c.text);
      break;
    case Kind::Photo: {
      std::error_code ec;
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
  if (afterStep_) afterStep_();
  return result.ok;
}

int ScriptRunner::run(std::string_view text) {
  auto parsed = parseScript(text);
  if (!parsed.errors.empty()) {
    for (auto& e : parsed.errors) fail(e.line, e.why);
    return 2;
  }
  for (auto& c : parsed.commands) {
    if (host_.stopRequested()) break;
    if (!step(c)) return 1;
    if (quit_) break;
  }
  return 0;
}

int ScriptRunner::runFile(const std::filesystem::path& path) {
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
