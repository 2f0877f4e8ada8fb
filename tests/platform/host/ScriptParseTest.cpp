/*
 * Checks host::parseScriptLine and host::parseScript, which turn each script line into a
 * ScriptCommand or into an error message. A ScriptCommand carries a kind, text, points, seconds, a
 * step count or a reading. It also checks host::scriptCommandHelp, the printed list of those
 * commands. Single lines are compared field by field against tables of expected results. Whole
 * scripts are checked for the line numbers kept on both commands and errors. The help test ties
 * the list to the parser: each command word the parser accepts must start a row of the help.
 */
#include <gtest/gtest.h>

#include "host/Script.h"

using host::ScriptCommand;
using Kind = host::ScriptCommand::Kind;

TEST(ScriptParse, CommandsAndTheirArguments) {
  struct Case {
    const char* line;
    Kind kind;
    std::string text;
    ui::Point point;
    ui::Point to;
    double seconds;
  };
  // tap takes the rest of the line as text. The exceptions are #name with no space after the #,
  // which is an identifier, and exactly two numbers, which are a point. Quotes keep digits and
  // spaces as text, and \" inside them is a quote. type keeps its text as written, inner and
  // trailing spaces included. For wait-for, only a final number is the timeout, so "已点击 1 次 5"
  // waits 5 s for "已点击 1 次". meter frame drops the spaces between hex bytes but keeps their case.
  // A trailing \r is ignored.
  const Case cases[] = {
      {"tap 登录", Kind::TapText, "登录", {}, {}, 0},
      {"  tap 获取验证码  ", Kind::TapText, "获取验证码", {}, {}, 0},
      {"tap 立即 体验", Kind::TapText, "立即 体验", {}, {}, 0},
      {"tap \"120 300\"", Kind::TapText, "120 300", {}, {}, 0},
      {"tap \"say \\\"hi\\\"\"", Kind::TapText, "say \"hi\"", {}, {}, 0},
      {"tap #loginBtn", Kind::TapIdentifier, "loginBtn", {}, {}, 0},
      {"tap # 号", Kind::TapText, "# 号", {}, {}, 0},
      {"tap 120 300", Kind::TapPoint, "", {120, 300}, {}, 0},
      {"tap 12.5 -3", Kind::TapPoint, "", {12.5, -3}, {}, 0},
      {"type 13800000000", Kind::Type, "13800000000", {}, {}, 0},
      {"type hello  world ", Kind::Type, "hello  world ", {}, {}, 0},
      {"return", Kind::Return, "", {}, {}, 0},
      {"swipe 300 400 50 400", Kind::Swipe, "", {300, 400}, {50, 400}, 0},
      {"wait 2", Kind::Wait, "", {}, {}, 2},
      {"wait 0.25", Kind::Wait, "", {}, {}, 0.25},
      {"wait-for 任务 10", Kind::WaitFor, "任务", {}, {}, 10},
      {"wait-for 任务", Kind::WaitFor, "任务", {}, {}, host::kDefaultWaitForTimeout},
      {"wait-for 已点击 1 次 5", Kind::WaitFor, "已点击 1 次", {}, {}, 5},
      {"wait-for \"3 2 1\"", Kind::WaitFor, "3 2 1", {}, {}, host::kDefaultWaitForTimeout},
      {"wait-for #loginBtn", Kind::WaitForIdentifier, "loginBtn", {}, {}, host::kDefaultWaitForTimeout},
      {"wait-for #loginBtn 2.5", Kind::WaitForIdentifier, "loginBtn", {}, {}, 2.5},
      {"wait-for \"#话题\" 3", Kind::WaitFor, "#话题", {}, {}, 3},
      {"wait-for # 号", Kind::WaitFor, "# 号", {}, {}, host::kDefaultWaitForTimeout},
      {"wait-idle", Kind::WaitIdle, "", {}, {}, host::kDefaultWaitForTimeout},
      {"wait-idle 3", Kind::WaitIdle, "", {}, {}, 3},
      {"wait-still", Kind::WaitStill, "", {}, {}, host::kDefaultWaitForTimeout},
      {"wait-still 15", Kind::WaitStill, "", {}, {}, 15},
      {"push {\"type\":\"11\"}", Kind::Push, "{\"type\":\"11\"}", {}, {}, 0},
      {"shot out/login.png", Kind::Shot, "out/login.png", {}, {}, 0},
      {"photo shots/meal.jpg", Kind::Photo, "shots/meal.jpg", {}, {}, 0},
      {"photo \"my meal.jpg\"", Kind::Photo, "my meal.jpg", {}, {}, 0},
      {"camera Resources/Scan/qr.png", Kind::Camera, "Resources/Scan/qr.png", {}, {}, 0},
      {"meter on", Kind::MeterOn, "", {}, {}, 0},
      {"meter off", Kind::MeterOff, "", {}, {}, 0},
      {"meter frame aaaa02080105", Kind::MeterFrame, "aaaa02080105", {}, {}, 0},
      {"meter frame AA AA 02", Kind::MeterFrame, "AAAA02", {}, {}, 0},
      {"bluetooth on", Kind::BluetoothOn, "", {}, {}, 0},
      {"bluetooth off", Kind::BluetoothOff, "", {}, {}, 0},
      {"dump", Kind::Dump, "", {}, {}, 0},
      {"quit\r", Kind::Quit, "", {}, {}, 0},
  };
  for (const auto& c : cases) {
    // The second argument is the line number, and every parsed command must carry it back (7
    // here).
    auto parsed = host::parseScriptLine(c.line, 7);
    // *parsed.error is only evaluated when the assertion fails, which is when error holds a value.
    ASSERT_FALSE(parsed.error) << c.line << ": " << *parsed.error;
    ASSERT_TRUE(parsed.command) << c.line;
    const ScriptCommand& cmd = *parsed.command;
    EXPECT_EQ(cmd.kind, c.kind) << c.line;
    EXPECT_EQ(cmd.text, c.text) << c.line;
    EXPECT_EQ(cmd.point, c.point) << c.line;
    EXPECT_EQ(cmd.to, c.to) << c.line;
    EXPECT_EQ(cmd.seconds, c.seconds) << c.line;
    EXPECT_EQ(cmd.line, 7);
  }
}

// steps accepts a bare count for today, a yyyyMMdd date followed by a count, or the words off and
// on. off and on land in text with steps left at 0.
TEST(ScriptParse, StepsTakeACountADateAndACountOrOffAndOn) {
  struct Case {
    const char* line;
    const char* text;
    long long steps;
  } cases[] = {
      {"steps 8000", "", 8000},
      {"steps 0", "", 0},
      {"steps 20260105 9000", "20260105", 9000},
      {"steps off", "off", 0},
      {"steps on", "on", 0},
  };
  for (const auto& c : cases) {
    auto parsed = host::parseScriptLine(c.line);
    ASSERT_TRUE(parsed.command) << c.line << ": " << parsed.error.value_or("");
    EXPECT_EQ(parsed.command->kind, Kind::Steps) << c.line;
    EXPECT_EQ(parsed.command->text, c.text) << c.line;
    EXPECT_EQ(parsed.command->steps, c.steps) << c.line;
  }
}

TEST(ScriptParse, MeterReadingTakesThreeValues) {
  auto parsed = host::parseScriptLine("meter reading 137 86 73");
  ASSERT_TRUE(parsed.command) << parsed.error.value_or("");
  EXPECT_EQ(parsed.command->kind, Kind::MeterReading);
  EXPECT_EQ(parsed.command->reading[0], 137);
  EXPECT_EQ(parsed.command->reading[1], 86);
  EXPECT_EQ(parsed.command->reading[2], 73);
}

// Blank lines, lines of whitespace or a lone \r, and lines whose first non-blank character is #
// followed by a space or by nothing all give neither a command nor an error.
TEST(ScriptParse, CommentsAndBlankLinesAreSkipped) {
  for (const char* line : {"", "   ", "# tap 登录", "#", "\t# indented comment", "\r"}) {
    auto parsed = host::parseScriptLine(line);
    EXPECT_FALSE(parsed.command) << line;
    EXPECT_FALSE(parsed.error) << line;
  }
}

// Each case gives only a fragment the error must contain, so the rest of the wording can change.
// "#tap" with no space is an unknown command, not a comment. A date alone is refused because it
// needs a count after it. Meter readings must be whole numbers from 0 to 65535.
TEST(ScriptParse, LinesThatCannotBeReadSayWhy) {
  struct Case {
    const char* line;
    const char* why;  // a part of the reason
  };
  const Case cases[] = {
      {"tap", "tap needs"},
      {"tap \"\"", "tap needs"},
      {"type", "type needs"},
      {"return now", "takes no argument"},
      {"dump all", "takes no argument"},
      {"swipe 1 2 3", "four numbers"},
      {"swipe 1 2 3 x", "four numbers"},
      {"wait", "wait needs"},
      {"wait -1", "wait needs"},
      {"wait soon", "wait needs"},
      {"wait nan", "wait needs"},
      {"wait-for", "wait-for needs"},
      {"wait-for 任务 0", "above 0"},
      {"wait-for #loginBtn 0", "above 0"},
      {"wait-idle 0", "above 0"},
      {"wait-idle soon", "above 0"},
      {"wait-still 0", "wait-still's timeout must be a number of seconds above 0"},
      {"wait-still soon", "above 0"},
      {"push", "JSON object"},
      {"push [1,2]", "JSON object"},
      {"push {\"type\":", "JSON object"},
      {"shot", "shot needs"},
      {"photo", "photo needs"},
      {"steps", "steps needs"},
      {"steps -5", "steps needs"},
      {"steps many", "steps needs"},
      {"steps 20260105", "steps needs"},
      {"steps 2026015 900", "yyyyMMdd"},
      {"steps 2026-1-5 900", "yyyyMMdd"},
      {"steps 20260105 -1", "steps needs"},
      {"steps 20260105 900 1", "steps needs"},
      {"photo \"a.jpg\" b.jpg", "unexpected text after the quoted path"},
      {"camera", "camera needs"},
      {"meter", "meter needs"},
      {"meter up", "meter needs"},
      {"meter on now", "meter needs"},
      {"meter reading 137 86", "three whole numbers"},
      {"meter reading 137 86 73 1", "three whole numbers"},
      {"meter reading 137 86 -1", "three whole numbers"},
      {"meter reading 137 86 65536", "three whole numbers"},
      {"meter reading 137.5 86 73", "three whole numbers"},
      {"meter frame", "whole bytes in hex"},
      {"meter frame aaa", "whole bytes in hex"},
      {"meter frame 0xaa", "whole bytes in hex"},
      {"bluetooth", "bluetooth needs"},
      {"bluetooth maybe", "bluetooth needs"},
      {"#tap 登录", "unknown command"},
      {"click 登录", "unknown command \"click\""},
  };
  for (const auto& c : cases) {
    auto parsed = host::parseScriptLine(c.line);
    EXPECT_FALSE(parsed.command) << c.line;
    ASSERT_TRUE(parsed.error) << c.line;
    EXPECT_NE(parsed.error->find(c.why), std::string::npos) << c.line << " → " << *parsed.error;
  }
}

// Line numbers count every input line: the comment is 1 and the blank is 2. tap is 3, "wat 2\r" is
// the error at 4, type is 5 and "swipe 1" is the error at 6. Parsing goes on past each error.
TEST(ScriptParse, ScriptKeepsLineNumbersAndCollectsEveryError) {
  auto script = host::parseScript("# login\n\ntap #loginBtn\nwat 2\r\ntype 123\nswipe 1\n");
  ASSERT_EQ(script.commands.size(), 2u);
  EXPECT_EQ(script.commands[0].line, 3);
  EXPECT_EQ(script.commands[1].line, 5);
  ASSERT_EQ(script.errors.size(), 2u);
  EXPECT_EQ(script.errors[0].line, 4);
  EXPECT_EQ(script.errors[1].line, 6);
}

// The help is the parser's own table: every command the parser reads has its forms there, and the
// descriptions wrap inside the width asked for.
TEST(ScriptParse, HelpListsEveryCommandWithinTheWidth) {
  // One valid sample for each command word, so that the parser and the help are checked over the
  // same set.
  const char* lines[] = {"tap 登录",   "type 1",      "return",   "swipe 1 2 3 4", "wait 1",
                         "wait-for 任务", "wait-idle", "wait-still", "push {}",      "shot a.png",
                         "photo a.jpg", "steps 1",    "meter on", "bluetooth on",  "camera a.png",
                         "dump",        "quit"};
  // Two widths, both with an indent of four spaces, to show that the descriptions wrap to whatever
  // width is asked for.
  for (std::size_t width : {80u, 50u}) {
    const std::string help = host::scriptCommandHelp(4, width);
    for (const char* line : lines) {
      auto parsed = host::parseScriptLine(line);
      ASSERT_TRUE(parsed.command) << line << ": " << parsed.error.value_or("");
      // The command word is everything before the first space (the whole line for "return").
      const std::string word = std::string(line).substr(0, std::string(line).find(' '));
      // The word must begin a row, either at the very start of the help or just after a line
      // break, followed by a space.
      EXPECT_TRUE(help.starts_with("    " + word + " ") || help.find("\n    " + word + " ") != std::string::npos)
          << word << " is missing from\n" << help;
    }
    std::size_t start = 0;
    // Walks the help one row at a time. Each row must fit the width, start with the indent and not
    // end in a space.
    for (std::size_t nl; (nl = help.find('\n', start)) != std::string::npos; start = nl + 1) {
      const std::string row = help.substr(start, nl - start);
      EXPECT_LE(row.size(), width) << row;
      EXPECT_TRUE(row.starts_with("    ")) << row;
      EXPECT_NE(row.back(), ' ') << row;
    }
    // start reaches the size only if the last character is a line break.
    EXPECT_EQ(start, help.size()) << "the help ends with a line break";
  }
}
