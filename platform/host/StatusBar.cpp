#include "host/StatusBar.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string_view>

#include "foundation/RunLoop.h"
#include "host/LaunchImage.h"
#include "render/Painter.h"
#include "render/TextLayout.h"
#include "ui/Application.h"
#include "ui/Font.h"
#include "ui/Window.h"
#include "widgets/ActivityIndicatorView.h"
#include "widgets/NetworkActivityIndicator.h"

namespace host {

namespace {

using ui::Color;
using ui::Rect;
using ui::StatusBarStyle;

constexpr double kHeight = 20;

Color contentColor(StatusBarStyle style) { return style == StatusBarStyle::LightContent ? Color::white() : Color::black(); }

class StatusBarView : public ui::View {
 public:
  explicit StatusBarView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setIdentifier("statusBar");
  }

  void attachSpinner() {
    spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
    spinner_->setFrame(ui::NetworkActivityIndicator::kSpinnerRect);
    spinner_->setIdentifier("networkActivity");
    spinner_->setColor(contentColor(style_));
    addSubview(spinner_);
  }

  void update(const std::string& time, StatusBarStyle style, bool spinning) {
    if (time != time_ || style != style_) {
      time_ = time;
      style_ = style;
      spinner_->setColor(contentColor(style));
      setNeedsDisplay();
    }
    if (spinning && !spinner_->isAnimating()) spinner_->startAnimating();
    if (!spinning && spinner_->isAnimating()) spinner_->stopAnimating();
  }

  StatusBarState state() const { return {true, time_, style_, spinner_->isAnimating()}; }

  void drawRect(gfx::Painter& p, const Rect&) override {
    const Color ink = contentColor(style_);
    const double w = bounds().width();
    // Signal: five full dots.
    for (int i = 0; i < 5; ++i) p.fillEllipse({6 + i * 6.5, 7.25, 5.5, 5.5}, ink);
    // The time, in the middle, at 13 points: the size of most screens' small text, so the bar
    // seldom loads a font of its own.
    gfx::TextStyle text;
    text.font = ui::Font::system(13);
    text.alignment = ui::TextAlignment::Center;
    text.maxLines = 1;
    auto layout = gfx::layoutText(time_, text, w);
    layout->draw(p, {0, (kHeight - layout->size().height) / 2}, ink);
    // Battery: a full cell with its cap, the level written before it.
    const Rect cell{w - 29, 5, 22.5, 10};
    p.strokeRoundedRect(cell.insetBy(0.5, 0.5), 2.5, ink, 1);
    p.fillRoundedRect(cell.insetBy(2, 2), 1.2, ink);
    p.fillRoundedRect({cell.maxX() + 0.5, 8, 1.5, 4}, 0.75, ink.withAlpha(ink.a * 0.6f));
    text.alignment = ui::TextAlignment::Right;
    auto level = gfx::layoutText("100%", text, 60);
    level->draw(p, {cell.minX() - 63, (kHeight - level->size().height) / 2}, ink);
  }

 private:
  std::string time_;
  StatusBarStyle style_ = StatusBarStyle::Default;
  std::shared_ptr<ui::ActivityIndicatorView> spinner_;
};

struct BarState {
  std::weak_ptr<ui::Window> window;
  std::weak_ptr<StatusBarView> view;
};

BarState& barState() {
  static BarState s;
  return s;
}

// The device's zone is the process's TZ as fnd::resetDeviceTimeZone last read it (the C library
// reads it at its first use), not read again each frame. The C library's conversion, not ICU's
// calendars, keeps a few milliseconds of ICU start-up off the launch path.
std::optional<std::tm> localTime(std::time_t t) {
  std::tm local{};
  if (!localtime_r(&t, &local)) return std::nullopt;
  return local;
}

// The C library reads the zone's rule again at each conversion past its last transition: a frame
// of an animation asks for the time sixty times a second, and it changes once a second at most.
std::string clockText() {
  struct Kept {
    std::optional<std::time_t> second;
    std::string zone;
    std::string text;
  };
  static Kept kept;
  const std::time_t second = static_cast<std::time_t>(std::floor(fnd::Clock::current().now()));
  const char* env = std::getenv("TZ");
  const std::string_view zone = env ? env : "";
  if (kept.second == second && kept.zone == zone) return kept.text;
  char buf[8] = "";
  if (auto local = localTime(second))
    std::snprintf(buf, sizeof buf, "%02d:%02d", local->tm_hour % 100, local->tm_min % 100);
  kept = {second, std::string(zone), buf};
  return kept.text;
}

std::shared_ptr<StatusBarView> barView() {
  auto view = barState().view.lock();
  auto window = barState().window.lock();
  double w = ui::Application::screenSize().width;
  if (view && window && window->isVisible() && window->frame().width() == w) return view;
  if (window) window->setHidden(true);
  window = std::make_shared<ui::Window>(Rect{0, 0, w, kHeight});
  window->setWindowLevel(ui::WindowLevelStatusBar);
  window->setBackgroundColor(Color::clear());
  window->setUserInteractionEnabled(false);
  view = std::make_shared<StatusBarView>(Rect{0, 0, w, kHeight});
  view->attachSpinner();
  window->addSubview(view);
  window->setHidden(false);
  barState().window = window;
  barState().view = view;
  return view;
}

}  // namespace

StatusBarStyle requestedStatusBarStyle() {
  ui::Window* key = ui::Application::shared().keyWindow();
  ui::ViewController* vc = key ? key->rootViewController().get() : nullptr;
  if (!vc) return StatusBarStyle::Default;
  // Bounded: a cycle of containers must not hang a frame.
  for (int depth = 0; depth < 64; ++depth) {
    auto presented = vc->presentedViewController();
    if (presented && presented->modalPresentationStyle() == ui::ModalPresentationStyle::FullScreen &&
        presented->isViewLoaded()) {
      vc = presented.get();
    } else if (ui::ViewController* child = vc->childViewControllerForStatusBarStyle()) {
      vc = child;
    } else {
      break;
    }
  }
  return vc->preferredStatusBarStyle();
}

void updateStatusBar() {
  if (ui::Application::shared().isStatusBarHidden()) {
    hideStatusBar();
    return;
  }
  auto view = barView();
  StatusBarStyle style = isLaunchImageShowing() ? StatusBarStyle::Default : requestedStatusBarStyle();
  view->update(clockText(), style, ui::Application::shared().isNetworkActivityIndicatorVisible());
}

void hideStatusBar() {
  if (auto w = barState().window.lock()) w->setHidden(true);
  barState() = {};
}

StatusBarState statusBarState() {
  auto view = barState().view.lock();
  auto window = barState().window.lock();
  if (!view || !window || !window->isVisible()) return {};
  return view->state();
}

}  // namespace host
