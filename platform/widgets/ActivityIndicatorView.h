#pragma once
// ActivityIndicatorView: the turning wheel of twelve spokes shown while something is busy.
// Styles: large white (37 points), white and grey (20 points); the colour can be set. The
// wheel turns once a second on the fnd::Clock; while it turns and sits in a window, a timer
// marks the screen for redrawing at each step (twelve a second). A stopped wheel hides itself
// when hidesWhenStopped (the default).
#include <memory>

#include "ui/View.h"

namespace fnd {
class Timer;
}

namespace ui {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
  ~ActivityIndicatorView() override;

  ActivityIndicatorStyle style() const { return style_; }
  void setStyle(ActivityIndicatorStyle style);
  Color color() const { return color_; }
  void setColor(const Color& c);
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool h);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // The spoke drawn brightest now (0…11).
  int currentStep() const;

  Size sizeThatFits(Size size) const override;
  void drawRect(gfx::Painter& p, const Rect& rect) override;
  void didMoveToWindow() override;

  // The wheel itself, for hosts that draw one outside a view (the status bar).
  static void drawWheel(gfx::Painter& p, const Rect& box, const Color& color, int step);
  static constexpr int kSteps = 12;

 private:
  void scheduleTick();

  ActivityIndicatorStyle style_;
  Color color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
  double start_ = 0;
  std::shared_ptr<fnd::Timer> timer_;
};

}  // namespace ui
