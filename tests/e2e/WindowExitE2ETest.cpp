// The app in its window ends cleanly however it is stopped. When the display goes away first (a
// virtual display stopped with the app, as scripts/run stops them together), Xlib ends the
// process with exit() from inside the event loop: the exit handlers then run while the app's
// screens and its delegate are still up.
#include "E2ESupport.h"

// After everything else: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {
namespace {

class WindowExitE2ETest : public AppE2ETest {
 protected:
  WindowExitE2ETest() { childEnv["TZ"] = "Asia/Shanghai"; }

  // A virtual display of its own; its number, or none when Xvfb cannot be started.
  std::optional<std::string> startDisplay() {
    if (!fs::exists("/usr/bin/Xvfb")) return std::nullopt;
    display_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
        childEnv, tmp / "xvfb.out", tmp / "xvfb.err");
    std::string number;
    eventually([&] {
      number = readText(tmp / "xvfb.out");
      return !number.empty() && number.back() == '\n';
    });
    if (number.empty() || number.back() != '\n') return std::nullopt;
    number.pop_back();
    return ":" + number;
  }

  // bexo-app in its window on the display, running the script.
  std::unique_ptr<Child> startWindow(const std::string& display, const std::string& home, const std::string& script) {
    std::ofstream(tmp / "window.script") << script;
    // SDL draws through its software renderer (Mesa's GL leaks under the sanitizers) and opens
    // D-Bus for input methods, which leaves an error unfreed without a session bus.
    std::ofstream(tmp / "window-lsan.supp") << readText(testpaths::lsanSuppressions()) << "leak:libdbus-1.so\n";
    std::map<std::string, std::string> env = childEnv;
    env["DISPLAY"] = display;
    env["BEXO_SERVER"] = serverAddress();
    env["BEXO_IMAGE_HOST"] = serverAddress();
    env["SDL_RENDER_DRIVER"] = "software";
    env["SDL_FRAMEBUFFER_ACCELERATION"] = "0";
    env["LSAN_OPTIONS"] = "suppressions=" + (tmp / "window-lsan.supp").string();
    return std::make_unique<Child>(std::vector<std::string>{testpaths::appBinary(), "--script",
                                                            (tmp / "window.script").string(), "--home",
                                                            (tmp / home).string()},
                                   env, tmp / "window.out", tmp / "window.err");
  }

  std::unique_ptr<Child> display_;
};

TEST_F(WindowExitE2ETest, TheDisplayGoingFirstEndsTheSignedInAppWithoutAFault) {
  auto signIn = app("home", kSignInDemoUser);
  ASSERT_EQ(signIn.code, 0) << signIn.err;
  auto display = startDisplay();
  if (!display) GTEST_SKIP() << "Xvfb is not installed or did not start";

  // Signed in, the tabs loaded, then idling in the window until the display goes.
  auto window = startWindow(*display, "home", "wait-for 圈子 60\nwait-still 30\ndump\nwait 600\n");
  ASSERT_TRUE(eventually([&] { return readText(tmp / "window.out").find("TabBar") != std::string::npos; }, 120s))
      << readText(tmp / "window.err");
  display_->terminate();
  auto code = window->wait(60s);
  if (!code) window->crash(), window->wait(30s);
  const std::string err = readText(tmp / "window.err");
  ASSERT_TRUE(code) << "the app did not end when its display went away\n" << err;
  EXPECT_EQ(*code, 0) << "a lost display ends the app as a close does\n" << err;
  EXPECT_NE(err.find("the display connection was closed"), std::string::npos) << err;
  for (const char* fault : {"Sanitizer", "runtime error", "free()", "terminate called"})
    EXPECT_EQ(err.find(fault), std::string::npos) << fault << "\n" << err.substr(err.find("XIO") == std::string::npos ? 0 : err.find("XIO"));
}

// Destroys the top-level window named `name` on the display, as another client closing it would
// (`xdotool windowclose`); false when there is none.
bool destroyWindowNamed(const std::string& display, const std::string& name) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  ::Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned count = 0;
  bool done = false;
  if (XQueryTree(d, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !done; ++i) {
      char* title = nullptr;
      if (XFetchName(d, children[i], &title) && title) {
        if (name == title) {
          XDestroyWindow(d, children[i]);
          done = true;
        }
        XFree(title);
      }
    }
    if (children) XFree(children);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return done;
}

TEST_F(WindowExitE2ETest, TheWindowDestroyedFromOutsideIsAClose) {
  auto display = startDisplay();
  if (!display) GTEST_SKIP() << "Xvfb is not installed or did not start";
  auto window = startWindow(*display, "home", "wait-still 60\ndump\nwait 600\n");
  ASSERT_TRUE(eventually([&] { return readText(tmp / "window.out").find("Window") != std::string::npos; }, 120s))
      << readText(tmp / "window.err");
  ASSERT_TRUE(destroyWindowNamed(*display, "Bexo"));
  auto code = window->wait(60s);
  if (!code) window->crash(), window->wait(30s);
  const std::string err = readText(tmp / "window.err");
  ASSERT_TRUE(code) << "the app did not end when its window was destroyed\n" << err;
  EXPECT_EQ(*code, 0) << "a close, as from the window's own close button\n" << err;
  for (const char* fault : {"BadWindow", "X Error", "Sanitizer", "runtime error"})
    EXPECT_EQ(err.find(fault), std::string::npos) << fault << "\n" << err;
}

}  // namespace
}  // namespace e2e
