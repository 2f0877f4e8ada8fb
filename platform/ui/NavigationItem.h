#pragma once
// What a screen shows in the navigation bar while it is on top of a navigation stack.
//
// NavigationItem: the title (its own, else the owning controller's title, read live), an
// optional title view, left and right bar button items, and hidesBackButton. Every screen has
// one: ViewController::navigationItem() (defined in NavigationItem.cpp) makes it on first use.
// Changing an item updates the bar that shows it.
//
// BarButtonItem: a custom view, or a title or an image drawn as a plain button in the bar's
// tint colour (images keep their own colours). Its action runs on a tap of that button; a
// custom view handles its own touches (a button inside it with its own target, as the app's
// back buttons do). Targets are held weakly, like control targets (Control.h):
//   auto item = ui::BarButtonItem::withTitle("发布", ui::BarButtonItemStyle::Plain);
//   item->setTarget(this, &QVPublishController::publishDynamic);
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/AttributedString.h"
#include "ui/Image.h"
#include "ui/Responder.h"

namespace ui {

class View;
class Button;
class ViewController;

enum class BarButtonItemStyle { Plain, Done };

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
 public:
  using Action = std::function<void(BarButtonItem& sender)>;

  BarButtonItem();
  virtual ~BarButtonItem();
  BarButtonItem(const BarButtonItem&) = delete;
  BarButtonItem& operator=(const BarButtonItem&) = delete;

  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
  static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style = BarButtonItemStyle::Plain,
                                                  Action action = {});
  static std::shared_ptr<BarButtonItem> withImage(ImagePtr image, BarButtonItemStyle style = BarButtonItemStyle::Plain,
                                                  Action action = {});

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image);
  const std::shared_ptr<View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> view);
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle s);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  // Colour of a title or image item; unset: the bar's tint colour.
  const std::optional<Color>& tintColor() const { return tint_; }
  void setTintColor(std::optional<Color> c);
  // Font and colour of a title item (fields left unset keep the defaults: system font 17,
  // bold for Done, in the tint colour).
  const TextAttributes& titleTextAttributes() const { return titleAttributes_; }
  void setTitleTextAttributes(TextAttributes attrs);

  void setAction(Action action) { action_ = std::move(action); }
  // The member may take no argument or one pointer (the item, cast to its type).
  template <class T, class M>
  void setTarget(T* target, M member) {
    static_assert(std::is_base_of_v<Responder, T>, "raw-pointer targets must be responders");
    bindTarget(target->lifetimeToken(), target, member);
  }
  template <class T, class M>
  void setTarget(const std::shared_ptr<T>& target, M member) {
    bindTarget(std::weak_ptr<const void>(target), target.get(), member);
  }
  template <class T, class M>
  void setTarget(const std::weak_ptr<T>& target, M member) {
    setTarget(target.lock(), member);
  }
  bool hasAction() const { return static_cast<bool>(action_); }
  // What a tap does: runs the action (nothing when disabled or the target is gone).
  void performAction();

  // The view the bar shows: the custom view, or the button made for the title or image (kept
  // for the item's life and brought up to date when the item changes).
  std::shared_ptr<View> barView();

 private:
  friend class NavigationBar;
  template <class T, class M>
  void bindTarget(std::weak_ptr<const void> alive, T* t, M member) {
    if (!t) {
      action_ = {};
      return;
    }
    action_ = [alive = std::move(alive), t, member](BarButtonItem& self) {
      if (alive.expired()) return;
      if constexpr (std::is_invocable_v<M, T*>) {
        (t->*member)();
      } else {
        using Arg = typename ArgOf<M>::type;
        (t->*member)(dynamic_cast<Arg>(&self));
      }
    };
  }
  template <class M>
  struct ArgOf;
  template <class C, class R, class A>
  struct ArgOf<R (C::*)(A)> {
    using type = A;
  };
  template <class C, class R, class A>
  struct ArgOf<R (C::*)(A) const> {
    using type = A;
  };
  void changed();
  void refreshButton();

  std::string title_;
  ImagePtr image_;
  std::shared_ptr<View> customView_;
  std::shared_ptr<Button> button_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  bool enabled_ = true;
  int tag_ = 0;
  std::optional<Color> tint_;
  Color barTint_ = Color::hex(0x007AFF);  // given by the bar that shows the item
  TextAttributes titleAttributes_;
  Action action_;
  std::function<void()> observer_;  // the bar showing the item
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

class NavigationItem : public std::enable_shared_from_this<NavigationItem> {
 public:
  NavigationItem();
  explicit NavigationItem(std::string title);
  ~NavigationItem();
  NavigationItem(const NavigationItem&) = delete;
  NavigationItem& operator=(const NavigationItem&) = delete;

  // Own title when set, else the owning controller's title.
  std::string title() const;
  void setTitle(std::string title);
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view);

  // The first left / right item (null: none). Setting one replaces the whole side.
  BarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(BarButtonItemPtr item, bool animated = false);
  BarButtonItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(BarButtonItemPtr item, bool animated = false);
  // Left items run from the left edge inwards, right items from the right edge inwards.
  const std::vector<BarButtonItemPtr>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated = false);
  const std::vector<BarButtonItemPtr>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated = false);

  // Hides the navigation controller's own back button (left items still show).
  bool hidesBackButton() const { return hidesBack_; }
  void setHidesBackButton(bool hides, bool animated = false);

  // The controller whose item this is (null for a free-standing item or once it is gone).
  ViewController* owner() const;

 private:
  friend class ViewController;
  friend class NavigationBar;
  void changed();

  std::optional<std::string> title_;
  std::shared_ptr<View> titleView_;
  std::vector<BarButtonItemPtr> left_, right_;
  bool hidesBack_ = false;
  ViewController* owner_ = nullptr;
  std::weak_ptr<const void> ownerAlive_;
  std::function<void()> observer_;  // the bar showing the item
};

}  // namespace ui
