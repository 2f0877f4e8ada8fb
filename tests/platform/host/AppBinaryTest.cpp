// bexo-app itself, run as people and CI run it: headless with a script, and in an SDL window
// on a virtual display. They drive its demo screen (--demo), which stays the same whatever the
// app's own first screen is.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "host/Run.h"
#include "render/Font.h"
#include "TestPaths.h"

namespace {

struct Result {
  int code = -1;
  std::string out, err;
};

Result runApp(const TempDir& dir, const std::string& args, const std::string& prefix = "") {
  std::string cmd = prefix + "'" + testpaths::appBinary() + "' --home '" + (dir / "home").string() + "' " + args + " >'" +
                    (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
  int status = std::system(cmd.c_str());
  Result r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(dir / "out.txt");
  r.err = slurp(dir / "err.txt");
  return r;
}

std::filesystem::path writeScript(const TempDir& dir, const std::string& text) {
  auto p = dir / "run.script";
  std::ofstream(p) << text;
  return p;
}

bool validPng(const std::filesystem::path& p) {
  std::string bytes = slurp(p);
  return bytes.size() > 33 && bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0;
}

}  // namespace

TEST(AppBinary, HeadlessScriptDrivesTheDemoScreen) {
  TempDir dir;
  auto script = writeScript(dir, "# the demo screen\n"
                                 "wait-for 养成健康好习惯 30\n"
                                 "tap 点我\n"
                                 "tap #tapBtn\n"
                                 "tap #phoneNumTextField\n"
                                 "type 13800000000\n"
                                 "dump\n"
                                 "shot " + (dir / "demo.png").string() + "\n");
  auto r = runApp(dir, "--demo --headless --script '" + script.string() + "'");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Label #tapCountLabel (140,244,215,36) \"已点击 2 次\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DemoField #phoneNumTextField (20,192,335,40) \"13800000000\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Window (0,0,375,667)\n"), std::string::npos);
  EXPECT_TRUE(validPng(dir / "demo.png"));
}

TEST(AppBinary, AFailingStepExitsNonZeroWithItsLine) {
  TempDir dir;
  auto script = writeScript(dir, "tap 点我\ntap 没有这个按钮\ndump\n");
  auto r = runApp(dir, "--demo --headless --script '" + script.string() + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(script.string() + ":2: no visible view shows \"没有这个按钮\""), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "") << "the dump after the failure does not run";
}

TEST(AppBinary, CommandLineMistakesAreRefused) {
  TempDir dir;
  struct Case {
    const char* args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"--headless", 2, "--headless needs --script"},
      {"--frobnicate", 2, "unknown option --frobnicate"},
      {"--help", 0, "usage: bexo-app"},
      {"--version", 0, "bexo-app 3.1.0"},
      {"--demo --headless --script /no/such/file", 2, "cannot read the script"},
  };
  for (const auto& c : cases) {
    auto r = runApp(dir, c.args);
    EXPECT_EQ(r.code, c.code) << c.args << ": " << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.args << ": " << r.out << r.err;
  }
}

TEST(AppBinary, WindowHostRunsAScriptOnAVirtualDisplay) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  auto script = writeScript(dir, "wait-for 养成健康好习惯 30\n"
                                 "tap #tapBtn\n"
                                 "wait-for 已点击 1 次 30\n"
                                 "shot " + (dir / "window.png").string() + "\n");
  // Under the sanitizers two system libraries report leaks the app cannot free: Mesa's GL
  // (SDL draws the window through it by default), so the child draws with SDL's software
  // renderer; and D-Bus, which SDL opens for input methods and leaves an error unfreed when
  // there is no session bus, so its leak is suppressed beside the project's list.
  auto supp = dir / "lsan.supp";
  std::ofstream(supp) << slurp(std::filesystem::path(testpaths::lsanSuppressions()))
                      << "leak:libdbus-1.so\n";
  std::string env = "env SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 LSAN_OPTIONS=suppressions='" +
                    supp.string() + "' ";
  auto r = runApp(dir, "--demo --script '" + script.string() + "'", "xvfb-run -a -s '-screen 0 1024x768x24' " + env);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(validPng(dir / "window.png"));
}

// A run that ends at once (here: a script that cannot be read) ends while the first screen's
// fonts are still being opened on their thread. The process must not exit under that thread:
// the font libraries' own exit handlers free what it is still using.
// host::run with a script that cannot be read, then the process's exit.
[[noreturn]] void exitAfterARunThatEndsAtOnce() {
  // Enough fonts that their thread is still at work when the run has ended.
  std::vector<gfx::Font> fonts;
  for (int size = 8; size < 200; ++size)
    for (auto weight : {gfx::FontWeight::Regular, gfx::FontWeight::Bold}) fonts.push_back(gfx::Font::system(size, weight));
  std::string args[] = {"bexo-app", "--demo", "--headless", "--script", "/no/such/file"};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  int code = host::run(5, argv, nullptr, "", std::move(fonts));
  std::exit(code == 2 ? 0 : 3);
}

TEST(AppBinaryDeathTest, ARunThatEndsAtOnceLeavesNoFontWorkBehindAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitAfterARunThatEndsAtOnce(), ::testing::ExitedWithCode(0), "");
}
