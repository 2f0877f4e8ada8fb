/*
 * Shows one shared modal status indicator over the key window, and a matching shade over the
 * keyboard. Every static show call goes through show(), which creates the single instance when
 * none is held, applies its style, text and mask, and moves it to the front. show() then fades it
 * in and, for every style but Busy, schedules a one-shot timer that dismisses it. showSerial_
 * counts shows, so a timer or a fade-out completion left from an earlier show sees that it is
 * stale and does nothing. Keyboard notifications keep a shade on the keyboard's view while a
 * masked indicator shows, with the same dimming and dismissing tap. A process reset dismisses the
 * indicator and clears the default mask, the keyboard watch and the shade.
 */
#include "widgets/ProgressHUD.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "foundation/Weakly.h"
#include "render/Painter.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/Window.h"
#include "widgets/ActivityIndicatorView.h"

namespace ui {

namespace {

// Side of each drawn mark image and of the image view that shows it.
constexpr double kMarkSide = 28;
// The panel is never smaller than this square, even with no icon and no text.
constexpr double kMinPanel = 100;
// Status text wraps at this width; its height is not limited (see the 1e9 in layoutSubviews).
constexpr double kTextMaxWidth = 200;
constexpr double kPadding = 14;
constexpr double kGap = 10;
// Images passed to showImage are scaled down to fit this square, never up.
constexpr double kImageMax = 64;

// The only reference this file keeps to the indicator is weak, so once nothing else holds it the
// next show creates a new one.
std::weak_ptr<ProgressHUD>& sharedHUD() {
  static std::weak_ptr<ProgressHUD> hud;
  return hud;
}

// Used by every show call made without a mask; a process reset sets it back to None.
ProgressHUDMaskType& defaultMask() {
  static ProgressHUDMaskType mask = ProgressHUDMaskType::None;
  return mask;
}

Font statusFont() { return Font::system(15); }

gfx::StrokeStyle markStroke() {
  gfx::StrokeStyle s;
  s.lineWidth = 2.5;
  s.cap = gfx::LineCap::Round;
  s.join = gfx::LineJoin::Round;
  return s;
}

// The three marks, drawn once in white.
ImagePtr markImage(ProgressHUDStyle style) {
  // Each mark is rendered on first request and then reused; any style other than Info or Success
  // selects the error slot.
  static ImagePtr info, success, error;
  ImagePtr* slot = style == ProgressHUDStyle::Info ? &info : style == ProgressHUDStyle::Success ? &success : &error;
  if (*slot) return *slot;
  *slot = Image::render({kMarkSide, kMarkSide}, 0, [style](gfx::Painter& p) {
    const Color white = Color::white();
    const double s = kMarkSide;
    // The ring is inset by 1.5 so the 2.5-wide stroke stays inside the image: 1.5 - 1.25 leaves
    // 0.25 at each edge of the 28-point side.
    gfx::Path ring = gfx::Path::oval({1.5, 1.5, s - 3, s - 3});
    auto stroke = markStroke();
    if (style == ProgressHUDStyle::Success) {
      gfx::Path tick;
      tick.moveTo({s * 0.26, s * 0.52});
      tick.lineTo({s * 0.43, s * 0.68});
      tick.lineTo({s * 0.74, s * 0.34});
      p.strokePath(ring, white, stroke);
      p.strokePath(tick, white, stroke);
    } else if (style == ProgressHUDStyle::Error) {
      gfx::Path cross;
      cross.moveTo({s * 0.34, s * 0.34});
      cross.lineTo({s * 0.66, s * 0.66});
      cross.moveTo({s * 0.66, s * 0.34});
      cross.lineTo({s * 0.34, s * 0.66});
      p.strokePath(ring, white, stroke);
      p.strokePath(cross, white, stroke);
    } else {
      p.strokePath(ring, white, stroke);
      // Info mark: a 3.5-point dot whose top is at 0.24 × 28 = 6.72, over a stem from 12.32 down
      // to 20.72.
      p.fillEllipse({s / 2 - 1.75, s * 0.24, 3.5, 3.5}, white);
      gfx::Path stem;
      stem.moveTo({s / 2, s * 0.44});
      stem.lineTo({s / 2, s * 0.74});
      p.strokePath(stem, white, stroke);
    }
  });
  return *slot;
}

// The mask's part over the keyboard, which is a window of its own above the indicator's: it dims
// and takes the keyboard's touches as the mask does the window's.
class KeyboardShade : public View {
 public:
  KeyboardShade() { setIdentifier("progressHUDKeyboardShade"); }
  std::weak_ptr<ProgressHUD> hud;
  // Takes touches only while its indicator is the current one and masked; returning null hands
  // them to the keys. Because dismiss() clears showing_ at once, current() is null and keys work
  // again even while the fade-out runs.
  View* hitTest(Point p) override {
    auto h = hud.lock();
    if (!h || ProgressHUD::current() != h || h->maskType() == ProgressHUDMaskType::None) return nullptr;
    return pointInside(p) ? this : nullptr;
  }
  // A Clear mask draws nothing here and only blocks touches through hitTest.
  void drawRect(gfx::Painter& p, const Rect&) override {
    auto h = hud.lock();
    if (h && h->maskType() == ProgressHUDMaskType::Black)
      p.fillRect(bounds(), Color::black().withAlpha(float(ProgressHUD::kMaskAlpha)));
  }
  std::string className() const override { return "ProgressHUDKeyboardShade"; }
};

// Created on first need and reused for later shows; a process reset drops it.
std::shared_ptr<KeyboardShade>& keyboardShade() {
  static std::shared_ptr<KeyboardShade> shade;
  return shade;
}

// A tap on the mask of a message that goes by itself takes the message away at once, so the tap
// shows it was seen and the next one reaches the screen; a busy indicator keeps its touches.
std::shared_ptr<TapGestureRecognizer> dismissingTap() {
  // Busy indicators ignore the tap, so their mask still swallows every touch.
  return std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {
    if (auto hud = ProgressHUD::current(); hud && hud->style() != ProgressHUDStyle::Busy) ProgressHUD::dismiss();
  });
}

// Puts the shade on the keyboard, in front of its keys, while an indicator with a mask shows.
void coverKeyboard() {
  // Runs on every show and on each keyboard notification; with no masked indicator or no keyboard
  // view it only takes the shade off.
  auto hud = ProgressHUD::current();
  View* keyboard = Keyboard::shared().view();
  auto& shade = keyboardShade();
  if (!hud || hud->maskType() == ProgressHUDMaskType::None || !keyboard) {
    if (shade) shade->removeFromSuperview();
    return;
  }
  if (!shade) {
    shade = std::make_shared<KeyboardShade>();
    shade->setBackgroundColor(Color::clear());
    shade->addGestureRecognizer(dismissingTap());
  }
  // Set again on each call because the shade can outlive the indicator it was made for.
  shade->hud = hud;
  shade->setFrame(keyboard->bounds());
  shade->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  // Starts at the indicator's alpha, so a show that comes mid-fade keeps both in step; show() then
  // animates both to 1.
  shade->setAlpha(hud->alpha());
  shade->setNeedsDisplay();
  // Added again on each call, which puts it over any keys added since the last call.
  keyboard->addSubview(shade);  // to the front
}

// The keyboard may come up, or change its keys, while the indicator shows.
std::vector<fnd::NotificationCenter::Token>& keyboardWatch() {
  static std::vector<fnd::NotificationCenter::Token> tokens;
  return tokens;
}

// Observers are added once and kept after dismiss, since coverKeyboard does nothing harmful
// without a masked indicator; only a process reset clears the tokens.
void watchKeyboard() {
  auto& tokens = keyboardWatch();
  if (!tokens.empty()) return;
  for (const char* name : {Keyboard::WillShowNotification, Keyboard::DidShowNotification})
    tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        name, [](const fnd::Notification&) { coverKeyboard(); }));
}

// Scales a size down so its longer side is at most max, keeping the aspect ratio. Example: 128×64
// with max 64 gives k = 0.5 and 64×32; 40×20 gives k = 1 and stays as it is. An empty size gives
// zero, so no icon space is laid out.
Size fitted(Size s, double max) {
  if (s.isEmpty()) return {0, 0};
  double k = std::min(1.0, max / std::max(s.width, s.height));
  return {s.width * k, s.height * k};
}

}  // namespace

ProgressHUD::ProgressHUD() {
  setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  // This frame is only a start; layoutSubviews sizes and centres the panel.
  panel_ = std::make_shared<View>(Rect{0, 0, kMinPanel, kMinPanel});
  panel_->setBackgroundColor(Color::black().withAlpha(0.8f));
  panel_->setCornerRadius(14);
  addSubview(panel_);
  mark_ = std::make_shared<ImageView>(Rect{0, 0, kMarkSide, kMarkSide});
  mark_->setContentMode(ContentMode::ScaleAspectFit);
  panel_->addSubview(mark_);
  wheel_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
  panel_->addSubview(wheel_);
  label_ = std::make_shared<Label>();
  label_->setFont(statusFont());
  label_->setTextColor(Color::white());
  label_->setTextAlignment(TextAlignment::Center);
  label_->setNumberOfLines(0);
  label_->setLineBreakMode(LineBreakMode::WordWrap);
  panel_->addSubview(label_);
  // The tap covers the whole indicator, panel included, because hitTest returns the indicator
  // itself and never its subviews.
  addGestureRecognizer(dismissingTap());
}

ProgressHUD::~ProgressHUD() {
  if (timer_) timer_->invalidate();
}

void ProgressHUD::showBusy(std::string_view status) { showBusy(status, defaultMask()); }
void ProgressHUD::showBusy(std::string_view status, ProgressHUDMaskType mask) {
  show(ProgressHUDStyle::Busy, nullptr, status, mask);
}
void ProgressHUD::showInfo(std::string_view status) { showInfo(status, defaultMask()); }
void ProgressHUD::showInfo(std::string_view status, ProgressHUDMaskType mask) {
  show(ProgressHUDStyle::Info, markImage(ProgressHUDStyle::Info), status, mask);
}
void ProgressHUD::showSuccess(std::string_view status) { showSuccess(status, defaultMask()); }
void ProgressHUD::showSuccess(std::string_view status, ProgressHUDMaskType mask) {
  show(ProgressHUDStyle::Success, markImage(ProgressHUDStyle::Success), status, mask);
}
void ProgressHUD::showError(std::string_view status) { showError(status, defaultMask()); }
void ProgressHUD::showError(std::string_view status, ProgressHUDMaskType mask) {
  show(ProgressHUDStyle::Error, markImage(ProgressHUDStyle::Error), status, mask);
}
void ProgressHUD::showImage(ImagePtr image, std::string_view status) { showImage(std::move(image), status, defaultMask()); }
void ProgressHUD::showImage(ImagePtr image, std::string_view status, ProgressHUDMaskType mask) {
  show(ProgressHUDStyle::Image, std::move(image), status, mask);
}

void ProgressHUD::setDefaultMaskType(ProgressHUDMaskType mask) { defaultMask() = mask; }
ProgressHUDMaskType ProgressHUD::defaultMaskType() { return defaultMask(); }

double ProgressHUD::displayDuration(std::string_view status) {
  double d = 0.5 + 0.06 * double(fnd::utf16Length(status));
  return std::clamp(d, 1.5, 5.0);
}

bool ProgressHUD::isVisible() { return current() != nullptr; }

// Null during a fade-out too, because dismiss() clears showing_ before the fade starts.
std::shared_ptr<ProgressHUD> ProgressHUD::current() {
  auto hud = sharedHUD().lock();
  return hud && hud->showing_ && hud->superview() ? hud : nullptr;
}

void ProgressHUD::show(ProgressHUDStyle style, ImagePtr image, std::string_view status, ProgressHUDMaskType mask) {
  // Without a key window nothing happens at all, and no instance is created.
  Window* window = Application::shared().keyWindow();
  if (!window) return;
  auto hud = sharedHUD().lock();
  if (!hud) {
    hud = std::make_shared<ProgressHUD>();
    sharedHUD() = hud;
  }
  // Content is applied before the frame is set, so the next layout pass uses the new style and
  // text.
  hud->apply(style, std::move(image), status, mask);
  hud->setFrame(window->bounds());
  // Re-adding it on every show keeps it above anything added to the window since the last show.
  window->addSubview(hud);  // to the front, above every overlay added before
  // Each show bumps the serial, which makes pending timer callbacks and fade completions from
  // earlier shows stale.
  ++hud->showSerial_;
  // The alpha snaps to 0 only when the indicator was not showing, including during a fade-out. A
  // show over a visible indicator keeps its alpha, so the panel does not flicker.
  if (!hud->showing_) {
    hud->showing_ = true;
    performWithoutAnimation([&] { hud->setAlpha(0); });
  }
  watchKeyboard();
  coverKeyboard();
  // Fades in from 0 after a fresh show, or from wherever an interrupted fade left it.
  if (hud->alpha() < 1) {
    animate(kFadeDuration, [&] {
      hud->setAlpha(1);
      if (auto& shade = keyboardShade(); shade && shade->superview()) shade->setAlpha(1);
    });
  }
  // Any earlier timer is cancelled, so a Busy show that follows a success stays until dismiss().
  if (hud->timer_) hud->timer_->invalidate(), hud->timer_.reset();
  if (style != ProgressHUDStyle::Busy) {
    std::weak_ptr<ProgressHUD> weak = hud;
    // The captured serial lets the callback skip dismissing if another show happened after this
    // timer was scheduled.
    unsigned long long serial = hud->showSerial_;
    hud->timer_ = fnd::Timer::scheduled(
        displayDuration(status), false,
        fnd::weakly(weak, [serial](const auto& h, fnd::Timer&) {
          if (h->showSerial_ == serial) dismiss();
        }),
        fnd::RunLoopMode::Common);
  }
}

// Marks the view for redraw only when the mask changes, since drawRect depends on nothing else.
void ProgressHUD::apply(ProgressHUDStyle style, ImagePtr image, std::string_view status, ProgressHUDMaskType mask) {
  style_ = style;
  status_ = std::string(status);
  if (mask_ != mask) {
    mask_ = mask;
    setNeedsDisplay();
  }
  label_->setText(status_);
  // An empty status hides the label, and layoutSubviews gives it zero size.
  label_->setHidden(status_.empty());
  if (style == ProgressHUDStyle::Busy) {
    // The mark's image is cleared so layoutSubviews sizes the icon from the wheel.
    mark_->setImage(nullptr);
    mark_->setHidden(true);
    wheel_->startAnimating();
  } else {
    wheel_->stopAnimating();
    mark_->setImage(image);
    // A null image hides the mark, and layoutSubviews then leaves no icon space.
    mark_->setHidden(!image);
  }
  setNeedsLayout();
}

// Works on the held instance rather than current(), and returns early unless it is showing.
// Clearing showing_ first stops hitTest and current() at once while the fade runs.
void ProgressHUD::dismiss() {
  auto hud = sharedHUD().lock();
  if (!hud || !hud->showing_) return;
  hud->showing_ = false;
  if (hud->timer_) hud->timer_->invalidate(), hud->timer_.reset();
  hud->fadeOut();
}

void ProgressHUD::fadeOut() {
  std::weak_ptr<ProgressHUD> weak = std::static_pointer_cast<ProgressHUD>(shared());
  // The completion removes the view only if no show came during the fade: showing_ must still be
  // false and the serial unchanged.
  unsigned long long serial = showSerial_;
  animate(kFadeDuration,
          [this] {
            setAlpha(0);
            // The keyboard shade fades out together with the indicator.
            if (auto& shade = keyboardShade(); shade && shade->superview()) shade->setAlpha(0);
          },
          fnd::weakly(weak, [serial](const auto& h, bool) {
            // A show during the fade took the indicator back.
            if (h->showing_ || h->showSerial_ != serial) return;
            // The wheel is stopped only after the fade, so it keeps turning while it fades.
            h->wheel_->stopAnimating();
            h->removeFromSuperview();
            if (auto& shade = keyboardShade()) shade->removeFromSuperview();
          }));
}

View* ProgressHUD::hitTest(Point point) {
  // With a None mask every touch passes through, the panel's included. Otherwise the whole view
  // takes the touch, never a subview.
  if (!showing_ || isHidden() || mask_ == ProgressHUDMaskType::None) return nullptr;
  return pointInside(point) ? this : nullptr;
}

// Stacks the icon over the text, centred in a panel that is itself centred. Example: success with
// text 40×18 gives contentW 40 and contentH 28 + 18 + 10 = 56. The panel is max(100, 68) by
// max(100, 84), so 100×100, and y = 22. The icon is at (36, 22) and the label at (30, 60).
void ProgressHUD::layoutSubviews() {
  Size icon;
  if (style_ == ProgressHUDStyle::Busy)
    icon = wheel_->sizeThatFits({});
  else if (mark_->image())
    icon = style_ == ProgressHUDStyle::Image ? fitted(mark_->image()->size(), kImageMax) : Size{kMarkSide, kMarkSide};
  Size text = status_.empty() ? Size{} : textSize(status_, statusFont(), {kTextMaxWidth, 1e9});
  double contentW = std::max(icon.width, text.width);
  // The gap is added only when both an icon and a text are present.
  double contentH = icon.height + text.height + (icon.height > 0 && text.height > 0 ? kGap : 0);
  double w = std::max(kMinPanel, contentW + 2 * kPadding);
  double h = std::max(kMinPanel, contentH + 2 * kPadding);
  Rect b = bounds();
  // The panel's origin is rounded to whole points.
  panel_->setFrame(Rect{std::round((b.width() - w) / 2), std::round((b.height() - h) / 2), w, h});
  double y = std::round((h - contentH) / 2);
  Rect iconRect{(w - icon.width) / 2, y, icon.width, icon.height};
  // The wheel and the mark share one rect; apply() keeps only one of them visible.
  wheel_->setFrame(iconRect);
  mark_->setFrame(iconRect);
  if (icon.height > 0) y += icon.height + kGap;
  label_->setFrame(Rect{(w - text.width) / 2, y, text.width, text.height});
}

void ProgressHUD::drawRect(gfx::Painter& p, const Rect&) {
  // A Clear mask draws nothing here and only blocks touches.
  if (mask_ == ProgressHUDMaskType::Black) p.fillRect(bounds(), Color::black().withAlpha(float(kMaskAlpha)));
}

}  // namespace ui

namespace ui {
namespace {
// Registered during static initialisation. dismiss() runs first, while the shade still exists, so
// the shade fades along; the watch tokens and shade are cleared after.
const bool progressHUDResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Widgets, [] {
  ProgressHUD::dismiss();
  defaultMask() = ProgressHUDMaskType::None;
  keyboardWatch().clear();
  keyboardShade().reset();
});
}  // namespace
}  // namespace ui
