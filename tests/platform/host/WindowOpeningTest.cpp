// How the window opens on a display and how it ends when the display connection goes.
#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "HostTestSupport.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "host/WindowHost.h"

namespace {

using WindowOpeningTest = HostTest;

// The screen's picture at 2 pixels a point when the display has room; else as large as the area
// left once a window manager's frame has room above, below and beside the window, never taller
// or wider than the display, the screen's aspect kept.
TEST_F(WindowOpeningTest, TheWindowFitsTheDisplaysUsableArea) {
  struct Case {
    double usableW, usableH;
    double width, height;  // what the window opens at
  };
  const Case cases[] = {
      {2560, 1600, 750, 1334},  // room for the whole picture
      {1920, 1200, 630, 1120},  // a 1200-pixel display: a title bar no longer runs the window past its foot
      {1920, 1080, 562, 1000},
      {1366, 738, 370, 658},    // a laptop with a panel
      {500, 1600, 484, 860},    // narrow: the width decides
      {100, 100, 187, 333},     // tiny: never below a quarter of the picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.usableW)) + " × " + std::to_string(int(c.usableH)));
    const ui::Size s = host::defaultWindowSize({c.usableW, c.usableH});
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_NEAR(s.width / s.height, 750.0 / 1334.0, 2.0 / s.height) << "the picture's aspect";
    if (c.width * 4 > 750) {
      EXPECT_LE(s.height + 2 * 30, c.usableH) << "a frame's title bar above and the same room below";
      EXPECT_LE(s.width, c.usableW);
    }
  }
}

// Xlib's handler for a connection another client closed must not return; the app ends as a close
// does: what waits to be written is written and the exit status is 0.
TEST_F(WindowOpeningTest, ALostDisplayConnectionEndsTheAppCleanly) {
  // The child exits through the app's own exit path, which waits on threads a plain fork lacks:
  // it runs this test again from the start, so it is told the parent's home through the environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir home;
  const char* parentsHome = std::getenv("BEXO_LOST_DISPLAY_HOME");
  const std::filesystem::path used = parentsHome ? std::filesystem::path(parentsHome) : home.path();
  ::setenv("BEXO_LOST_DISPLAY_HOME", used.c_str(), 1);
  const std::filesystem::path before = fnd::Paths::home();
  fnd::Paths::setHome(used);
  fnd::UserDefaults::resetStandard();
  EXPECT_EXIT(
      {
        fnd::UserDefaults::standard().setString("StepCover", "1");
        host::endForLostDisplay();
      },
      ::testing::ExitedWithCode(0), "the display connection was closed");
  fnd::UserDefaults::resetStandard();
  EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("StepCover"), std::optional<std::string>("1"));
  ::unsetenv("BEXO_LOST_DISPLAY_HOME");
  fnd::Paths::setHome(before);
  fnd::UserDefaults::resetStandard();
}

}  // namespace
