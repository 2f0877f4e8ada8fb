#pragma once
// WebProgressView: the load-progress bar of web pages, a thin bar (2 points high by default,
// as laid over the bottom edge of a navigation bar) filled from the left in the accent colour.
// Growth is animated when asked; a bar that reaches 1 fades out (after a short delay) and is
// emptied, and the next progress shows it again. Takes no touches.
#include <memory>

#include "ui/View.h"

namespace ui {

class NavigationController;

class WebProgressView : public View {
 public:
  // A bar along the bottom edge of `nav`'s navigation bar (of a 44-point bar `fallbackWidth`
  // wide without one), stretching with it; the caller adds it to the bar while its page shows.
  static std::shared_ptr<WebProgressView> underNavigationBar(NavigationController* nav, double fallbackWidth);

  static constexpr Color kBarColor = Color::hex(0x7c59c4);
  static constexpr double kBarAnimationDuration = 0.27;
  static constexpr double kFadeAnimationDuration = 0.27;
  static constexpr double kFadeOutDelay = 0.1;

  WebProgressView();
  explicit WebProgressView(const Rect& frame);

  double progress() const { return progress_; }
  // `progress` is kept within 0…1. Animated growth runs over kBarAnimationDuration; a smaller
  // value, or any value without animation, shows at once.
  void setProgress(double progress, bool animated = false);

  // The filled part (its width is the progress times the view's width).
  View* progressBarView() const { return bar_.get(); }

  void layoutSubviews() override;

 private:
  void init();
  Rect barFrame(double progress) const;

  std::shared_ptr<View> bar_;
  double progress_ = 0;
  unsigned long generation_ = 0;  // a fade-out that finishes after a newer progress leaves the bar alone
  double laidOutWidth_ = -1;
};

}  // namespace ui
