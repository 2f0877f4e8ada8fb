#pragma once
// TextHUD: the text indicator. A view that covers the view it is added to and shows a small
// dark rounded panel in its middle with, by mode, a turning wheel (Indeterminate), a custom
// view (CustomView) or nothing (Text), and a label below. While it shows it takes the touches
// of the whole area it covers, and with dimBackground it darkens that area.
//
//   auto hud = ui::TextHUD::showHUDAddedTo(window, true);
//   hud->setMode(ui::TextHUDMode::Text);
//   hud->setLabelText("已保存");
//   hud->setRemoveFromSuperViewOnHide(true);
//   hud->hide(true, 1.0);
//
// Several may be added to one view; each shows and hides on its own (they stack in the same
// place, the newest on top). show and hide fade over 0.3 s when animated; hide(animated, delay)
// hides after `delay` seconds on the fnd::Clock (a later hide call replaces a pending one).
// A hidden indicator takes no touches; with removeFromSuperViewOnHide it leaves its view once
// the fade ends. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/View.h"

namespace fnd {
class Timer;
}

namespace ui {

class Label;
class ActivityIndicatorView;

enum class TextHUDMode { Indeterminate, CustomView, Text };

class TextHUD : public View {
 public:
  // An indicator covering `view` (not yet added, not shown).
  static std::shared_ptr<TextHUD> forView(View& view);
  // Makes one, adds it to `view` and shows it.
  static std::shared_ptr<TextHUD> showHUDAddedTo(View& view, bool animated);
  // Hides the newest indicator shown on `view`; false when there is none.
  static bool hideHUDForView(View& view, bool animated);
  // The indicators added to `view`, oldest first.
  static std::vector<std::shared_ptr<TextHUD>> allHUDsForView(const View& view);

  static constexpr double kAnimationDuration = 0.3;
  static constexpr double kMargin = 20;
  static constexpr double kDimAlpha = 0.5;

  TextHUD();
  explicit TextHUD(const Rect& frame);
  ~TextHUD() override;

  TextHUDMode mode() const { return mode_; }
  void setMode(TextHUDMode mode);
  const std::string& labelText() const { return labelText_; }
  void setLabelText(std::string_view text);
  const std::shared_ptr<View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> view);
  bool dimBackground() const { return dim_; }
  void setDimBackground(bool dim);
  bool removeFromSuperViewOnHide() const { return removeOnHide_; }
  void setRemoveFromSuperViewOnHide(bool remove) { removeOnHide_ = remove; }

  void show(bool animated);
  void hide(bool animated);
  void hide(bool animated, double afterDelay);
  bool isShowing() const { return showing_; }

  const std::shared_ptr<View>& panel() const { return panel_; }
  const std::shared_ptr<Label>& label() const { return label_; }

  View* hitTest(Point point) override;
  void layoutSubviews() override;
  void drawRect(gfx::Painter& p, const Rect& rect) override;

 private:
  void hideNow(bool animated);
  void updateIndicator();

  TextHUDMode mode_ = TextHUDMode::Indeterminate;
  std::string labelText_;
  std::shared_ptr<View> customView_;
  bool dim_ = false;
  bool removeOnHide_ = false;
  bool showing_ = false;
  unsigned long long serial_ = 0;
  std::shared_ptr<View> panel_;
  std::shared_ptr<ActivityIndicatorView> wheel_;
  std::shared_ptr<Label> label_;
  std::shared_ptr<fnd::Timer> hideTimer_;
};

}  // namespace ui
