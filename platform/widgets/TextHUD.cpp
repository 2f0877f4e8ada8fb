/*
 * Shows a full-size overlay with a centred dark panel that holds an activity wheel or custom view
 * above a wrapped label, and fades the whole overlay in and out through its alpha. show and hide
 * set showing_ and bump serial_. A fade-out's completion acts only if no show or later hide has
 * happened since, which it checks against that serial. Delayed hides go through a one-shot timer
 * kept in hideTimer_, and every show or hide cancels it first. The static helpers find instances
 * among a view's subviews by dynamic type.
 */
#include "widgets/TextHUD.h"

#include <algorithm>
#include <cmath>

#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "render/Painter.h"
#include "ui/Animation.h"
#include "ui/Label.h"
#include "widgets/ActivityIndicatorView.h"

namespace ui {

namespace {
Font labelFont() { return Font::boldSystem(16); }
constexpr double kTextPadding = TextHUD::kMargin;
constexpr double kTextGap = 4;
}  // namespace

// The indicator starts at the target's bounds; the autoresizing mask set in the constructor keeps
// it covering them.
std::shared_ptr<TextHUD> TextHUD::forView(View& view) { return std::make_shared<TextHUD>(view.bounds()); }

std::shared_ptr<TextHUD> TextHUD::showHUDAddedTo(View& view, bool animated) {
  auto hud = forView(view);
  view.addSubview(hud);
  hud->show(animated);
  return hud;
}

bool TextHUD::hideHUDForView(View& view, bool animated) {
  auto all = allHUDsForView(view);
  // Walked from the end so the most recently added indicator that still shows is the one hidden;
  // hidden ones are skipped.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->isShowing()) {
      (*it)->hide(animated);
      return true;
    }
  return false;
}

std::vector<std::shared_ptr<TextHUD>> TextHUD::allHUDsForView(const View& view) {
  std::vector<std::shared_ptr<TextHUD>> out;
  for (auto& s : view.subviews())
    if (auto hud = std::dynamic_pointer_cast<TextHUD>(s)) out.push_back(hud);
  return out;
}

TextHUD::TextHUD() : TextHUD(Rect{}) {}

TextHUD::TextHUD(const Rect& frame) : View(frame) {
  setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  // Starts fully transparent; only show() raises alpha to 1.
  setAlpha(0);
  panel_ = std::make_shared<View>();
  panel_->setBackgroundColor(Color::black().withAlpha(0.8f));
  panel_->setCornerRadius(10);
  addSubview(panel_);
  wheel_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
  panel_->addSubview(wheel_);
  label_ = std::make_shared<Label>();
  label_->setFont(labelFont());
  label_->setTextColor(Color::white());
  label_->setTextAlignment(TextAlignment::Center);
  label_->setNumberOfLines(0);
  label_->setLineBreakMode(LineBreakMode::WordWrap);
  // Stays hidden until setLabelText gives non-empty text.
  label_->setHidden(true);
  panel_->addSubview(label_);
}

TextHUD::~TextHUD() {
  if (hideTimer_) hideTimer_->invalidate();
}

void TextHUD::setMode(TextHUDMode mode) {
  mode_ = mode;
  updateIndicator();
  setNeedsLayout();
}

void TextHUD::setLabelText(std::string_view text) {
  labelText_ = std::string(text);
  label_->setText(labelText_);
  label_->setHidden(labelText_.empty());
  setNeedsLayout();
}

void TextHUD::setCustomView(std::shared_ptr<View> view) {
  // The previous custom view leaves the panel before the new one is added; passing null only
  // removes it.
  if (customView_) customView_->removeFromSuperview();
  customView_ = std::move(view);
  if (customView_) panel_->addSubview(customView_);
  updateIndicator();
  setNeedsLayout();
}

void TextHUD::setDimBackground(bool dim) {
  if (dim == dim_) return;
  dim_ = dim;
  setNeedsDisplay();
}

void TextHUD::updateIndicator() {
  // The wheel spins only while shown in Indeterminate mode; hideNow's completion calls this again
  // so the wheel stops once the fade ends.
  if (mode_ == TextHUDMode::Indeterminate && showing_)
    wheel_->startAnimating();
  else
    wheel_->stopAnimating();
  if (customView_) customView_->setHidden(mode_ != TextHUDMode::CustomView);
}

void TextHUD::show(bool animated) {
  // A pending delayed hide is cancelled so it cannot hide the HUD that was just shown.
  if (hideTimer_) hideTimer_->invalidate(), hideTimer_.reset();
  // Bumping the serial makes any fade-out still running skip its completion, so it neither stops
  // the wheel nor removes the view.
  ++serial_;
  showing_ = true;
  updateIndicator();
  if (animated)
    animate(kAnimationDuration, [this] { setAlpha(1); });
  else
    performWithoutAnimation([this] { setAlpha(1); });
}

void TextHUD::hide(bool animated) {
  if (hideTimer_) hideTimer_->invalidate(), hideTimer_.reset();
  hideNow(animated);
}

void TextHUD::hide(bool animated, double afterDelay) {
  if (hideTimer_) hideTimer_->invalidate(), hideTimer_.reset();
  // A zero or negative delay hides at once instead of scheduling a timer.
  if (afterDelay <= 0) return hideNow(animated);
  // The timer holds only a weak reference, so it does not keep a released HUD alive.
  std::weak_ptr<TextHUD> weak = std::static_pointer_cast<TextHUD>(shared());
  hideTimer_ = fnd::Timer::scheduled(
      afterDelay, false,
      fnd::weakly(weak, [animated](const auto& self, fnd::Timer&) {
        self->hideTimer_.reset();
        self->hideNow(animated);
      }),
      fnd::RunLoopMode::Common);
}

void TextHUD::hideNow(bool animated) {
  // Hiding an already hidden HUD does nothing, so it does not start a second fade or removal.
  if (!showing_) return;
  showing_ = false;
  unsigned long long serial = ++serial_;
  std::weak_ptr<TextHUD> weak = std::static_pointer_cast<TextHUD>(shared());
  auto finish = fnd::weakly(weak, [serial](const auto& self, bool) {
    // Skips cleanup if the HUD was shown or hidden again after this fade began, since either one
    // bumps serial_.
    if (self->showing_ || self->serial_ != serial) return;
    self->updateIndicator();
    if (self->removeOnHide_) self->removeFromSuperview();
  });
  if (animated) {
    animate(kAnimationDuration, [this] { setAlpha(0); }, finish);
  } else {
    performWithoutAnimation([this] { setAlpha(0); });
    // Without animation the same checked cleanup runs at once.
    finish(true);
  }
}

View* TextHUD::hitTest(Point point) {
  // While hidden, touches pass through. While shown, any point inside returns the HUD itself
  // rather than the panel or its subviews.
  if (!showing_) return nullptr;
  return View::hitTest(point) ? this : nullptr;
}

void TextHUD::layoutSubviews() {
  Rect b = bounds();
  Size indicator;
  if (mode_ == TextHUDMode::Indeterminate)
    indicator = wheel_->sizeThatFits({});
  else if (mode_ == TextHUDMode::CustomView && customView_)
    indicator = customView_->bounds().size;
  // Text wraps to the width minus four paddings: two inside the panel and two between the panel
  // and the view's edges.
  double maxText = std::max(0.0, b.width() - 4 * kTextPadding);
  Size text = labelText_.empty() ? Size{} : textSize(labelText_, labelFont(), {maxText, 1e9});
  text.width = std::min(text.width, maxText);
  double contentW = std::max(indicator.width, text.width);
  // The gap counts only when both an indicator and text are present. Example: an indicator 40 tall
  // and text 20 tall give 64, so the panel is 64 + 40 = 104 tall.
  double contentH = indicator.height + text.height + (indicator.height > 0 && text.height > 0 ? kTextGap : 0);
  double w = contentW + 2 * kTextPadding, h = contentH + 2 * kTextPadding;
  // Rounded so the centred panel sits on whole points.
  panel_->setFrame(Rect{std::round((b.width() - w) / 2), std::round((b.height() - h) / 2), w, h});
  double y = kTextPadding;
  Rect ind{(w - indicator.width) / 2, y, indicator.width, indicator.height};
  wheel_->setFrame(ind);
  // The custom view takes the same slot as the wheel.
  if (customView_) customView_->setFrame(ind);
  if (indicator.height > 0) y += indicator.height + kTextGap;
  label_->setFrame(Rect{(w - text.width) / 2, y, text.width, text.height});
}

void TextHUD::drawRect(gfx::Painter& p, const Rect&) {
  // The dimming fills the whole covered area behind the panel.
  if (dim_) p.fillRect(bounds(), Color::black().withAlpha(float(kDimAlpha)));
}

}  // namespace ui
