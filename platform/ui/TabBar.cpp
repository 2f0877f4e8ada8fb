/*
 * Shows a row of tab buttons, one per TabBarItem, in equal-width columns. Each item setter calls
 * changed(), which runs the observer that the owning bar installed; that observer refreshes the
 * enabled state, layout and drawing of every button. Title fonts and colours come from the item's
 * own attributes laid over process-wide appearance attributes, which a UI process reset clears. A
 * tap goes to onSelect_ when one is set; otherwise it selects the tab directly.
 */
#include "ui/TabBar.h"

#include <algorithm>
#include <cmath>

#include "foundation/ProcessReset.h"
#include "render/Painter.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace ui {

namespace {

// Title attributes shared by every item, sitting beneath each item's own attributes.
struct Appearance {
  TextAttributes normal, selected;
};
Appearance& appearance() {
  static Appearance a;
  return a;
}

constexpr Color kBadgeRed = Color::rgb255(255, 59, 48);
constexpr double kBadgeHeight = 18;
constexpr double kTitleBottom = 3;

}  // namespace

// ---- TabBarItem ----

TabBarItem::TabBarItem() = default;
TabBarItem::TabBarItem(std::string title, ImagePtr image, ImagePtr selectedImage)
    : title_(std::move(title)), image_(std::move(image)), selectedImage_(std::move(selectedImage)) {}
TabBarItem::~TabBarItem() = default;

void TabBarItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}
void TabBarItem::setImage(ImagePtr image) {
  image_ = std::move(image);
  changed();
}
void TabBarItem::setSelectedImage(ImagePtr image) {
  selectedImage_ = std::move(image);
  changed();
}
void TabBarItem::setBadgeValue(std::optional<std::string> badge) {
  if (badge == badge_) return;
  badge_ = std::move(badge);
  changed();
}
void TabBarItem::setBadgeColor(std::optional<Color> c) {
  badgeColor_ = c;
  changed();
}
void TabBarItem::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  changed();
}

// Only the Selected bit picks the selected set; any other state writes the normal set.
void TabBarItem::setTitleTextAttributes(TextAttributes attrs, ControlState state) {
  (has(state, ControlState::Selected) ? selectedAttrs_ : normalAttrs_) = std::move(attrs);
  changed();
}

TextAttributes TabBarItem::titleTextAttributes(ControlState state) const {
  return has(state, ControlState::Selected) ? selectedAttrs_ : normalAttrs_;
}

// This changes the shared attributes for all items; no item observer runs, so bars learn of it
// only through markDisplayChanged.
void TabBarItem::setAppearanceTitleTextAttributes(TextAttributes attrs, ControlState state) {
  (has(state, ControlState::Selected) ? appearance().selected : appearance().normal) = std::move(attrs);
  markDisplayChanged();
}

TextAttributes TabBarItem::appearanceTitleTextAttributes(ControlState state) {
  return has(state, ControlState::Selected) ? appearance().selected : appearance().normal;
}

// The layers apply in order: appearance normal, then the item's normal, then for selected the
// appearance selected and the item's selected. The system font at size 10 is used when no layer
// has a font.
Font TabBarItem::effectiveTitleFont(bool selected) const {
  TextAttributes a = appearance().normal.overlaid(normalAttrs_);
  if (selected) a = a.overlaid(appearance().selected).overlaid(selectedAttrs_);
  return a.font.value_or(Font::system(10));
}

// Colours, unlike fonts, do not fall back from selected to normal. Selected uses the item's
// selected colour, then the appearance selected colour, then the tint. Normal uses the item's
// colour, then the appearance colour, then grey 0.57.
Color TabBarItem::effectiveTitleColor(bool selected, const Color& tint) const {
  const Appearance& ap = appearance();
  if (selected) {
    if (selectedAttrs_.color) return *selectedAttrs_.color;
    if (ap.selected.color) return *ap.selected.color;
    return tint;
  }
  if (normalAttrs_.color) return *normalAttrs_.color;
  if (ap.normal.color) return *ap.normal.color;
  return Color::white(0.57f);
}

void TabBarItem::changed() {
  markDisplayChanged();
  if (observer_) {
    // The copy lets the callback replace or clear observer_, as setItems does, without destroying
    // the function while it runs.
    auto f = observer_;
    f();
  }
}

// Declared by ViewController; a navigation controller without its own item shows its root's.
TabBarItem& ViewController::tabBarItem() {
  // A navigation controller without its own item returns its root's item without creating one.
  // With an empty stack or an itemless root, it creates its own item, which from then on is used
  // instead of the root's.
  if (!tabBarItem_) {
    if (auto* nav = dynamic_cast<NavigationController*>(this)) {
      const auto& stack = nav->viewControllers();
      if (!stack.empty() && stack.front()->tabBarItem_) return *stack.front()->tabBarItem_;
    }
    tabBarItem_ = std::make_shared<TabBarItem>();
  }
  return *tabBarItem_;
}

// ---- TabBar ----

class TabBar::ItemButton : public Control {
 public:
  ItemButton(std::shared_ptr<TabBarItem> item) : item_(std::move(item)) {
    badge_ = std::make_shared<Label>();
    badge_->setFont(Font::system(13));
    badge_->setTextColor(Color::white());
    badge_->setTextAlignment(TextAlignment::Center);
    badge_->setClipsToBounds(true);
    badge_->setCornerRadius(kBadgeHeight / 2);
    badge_->setHidden(true);
    badge_->setIdentifier("badge");
    addSubview(badge_);
  }

  const std::shared_ptr<TabBarItem>& item() const { return item_; }
  // Returns null while the badge is hidden, so callers see only a badge that is shown.
  Label* badge() const { return badge_->isHidden() ? nullptr : badge_.get(); }

  // The title is one line tall in the effective font, spans the full width and sits 3 points above
  // the bottom; with no title the rect is empty.
  Rect titleRect() const {
    if (item_->title().empty()) return {};
    Font f = item_->effectiveTitleFont(isSelected());
    Size ts = textSize(item_->title(), f);
    Rect b = bounds();
    return {0, b.height() - kTitleBottom - ts.height, b.width(), ts.height};
  }
  Rect imageRect() const {
    ImagePtr img = isSelected() ? item_->selectedImage() : item_->image();
    if (!img) return {};
    Size s = img->size();
    // Scales the image down to fit 30 × 30 and never up: a 60 × 40 image gives k = min(1, 0.5,
    // 0.75) = 0.5, so it draws at 30 × 20. The max with 1 avoids dividing by zero for a zero-sized
    // image.
    double k = std::min({1.0, 30 / std::max(s.width, 1.0), 30 / std::max(s.height, 1.0)});
    s = {s.width * k, s.height * k};
    Rect b = bounds();
    Rect t = titleRect();
    double bottom = t.isEmpty() ? b.height() : t.minY() - 1;
    // The image is centred in the space above the title (1 point clear of it), moved 1 point down,
    // and kept at least 2 points from the top.
    return {(b.width() - s.width) / 2, std::max(2.0, (bottom - s.height) / 2 + 1), s.width, s.height};
  }

  void layoutSubviews() override {
    const auto& badge = item_->badgeValue();
    badge_->setHidden(!badge.has_value());
    if (!badge) return;
    badge_->setText(*badge);
    badge_->setBackgroundColor(item_->badgeColor().value_or(kBadgeRed));
    // An empty badge string gives a 10 × 10 dot. Otherwise the width is the text width plus 10, at
    // least 18: text 25 points wide gives a badge 35 wide.
    double w = badge->empty() ? 10 : std::max(kBadgeHeight, textSize(*badge, badge_->font()).width + 10);
    double h = badge->empty() ? 10 : kBadgeHeight;
    Rect img = imageRect();
    // The badge's left edge sits 6 points right of the image's centre, or of the button's centre
    // when there is no image.
    double x = img.isEmpty() ? bounds().width() / 2 + 6 : img.midX() + 6;
    badge_->setCornerRadius(h / 2);
    badge_->setFrame({x, 2, w, h});
  }

  void drawRect(gfx::Painter& p, const Rect&) override {
    bool sel = isSelected();
    if (ImagePtr img = sel ? item_->selectedImage() : item_->image()) img->draw(p, imageRect(), isEnabled() ? 1 : 0.4);
    Rect t = titleRect();
    if (t.isEmpty()) return;
    gfx::TextStyle st;
    st.font = item_->effectiveTitleFont(sel);
    st.alignment = TextAlignment::Center;
    st.lineBreak = LineBreakMode::TruncateTail;
    st.maxLines = 1;
    Color c = item_->effectiveTitleColor(sel, tintColor());
    // A disabled button fades its title to 40% alpha, matching the image.
    if (!isEnabled()) c = c.withAlpha(c.a * 0.4f);
    p.drawText(item_->title(), st, c, t);
  }

  std::string visibleText() const override { return item_->title(); }
  std::string className() const override { return "TabBarButton"; }

 private:
  std::shared_ptr<TabBarItem> item_;
  std::shared_ptr<Label> badge_;
};

TabBar::TabBar() : TabBar(Rect{0, 0, 375, kHeight}) {}
TabBar::TabBar(const Rect& frame) : View(frame) {}

TabBar::~TabBar() {
  // Detaches only the items whose observer this bar installed, so an item that has since joined
  // another bar keeps that bar's observer.
  for (auto& item : items_)
    if (item->observerOwner_ == this) item->observer_ = nullptr, item->observerOwner_ = nullptr;
}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items) {
  // Null items are dropped before anything else, so every later loop may dereference items.
  std::erase(items, nullptr);
  for (auto& item : items_)
    if (item->observerOwner_ == this) item->observer_ = nullptr, item->observerOwner_ = nullptr;
  items_ = std::move(items);
  auto token = lifetimeToken();
  for (auto& item : items_) {
    item->observerOwner_ = this;
    // Every item's change refreshes all buttons, not just its own; once the token has expired, the
    // observer does nothing.
    item->observer_ = [this, token] {
      if (token.expired()) return;
      setNeedsLayout();
      for (auto& b : buttons_) {
        b->setEnabled(b->item()->isEnabled());
        b->setNeedsLayout();
        b->setNeedsDisplay();
      }
    };
  }
  // Keeps the selection in range: an index past the end becomes 0, or -1 when there are no items,
  // and -1 becomes 0 once items exist. For example, index 4 with 3 new items becomes 0.
  if (selected_ >= int(items_.size())) selected_ = items_.empty() ? -1 : 0;
  if (selected_ < 0 && !items_.empty()) selected_ = 0;
  rebuild();
}

void TabBar::rebuild() {
  // All buttons are discarded and rebuilt, so each button's captured index matches its item's
  // position.
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  auto token = lifetimeToken();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto b = std::make_shared<ItemButton>(items_[i]);
    b->setEnabled(items_[i]->isEnabled());
    b->setSelected(int(i) == selected_);
    int index = int(i);
    b->addAction(
        [this, token, index](Control&) {
          if (!token.expired()) tapped(index);
        },
        ControlEvents::TouchUpInside);
    addSubview(b);
    buttons_.push_back(std::move(b));
  }
  setNeedsLayout();
}

TabBarItem* TabBar::selectedItem() const {
  return selected_ >= 0 && selected_ < int(items_.size()) ? items_[std::size_t(selected_)].get() : nullptr;
}

std::shared_ptr<TabBarItem> TabBar::selectedItemShared() const {
  return selected_ >= 0 && selected_ < int(items_.size()) ? items_[std::size_t(selected_)] : nullptr;
}

void TabBar::setSelectedItem(const TabBarItem* item) {
  // An item that is not in the bar leaves the selection unchanged.
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return setSelectedIndex(int(i));
}

void TabBar::setSelectedIndex(int index) {
  // Out-of-range indexes are ignored; this path never calls onSelect_.
  if (index < 0 || index >= int(items_.size())) return;
  selected_ = index;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setSelected(int(i) == index);
    buttons_[i]->setNeedsLayout();
    buttons_[i]->setNeedsDisplay();
  }
}

void TabBar::tapped(int index) {
  // When onSelect_ is set, the bar leaves the selection to it and changes nothing itself. The copy
  // survives a reassignment made inside the call.
  if (onSelect_) {
    auto f = onSelect_;
    f(index);
  } else {
    setSelectedIndex(index);
  }
}

Control* TabBar::itemButton(int index) const {
  return index >= 0 && index < int(buttons_.size()) ? buttons_[std::size_t(index)].get() : nullptr;
}

Label* TabBar::badgeLabel(int index) const {
  if (index < 0 || index >= int(buttons_.size())) return nullptr;
  return buttons_[std::size_t(index)]->badge();
}

void TabBar::setTranslucent(bool t) {
  translucent_ = t;
  setNeedsDisplay();
}
void TabBar::setBarTintColor(std::optional<Color> c) {
  barTint_ = c;
  setNeedsDisplay();
}
void TabBar::setBackgroundImage(ImagePtr image) {
  backgroundImage_ = std::move(image);
  setNeedsDisplay();
}

void TabBar::layoutSubviews() {
  Rect b = bounds();
  std::size_t n = buttons_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Column edges are rounded, and neighbours share an edge, so no gaps appear. With width 375
    // and 2 buttons, the columns are 0–188 (187.5 rounds up) and 188–375.
    double x0 = std::round(b.width() * double(i) / double(n));
    double x1 = std::round(b.width() * double(i + 1) / double(n));
    buttons_[i]->setFrame({x0, 0, x1 - x0, b.height()});
  }
}

void TabBar::drawRect(gfx::Painter& p, const Rect&) {
  Rect b = bounds();
  // A background image replaces both the fill and the top hairline.
  if (backgroundImage_) {
    backgroundImage_->draw(p, b);
    return;
  }
  // No blur is drawn behind the bar, so a translucent bar too covers what scrolls under it: a
  // list's load-more footer read clearly through a see-through fill.
  p.fillRect(b, barTint_.value_or(Color::white(0.97f)));
  // A half-point dark line along the top edge.
  p.fillRect({0, 0, b.width(), 0.5}, Color::white(0, 0.3f));
}

}  // namespace ui

namespace ui {
namespace {
// A UI-layer process reset returns the shared title attributes to empty.
const bool tabBarResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::UI, [] {
  appearance() = {};
});
}  // namespace
}  // namespace ui
