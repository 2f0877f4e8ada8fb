// What a display shows of the window, read back from the X server of a virtual display (Xvfb)
// of the test's own: after frames that send only what changed, a resize and an expose, the whole
// picture at its place and black bars around it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EnvGuard.h"
#include "HostTestSupport.h"
#include "Spawn.h"
#include "host/WindowHost.h"
#include "render/Bitmap.h"
#include "ui/Compositor.h"
#include "ui/Visibility.h"

// After everything else: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Xvfb on a display number it picks, and a connection of the test's own to it.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const TempDir& dir) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    pid_ = testspawn::spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1400x1400x24"},
                            {}, dir / "xvfb.out", dir / "xvfb.err");
    for (int i = 0; pid_ > 0 && i < 300 && name_.empty(); ++i) {
      const std::string number = slurp(dir / "xvfb.out");
      if (!number.empty() && number.back() == '\n') {
        name_ = ":" + number.substr(0, number.size() - 1);
      } else if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;  // it could not start: no display, at once rather than after the wait
      } else {
        usleep(100'000);
      }
    }
    if (!name_.empty()) x_ = XOpenDisplay(name_.c_str());
  }
  ~VirtualDisplay() {
    if (x_) XCloseDisplay(x_);
    if (pid_ > 0) kill(pid_, SIGTERM), waitpid(pid_, nullptr, 0);
  }
  Display* x() const { return x_; }
  const std::string& name() const { return name_; }

  // The top-level window of that title (there is no window manager to reparent it).
  ::Window windowNamed(const std::string& title) const {
    ::Window root = 0, parent = 0, found = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(x_, children[i], &name) && name && title == name) found = children[i];
      if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
  }

  // The window's pixels as the server holds them, 0xRRGGBB, row after row.
  std::vector<std::uint32_t> pixels(::Window w, int& width, int& height) const {
    XWindowAttributes a;
    XGetWindowAttributes(x_, w, &a);
    width = a.width, height = a.height;
    std::vector<std::uint32_t> out(std::size_t(width) * height);
    XImage* image = XGetImage(x_, w, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return {};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out[std::size_t(y) * width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return out;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* x_ = nullptr;
};

class WindowDisplayTest : public HostTest {
 protected:
  // Pixels where the display differs from a whole present of what is on screen now: black, and
  // the screen drawn whole at the window's scale where the picture shows.
  int differing(const VirtualDisplay& display, ::Window w, const host::WindowHost& host) {
    int width = 0, height = 0;
    const auto shown = display.pixels(w, width, height);
    if (shown.empty()) return -1;
    ui::Compositor whole(ui::Application::screenSize(), host.drawingScale());
    whole.renderNow();
    const gfx::Bitmap& b = *whole.bitmap();
    const ui::Rect at = host.pictureRect();
    int differ = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int px = x - int(at.x()), py = y - int(at.y());
        std::uint32_t want = 0;
        if (px >= 0 && py >= 0 && px < b.width() && py < b.height()) {
          const gfx::Pixel p = b.pixel(px, py);
          want = std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b;
        }
        differ += shown[std::size_t(y) * width + x] != want;
      }
    return differ;
  }

  // Frames until the display shows the whole picture (what the display sends comes in its own
  // time); the pixels that still differ. Nothing presents again unasked, so a stale part stays.
  int differingAfterFrames(const VirtualDisplay& display, ::Window w, host::WindowHost& host) {
    int differ = -1;
    for (int i = 0; i < 100 && differ != 0; ++i) {
      if (i) usleep(20'000);
      host.frame();
      differ = differing(display, w, host);
    }
    return differ;
  }

  void retitle(const char* text) {
    auto* title = dynamic_cast<ui::Label*>(headless->findIdentifier("title"));
    ASSERT_TRUE(title);
    title->setText(text);
  }
};

TEST_F(WindowDisplayTest, TheDisplayShowsTheWholePictureAfterPartialFramesAResizeAndAnExpose) {
  TempDir dir;
  VirtualDisplay display(dir);
  if (!display.x()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  EnvGuard on("DISPLAY", display.name().c_str());
  EnvGuard x11("SDL_VIDEODRIVER", "x11");  // that display, whatever the session around the test uses
  EnvGuard byDefault("SDL_RENDER_DRIVER", nullptr);  // the renderer the virtual display gets
  host::WindowHost host;
  ASSERT_TRUE(host.open());
  const ::Window w = display.windowNamed("Bexo");
  ASSERT_NE(w, 0u);
  EXPECT_EQ(differingAfterFrames(display, w, host), 0) << "the first frame";

  retitle("换个标题");
  EXPECT_EQ(differingAfterFrames(display, w, host), 0) << "a frame that sends only the title";

  // Wider at the same scale (only the place moves), then at a scale of its own.
  const std::pair<int, int> sizes[] = {{1000, 1334}, {1200, 1000}};
  for (const auto& [width, height] : sizes) {
    const ui::Rect before = host.pictureRect();
    XMoveResizeWindow(display.x(), w, 0, 0, width, height);
    XSync(display.x(), False);
    for (int i = 0; i < 100 && host.pictureRect() == before; ++i) usleep(20'000), host.frame();
    ASSERT_GT(host.pictureRect().x(), 0) << width << " × " << height << ": bars beside the picture";
    EXPECT_EQ(differingAfterFrames(display, w, host), 0) << "resized to " << width << " × " << height;
    retitle(width == 1000 ? "再换一个" : "又换一个");
    EXPECT_EQ(differingAfterFrames(display, w, host), 0) << width << " × " << height << ": a frame that sends only the title";
  }

  // Another window over it and gone: what it covered is exposed, still showing that window.
  const ::Window cover = XCreateSimpleWindow(display.x(), DefaultRootWindow(display.x()), 0, 0, 1400, 1400, 0, 0,
                                             WhitePixel(display.x(), DefaultScreen(display.x())));
  XMapRaised(display.x(), cover);
  XSync(display.x(), False);
  XDestroyWindow(display.x(), cover);
  XSync(display.x(), False);
  EXPECT_EQ(differingAfterFrames(display, w, host), 0) << "exposed";

  // Down to a single pixel, where the picture is larger than the window, and back.
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1000, 1334}}) {
    const ui::Rect before = host.pictureRect();
    XMoveResizeWindow(display.x(), w, 0, 0, width, height);
    XSync(display.x(), False);
    for (int i = 0; i < 100 && host.pictureRect() == before; ++i) usleep(20'000), host.frame();
    ASSERT_NE(host.pictureRect(), before) << width << " × " << height;
    EXPECT_EQ(differingAfterFrames(display, w, host), 0) << "resized to " << width << " × " << height;
  }

  // Hidden, as a window manager hides a minimised window, while the screen changes; shown again,
  // it shows the screen as it is now.
  XUnmapWindow(display.x(), w);
  XSync(display.x(), False);
  for (int i = 0; i < 100 && ui::isScreenShown(); ++i) usleep(20'000), host.frame();
  ASSERT_FALSE(ui::isScreenShown());
  retitle("藏着换的");
  host.frame();
  XMapWindow(display.x(), w);
  XSync(display.x(), False);
  for (int i = 0; i < 100 && !ui::isScreenShown(); ++i) usleep(20'000), host.frame();
  ASSERT_TRUE(ui::isScreenShown());
  EXPECT_EQ(differingAfterFrames(display, w, host), 0) << "shown again";
}

}  // namespace
