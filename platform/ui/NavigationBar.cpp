/*
 * Shows a stack of navigation items by turning the top item into subviews. rebuild() puts in the
 * top item's left and right item views, or the back button. layoutSubviews() places those views
 * inward from both edges and works out how much room is left for the title. A TitleLabel view
 * calls back into the bar at draw time to draw the title. Changes from setItems and from the item
 * observers all go through itemsChanged(). The appearance setters all go through
 * refreshBackground(), which copies the bar's state into the Background view.
 */
#include "ui/NavigationBar.h"

#include <algorithm>
#include <cmath>

#include "render/Painter.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"

namespace ui {

namespace {

constexpr double kEdgeMargin = 12;
constexpr double kItemSpacing = 8;
constexpr double kBackMargin = 8;

// Caches a single image and remembers its colour, so asking for a different tint draws a new image
// and replaces the old one. The image is a left-pointing chevron stroked 3 points wide in a 13×21
// box.
ImagePtr chevronImage(const Color& c) {
  // One image per colour; the bar's tint rarely changes.
  static Color cachedColor;
  static ImagePtr cached;
  if (cached && cachedColor == c) return cached;
  cachedColor = c;
  cached = Image::render({13, 21}, 0, [c](gfx::Painter& p) {
    gfx::Path path;
    path.moveTo({11, 1.5});
    path.lineTo({2, 10.5});
    path.lineTo({11, 19.5});
    gfx::StrokeStyle st;
    st.lineWidth = 3;
    st.cap = gfx::LineCap::Round;
    st.join = gfx::LineJoin::Round;
    p.strokePath(path, c, st);
  });
  return cached;
}

}  // namespace

// The bar's own background: colour or image, and the hairline under the bar.
class NavigationBar::Background : public View {
 public:
  Color fill = Color::white();
  ImagePtr image;
  bool shadow = true;
  // The status bar's strip above the bar: a plain translucent bar's faint shade would show the
  // list scrolled under it behind the clock, which lies on no bar of its own.
  bool opaqueStrip = false;
  // The background image takes priority over any fill. When opaqueStrip is set, the top 20 points
  // under the status bar are painted at full alpha. The remaining height uses the fill as given,
  // which may be see-through.
  void drawRect(gfx::Painter& p, const Rect&) override {
    Rect b = bounds();
    if (image) {
      image->draw(p, b);
    } else if (opaqueStrip) {
      p.fillRect({0, 0, b.width(), kStatusBarHeight}, fill.withAlpha(1));
      p.fillRect({0, kStatusBarHeight, b.width(), b.height() - kStatusBarHeight}, fill);
    } else if (!fill.isClear()) {
      p.fillRect(b, fill);
    }
    // The half-point line along the bottom edge is skipped whenever an image is drawn, even if
    // shadow is set.
    if (shadow && !image) p.fillRect({0, b.height() - 0.5, b.width(), 0.5}, Color::white(0, 0.3f));
  }
};

// Draws the top item's title, read when drawn (a screen may retitle itself at any time).
class NavigationBar::TitleLabel : public View {
 public:
  // Presses go past this view, and the bar's hitTest also treats it as empty bar space.
  explicit TitleLabel(NavigationBar* bar) : bar_(bar) { setUserInteractionEnabled(false); }
  // Passes the label's frame in bar coordinates so drawTitle can shift the painter back into bar
  // space, where titleRect is computed.
  void drawRect(gfx::Painter& p, const Rect&) override { bar_->drawTitle(p, convertRectTo(bounds(), bar_)); }
  std::string visibleText() const override { return bar_->displayedTitle(); }
  std::string className() const override { return "NavigationTitle"; }

 private:
  NavigationBar* bar_;  // our superview, which outlives us
};

NavigationBar::NavigationBar() : NavigationBar(Rect{0, kStatusBarHeight, 375, kHeight}) {}

// The background goes in first and the title label second. setOverlayColor later inserts the
// overlay just above the background, and rebuild() adds the item views after the title label.
NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
  background_ = std::make_shared<Background>();
  background_->setUserInteractionEnabled(false);
  addSubview(background_);
  titleLabel_ = std::make_shared<TitleLabel>(this);
  addSubview(titleLabel_);
  titleAttributes_.font = Font::boldSystem(17);
  titleAttributes_.color = Color::black();
  // Applies the default state to the background: translucent, no tint, no overlay.
  refreshBackground();
}

// Clears the items' observers so they stop calling back into this bar once it is destroyed.
NavigationBar::~NavigationBar() {
  for (auto& item : items_)
    if (item) item->observer_ = nullptr;
}

// Null entries are dropped before the top item is chosen. The old top item's observer is cleared
// first, so only the current top item reports changes to this bar.
void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items) {
  std::erase(items, nullptr);
  if (auto* top = topItem()) top->observer_ = nullptr;
  items_ = std::move(items);
  if (auto* top = topItem()) {
    auto token = lifetimeToken();
    top->observer_ = [this, token] {
      if (!token.expired()) itemsChanged();
    };
  }
  // Rebuilds every time, even when the new list holds the same items.
  itemsChanged();
}

// back_ is kept for reuse while hidden, so this checks showsBack_ rather than whether back_
// exists.
std::shared_ptr<Button> NavigationBar::backButton() const { return showsBack_ ? back_ : nullptr; }

void NavigationBar::itemsChanged() {
  rebuild();
  setNeedsLayout();
  titleLabel_->setNeedsDisplay();
}

// Created on first need and reused after that. The title insets move the title 6 points to the
// right of the image. The action is copied before it is called, so it can replace backAction_
// while it runs.
void NavigationBar::makeBackButton() {
  back_ = std::make_shared<Button>();
  back_->setIdentifier("backButton");
  back_->titleLabel()->setFont(Font::system(17));
  back_->setTitle(kBackTitle);
  back_->setTitleEdgeInsets({0, 6, 0, -6});
  auto token = lifetimeToken();
  back_->addAction(
      [this, token](Control&) {
        if (token.expired() || !backAction_) return;
        auto action = backAction_;
        action();
      },
      ControlEvents::TouchUpInside);
}

// Only a press on the bar itself, the background, the overlay or the title label is redirected; a
// press landing on an item view is returned as is. Each visible item gets a reach of half its
// shortfall from 44 points. For example, a 24-wide item reaches 10 points past each side. The
// outermost view on each side also takes any press between it and the bar edge. Among the
// candidates, the one with the smallest horizontal gap wins. Height is not checked.
View* NavigationBar::hitTest(Point point) {
  View* hit = View::hitTest(point);
  if (!hit) return nullptr;
  if (hit != this && hit != background_.get() && hit != overlay_.get() && hit != titleLabel_.get()) return hit;
  View* nearest = nullptr;
  double nearestGap = 0;
  for (auto* side : {&leftViews_, &rightViews_})
    for (auto& v : *side) {
      const Rect f = v->frame();
      if (v->isHidden() || f.isEmpty()) continue;
      double reach = std::max(0.0, (kMinimumTarget - f.width()) / 2);
      // The gap is 0 when point.x lies within the item's horizontal span.
      double gap = point.x < f.minX() ? f.minX() - point.x : std::max(0.0, point.x - f.maxX());
      bool outermost = (side == &leftViews_ && v == side->front()) || (side == &rightViews_ && v == side->back());
      bool towardEdge = side == &leftViews_ ? point.x < f.minX() : point.x >= f.maxX();
      if (gap > reach && !(outermost && towardEdge)) continue;
      if (!nearest || gap < nearestGap) {
        nearest = v.get();
        nearestGap = gap;
      }
    }
  if (!nearest) return hit;
  // Asked at its centre, so it answers as for a press on it.
  const Point centre = nearest->bounds().center();
  // Asks the item at its own centre, so the deepest view there answers. If nothing answers, the
  // original hit stands.
  if (View* item = nearest->hitTest(centre)) return item;
  return hit;
}

// Removes only views that are still the bar's subviews. Left items take the place of the back
// button. The back button appears only when there is an item below the top one and the top item
// does not hide it. The title view is added last so it sits above the item views.
void NavigationBar::rebuild() {
  for (auto& v : itemViews_)
    if (v->superview() == this) v->removeFromSuperview();
  itemViews_.clear();
  leftViews_.clear();
  rightViews_.clear();
  titleView_.reset();
  showsBack_ = false;
  if (NavigationItem* item = topItem()) {
    auto token = lifetimeToken();
    // Assigning replaces any earlier observer on the bar button item, so after this it reports
    // only to this bar.
    auto watch = [this, token](BarButtonItem& b) {
      b.observer_ = [this, token] {
        if (!token.expired()) itemsChanged();
      };
    };
    if (!item->left_.empty()) {
      for (auto& b : item->left_) {
        watch(*b);
        leftViews_.push_back(b->barView());
      }
    } else if (backItem() && !item->hidesBack_) {
      if (!back_) makeBackButton();
      showsBack_ = true;
      leftViews_.push_back(back_);
    }
    for (auto& b : item->right_) {
      watch(*b);
      rightViews_.push_back(b->barView());
    }
    titleView_ = item->titleView_;
  }
  for (auto* list : {&leftViews_, &rightViews_})
    for (auto& v : *list) {
      addSubview(v);
      itemViews_.push_back(v);
    }
  if (titleView_) {
    addSubview(titleView_);
    itemViews_.push_back(titleView_);
  }
}

// The background reaches 20 points above the bar to cover the status-bar strip. Example at width
// 375: a back button 70 wide at x 8 makes left 86. With no right items, right is 363. The inset is
// max(78, 4) = 78, then max(78, 12) + 4 = 82, which gives a title slot at x 82 with width 211.
// Taking the larger side keeps the title centred.
void NavigationBar::layoutSubviews() {
  Rect b = bounds();
  background_->setFrame({0, -kStatusBarHeight, b.width(), b.height() + kStatusBarHeight});
  titleLabel_->setFrame(b);
  titleLabel_->setNeedsDisplay();
  if (overlay_) overlay_->setFrame(background_->frame());

  Color tint = tintColor();
  if (back_ && showsBack_) {
    // Colours are reapplied on every layout so a tint change shows. The highlighted title uses 30%
    // of the tint's alpha.
    back_->setImage(chevronImage(tint));
    back_->setTitleColor(tint);
    back_->setTitleColor(tint.withAlpha(tint.a * 0.3f), ControlState::Highlighted);
    Size s = back_->sizeThatFits({1e9, b.height()});
    // The extra 6 points of width make room for the title's 6-point shift, and the height is at
    // least 30.
    back_->setFrame({0, 0, s.width + 6, std::max(s.height, 30.0)});
  }
  // Title and image items follow the bar's tint unless they have their own.
  if (NavigationItem* top = topItem())
    for (auto* side : {&top->left_, &top->right_})
      for (auto& bi : *side)
        if (bi->button_ && !(bi->barTint_ == tint)) {
          bi->barTint_ = tint;
          bi->refreshButton();
        }

  double left = kEdgeMargin;
  for (auto& v : leftViews_) {
    // The back button sits 8 points from the edge instead of the usual 12.
    double x = v == back_ ? kBackMargin : left;
    v->setFrame({x, (b.height() - v->height()) / 2, v->width(), v->height()});
    left = v->frame().maxX() + kItemSpacing;
  }
  double right = b.width() - kEdgeMargin;
  for (auto& v : rightViews_) {
    v->setFrame({right - v->width(), (b.height() - v->height()) / 2, v->width(), v->height()});
    right = v->frame().minX() - kItemSpacing;
  }

  // The title is centred on the bar and shrinks away from the items when it must.
  double inset = std::max(left - kItemSpacing, b.width() - right - kItemSpacing);
  inset = std::max(inset, kEdgeMargin) + 4;
  if (titleView_) {
    Size s = titleView_->size();
    // The title view's width is limited to what the symmetric inset leaves, never below zero, and
    // the view stays centred.
    double w = std::min(s.width, std::max(0.0, b.width() - 2 * inset));
    titleView_->setFrame({(b.width() - w) / 2, (b.height() - s.height) / 2, w, s.height});
  }
  // Saved for titleRect. It stays empty until the first layout.
  titleSlot_ = {inset, 0, std::max(0.0, b.width() - 2 * inset), b.height()};
}

// Measures the title with the current font on each call. Before the first layout, the fallback
// slot keeps 72 points clear on each side. An empty title gives an empty rect.
Rect NavigationBar::titleRect() const {
  std::string t = displayedTitle();
  if (t.empty()) return {};
  Size ts = textSize(t, titleAttributes_.font.value_or(Font::boldSystem(17)));
  Rect b = bounds();
  // Measured when asked: a screen may have retitled itself since the last layout.
  Rect slot = titleSlot_.isEmpty() ? b.insetBy(kEdgeMargin + 60, 0) : titleSlot_;
  double w = std::min(ts.width, slot.width());
  return {(b.width() - w) / 2, (b.height() - ts.height) / 2, w, ts.height};
}

void NavigationBar::drawTitle(gfx::Painter& p, const Rect& labelInBar) {
  std::string t = displayedTitle();
  if (t.empty()) return;
  p.save();
  // Shifting by the label's origin makes titleRect's bar coordinates land correctly inside the
  // label. save/restore keep that shift local to this call.
  p.translate(-labelInBar.x(), -labelInBar.y());
  Rect r = titleRect();
  gfx::TextStyle st;
  st.font = titleAttributes_.font.value_or(Font::boldSystem(17));
  st.alignment = TextAlignment::Center;
  st.lineBreak = LineBreakMode::TruncateTail;
  st.maxLines = 1;
  p.drawText(t, st, titleAttributes_.color.value_or(Color::black()), r);
  p.restore();
}

// The height is always 44, whatever height is proposed.
Size NavigationBar::sizeThatFits(Size size) const { return {size.width, kHeight}; }

std::string NavigationBar::displayedTitle() const {
  NavigationItem* top = topItem();
  // A title view replaces the drawn title.
  if (!top || top->titleView_) return {};
  return top->title();
}

void NavigationBar::setTranslucent(bool t) {
  if (t == translucent_) return;
  translucent_ = t;
  refreshBackground();
  // The screen below may now start under the bar or below it.
  if (superview()) superview()->setNeedsLayout();
}

void NavigationBar::setBarTintColor(std::optional<Color> c) {
  barTint_ = c;
  refreshBackground();
}

void NavigationBar::setBackgroundImage(ImagePtr image) {
  backgroundImage_ = std::move(image);
  refreshBackground();
}

void NavigationBar::setShadowHidden(bool h) {
  shadowHidden_ = h;
  refreshBackground();
}

void NavigationBar::setTitleTextAttributes(TextAttributes attrs) {
  titleAttributes_ = std::move(attrs);
  setNeedsLayout();
  titleLabel_->setNeedsDisplay();
}

void NavigationBar::setOverlayColor(const Color& c) {
  if (!overlay_) {
    overlay_ = std::make_shared<View>();
    overlay_->setUserInteractionEnabled(false);
    overlay_->setIdentifier("navigationBarOverlay");
    insertSubviewAbove(overlay_, background_.get());
    overlay_->setFrame(background_->frame());
  }
  overlay_->setBackgroundColor(c);
  refreshBackground();
}

void NavigationBar::resetOverlay() {
  if (!overlay_) return;
  overlay_->removeFromSuperview();
  overlay_.reset();
  refreshBackground();
}

// An overlay makes the fill clear and drops both the image and the shadow. Example: an untinted
// translucent bar gets white(0.97) at alpha 0.985 with an opaque status-bar strip. A tinted bar
// uses the tint unchanged and gets no strip.
void NavigationBar::refreshBackground() {
  auto* bg = static_cast<Background*>(background_.get());
  Color fill = barTint_.value_or(Color::white(0.97f));
  // No blur is drawn behind the bar, so a translucent bar lets content through only as a faint
  // shade; at the usual 0.94 scrolled text read clearly behind the title.
  if (translucent_ && !barTint_) fill = fill.withAlpha(0.985f);
  bg->fill = overlay_ ? Color::clear() : fill;
  bg->image = overlay_ ? nullptr : backgroundImage_;
  bg->shadow = !shadowHidden_ && !overlay_;
  bg->opaqueStrip = translucent_ && !barTint_ && !overlay_;
  bg->setNeedsDisplay();
  setNeedsDisplay();
}

}  // namespace ui
