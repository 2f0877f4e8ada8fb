#pragma once
// TabBarItem and TabBar.
//
// TabBarItem: title, image, selected image (the image when unset), badge text (none by
// default; an empty text draws a small dot-sized pill), tag. Every screen has one:
// ViewController::tabBarItem() (defined in TabBar.cpp) makes it on first use; a navigation
// controller that has none of its own answers with its root screen's item, so an app may dress
// the root screen's item and then wrap the screen in a navigation controller.
// Title attributes (font, colour) per state, Normal and Selected: per item, and for all items
// at once through setAppearanceTitleTextAttributes (the phone's appearance mechanism; an item's
// own attributes win field by field). Defaults: system font 10, grey; selected in the tint.
//
// TabBar: 49 points high, the items side by side in equal widths. Each item button draws its
// image centred in the upper part and its title under it; a badge is a red pill with white
// text (a Label, so it shows in dumps) at the image's top right. Tapping an item tells the
// bar's selection handler (the tab bar controller), which decides. Translucent (the default) the
// screens' content extends under the bar, which still covers it: no blur is drawn behind it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/AttributedString.h"
#include "ui/Control.h"
#include "ui/Image.h"

namespace ui {

class Label;

class TabBarItem : public std::enable_shared_from_this<TabBarItem> {
 public:
  TabBarItem();
  TabBarItem(std::string title, ImagePtr image, ImagePtr selectedImage);
  ~TabBarItem();
  TabBarItem(const TabBarItem&) = delete;
  TabBarItem& operator=(const TabBarItem&) = delete;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image);
  // The image when none is set.
  ImagePtr selectedImage() const { return selectedImage_ ? selectedImage_ : image_; }
  void setSelectedImage(ImagePtr image);
  const std::optional<std::string>& badgeValue() const { return badge_; }
  void setBadgeValue(std::optional<std::string> badge);
  std::optional<Color> badgeColor() const { return badgeColor_; }
  void setBadgeColor(std::optional<Color> c);
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);

  // state: ControlState::Normal or ControlState::Selected.
  void setTitleTextAttributes(TextAttributes attrs, ControlState state);
  TextAttributes titleTextAttributes(ControlState state) const;
  static void setAppearanceTitleTextAttributes(TextAttributes attrs, ControlState state);
  static TextAttributes appearanceTitleTextAttributes(ControlState state);
  // What the item uses in a state: defaults, then appearance, then its own (selected over normal).
  Font effectiveTitleFont(bool selected) const;
  Color effectiveTitleColor(bool selected, const Color& tint) const;

 private:
  friend class TabBar;
  void changed();

  std::string title_;
  ImagePtr image_, selectedImage_;
  std::optional<std::string> badge_;
  std::optional<Color> badgeColor_;
  int tag_ = 0;
  bool enabled_ = true;
  TextAttributes normalAttrs_, selectedAttrs_;
  const void* observerOwner_ = nullptr;  // the bar showing the item
  std::function<void()> observer_;
};

class TabBar : public View {
 public:
  static constexpr double kHeight = 49;

  TabBar();
  explicit TabBar(const Rect& frame);
  ~TabBar() override;

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items);
  // The selected item (null: none).
  TabBarItem* selectedItem() const;
  std::shared_ptr<TabBarItem> selectedItemShared() const;
  void setSelectedItem(const TabBarItem* item);
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int index);

  // Called when the user taps item i.
  void setSelectionHandler(std::function<void(int)> handler) { onSelect_ = std::move(handler); }

  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool t);
  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> c);
  const ImagePtr& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(ImagePtr image);

  // The button of item i (null when out of range); frames current after layoutIfNeeded().
  Control* itemButton(int index) const;
  // The badge label of item i when it has a badge.
  Label* badgeLabel(int index) const;

  void layoutSubviews() override;
  void drawRect(gfx::Painter& p, const Rect& rect) override;
  Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }

 private:
  class ItemButton;
  void rebuild();
  void tapped(int index);

  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::vector<std::shared_ptr<ItemButton>> buttons_;
  int selected_ = -1;
  std::function<void(int)> onSelect_;
  bool translucent_ = true;
  std::optional<Color> barTint_;
  ImagePtr backgroundImage_;
};

}  // namespace ui
