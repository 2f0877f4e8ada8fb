/*
 * Keeps the launch image's process-wide state in one State: a weak reference to its window, a
 * future for a decode started ahead, and a once-only shown flag. showLaunchImage() builds the
 * window with a LaunchImageView, decodeLaunchImageAhead() may start the decode on a worker thread,
 * and the view's first draw takes that result or decodes on the spot. updateLaunchImage() hides
 * the window once another window has a root view controller, and takeDown() also waits out any
 * pending decode.
 */
#include "host/LaunchImage.h"

#include <future>
#include <memory>

#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Application.h"
#include "ui/Window.h"

namespace host {

namespace {

using Art = std::shared_ptr<gfx::Bitmap>;

// Null when the file cannot be read; otherwise whatever the SVG decode at the given scale returns.
Art decodeArt(double scale) {
  auto svg = fnd::readFile(fnd::Paths::resources() / "Images" / "LaunchImage.svg");
  return svg ? gfx::Bitmap::decodeSVG(svg->data(), svg->size(), scale) : nullptr;
}

struct State {
  std::weak_ptr<ui::Window> window;
  std::future<Art> ahead;
  bool shown = false;  // once per process
};

State& state() {
  static State s;
  return s;
}

class LaunchImageView : public ui::View {
 public:
  explicit LaunchImageView(const ui::Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setIdentifier("launchImage");
  }
  void drawRect(gfx::Painter& p, const ui::Rect&) override {
    // decoded_ makes the decode happen once even when it fails, so a missing file is logged once;
    // get() consumes the future started ahead.
    if (!decoded_) {
      decoded_ = true;
      auto& ahead = state().ahead;
      art_ = ahead.valid() ? ahead.get() : decodeArt(ui::Application::screenScale());
      if (!art_) fnd::log("the launch image (Images/LaunchImage.svg) cannot be read");
    }
    if (art_) p.drawBitmap(*art_, bounds());
  }

 private:
  bool decoded_ = false;
  Art art_;
};

// Counts any window other than the launch window that has a root view controller.
bool rootShows() {
  auto launch = state().window.lock();
  for (const auto& w : ui::Application::shared().windows())
    if (w != launch && w->rootViewController()) return true;
  return false;
}

void takeDown() {
  if (auto window = state().window.lock()) window->setHidden(true);
  state().window.reset();
  // A decode still running is waited for here, not left to outlive the process's objects.
  if (state().ahead.valid()) state().ahead.wait();
  state().ahead = {};
}

}  // namespace

void showLaunchImage() {
  // Set before the window is built, so later calls, even after takeDown(), do nothing until
  // resetLaunchImage().
  if (state().shown) return;
  state().shown = true;
  ui::Rect screen = ui::Application::screenBounds();
  auto window = std::make_shared<ui::Window>(screen);
  window->setWindowLevel(ui::WindowLevelStatusBar - 1);
  window->setBackgroundColor(ui::Color::white());
  window->setUserInteractionEnabled(false);
  window->addSubview(std::make_shared<LaunchImageView>(screen));
  window->setHidden(false);
  state().window = window;
}

void decodeLaunchImageAhead() {
  // Only while the image is up and no decode is already pending.
  if (!isLaunchImageShowing() || state().ahead.valid()) return;
  state().ahead = std::async(std::launch::async, decodeArt, ui::Application::screenScale());
}

void updateLaunchImage() {
  if (!state().window.expired() && rootShows()) takeDown();
}

bool isLaunchImageShowing() {
  auto window = state().window.lock();
  return window && window->isVisible();
}

void resetLaunchImage() {
  takeDown();
  state().shown = false;
}

}  // namespace host
