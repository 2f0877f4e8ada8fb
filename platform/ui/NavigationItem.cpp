/*
 * Implements bar button items and navigation items, which share one update pattern: a setter
 * stores the new value and calls changed(), which brings the item's own drawing up to date and
 * then runs the observer that the showing bar installed. A BarButtonItem with no custom view makes
 * its Button on the first barView() call and restyles it on each later change. The button's tap
 * reaches performAction through a weak reference to the item. A NavigationItem reads its owner's
 * title live, and guards the raw owner pointer with the owner's lifetime token.
 */
#include "ui/NavigationItem.h"

#include "foundation/Weakly.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ViewController.h"

namespace ui {

// ---- BarButtonItem ----

BarButtonItem::BarButtonItem() = default;
// The factories below build items with make_shared, so shared_from_this and weak_from_this work on
// them.
BarButtonItem::~BarButtonItem() = default;

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = std::make_shared<BarButtonItem>();
  item->customView_ = std::move(view);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->title_ = std::move(title);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(ImagePtr image, BarButtonItemStyle style, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->image_ = std::move(image);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

void BarButtonItem::setTitle(std::string title) {
  // Equal values return early, so the bar is not told of changes that did not happen; setTintColor
  // and setTitleTextAttributes below have no such check and always notify.
  if (title == title_) return;
  title_ = std::move(title);
  changed();
}

void BarButtonItem::setImage(ImagePtr image) {
  if (image == image_) return;
  image_ = std::move(image);
  changed();
}

void BarButtonItem::setCustomView(std::shared_ptr<View> view) {
  if (view == customView_) return;
  customView_ = std::move(view);
  changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle s) {
  if (s == style_) return;
  style_ = s;
  changed();
}

void BarButtonItem::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  changed();
}

void BarButtonItem::setTintColor(std::optional<Color> c) {
  tint_ = c;
  changed();
}

void BarButtonItem::setTitleTextAttributes(TextAttributes attrs) {
  titleAttributes_ = std::move(attrs);
  changed();
}

void BarButtonItem::performAction() {
  if (!enabled_ || !action_) return;
  // Holds a strong reference for the length of the call, so an action that drops the last other
  // owner (for example by taking the item off the bar) does not destroy the item mid-call;
  // shared_from_this requires the item to be owned by a shared_ptr.
  auto keep = shared_from_this();
  // The copy keeps the running closure and its captures alive even if setAction replaces action_
  // during the call.
  auto action = action_;  // the action may replace itself
  action(*this);
}

void BarButtonItem::changed() {
  // The button exists only after barView() has made it; before that there is nothing to restyle.
  if (button_) refreshButton();
  if (observer_) observer_();
}

void BarButtonItem::refreshButton() {
  auto& b = *button_;
  // Colour resolution: the item's own tint, else the tint the bar last gave; a title colour in the
  // text attributes beats both.
  Color tint = tint_.value_or(barTint_);
  Font font = titleAttributes_.font.value_or(style_ == BarButtonItemStyle::Done ? Font::boldSystem(17)
                                                                                : Font::system(17));
  Color color = titleAttributes_.color.value_or(tint);
  // An image item shows no title, so a button with both set displays only the image.
  b.setTitle(image_ ? std::string_view{} : std::string_view{title_});
  b.setImage(image_);
  b.titleLabel()->setFont(font);
  b.setTitleColor(color);
  // The highlighted colour keeps the hue and scales the alpha: an opaque colour (a = 1) becomes a
  // = 0.3.
  b.setTitleColor(color.withAlpha(color.a * 0.3f), ControlState::Highlighted);
  b.setTitleColor(Color::white(0.6f, 0.6f), ControlState::Disabled);
  b.setEnabled(enabled_);
  b.setTag(tag_);
  Size s = b.sizeThatFits({1e9, 44});
  // The origin stays where the bar put it; only the size changes, with a floor of 20 × 30, so a
  // fit of 12 × 22 becomes 20 × 30.
  b.setFrame({b.x(), b.y(), std::max(s.width, 20.0), std::max(s.height, 30.0)});
}

std::shared_ptr<View> BarButtonItem::barView() {
  if (customView_) return customView_;
  if (!button_) {
    button_ = std::make_shared<Button>();
    std::weak_ptr<BarButtonItem> weak = weak_from_this();
    // The handler is given only a weak pointer, so the button, which the item owns, does not keep
    // the item alive.
    button_->addAction(fnd::weakly(weak, [](const auto& item, Control&) { item->performAction(); }),
                       ControlEvents::TouchUpInside);
    refreshButton();
  }
  return button_;
}

// ---- NavigationItem ----

NavigationItem::NavigationItem() = default;
NavigationItem::NavigationItem(std::string title) : title_(std::move(title)) {}
NavigationItem::~NavigationItem() = default;

// owner_ is a raw pointer; the expired token is what stops a dead controller from being returned.
ViewController* NavigationItem::owner() const { return ownerAlive_.expired() ? nullptr : owner_; }

std::string NavigationItem::title() const {
  // A set title wins even when empty: after setTitle(""), title() returns "" rather than the
  // controller's title.
  if (title_) return *title_;
  if (ViewController* o = owner()) return o->title();
  return {};
}

void NavigationItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
  if (view == titleView_) return;
  titleView_ = std::move(view);
  changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr item, bool animated) {
  std::vector<BarButtonItemPtr> v;
  // A null item leaves the vector empty, so it clears that side.
  if (item) v.push_back(std::move(item));
  setLeftBarButtonItems(std::move(v), animated);
}

void NavigationItem::setRightBarButtonItem(BarButtonItemPtr item, bool animated) {
  std::vector<BarButtonItemPtr> v;
  if (item) v.push_back(std::move(item));
  setRightBarButtonItems(std::move(v), animated);
}

void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItemPtr> items, bool) {
  // Null entries are dropped, so leftBarButtonItem() and the bar never meet a null item; the
  // animated flag is ignored.
  std::erase(items, nullptr);
  left_ = std::move(items);
  changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItemPtr> items, bool) {
  std::erase(items, nullptr);
  right_ = std::move(items);
  changed();
}

void NavigationItem::setHidesBackButton(bool hides, bool) {
  if (hides == hidesBack_) return;
  hidesBack_ = hides;
  changed();
}

void NavigationItem::changed() {
  markDisplayChanged();
  if (observer_) observer_();
}

// Declared by ViewController; every screen gets its item on first use.
NavigationItem& ViewController::navigationItem() {
  if (!navigationItem_) {
    navigationItem_ = std::make_shared<NavigationItem>();
    // Item and owner are bound once, when the item is first made; the token later lets owner()
    // detect that the controller is gone.
    navigationItem_->owner_ = this;
    navigationItem_->ownerAlive_ = lifetimeToken();
  }
  return *navigationItem_;
}

}  // namespace ui
