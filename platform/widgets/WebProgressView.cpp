/*
 * Shows load progress as a child bar whose width is the progress times the view's width.
 * setProgress animates growth and, at 1, schedules a delayed fade of the bar. A generation counter
 * lets that fade's completion empty the bar only if no newer progress has arrived. layoutSubviews
 * refits the bar when the width changes.
 */
#include "widgets/WebProgressView.h"

#include "foundation/Weakly.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"

#include <algorithm>

#include "ui/Animation.h"

namespace ui {

std::shared_ptr<WebProgressView> WebProgressView::underNavigationBar(NavigationController* nav,
                                                                    double fallbackWidth) {
  // Without a navigation controller, the bar is placed as if under a 44-point bar of the given
  // width.
  double barW = fallbackWidth, barH = 44;
  if (nav) {
    barW = nav->navigationBar()->bounds().width();
    barH = nav->navigationBar()->bounds().height();
  }
  // Two points tall along the bar's bottom edge; the mask keeps it stretched across and pinned to
  // the bottom.
  auto bar = std::make_shared<WebProgressView>(Rect{0, barH - 2, barW, 2});
  bar->setIdentifier("progressView");
  bar->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
  return bar;
}

WebProgressView::WebProgressView() { init(); }

WebProgressView::WebProgressView(const Rect& frame) : View(frame) { init(); }

void WebProgressView::init() {
  setUserInteractionEnabled(false);
  bar_ = std::make_shared<View>(barFrame(0));
  bar_->setBackgroundColor(kBarColor);
  bar_->setUserInteractionEnabled(false);
  addSubview(bar_);
}

Rect WebProgressView::barFrame(double progress) const {
  return Rect{0, 0, bounds().width() * progress, bounds().height()};
}

void WebProgressView::setProgress(double progress, bool animated) {
  progress = std::clamp(progress, 0.0, 1.0);
  // Only growth is animated; a shrink, such as a new load starting at 0, shows at once.
  bool growing = progress > progress_;
  progress_ = progress;
  unsigned long generation = ++generation_;

  bar_->setAlpha(1);  // a fade still running gives way
  Rect target = barFrame(progress);
  if (animated && growing)
    animate(kBarAnimationDuration, [&] { bar_->setFrame(target); });
  else
    bar_->setFrame(target);

  if (progress >= 1) {
    std::weak_ptr<View> weakBar = bar_;
    auto self = weakAs<WebProgressView>();
    // When growth is animated, the fade also waits for it to finish: 0.1 + 0.27 = 0.37 s before
    // fading.
    animate(kFadeAnimationDuration, animated ? kFadeOutDelay + kBarAnimationDuration : kFadeOutDelay,
            AnimationCurveEaseInOut, [&] { bar_->setAlpha(0); },
            fnd::weakly(self, [generation](const auto& view, bool) {
              if (view->generation_ != generation) return;
              // Emptied once gone, so the next load grows from the left again.
              view->bar_->setFrame(view->barFrame(0));
            }));
  }
}

void WebProgressView::layoutSubviews() {
  View::layoutSubviews();
  if (bounds().width() == laidOutWidth_) return;
  laidOutWidth_ = bounds().width();
  // A bar that has already faded out after reaching 1 keeps its frame; any other bar is refitted
  // to the new width.
  if (bar_->alpha() > 0 || progress_ < 1) bar_->setFrame(barFrame(progress_));
}

}  // namespace ui
