/*
 * A simulated keyboard shared by the whole process. Text inputs call inputDidBegin and
 * inputDidEnd, which put a drawn key grid or the input's own inputView into the keyboard view and
 * slide it in or out of its own window. Each slide posts will/did show, hide and frame-change
 * notifications, with the frames encoded as JSON. Key taps reach the first responder's KeyInput
 * through type, deleteBackward and pressReturn. While a Handoff lives, a hide is deferred so that
 * a following input can take the keyboard over; reset() takes everything down on a process reset.
 */
#include "ui/Keyboard.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "foundation/ProcessReset.h"
#include "render/Painter.h"
#include "ui/AlertController.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Label.h"
#include "ui/Responder.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

namespace {

// Its own window: above everything but alerts, and only the keyboard itself takes touches.
class KeyboardWindow : public Window {
 public:
  KeyboardWindow() : Window(Application::screenBounds()) {}
  // Window::hitTest returns the window itself for points outside every subview; turning that into
  // null passes those points on.
  View* hitTest(Point p) override {
    View* v = Window::hitTest(p);
    return v == this ? nullptr : v;
  }
  std::string className() const override { return "KeyboardWindow"; }
};

struct Key {
  enum Kind { Char, Delete, Return, Space, Blank };
  Rect frame;
  std::string text;
  Kind kind = Char;
};

// Default, and any value not listed, leave the switch and get the final title.
const char* returnTitle(ReturnKeyType t) {
  switch (t) {
    case ReturnKeyType::Go: return "前往";
    case ReturnKeyType::Next: return "下一项";
    case ReturnKeyType::Search: return "搜索";
    case ReturnKeyType::Send: return "发送";
    case ReturnKeyType::Done: return "完成";
    case ReturnKeyType::Default: break;
  }
  return "换行";
}

// The key grid: keys drawn as rounded white caps; a tap types into the first responder.
class KeyGridView : public View {
 public:
  KeyboardType type = KeyboardType::Default;
  ReturnKeyType returnType = ReturnKeyType::Default;

  std::string className() const override { return "KeyboardKeys"; }

  // Keys are rebuilt from the current size on each layout, so a new type or returnType shows after
  // setNeedsLayout.
  void layoutSubviews() override { keys_ = makeKeys(bounds().size); }

  void drawRect(gfx::Painter& p, const Rect&) override {
    // Keys are built here as well when no layout has run yet.
    if (keys_.empty()) keys_ = makeKeys(bounds().size);
    p.fillRect(bounds(), Color::rgb255(209, 212, 217));
    gfx::TextStyle st;
    st.font = Font::system(18);
    st.alignment = TextAlignment::Center;
    st.maxLines = 1;
    for (auto& k : keys_) {
      if (k.kind == Key::Blank) continue;
      // Each cap is inset 3 × 4 points from its key cell, which leaves gaps between keys. Delete
      // and return get the darker grey.
      Rect cap = k.frame.insetBy(3, 4);
      bool dark = k.kind == Key::Delete || k.kind == Key::Return;
      p.fillRoundedRect(cap, 5, dark ? Color::rgb255(172, 179, 188) : Color::white());
      std::string label = k.kind == Key::Delete ? "⌫" : k.kind == Key::Return ? returnTitle(returnType)
                                                      : k.kind == Key::Space ? "空格"
                                                                             : k.text;
      // Character keys use 18 points and named keys 15. The label is centred vertically by its
      // measured height.
      st.font = Font::system(k.kind == Key::Char ? 18 : 15);
      Size ts = textSize(label, st.font);
      p.drawText(label, st, Color::black(), {cap.x(), cap.midY() - ts.height / 2, cap.width(), ts.height});
    }
  }

  void touchesEnded(const TouchSet& touches) override {
    const Touch* t = anyTouch(touches);
    if (!t) return;
    Point at = t->locationIn(this);
    if (keys_.empty()) keys_ = makeKeys(bounds().size);
    for (auto& k : keys_) {
      // The first key containing the point wins, and a lift outside every key types nothing. Only
      // the lift types anything.
      if (!k.frame.contains(at)) continue;
      Keyboard& kb = Keyboard::shared();
      switch (k.kind) {
        case Key::Char: kb.type(k.text); break;
        case Key::Space: kb.type(" "); break;
        case Key::Delete: kb.deleteBackward(); break;
        case Key::Return: kb.pressReturn(); break;
        case Key::Blank: break;
      }
      return;
    }
  }
  void touchesBegan(const TouchSet&) override {}
  void touchesMoved(const TouchSet&) override {}

 private:
  std::vector<Key> makeKeys(Size size) const {
    std::vector<Key> keys;
    // Number, decimal and phone pads share a 3 × 4 grid. Every other type gets the letter layout.
    bool pad = type == KeyboardType::NumberPad || type == KeyboardType::DecimalPad || type == KeyboardType::PhonePad;
    if (pad) {
      const char* rows[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"", "0", ""}};
      double w = size.width / 3, h = size.height / 4;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
          Key k;
          k.frame = {c * w, r * h, w, h};
          k.text = rows[r][c];
          // The bottom-left key is blank on NumberPad, "." on DecimalPad and "+" on PhonePad. The
          // bottom-right key is always delete.
          if (r == 3 && c == 0) {
            k.kind = type == KeyboardType::NumberPad ? Key::Blank : Key::Char;
            k.text = type == KeyboardType::DecimalPad ? "." : "+";
          } else if (r == 3 && c == 2) {
            k.kind = Key::Delete;
          }
          keys.push_back(k);
        }
      return keys;
    }
    const char* rows[4] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // There are five rows: four of characters, then space and return. Each key is a tenth of the
    // width, so on a 320-point width w = 32 and the nine-key row starts at (320 − 288) / 2 = 16.
    double h = size.height / 5;
    double w = size.width / 10;
    for (int r = 0; r < 4; ++r) {
      std::string row = rows[r];
      double x = (size.width - double(row.size()) * w) / 2;
      // The last row starts 1.5 keys in. At w = 32 it runs from 48 to 272, and delete then fills
      // 272 to 320.
      if (r == 3) x = w * 1.5;
      for (char ch : row) {
        keys.push_back({{x, r * h, w, h}, std::string(1, ch), Key::Char});
        x += w;
      }
    }
    keys.push_back({{size.width - w * 1.5, 3 * h, w * 1.5, h}, {}, Key::Delete});
    // Space takes 72 % of the bottom row and return takes the remaining 28 %.
    keys.push_back({{0, 4 * h, size.width * 0.72, h}, {}, Key::Space});
    keys.push_back({{size.width * 0.72, 4 * h, size.width * 0.28, h}, {}, Key::Return});
    return keys;
  }

  mutable std::vector<Key> keys_;
};

class KeyboardView : public View {
 public:
  std::string className() const override { return "KeyboardView"; }
};

fnd::Json frameJson(const Rect& r) {
  return fnd::Json{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

// g_handoffs counts the live Handoff objects. g_pendingHide records an inputDidEnd that came while
// one of them was alive.
int g_handoffs = 0;
bool g_pendingHide = false;

}  // namespace

// input is not owned. inputAlive, the responder's lifetime token, decides whether input() still
// gives it. serial goes up with each show, hide and reset, so only the latest animation's
// completion posts its Did notifications.
struct Keyboard::State {
  std::shared_ptr<KeyboardWindow> window;
  std::shared_ptr<KeyboardView> view;
  std::shared_ptr<KeyGridView> grid;
  std::shared_ptr<View> content;  // the grid or the input's own view
  KeyInput* input = nullptr;
  std::weak_ptr<const void> inputAlive;
  unsigned long long serial = 0;
};

Keyboard& Keyboard::shared() {
  static Keyboard* k = new Keyboard();  // never destroyed, like the application
  return *k;
}

// Starts just below the screen at the default height, the same frame that reset() leaves.
Keyboard::Keyboard() : s_(std::make_unique<State>()) {
  Size screen = Application::screenSize();
  frame_ = {0, screen.height, screen.width, kHeight};
}

Keyboard::~Keyboard() = default;

KeyInput* Keyboard::input() const { return s_->inputAlive.expired() ? nullptr : s_->input; }
View* Keyboard::view() const { return s_->view.get(); }
Window* Keyboard::window() const { return s_->window.get(); }

Keyboard::Handoff::Handoff() { ++g_handoffs; }

// Only the last Handoff to go acts, and only if an end was deferred meanwhile. An inputDidBegin in
// between clears g_pendingHide, so the keyboard stays up.
Keyboard::Handoff::~Handoff() {
  if (--g_handoffs > 0 || !g_pendingHide) return;
  g_pendingHide = false;
  Keyboard& kb = Keyboard::shared();
  // Nobody took the keyboard over.
  if (kb.visible_ && !kb.input()) kb.hide();
}

// The window, view and grid are made once and reused. The grid is added to the view only when
// inputDidBegin picks it as content. The window's frame follows the current screen bounds on every
// call.
void Keyboard::ensureWindow() {
  if (!s_->window) {
    s_->window = std::make_shared<KeyboardWindow>();
    s_->window->setWindowLevel(kWindowLevel);
    s_->window->setBackgroundColor(Color::clear());
    s_->view = std::make_shared<KeyboardView>();
    s_->view->setIdentifier("keyboard");
    s_->window->addSubview(s_->view);
    s_->grid = std::make_shared<KeyGridView>();
  }
  s_->window->setFrame(Application::screenBounds());
  if (s_->window->isHidden()) s_->window->setHidden(false);
}

void Keyboard::inputDidBegin(KeyInput& input, const Responder& responder) {
  // Its window may have been taken down behind its back (the application's reset).
  if (visible_ && (!s_->window || s_->window->isHidden())) visible_ = false;
  // Clearing visible_ above makes show() slide in from below rather than from a stale frame.
  s_->input = &input;
  s_->inputAlive = responder.lifetimeToken();
  g_pendingHide = false;
  ensureWindow();
  // A positive height on the input's own view replaces kHeight. Otherwise the grid is set to the
  // input's keyboard and return-key types and is laid out and drawn again.
  std::shared_ptr<View> content = input.inputView();
  double height = kHeight;
  if (content) {
    if (content->height() > 0) height = content->height();
  } else {
    s_->grid->type = input.keyboardType();
    s_->grid->returnType = input.returnKeyType();
    s_->grid->setNeedsLayout();
    s_->grid->setNeedsDisplay();
    content = s_->grid;
  }
  // Content is swapped only when it changes. The old content is removed only while it is still a
  // subview of the keyboard view.
  if (content != s_->content) {
    if (s_->content && s_->content->superview() == s_->view.get()) s_->content->removeFromSuperview();
    s_->content = content;
    s_->view->addSubview(content);
  }
  show(height);
}

void Keyboard::inputDidEnd(const KeyInput& input) {
  // An end from an input that is no longer current is ignored, so it cannot hide the keyboard
  // another input now holds.
  if (s_->input != &input) return;
  s_->input = nullptr;
  s_->inputAlive.reset();
  // While a Handoff is alive, the hide waits for its destructor.
  if (g_handoffs > 0) {
    g_pendingHide = true;
    return;
  }
  hide();
}

void Keyboard::show(double height) {
  Size screen = Application::screenSize();
  Rect end{0, screen.height - height, screen.width, height};
  // When already visible, the slide starts from the current frame, for example on a change of
  // height between inputs. Otherwise it starts just below the screen.
  Rect begin = visible_ ? frame_ : Rect{0, screen.height, screen.width, height};
  visible_ = true;
  if (s_->content) s_->content->setFrame({0, 0, screen.width, height});
  // Places the view at begin without animation, so the animated setFrame below carries it from
  // there to end.
  move(begin, true);
  frame_ = end;
  auto& nc = fnd::NotificationCenter::defaultCenter();
  fnd::Json info{{kFrameBeginKey, frameJson(begin)},
                 {kFrameEndKey, frameJson(end)},
                 {kDurationKey, kAnimationDuration},
                 {kCurveKey, kAnimationCurve}};
  nc.post(WillChangeFrameNotification, nullptr, info);
  nc.post(WillShowNotification, nullptr, info);
  unsigned long long serial = ++s_->serial;
  animate(kAnimationDuration, 0, AnimationCurveEaseInOut, [&] { s_->view->setFrame(end); },
          [this, serial, info](bool) {
            if (serial != s_->serial) return;
            auto& nc = fnd::NotificationCenter::defaultCenter();
            nc.post(DidChangeFrameNotification, nullptr, info);
            nc.post(DidShowNotification, nullptr, info);
          });
}

void Keyboard::hide() {
  if (!visible_) return;
  Size screen = Application::screenSize();
  Rect begin = frame_;
  Rect end{0, screen.height, screen.width, begin.height()};
  visible_ = false;
  frame_ = end;
  auto& nc = fnd::NotificationCenter::defaultCenter();
  fnd::Json info{{kFrameBeginKey, frameJson(begin)},
                 {kFrameEndKey, frameJson(end)},
                 {kDurationKey, kAnimationDuration},
                 {kCurveKey, kAnimationCurve}};
  nc.post(WillChangeFrameNotification, nullptr, info);
  nc.post(WillHideNotification, nullptr, info);
  unsigned long long serial = ++s_->serial;
  // Without a view, the Will notifications still go out, but no animation runs and no Did
  // notifications follow.
  if (!s_->view) return;
  animate(kAnimationDuration, 0, AnimationCurveEaseInOut, [&] { s_->view->setFrame(end); },
          [this, serial, info](bool) {
            if (serial != s_->serial) return;
            // The window is hidden only once the slide-out ends, so the keyboard stays visible
            // while it moves.
            if (s_->window) s_->window->setHidden(true);
            auto& nc = fnd::NotificationCenter::defaultCenter();
            nc.post(DidChangeFrameNotification, nullptr, info);
            nc.post(DidHideNotification, nullptr, info);
          });
}

void Keyboard::move(const Rect& to, bool) {
  if (s_->view) performWithoutAnimation([&] { s_->view->setFrame(to); });
}

KeyInput* Keyboard::keyTarget() {
  // An alert or action sheet up over a field that is editing takes the keys from it: they
  // would change the text behind the question.
  if (AlertController::current()) return nullptr;
  // Any first responder that is a KeyInput takes the keys, whether or not inputDidBegin was called
  // for it.
  return dynamic_cast<KeyInput*>(Application::shared().firstResponder());
}

bool Keyboard::type(std::string_view text) {
  auto* in = keyTarget();
  if (!in) return false;
  in->insertText(text);
  return true;
}

bool Keyboard::pressReturn() { return type("\n"); }

bool Keyboard::deleteBackward() {
  auto* in = keyTarget();
  if (!in) return false;
  in->deleteBackward();
  return true;
}

// Reads back a frame written by frameJson. A missing key gives an empty Rect.
Rect Keyboard::frameFromUserInfo(const fnd::Json& userInfo, const char* key) {
  const fnd::Json* f = fnd::member(userInfo, key);
  if (!f) return {};
  return {fnd::doubleValue(*f, "x"), fnd::doubleValue(*f, "y"), fnd::doubleValue(*f, "width"),
          fnd::doubleValue(*f, "height")};
}

unsigned Keyboard::animationOptionsFromUserInfo(const fnd::Json& userInfo) {
  unsigned curve = AnimationCurveEaseInOut;
  // Maps 1 to ease-in, 2 to ease-out and 3 to linear; anything else gives ease-in-out.
  // Begin-from-current-state is always added, so the keyboard's own animation continues from
  // wherever a running one is.
  switch (fnd::intValue(userInfo, kCurveKey)) {
    case 1: curve = AnimationCurveEaseIn; break;
    case 2: curve = AnimationCurveEaseOut; break;
    case 3: curve = AnimationCurveLinear; break;
    default: break;  // 0, and the keyboard's 7
  }
  return curve | AnimationBeginFromCurrentState;
}

void Keyboard::reset() {
  // Raising serial first means a pending completion can no longer hide a window or post after the
  // reset.
  ++s_->serial;
  visible_ = false;
  s_->input = nullptr;
  s_->inputAlive.reset();
  g_pendingHide = false;
  Size screen = Application::screenSize();
  frame_ = {0, screen.height, screen.width, kHeight};
  if (s_->window && !s_->window->isHidden()) s_->window->setHidden(true);
  if (s_->view) s_->view->removeAllAnimations();
  // As a new process finds it: never drawn, so no kept drawing of its keys counts against the
  // views' retained-content limit.
  s_->window.reset();
  s_->view.reset();
  s_->grid.reset();
  s_->content.reset();
}

}  // namespace ui

namespace ui {
namespace {
// Registered during static initialisation, so every UI-layer process reset returns the keyboard to
// its starting state.
const bool keyboardResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::UI, [] {
  Keyboard::shared().reset();
});
}  // namespace
}  // namespace ui
