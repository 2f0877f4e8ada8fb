#pragma once
// NavigationBar: the 44-point bar at the top of a navigation controller, below the 20-point
// status bar (frame (0, 20, W, 44) in its controller's view).
//
// Subviews, in order: the background view (first subview, (0, −20, W, 64): it also fills the
// status bar's strip; screens fade it with setAlpha), the colour overlay when one is set, the
// title (a view drawing the top item's title, read live), then the item views. The background is white, slightly see-through when translucent (the default;
// its status-bar strip stays opaque), or barTintColor when set, or the background image when set (a transparent image makes the
// bar clear), with a hairline at the bottom.
//
// Items: a stack like the controller's; the top item's title (drawn by the bar, centred, in
// titleTextAttributes: bold system 17, black unless set), title view, left and right items
// show. A back button (a chevron and "返回", in the tint colour) shows on the left when there
// is an item below the top one, the top item has no left item and does not hide the back
// button; a tap runs the back action (the navigation controller pops).
//
// Colouring aid: setOverlayColor(c) lays a view of colour c over the background (beneath the
// items) and makes the bar's own background clear; resetOverlay() removes it and restores the
// background.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/AttributedString.h"
#include "ui/View.h"

namespace ui {

class NavigationItem;
class Button;

class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kStatusBarHeight = 20;
  static constexpr const char* kBackTitle = "返回";

  NavigationBar();
  explicit NavigationBar(const Rect& frame);
  ~NavigationBar() override;

  // Items, bottom first; the last is the top item.
  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items);
  NavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back().get(); }
  NavigationItem* backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2].get(); }
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
  // The back button when it shows (null otherwise); current after layoutIfNeeded().
  std::shared_ptr<Button> backButton() const;

  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool t);
  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> c);
  const ImagePtr& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(ImagePtr image);
  bool isShadowHidden() const { return shadowHidden_; }
  void setShadowHidden(bool h);
  const TextAttributes& titleTextAttributes() const { return titleAttributes_; }
  void setTitleTextAttributes(TextAttributes attrs);

  const std::shared_ptr<View>& backgroundView() const { return background_; }
  void setOverlayColor(const Color& c);
  void resetOverlay();
  const std::shared_ptr<View>& overlayView() const { return overlay_; }

  // The title shown now (empty when a title view shows instead).
  std::string displayedTitle() const;
  // Where the title is drawn, in the bar's coordinates: centred, within the room the items
  // leave (as of the last layout).
  Rect titleRect() const;

  void layoutSubviews() override;
  Size sizeThatFits(Size size) const override;
  // A press in the bar beside a small item (the 9-point back arrows) goes to the item: each item
  // answers across the bar's height and at least kMinimumTarget wide, the outermost ones out to
  // the bar's edge.
  View* hitTest(Point point) override;
  static constexpr double kMinimumTarget = 44;

 private:
  class Background;
  class TitleLabel;
  void drawTitle(gfx::Painter& p, const Rect& labelInBar);
  void itemsChanged();
  void makeBackButton();
  void rebuild();
  void refreshBackground();

  std::vector<std::shared_ptr<NavigationItem>> items_;
  std::function<void()> backAction_;
  std::shared_ptr<View> background_;
  std::shared_ptr<View> overlay_;
  std::shared_ptr<View> titleLabel_;
  std::shared_ptr<Button> back_;
  std::vector<std::shared_ptr<View>> itemViews_;  // what rebuild() added: left, right, title view
  std::vector<std::shared_ptr<View>> leftViews_, rightViews_;
  std::shared_ptr<View> titleView_;
  bool showsBack_ = false;
  bool translucent_ = true;
  bool shadowHidden_ = false;
  std::optional<Color> barTint_;
  ImagePtr backgroundImage_;
  TextAttributes titleAttributes_;
  Rect titleSlot_;
};

}  // namespace ui
