/*
 * Implements Headless by driving ui::Application directly: each public step calls settle() to run
 * due loop work, update the launch image and status bar and lay out views, then acts, then settles
 * again. Lookups and dump() share visibleTree(), which flattens every window into drawing order
 * with each view's screen frame and the part of it left inside clipping ancestors; searching that
 * list backwards finds the frontmost match. The waits differ in what moves the clock: wait()
 * advances it, runUntilFound() only polls in real time, and waitStill() jumps a manual clock
 * through animations while Unrest reports what is still busy. The compositor for screenshots is
 * made on first use and kept.
 */
#include "host/Headless.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "host/KeyInput.h"
#include "host/LaunchImage.h"
#include "host/StatusBar.h"
#include "net/HTTPClient.h"
#include "net/ImageLoader.h"
#include "render/Bitmap.h"
#include "render/TextThread.h"
#include "services/Push.h"
#include "ui/AlertController.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Compositor.h"
#include "ui/ScrollView.h"
#include "ui/View.h"
#include "ui/Visibility.h"
#include "ui/Window.h"

namespace host {

namespace {

using ui::Point;
using ui::Rect;
using ui::View;

// Pixels per point for renderScreen(), so a 375 × 667 point screen renders at 750 × 1334 pixels.
constexpr double kScreenshotScale = 2;

using ui::screenRect;

// One entry of visibleTree(): frame covers the whole view, while visible may be empty when the
// view lies off screen or outside a clipping ancestor, and the users of the list skip such
// entries.
struct Visit {
  View* view;
  int depth;
  Rect frame;    // screen points
  Rect visible;  // the part on screen inside every clipping ancestor
};

bool shown(const View& v) { return ui::isShown(v); }

// Depth first in drawing order: a view before its subviews, subviews by z then order added.
void walk(View& v, int depth, const Rect& clip, std::vector<Visit>& out) {
  // A hidden view drops its whole subtree; a view that is shown but off screen is still recorded,
  // with an empty visible rect, and its subviews are still walked.
  if (!shown(v)) return;
  Rect frame = screenRect(v);
  Rect visible = frame.intersection(clip);
  out.push_back({&v, depth, frame, visible});
  // Only a clipping view narrows what its subviews may show; otherwise they keep the ancestor's
  // clip, so a child can be visible while its parent is not.
  Rect childClip = v.clipsToBounds() ? visible : clip;
  std::vector<View*> kids;
  for (auto& s : v.subviews()) kids.push_back(s.get());
  // stable_sort keeps insertion order among equal zPosition values, so a view added later comes
  // later in the list and counts as further front.
  std::stable_sort(kids.begin(), kids.end(), [](View* a, View* b) { return a->zPosition() < b->zPosition(); });
  for (View* k : kids) walk(*k, depth + 1, childClip, out);
}

// Layout runs first so the frames read are current; each window is walked from depth 0 with the
// screen as its clip, in the order Application::windows() returns them.
std::vector<Visit> visibleTree() {
  std::vector<Visit> out;
  ui::Application::shared().layoutIfNeeded();
  auto windows = ui::Application::shared().windows();
  for (auto& w : windows) walk(*w, 0, ui::Application::screenBounds(), out);
  return out;
}

std::string_view trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string number(double v) {
  if (std::abs(v - std::round(v)) < 0.005) {
    double r = std::round(v);
    return std::to_string(static_cast<long long>(r == 0 ? 0 : r));
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// Wraps text in double quotes, escaping quotes, backslashes, newlines, carriage returns and tabs,
// so a label reading say "hi" comes out as "say \"hi\"" on one line.
std::string quoteText(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\', out += c;
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out + "\"";
}

// One frame at 60 per second: the slice waitStill() gives the loop each round and its smallest
// step of a manual clock.
constexpr double kFrame = 1.0 / 60;
// Rounds in a row the screen must be at rest: what a worker thread posted as it left the count
// of work in flight runs in the next round.
constexpr int kStillRounds = 2;

// Recurses through the whole subtree, hidden views included, and reports true as soon as one
// scroll view is decelerating or animating its offset.
bool scrollMoving(const View& v) {
  if (auto* scroll = dynamic_cast<const ui::ScrollView*>(&v);
      scroll && (scroll->isDecelerating() || scroll->isScrollAnimating()))
    return true;
  for (auto& s : v.subviews())
    if (scrollMoving(*s)) return true;
  return false;
}

// What keeps the screen from rest: work in flight, which takes real time, and motion, which
// takes time on the clock.
struct Unrest {
  // Counts from the shared HTTP client, image loader and text thread of work still in flight.
  int requests = 0;
  std::size_t images = 0, texts = 0;
  bool animating = false;
  bool completing = false;
  bool scrolling = false;

  // A snapshot taken once per waitStill() round; animating is asked against the current clock's
  // now, so a manual clock that has passed an animation's end no longer reports it.
  static Unrest now() {
    Unrest u;
    u.requests = net::HTTPClient::shared().requestsInFlight();
    u.images = net::ImageLoader::shared().loadsInFlight();
    u.texts = gfx::textWorkInFlight();
    u.animating = ui::animationsRunning(fnd::Clock::current().now());
    u.completing = ui::animationCompletionsPending();
    for (auto& w : ui::Application::shared().windows())
      if (scrollMoving(*w)) {
        u.scrolling = true;
        break;
      }
    return u;
  }
  // inFlight() is work that finishes in real time and moving() is motion that finishes as the
  // clock advances; waitStill() moves a manual clock only for the latter.
  bool inFlight() const { return requests > 0 || images > 0 || texts > 0; }
  bool moving() const { return animating || completing || scrolling; }
  std::string describe() const {
    std::vector<std::string> parts;
    if (requests) parts.push_back(std::to_string(requests) + (requests == 1 ? " request" : " requests") + " in flight");
    if (images) parts.push_back(std::to_string(images) + (images == 1 ? " image" : " images") + " loading");
    if (texts) parts.push_back("text being measured");
    if (animating) parts.push_back("an animation running");
    // A running animation already names the state, so the pending completion is mentioned only
    // when nothing is animating.
    if (completing && !animating) parts.push_back("an animation's completion still to run");
    if (scrolling) parts.push_back("a scroll view moving");
    std::string out;
    // Joins the parts with commas, e.g. "2 requests in flight, a scroll view moving"; empty when
    // nothing is busy.
    for (auto& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
  }
};

// True when either view contains the other, so a hit on a button's own label, or on the view that
// holds the target, does not count as covering it.
bool related(const View* a, const View* b) { return a->isDescendantOf(b) || b->isDescendantOf(a); }

// A short name for messages: the class, then #identifier and the quoted visible text when there
// are some.
std::string describe(const View& v) {
  std::string s = v.className();
  if (!v.identifier().empty()) s += " #" + v.identifier();
  std::string t = v.visibleText();
  if (!t.empty()) s += " " + quoteText(t);
  return s;
}

}  // namespace

// Makes sure a key window exists from the start, so every step has a window to act on.
Headless::Headless() { window(); }

Headless::~Headless() = default;

// Prefers whatever key window the application has; only when there is none is a white window made,
// made key and visible, and held in ownWindow_, replacing any earlier one.
ui::Window& Headless::window() {
  if (ui::Window* w = ui::Application::shared().keyWindow()) return *w;
  ownWindow_ = std::make_shared<ui::Window>();
  ownWindow_->setBackgroundColor(ui::Color::white());
  ownWindow_->makeKeyAndVisible();
  return *ownWindow_;
}

// Order matters: posted work runs before the launch image and status bar are updated, and layout
// comes last so later lookups read current frames.
void Headless::settle() {
  auto& loop = fnd::RunLoop::main();
  loop.drain();
  loop.drain();  // what the first pass posted
  updateLaunchImage();
  updateStatusBar();
  ui::Application::shared().layoutIfNeeded();
}

Outcome Headless::tap(Point p) {
  // Settling first lets pending layout and posted work land before the touch; the second settle
  // runs what the tap set off.
  settle();
  if (!ui::Application::screenBounds().contains(p))
    return Outcome::failure("(" + number(p.x) + "," + number(p.y) + ") is outside the screen");
  ui::Application::shared().tap(p);
  settle();
  return Outcome::success();
}

Outcome Headless::tapView(View& view, std::string_view what) {
  auto r = visibleRect(view);
  if (!r) return Outcome::failure(std::string(what) + " is not on the screen");
  Point p = r->center();
  // The touch lands at the center of the visible part; when an unrelated view is frontmost there,
  // only a log note tells of it and the step still reports success.
  if (View* hit = ui::Application::shared().hitTest(p); hit && !related(hit, &view))
    fnd::log("note: " + std::string(what) + " is covered by " + describe(*hit));
  ui::Application::shared().tap(p);
  settle();
  return Outcome::success();
}

Outcome Headless::tapText(std::string_view text) {
  // Settling before the lookup lets text that came from earlier posted work be found; the
  // frontmost match is tapped.
  settle();
  View* v = findText(text);
  if (!v) return Outcome::failure("no visible view shows " + quoteText(text));
  return tapView(*v, describe(*v));
}

Outcome Headless::tapIdentifier(std::string_view identifier) {
  settle();
  View* v = findIdentifier(identifier);
  if (!v) return Outcome::failure("no visible view has the identifier #" + std::string(identifier));
  return tapView(*v, describe(*v));
}

Outcome Headless::swipe(Point from, Point to, double seconds, int steps) {
  settle();
  Rect screen = ui::Application::screenBounds();
  // Only the start point is checked; the end point may lie off screen.
  if (!screen.contains(from)) return Outcome::failure("the swipe starts outside the screen");
  // At least one move; each waits seconds/steps on the clock and then moves along the straight
  // line, so from (0,0) to (0,80) in 0.3 s with 8 steps touches y = 10, 20 … 80, one every 0.0375
  // s.
  steps = std::max(1, steps);
  auto& app = ui::Application::shared();
  app.touchBegan(from);
  for (int i = 1; i <= steps; ++i) {
    wait(seconds / steps);
    app.touchMoved(from + (to - from) * (double(i) / steps));
  }
  app.touchEnded(to);
  settle();
  return Outcome::success();
}

namespace {

// The failure for key steps with no text target: an alert that is up is reported first, as it
// explains why a field behind it takes no keys.
Outcome noKeyTarget() {
  if (ui::AlertController::current()) return Outcome::failure("an alert is up: keys reach nothing behind it");
  return Outcome::failure("nothing takes text input (no text field is being edited)");
}

}  // namespace

bool Headless::firstResponderTakesText() { return keyInput() != nullptr; }

Outcome Headless::type(std::string_view text) {
  settle();
  auto* input = keyInput();
  if (!input) return noKeyTarget();
  input->insertText(text);
  settle();
  return Outcome::success();
}

Outcome Headless::pressReturn() {
  settle();
  auto* input = keyInput();
  if (!input) return noKeyTarget();
  // Return reaches the input as an inserted newline, by the same route as typed text.
  input->insertText("\n");
  settle();
  return Outcome::success();
}

Outcome Headless::deleteBackward() {
  settle();
  auto* input = keyInput();
  if (!input) return noKeyTarget();
  input->deleteBackward();
  settle();
  return Outcome::success();
}

// Runs the loop in real time until the deadline or a stop request, in slices of at most a frame or
// through the idle hook when one is set, calling the frame hook after each slice.
void Headless::idleFor(double realSeconds) {
  using clock = std::chrono::steady_clock;
  auto end = clock::now() + std::chrono::duration<double>(realSeconds);
  auto& loop = fnd::RunLoop::main();
  for (;;) {
    double left = std::chrono::duration<double>(end - clock::now()).count();
    if (left <= 0 || stopRequested_) break;
    if (idleHook_)
      idleHook_(left);
    else
      loop.runOnce(std::min(left, 1.0 / 60));
    if (frameHook_) frameHook_();
  }
}

void Headless::wait(double seconds) {
  // Negative, infinite or NaN durations become 0, so the step only settles.
  if (seconds < 0 || !std::isfinite(seconds)) seconds = 0;
  settle();
  // A manual clock jumps through runFor; the real clock uses runFor too when no frame hook is set,
  // and only with a frame hook does it idle slice by slice so the window host can draw.
  if (fnd::Clock::current().isManual() || !frameHook_)
    fnd::RunLoop::main().runFor(seconds);
  else
    idleFor(seconds);
  settle();
}

bool Headless::runUntilFound(const std::function<bool()>& found, double timeoutSeconds) {
  using clock = std::chrono::steady_clock;
  // A negative timeout counts as 0; found is still checked once after a settle, so a match already
  // on screen succeeds even with no time.
  auto end = clock::now() + std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
  auto& loop = fnd::RunLoop::main();
  for (;;) {
    settle();
    if (found()) return true;
    double left = std::chrono::duration<double>(end - clock::now()).count();
    if (left <= 0 || stopRequested_) return false;
    // Polls without moving the clock: each round gives the loop one pass bounded by a frame or the
    // time left.
    loop.runOnce(std::min(left, 1.0 / 60));
    if (frameHook_) frameHook_();
  }
}

Outcome Headless::waitFor(std::string_view text, double timeoutSeconds) {
  if (runUntilFound([&] { return findText(text) != nullptr; }, timeoutSeconds)) return Outcome::success();
  return Outcome::failure(quoteText(text) + " did not show within " + number(timeoutSeconds) + " s");
}

Outcome Headless::waitForIdentifier(std::string_view identifier, double timeoutSeconds) {
  if (runUntilFound([&] { return findIdentifier(identifier) != nullptr; }, timeoutSeconds))
    return Outcome::success();
  return Outcome::failure("no visible view has the identifier #" + std::string(identifier) + " within " +
                          number(timeoutSeconds) + " s");
}

Outcome Headless::waitIdle(double timeoutSeconds) {
  // A finished transfer leaves the count once its reply is posted to the main loop; the settle of
  // the next round runs that reply.
  bool idle = false;
  if (runUntilFound([&] {
        // was carries the previous round's result, e.g. counts of 1, 0, 0 succeed on the third
        // round, not the second.
        bool was = idle;
        idle = net::HTTPClient::shared().requestsInFlight() == 0;
        return was && idle;
      },
                    timeoutSeconds))
    return Outcome::success();
  return Outcome::failure("requests were still in flight after " + number(timeoutSeconds) + " s");
}

Outcome Headless::waitStill(double timeoutSeconds) {
  using clock = std::chrono::steady_clock;
  auto end = clock::now() + std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
  auto& loop = fnd::RunLoop::main();
  // Counts calm rounds in a row; any unrest resets it, and the timeout is checked only then, so a
  // screen that is calm at the deadline still gets its second round.
  int still = 0;
  for (;;) {
    settle();
    if (stopRequested_) return Outcome::failure("the window was closed");
    Unrest u = Unrest::now();
    if (!u.inFlight() && !u.moving()) {
      if (++still >= kStillRounds) return Outcome::success();
    } else {
      still = 0;
      if (clock::now() >= end)
        return Outcome::failure("the screen was not at rest within " + number(timeoutSeconds) + " s: " +
                                u.describe());
    }
    fnd::Clock& time = fnd::Clock::current();
    if (time.isManual() && u.moving()) {
      // Straight to where the running animations end, their completions firing on the way, as a
      // fixed wait moves it: replies still in flight land after that, not in between.
      double step = kFrame;
      // E.g. a manual clock at 1.0 s with animations ending at 1.35 s runs the loop 0.35 s at
      // once; a scroll or a pending completion alone advances one frame.
      if (u.animating) step = std::max(step, ui::lastAnimationEnd() - time.now());
      loop.runFor(step);
    } else {
      // The real clock, or nothing but work in flight: the loop gets one pass of up to a frame.
      loop.runOnce(kFrame);
    }
    if (frameHook_) frameHook_();
  }
}

void Headless::setRemoteNotificationHook(std::function<void(const fnd::Json&)> hook) { remoteHook_ = std::move(hook); }

Outcome Headless::deliverRemoteNotification(const fnd::Json& payload) {
  // Rejected before settling, so a bad payload leaves the loop untouched.
  if (!payload.is_object()) return Outcome::failure("a push payload is a JSON object");
  settle();
  // A set hook replaces the default delivery entirely.
  if (remoteHook_)
    remoteHook_(payload);
  else
    svc::Push::deliver(payload, false);
  settle();
  return Outcome::success();
}

std::string Headless::dump() {
  settle();
  std::string out;
  for (const Visit& v : visibleTree()) {
    // Entries with an empty visible part get no line, but depth is kept, so a shown child of an
    // off-screen parent stays indented below where the parent's line would be.
    if (v.visible.isEmpty()) continue;
    out.append(std::size_t(v.depth) * 2, ' ');
    out += v.view->className();
    if (!v.view->identifier().empty()) out += " #" + v.view->identifier();
    // The frame printed is the view's full screen frame, not its clipped visible part.
    out += " (" + number(v.frame.x()) + "," + number(v.frame.y()) + "," + number(v.frame.width()) + "," +
           number(v.frame.height()) + ")";
    std::string text = v.view->visibleText();
    if (!text.empty()) out += " " + quoteText(text);
    out += "\n";
  }
  return out;
}

std::shared_ptr<gfx::Bitmap> Headless::renderScreen() {
  settle();
  // Made once, at the screen size when it is first used, and reused for every later screenshot.
  if (!compositor_) {
    compositor_ = std::make_unique<ui::Compositor>(ui::Application::screenSize(), kScreenshotScale);
  }
  compositor_->renderNow();
  return compositor_->bitmap();
}

Outcome Headless::writePNG(const std::filesystem::path& path) {
  auto bitmap = renderScreen();
  // A null bitmap and a failed write give the same failure message.
  if (!bitmap || !bitmap->writePNG(path)) return Outcome::failure("could not write " + path.string());
  return Outcome::success();
}

View* Headless::findText(std::string_view text) {
  auto tree = visibleTree();
  // Backwards through drawing order, so the first match is the frontmost.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    if (it->visible.isEmpty()) continue;
    std::string t = it->view->visibleText();
    if (t.empty()) continue;
    // Exact match first; the trimmed comparison applies only when the query has more than blanks,
    // so a query of spaces matches only identical text.
    if (t == text || (!trimmed(text).empty() && trimmed(t) == trimmed(text))) return it->view;
  }
  return nullptr;
}

View* Headless::findIdentifier(std::string_view identifier) {
  // An empty identifier never matches, not even views that have none.
  if (identifier.empty()) return nullptr;
  auto tree = visibleTree();
  for (auto it = tree.rbegin(); it != tree.rend(); ++it)
    if (!it->visible.isEmpty() && it->view->identifier() == identifier) return it->view;
  return nullptr;
}

std::optional<Rect> Headless::visibleRect(const View& view) { return ui::visibleScreenRect(view); }

}  // namespace host
