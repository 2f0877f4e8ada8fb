/*
 * Keeps the visible windows ordered by level and then by the order they became visible, with the
 * topmost window last, and tracks the key window. It runs layout passes and hit-tests windows from
 * the top down. It drives one simulated touch at a time: touchBegan collects the gesture
 * recognizers of the hit view and its ancestors, and each phase goes to those recognizers before
 * resolveGestures picks a winner. The view then gets the phase unless a winning recognizer has
 * cancelled its touches. tap and drag build whole sequences from these calls, and reset, which is
 * also registered for process reset, clears all of this state.
 */
#include "ui/Application.h"

#include <algorithm>

#include "foundation/Log.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "ui/GestureRecognizer.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

Responder* currentFirstResponder();  // Responder.cpp
void clearLayoutPending();           // View.cpp

namespace {
Size g_screen = Application::kDefaultScreenSize;
constexpr double kScale = 2;
// Two taps count as a multi-tap when the second begins within 0.35 s of the end of the first and
// within 10 points of it.
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 10;
}  // namespace

// Holds the single touch sequence. active spans from began to end or cancel, viewReceives turns
// false once a recognizer cancels the view's touches, and the lastTap fields outlive endSequence
// so tap counts can build up.
struct Application::TouchState {
  bool active = false;
  std::shared_ptr<Touch> touch;
  std::weak_ptr<View> view;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
  bool viewReceives = true;
  double lastTapTime = -1e300;
  Point lastTapPoint;
  int lastTapCount = 0;
};

Application& Application::shared() {
  // Never destroyed: views and controllers may outlive static destruction order.
  static Application* app = new Application();
  return *app;
}

Application::Application() : touch_(std::make_unique<TouchState>()) {}
Application::~Application() = default;

Size Application::screenSize() { return g_screen; }
double Application::screenScale() { return kScale; }
void Application::setScreenSize(Size size) { g_screen = size; }

Window* Application::keyWindow() const { return keyWindow_.lock().get(); }
std::shared_ptr<Window> Application::keyWindowShared() const { return keyWindow_.lock(); }

Responder* Application::firstResponder() const { return currentFirstResponder(); }

// Sorts indices stably by level and then by serial, so windows on the same level keep the order
// they became visible in. Both parallel vectors are then reordered together.
void Application::sortWindows() {
  std::vector<std::size_t> idx(windows_.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  std::stable_sort(idx.begin(), idx.end(), [this](std::size_t a, std::size_t b) {
    double la = windows_[a]->windowLevel(), lb = windows_[b]->windowLevel();
    return la != lb ? la < lb : serials_[a] < serials_[b];
  });
  std::vector<std::shared_ptr<Window>> w;
  std::vector<unsigned long long> s;
  for (auto i : idx) w.push_back(windows_[i]), s.push_back(serials_[i]);
  windows_ = std::move(w);
  serials_ = std::move(s);
  markDisplayChanged();
}

void Application::windowBecameVisible(const std::shared_ptr<Window>& w) {
  // A window that is already visible is ignored. One that was hidden and is shown again gets a new
  // serial, so it goes above its peers.
  if (std::find(windows_.begin(), windows_.end(), w) != windows_.end()) return;
  windows_.push_back(w);
  serials_.push_back(++visibleSerial_);
  sortWindows();
}

void Application::windowHidden(Window* w) {
  for (std::size_t i = 0; i < windows_.size(); ++i)
    if (windows_[i].get() == w) {
      // keep holds the window alive until the block returns, so w stays valid while it is compared
      // with the key window.
      auto keep = windows_[i];
      windows_.erase(windows_.begin() + std::ptrdiff_t(i));
      serials_.erase(serials_.begin() + std::ptrdiff_t(i));
      if (keyWindow_.lock().get() == w) {
        // The key role passes to the topmost normal-level window (else the topmost).
        keyWindow_.reset();
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
          if ((*it)->windowLevel() == WindowLevelNormal) {
            keyWindow_ = *it;
            break;
          }
        if (keyWindow_.expired() && !windows_.empty()) keyWindow_ = windows_.back();
      }
      markDisplayChanged();
      return;
    }
}

void Application::windowLevelChanged(Window*) { sortWindows(); }

// Uses the shared pointer from the visible list when the window is there, and otherwise the
// window's own one, so a window that is not yet visible can still become key. A null w leaves the
// key window unchanged.
void Application::setKeyWindow(Window* w) {
  for (auto& x : windows_)
    if (x.get() == w) {
      keyWindow_ = x;
      return;
    }
  if (w) keyWindow_ = w->sharedWindow();
}

void Application::layoutIfNeeded() {
  // Runs at most 4 passes. The pending flag is cleared before each pass so layout that dirties
  // other views triggers one more pass, and the window list is copied because layout may show or
  // hide windows.
  for (int pass = 0; pass < 4 && layoutPending(); ++pass) {
    clearLayoutPending();
    auto ws = windows_;
    for (auto& w : ws) w->layoutIfNeeded();
  }
}

View* Application::hitTest(Point p) {
  layoutIfNeeded();
  // Each window gets the point in its own coordinates. A window with no hit view lets the point
  // fall through to the windows below.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    Window* w = it->get();
    if (View* hit = w->hitTest(w->convertFromScreen(p))) return hit;
  }
  return nullptr;
}

// ---- touches ----

void gestureRecognizerChangedState(GestureRecognizer&) {
  // Outside an active sequence a state change is not resolved here.
  Application& app = Application::shared();
  if (app.touch_->active) app.resolveGestures();
}

// The winner is the first recognizer in list order (hit view outward) that is Began, Changed or
// Ended. The others still Possible and not waiting are reset unless either delegate allows them to
// recognize together with the winner. Possible ones that are not in play are then dropped, and
// failed ones are always dropped.
void Application::resolveGestures() {
  TouchState& ts = *touch_;
  auto& list = ts.recognizers;
  std::shared_ptr<GestureRecognizer> winner;
  for (auto& g : list) {
    auto s = g->state();
    if (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended) {
      winner = g;
      break;
    }
  }
  if (winner) {
    for (auto& g : list) {
      if (g == winner || g->state() != GestureState::Possible || g->isWaitingForOther()) continue;
      bool together = false;
      if (auto d = g->delegate().lock()) together = d->gestureRecognizerShouldRecognizeSimultaneously(*g, *winner);
      if (auto d = winner->delegate().lock())
        together = together || d->gestureRecognizerShouldRecognizeSimultaneously(*winner, *g);
      if (!together) g->reset();
    }
    std::erase_if(list, [&](auto& g) { return g != winner && g->state() == GestureState::Possible && !g->inPlay_; });
    if (winner->cancelsTouchesInView() && ts.viewReceives) {
      ts.viewReceives = false;
      if (auto v = ts.view.lock()) {
        // A copy is sent so the shared touch keeps its own phase for the recognizers.
        auto cancelled = std::make_shared<Touch>(*ts.touch);
        cancelled->phase = TouchPhase::Cancelled;
        v->touchesCancelled({cancelled});
      }
    }
  }
  std::erase_if(list, [](auto& g) { return g->state() == GestureState::Failed; });
}

// A negative timestamp means the current clock time is used.
static double stamp(double t) { return t >= 0 ? t : fnd::Clock::current().now(); }

void Application::touchBegan(Point p, double timestamp) {
  TouchState& ts = *touch_;
  // A new touch while one is active cancels the old sequence first.
  if (ts.active) touchCancelled();
  double now = stamp(timestamp);
  View* hitRaw = hitTest(p);
  std::shared_ptr<View> hit = hitRaw ? hitRaw->shared() : nullptr;
  auto t = std::make_shared<Touch>();
  t->phase = TouchPhase::Began;
  t->screenLocation = t->previousScreenLocation = p;
  t->timestamp = now;
  t->view = hit;
  if (hit)
    if (Window* w = hit->window()) t->window = w->sharedWindow();
  // For example, a previous tap ending at 10.0 s at (100,100) and a touch at 10.3 s at (105,100)
  // is 5 points and 0.3 s away, so tapCount becomes the last count + 1.
  bool repeat = now - ts.lastTapTime <= kMultiTapInterval && p.distanceTo(ts.lastTapPoint) <= kMultiTapDistance;
  t->tapCount = repeat ? ts.lastTapCount + 1 : 1;
  ts.active = true;
  ts.touch = t;
  ts.view = hit;
  ts.viewReceives = true;
  ts.recognizers.clear();
  // Walking up from the hit view puts the nearer views' recognizers first, so they win in
  // resolveGestures. Recognizers left finished by an earlier sequence are reset so they can take
  // part again.
  for (View* v = hit.get(); v; v = v->superview())
    for (auto& g : v->gestureRecognizers()) {
      if (!g->isEnabled() || !g->shouldReceiveTouchOn(hit.get())) continue;
      if (auto d = g->delegate().lock(); d && !d->gestureRecognizerShouldReceiveTouch(*g, *t)) continue;
      auto st = g->state();
      if (st == GestureState::Ended || st == GestureState::Failed || st == GestureState::Cancelled) g->reset();
      ts.recognizers.push_back(g);
    }
  // Works on a copy, because a state change can resolve gestures and erase entries from
  // ts.recognizers.
  auto list = ts.recognizers;
  for (auto& g : list) g->touchesBegan(*t);
  resolveGestures();
  // The view gets the began phase only if no recognizer has already cancelled its touches.
  if (ts.viewReceives && hit) hit->touchesBegan({t});
}

void Application::touchMoved(Point p, double timestamp) {
  TouchState& ts = *touch_;
  if (!ts.active) return;
  auto t = ts.touch;
  t->previousScreenLocation = t->screenLocation;
  t->screenLocation = p;
  t->timestamp = stamp(timestamp);
  t->phase = TouchPhase::Moved;
  auto list = ts.recognizers;
  // Only recognizers that are Possible, Began or Changed get the move.
  for (auto& g : list)
    if (g->state() == GestureState::Possible || g->state() == GestureState::Began ||
        g->state() == GestureState::Changed)
      g->touchesMoved(*t);
  resolveGestures();
  if (ts.viewReceives)
    if (auto v = ts.view.lock()) v->touchesMoved({t});
}

void Application::touchEnded(Point p, double timestamp) {
  TouchState& ts = *touch_;
  if (!ts.active) return;
  auto t = ts.touch;
  t->previousScreenLocation = t->screenLocation;
  t->screenLocation = p;
  t->timestamp = stamp(timestamp);
  t->phase = TouchPhase::Ended;
  auto list = ts.recognizers;
  for (auto& g : list)
    if (g->state() == GestureState::Possible || g->state() == GestureState::Began ||
        g->state() == GestureState::Changed)
      g->touchesEnded(*t);
  resolveGestures();
  auto v = ts.view.lock();
  if (ts.viewReceives && v) v->touchesEnded({t});
  // The tap is recorded before endSequence so the next touch can count as a multi-tap; a cancelled
  // touch never records one.
  ts.lastTapTime = t->timestamp;
  ts.lastTapPoint = p;
  ts.lastTapCount = t->tapCount;
  endSequence();
}

void Application::touchCancelled() {
  TouchState& ts = *touch_;
  if (!ts.active) return;
  auto t = ts.touch;
  t->phase = TouchPhase::Cancelled;
  auto list = ts.recognizers;
  // Every collected recognizer gets the cancel, whatever its state.
  for (auto& g : list) g->touchesCancelled(*t);
  auto v = ts.view.lock();
  if (ts.viewReceives && v) v->touchesCancelled({t});
  endSequence();
}

void Application::endSequence() {
  TouchState& ts = *touch_;
  // The moved-from vector is cleared so it is known to be empty.
  auto list = std::move(ts.recognizers);
  ts.recognizers.clear();
  ts.active = false;
  ts.view.reset();
  for (auto& g : list) {
    auto s = g->state();
    // Recognizers waiting for another one keep their finished state so that the other can still
    // settle it.
    if ((s == GestureState::Ended || s == GestureState::Failed || s == GestureState::Cancelled) &&
        !g->isWaitingForOther())
      g->reset();
  }
}

void Application::tap(Point p) {
  touchBegan(p);
  touchEnded(p);
}

void Application::drag(Point from, Point to, int steps, double seconds) {
  // For example, 4 steps over 0.2 s send moves at 25 %, 50 %, 75 % and 100 % of the way, 0.05 s
  // apart, and then end at to.
  steps = std::max(1, steps);
  double t0 = fnd::Clock::current().now();
  touchBegan(from, t0);
  for (int i = 1; i <= steps; ++i) {
    double k = double(i) / steps;
    touchMoved(from + (to - from) * k, t0 + seconds * k);
  }
  touchEnded(to, t0 + seconds);
}

bool Application::isTouching() const { return touch_->active; }

// ---- misc ----

void Application::setNetworkActivityIndicatorVisible(bool v) {
  // An unchanged value returns early, so the display is not marked as changed.
  if (v == networkActivity_) return;
  networkActivity_ = v;
  markDisplayChanged();
}

void Application::setStatusBarHidden(bool h) {
  if (h == statusBarHidden_) return;
  statusBarHidden_ = h;
  markDisplayChanged();
}

bool Application::openURL(const std::string& url) {
  // The URL is recorded even when there is no handler, in which case the call logs it and returns
  // false.
  lastURL_ = url;
  if (!openURLHandler_) {
    fnd::log("openURL: no handler for " + url);
    return false;
  }
  return openURLHandler_(url);
}

void Application::reset() {
  touchCancelled();
  *touch_ = TouchState{};
  auto ws = windows_;
  // Windows are hidden from a copy, since hiding one can call windowHidden, which edits windows_.
  for (auto& w : ws) w->setHidden(true);
  windows_.clear();
  serials_.clear();
  keyWindow_.reset();
  if (Responder* r = currentFirstResponder()) r->resignFirstResponder();
  networkActivity_ = false;
  statusBarHidden_ = false;
  badge_ = 0;
  openURLHandler_ = nullptr;
  lastURL_.clear();
}

}  // namespace ui

namespace ui {
namespace {
const bool applicationResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::UI, [] {
  Application::shared().reset();
  // A process reset also puts the screen size back to the default.
  Application::setScreenSize(Application::kDefaultScreenSize);
});
}  // namespace
}  // namespace ui
