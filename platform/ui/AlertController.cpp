/*
 * Shows an alert or an action sheet as an over-full-screen controller. A dimming backdrop takes
 * every touch over a rounded box of title, message and buttons. A sheet puts its cancel button in
 * a box of its own. build recreates all subviews whenever content changes after load, and
 * viewWillLayoutSubviews places them by style. One alert counts as current, from viewWillAppear
 * until viewDidDisappear or destruction. A tap dismisses first and runs the handler once dismissal
 * completes.
 */
#include "ui/AlertController.h"

#include <algorithm>
#include <cmath>

#include "foundation/Log.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

namespace {

constexpr Color kDestructiveRed = Color::rgb255(255, 59, 48);
constexpr Color kActionBlue = Color::rgb255(0, 122, 255);
constexpr Color kSeparator = Color::white(0.8f);
constexpr double kSheetMargin = 8;
constexpr double kRadius = 13;

// The weak token lets current() return null once the controller's lifetime has ended, even if the
// raw pointer was never cleared.
std::weak_ptr<const void> g_currentAlive;
AlertController* g_current = nullptr;

// The backdrop: takes every touch; an action sheet's backdrop tap cancels.
class AlertBackdrop : public View {
 public:
  std::function<void(Point)> onTap;
  // The empty handlers swallow touches so nothing behind the alert receives them. Only a touch's
  // end reports a tap, in backdrop coordinates.
  void touchesBegan(const TouchSet&) override {}
  void touchesMoved(const TouchSet&) override {}
  void touchesCancelled(const TouchSet&) override {}
  void touchesEnded(const TouchSet& touches) override {
    if (const Touch* t = anyTouch(touches); t && onTap) onTap(t->locationIn(this));
  }
  std::string className() const override { return "AlertView"; }
};

// Named apart so that a view dump tells it from the screens' window of the same size.
class AlertWindow : public Window {
 public:
  using Window::Window;
  std::string className() const override { return "AlertWindow"; }
};

// The tint of the window the alert shows in, which is the presenter's.
Color actionColor(const Window* window) { return window ? window->tintColor() : kActionBlue; }

}  // namespace

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : message_(std::move(message)), style_(style) {
  // The base setter is called directly, because this class's setTitle would try to rebuild and
  // nothing is loaded yet.
  ViewController::setTitle(std::move(title));
  // The screen behind stays as it is, dimmed.
  setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
  setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

bool AlertController::canBePresented() const {
  AlertController* up = current();
  // Showing is refused only when a different alert is current. The log names this alert by its
  // title, or by its message when the title is empty.
  if (!up || up == this) return true;
  fnd::log("alert: \"" + (title().empty() ? message_ : title()) + "\" not shown, another alert is up");
  return false;
}

AlertController::~AlertController() {
  if (g_current == this) g_current = nullptr;
}

AlertController* AlertController::current() { return g_currentAlive.expired() ? nullptr : g_current; }

void AlertController::setTitle(std::string title) {
  ViewController::setTitle(std::move(title));
  // Content setters rebuild at once when the view exists. Before that, loadView builds from the
  // stored values.
  if (isViewLoaded()) build();
}

void AlertController::setMessage(std::string message) {
  message_ = std::move(message);
  if (isViewLoaded()) build();
}

void AlertController::setAttributedTitle(std::optional<AttributedString> title) {
  attributedTitle_ = std::move(title);
  if (isViewLoaded()) build();
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
  if (!action) return;
  // Only the first cancel action is kept. A later one is logged and dropped.
  if (action->style() == AlertActionStyle::Cancel)
    for (auto& a : actions_)
      if (a->style() == AlertActionStyle::Cancel) {
        fnd::log("alert: a second cancel action (\"" + action->title() + "\") is not added");
        return;
      }
  actions_.push_back(std::move(action));
  if (isViewLoaded()) build();
}

std::vector<std::shared_ptr<AlertAction>> AlertController::displayedActions() const {
  std::vector<std::shared_ptr<AlertAction>> out;
  std::shared_ptr<AlertAction> cancel;
  for (auto& a : actions_) {
    if (a->style() == AlertActionStyle::Cancel)
      cancel = a;
    else
      out.push_back(a);
  }
  if (cancel) {
    // The size check counts the cancel action, so an alert with exactly one other action puts
    // cancel on the left: [OK, Cancel] shows as [Cancel, OK]. Any other count, and any sheet, puts
    // cancel last.
    bool sideBySide = style_ == AlertControllerStyle::Alert && actions_.size() == 2;
    sideBySide ? (void)out.insert(out.begin(), cancel) : out.push_back(cancel);
  }
  return out;
}

Button* AlertController::buttonFor(const AlertAction& action) {
  // view() forces loading so the buttons exist. Actions are matched by identity, not by title.
  view();
  for (auto& [a, b] : buttons_)
    if (a.get() == &action) return b.get();
  return nullptr;
}

Label* AlertController::titleLabel() {
  view();
  return titleLabel_ && !titleLabel_->isHidden() ? titleLabel_.get() : nullptr;
}

Label* AlertController::messageLabel() {
  view();
  return messageLabel_ && !messageLabel_->isHidden() ? messageLabel_.get() : nullptr;
}

Rect AlertController::contentFrame() {
  view()->layoutIfNeeded();
  return box_ ? box_->frame() : Rect{};
}

void AlertController::loadView() {
  auto backdrop = std::make_shared<AlertBackdrop>();
  backdrop->setFrame(Application::screenBounds());
  backdrop->setBackgroundColor(Color::white(0, 0.4f));
  auto token = lifetimeToken();
  // The token stops a tap from reaching a controller that is gone. Taps inside the box or the
  // cancel box are ignored, so only the dimmed area counts.
  backdrop->onTap = [this, token](Point at) {
    if (token.expired()) return;
    bool onContent = (box_ && box_->frame().contains(at)) || (cancelBox_ && cancelBox_->frame().contains(at));
    if (!onContent) backdropTapped();
  };
  setView(backdrop);
  build();
}

void AlertController::build() {
  View* root = viewIfLoaded();
  if (!root) return;
  // Iterates over a copy because removing a view changes the root's subview list.
  for (auto& v : std::vector<std::shared_ptr<View>>(root->subviews())) v->removeFromSuperview();
  buttons_.clear();
  separators_.clear();
  bool sheet = style_ == AlertControllerStyle::ActionSheet;

  box_ = std::make_shared<View>();
  box_->setBackgroundColor(Color::white(sheet ? 0.97f : 0.98f));
  box_->setCornerRadius(kRadius);
  box_->setClipsToBounds(true);
  box_->setIdentifier(sheet ? "actionSheet" : "alert");
  root->addSubview(box_);
  cancelBox_.reset();

  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setFont(sheet ? Font::system(13, FontWeight::Semibold) : Font::boldSystem(17));
  titleLabel_->setTextColor(sheet ? Color::white(0.45f) : Color::black());
  if (attributedTitle_)
    titleLabel_->setAttributedText(attributedTitle_);
  else
    titleLabel_->setText(title());
  // An attributed title keeps the label visible even when the plain title is empty.
  titleLabel_->setHidden(title().empty() && !attributedTitle_);
  box_->addSubview(titleLabel_);

  messageLabel_ = std::make_shared<Label>();
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setFont(Font::system(13));
  messageLabel_->setTextColor(sheet ? Color::white(0.45f) : Color::black());
  messageLabel_->setText(message_);
  messageLabel_->setHidden(message_.empty());
  box_->addSubview(messageLabel_);

  auto token = lifetimeToken();
  for (auto& action : displayedActions()) {
    bool isCancel = action->style() == AlertActionStyle::Cancel;
    auto b = std::make_shared<Button>();
    b->setTitle(action->title());
    // Before presentation window_ is null, so the blue default is used. presentationWindow later
    // retints the non-destructive buttons.
    Color c = action->style() == AlertActionStyle::Destructive ? kDestructiveRed : actionColor(window_.get());
    b->setTitleColor(c);
    b->setTitleColor(Color::white(0.6f), ControlState::Disabled);
    b->setBackgroundImage(Image::fromColor(Color::white(0.85f)), ControlState::Highlighted);
    double size = sheet ? 20 : 17;
    b->titleLabel()->setFont(isCancel ? Font::system(size, FontWeight::Semibold) : Font::system(size));
    b->setEnabled(action->isEnabled());
    // The button holds the action weakly and checks the token, so it keeps neither the action nor
    // the controller alive.
    std::weak_ptr<AlertAction> weakAction = action;
    b->addAction(
        [this, token, weakAction](Control&) {
          if (token.expired()) return;
          if (auto a = weakAction.lock()) performAction(a);
        },
        ControlEvents::TouchUpInside);
    if (sheet && isCancel) {
      cancelBox_ = std::make_shared<View>();
      cancelBox_->setBackgroundColor(Color::white());
      cancelBox_->setCornerRadius(kRadius);
      cancelBox_->setClipsToBounds(true);
      cancelBox_->addSubview(b);
      root->addSubview(cancelBox_);
    } else {
      box_->addSubview(b);
    }
    buttons_.emplace_back(action, std::move(b));
  }
  root->setNeedsLayout();
}

void AlertController::viewWillLayoutSubviews() {
  if (style_ == AlertControllerStyle::ActionSheet)
    layoutSheet();
  else
    layoutAlert();
}

void AlertController::layoutAlert() {
  View* root = viewIfLoaded();
  Rect b = root->bounds();
  double w = kAlertWidth, pad = 16, y = 0;
  // With text, the content starts 20 points down. Each label adds its fitted height plus 4, and 16
  // more follow. A 22-point title alone ends at 20 + 22 + 4 + 16 = 62.
  bool text = !titleLabel_->isHidden() || !messageLabel_->isHidden();
  if (text) y = 20;
  for (auto* l : {titleLabel_.get(), messageLabel_.get()}) {
    if (l->isHidden()) continue;
    Size s = l->sizeThatFits({w - 2 * pad, 1e9});
    l->setFrame({pad, y, w - 2 * pad, s.height});
    y += s.height + 4;
  }
  if (text) y += 16;
  // Separators are recreated on every layout, so the old ones are removed first.
  for (auto& s : separators_) s->removeFromSuperview();
  separators_.clear();
  auto line = [this](const Rect& r) {
    auto s = std::make_shared<View>(r);
    s->setBackgroundColor(kSeparator);
    s->setUserInteractionEnabled(false);
    box_->addSubview(s);
    separators_.push_back(s);
  };
  // Exactly two buttons share one row split at w / 2, with a vertical hairline between them. Any
  // other count stacks full-width rows, with a hairline above each except the first when there is
  // no text.
  bool sideBySide = buttons_.size() == 2;
  if (sideBySide) {
    if (text) line({0, y, w, 0.5});
    buttons_[0].second->setFrame({0, y, w / 2, kAlertButtonHeight});
    buttons_[1].second->setFrame({w / 2, y, w / 2, kAlertButtonHeight});
    line({w / 2, y, 0.5, kAlertButtonHeight});
    y += kAlertButtonHeight;
  } else {
    for (auto& [a, btn] : buttons_) {
      if (text || btn != buttons_.front().second) line({0, y, w, 0.5});
      btn->setFrame({0, y, w, kAlertButtonHeight});
      y += kAlertButtonHeight;
    }
  }
  // The height is capped 40 points short of the screen, and the box is centred on whole points.
  y = std::min(y, b.height() - 40);
  box_->setFrame({std::round((b.width() - w) / 2), std::round((b.height() - y) / 2), w, y});
}

void AlertController::layoutSheet() {
  View* root = viewIfLoaded();
  Rect b = root->bounds();
  double w = b.width() - 2 * kSheetMargin, pad = 16, y = 0;
  bool text = !titleLabel_->isHidden() || !messageLabel_->isHidden();
  if (text) y = 14;
  for (auto* l : {titleLabel_.get(), messageLabel_.get()}) {
    if (l->isHidden()) continue;
    Size s = l->sizeThatFits({w - 2 * pad, 1e9});
    l->setFrame({pad, y, w - 2 * pad, s.height});
    y += s.height + 2;
  }
  if (text) y += 12;
  for (auto& s : separators_) s->removeFromSuperview();
  separators_.clear();
  for (auto& [a, btn] : buttons_) {
    // The cancel button is skipped here, because it lives in its own box below.
    if (a->style() == AlertActionStyle::Cancel) continue;
    if (y > 0) {
      auto s = std::make_shared<View>(Rect{0, y, w, 0.5});
      s->setBackgroundColor(kSeparator);
      s->setUserInteractionEnabled(false);
      box_->addSubview(s);
      separators_.push_back(s);
    }
    btn->setFrame({0, y, w, kSheetButtonHeight});
    y += kSheetButtonHeight;
  }
  double bottom = b.height() - kSheetMargin;
  if (cancelBox_) {
    cancelBox_->setFrame({kSheetMargin, bottom - kSheetButtonHeight, w, kSheetButtonHeight});
    for (auto& [a, btn] : buttons_)
      if (a->style() == AlertActionStyle::Cancel) btn->setFrame({0, 0, w, kSheetButtonHeight});
    // The cancel box sits one margin above the screen's bottom, and the main box ends one more
    // margin above it.
    bottom -= kSheetButtonHeight + kSheetMargin;
  }
  // A sheet with no text and only a cancel action leaves y at 0, so the empty box is hidden.
  box_->setHidden(y <= 0);
  box_->setFrame({kSheetMargin, bottom - y, w, y});
}

void AlertController::performAction(const std::shared_ptr<AlertAction>& action) {
  // dismissing_ turns a second tap, or a backdrop tap, during dismissal into nothing until
  // viewWillAppear clears it.
  if (!action || !action->isEnabled() || dismissing_) return;
  dismissing_ = true;
  // Holds the controller until this method returns, even if dismissal drops the presenter's
  // reference.
  auto self = shared();
  auto run = [action] {
    if (action->handler()) action->handler()(*action);
  };
  // Without a presenter there is nothing to dismiss, so the handler runs at once.
  if (!presentingViewController()) {
    run();
    return;
  }
  dismissViewController(true, run);
}

void AlertController::backdropTapped() {
  if (style_ != AlertControllerStyle::ActionSheet) return;
  // Only a sheet with a cancel action reacts to a backdrop tap, and the tap goes through
  // performAction's checks.
  for (auto& a : actions_)
    if (a->style() == AlertActionStyle::Cancel) return performAction(a);
}

void AlertController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  dismissing_ = false;
  g_current = this;
  g_currentAlive = lifetimeToken();
}

Window* AlertController::presentationWindow(Window* presenterWindow) {
  if (!window_) window_ = std::make_shared<AlertWindow>(Application::screenBounds());
  // The level is the highest of three: the alert level, one above the presenter's window and one
  // above the keyboard.
  const double below = presenterWindow ? presenterWindow->windowLevel() : WindowLevelNormal;
  // Above the keyboard too, as on the phone: the alert dims it and the field keeps its focus.
  window_->setWindowLevel(std::max({WindowLevelAlert, below + 1, Keyboard::kWindowLevel + 1}));
  window_->setTintColor(presenterWindow ? presenterWindow->tintColor() : kActionBlue);
  // Buttons built before this window existed got the default blue. They now take the presenter's
  // tint, while destructive ones stay red.
  for (auto& [action, button] : buttons_)
    if (action->style() != AlertActionStyle::Destructive) button->setTitleColor(actionColor(window_.get()));
  window_->setHidden(false);
  return window_.get();
}

void AlertController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  if (window_) {
    window_->setHidden(true);
    window_.reset();
  }
  // The global is cleared only while it points here, so a newer current alert is left alone.
  if (g_current == this) {
    g_current = nullptr;
    g_currentAlive.reset();
  }
}

}  // namespace ui
