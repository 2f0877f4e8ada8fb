/*
 * Plays a set of exercise steps as a horizontal pager, with one page per step and a countdown line
 * in a bar below it. A repeating one-second timer calls the subclass's timeFireMethod, which
 * counts timelong down and uses stepOnScreen, advanceFrom and showCountdown to move on. beginStep
 * reloads timelong whenever a step starts, whether from the timer or from the user's swipe. The
 * timer is stopped while the user drags, on leaving the screen and at the end of the set. The
 * closing alert either pops back to the previous screen or restarts the set from step 0.
 */
#include "Task/CheckIn/QVExercisePlayerController.h"

#include <nlohmann/json.hpp>

#include "Core/QVPalette.h"
#include "Task/CheckIn/QVSpineGifCell.h"
#include "foundation/Json.h"
#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/FlowLayout.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

#include <algorithm>

QVExercisePlayerController::QVExercisePlayerController(std::string title) : title_(std::move(title)) {}

QVExercisePlayerController::~QVExercisePlayerController() {
  // Stops a timer that may still be scheduled when the page goes away.
  if (timer_) timer_->invalidate();
}

void QVExercisePlayerController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setTitle(title_);
  view()->setBackgroundColor(ui::Color::white());
  setupDefault();
  // The bar is opaque while this page shows and is set back to translucent in viewWillDisappear.
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(false);
}

void QVExercisePlayerController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(true);
}

void QVExercisePlayerController::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  // Leaving the screen stops the countdown; "再做一遍" or a drag that ends calls addNSTimer again.
  removeNSTimer();
}

void QVExercisePlayerController::setupDefault() {
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;

  auto layout = std::make_shared<ui::FlowLayout>();
  // Each item is exactly the pager's height and the screen's width, so paging shows one step per
  // page. On a 375 × 667 screen, items are 375 × 563.
  layout->setItemSize({W, H - kTopBars - kBarHeight});
  layout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
  layout->setMinimumLineSpacing(0);

  collectionview_ = ui::Nib::outlet(
      std::make_shared<ui::CollectionView>(ui::Rect{0, 0, W, H - kBarHeight - kTopBars}, layout), "collectionview");
  collectionview_->setBackgroundColor(ui::Color::white());
  collectionview_->setPagingEnabled(true);
  collectionview_->setDataSource(this);
  collectionview_->setDelegate(this);
  collectionview_->setShowsHorizontalScrollIndicator(false);
  collectionview_->setBounces(false);
  view()->addSubview(collectionview_);
  collectionview_->registerClass<QVSpineGifCell>(QVSpineGifCell::kReuseIdentifier);

  scrollToStep(0);
  addNSTimer();

  // The bar starts at the pager's bottom edge, filling the remaining kBarHeight.
  auto bar = std::make_shared<ui::View>(ui::Rect{0, collectionview_->frame().maxY(), W, kBarHeight});
  bar->setBackgroundColor(QVPalette::kGold);
  // The label is 20 points high and starts at 40 / 2 − 10 = 10, which centres it in the bar.
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, kBarHeight / 2 - 10, W, 20}), "bottomTimeLabel");
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTextColor(ui::Color::white());
  label->setFont(ui::Font::system(13));
  label->setText(firstCountdownText());
  bar->addSubview(label);
  bottomTimeLabel_ = label;
  view()->addSubview(bar);

  // Step 0's seconds are loaded after the timer is scheduled; the first tick comes a second later,
  // so it counts from the full value.
  beginStep(0);
}

void QVExercisePlayerController::addNSTimer() {
  // One clock a page: a timer still running would tick twice a second.
  removeNSTimer();
  // The timer holds the page weakly, so a timer still scheduled does not keep a closed page alive.
  auto self = weakAs<QVExercisePlayerController>();
  timer_ = fnd::Timer::scheduled(
      1, true,
      fnd::weakly(self, [](const auto& page, fnd::Timer&) { page->timeFireMethod(); }),
      fnd::RunLoopMode::Common);
}

void QVExercisePlayerController::removeNSTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

int QVExercisePlayerController::numberOfItemsInSection(ui::CollectionView*, int) { return int(gifArray().size()); }

std::shared_ptr<ui::CollectionViewCell> QVExercisePlayerController::cellForItemAtIndexPath(
    ui::CollectionView* collectionView, const ui::IndexPath& indexPath) {
  auto cell = collectionView->dequeueReusableCellAs<QVSpineGifCell>(QVSpineGifCell::kReuseIdentifier, indexPath);
  if (!cell) return nullptr;
  const auto& gifs = gifArray();
  const auto& texts = bottomTextArray();
  const std::size_t i = std::size_t(indexPath.item());
  // A page is left unfilled when the animation and instruction lists are shorter than the step
  // index.
  if (i < gifs.size() && i < texts.size()) cell->configure(int(i), int(gifs.size()), gifs[i], texts[i]);
  return cell;
}

// While the user drags, the countdown pauses. Ending the drag calls addNSTimer, which removes any
// timer first.
void QVExercisePlayerController::scrollViewWillBeginDragging(ui::ScrollView*) { removeNSTimer(); }

void QVExercisePlayerController::scrollViewDidEndDragging(ui::ScrollView*, bool) { addNSTimer(); }

void QVExercisePlayerController::scrollViewDidEndDecelerating(ui::ScrollView*) {
  if (!collectionview_) return;
  // The pager's centre is given in the main view's coordinates, so it is converted into the
  // pager's own. The step under it then starts over with its full seconds.
  const ui::Point centre = collectionview_->convertPointFrom(collectionview_->center(), view().get());
  if (auto ip = collectionview_->indexPathForItemAtPoint(centre)) beginStep(ip->item());
}

void QVExercisePlayerController::beginStep(int step) { timelong = secondsOf(step); }

int QVExercisePlayerController::secondsOf(int step) {
  const auto& seconds = countdownArr();
  // Out-of-range steps, including negative ones, read as 0 seconds.
  if (step < 0 || std::size_t(step) >= seconds.size()) return 0;
  return int(fnd::intValue(fnd::Json(seconds[std::size_t(step)])));
}

int QVExercisePlayerController::stepOnScreen() {
  if (!collectionview_) return 0;
  int last = 0;
  // The highest visible index wins, so with two pages partly visible the later step counts. It is
  // 0 when no page is visible.
  for (const auto& ip : collectionview_->indexPathsForVisibleItems()) last = std::max(last, ip.item());
  return last;
}

void QVExercisePlayerController::advanceFrom(int step) {
  // With four steps lastStep is 3. An empty step list gives −1, so any step ends the set.
  if (step >= lastStep()) {
    finish();
    return;
  }
  beginStep(step + 1);
  scrollToStep(step + 1);
}

void QVExercisePlayerController::showCountdown(const std::string& text) {
  if (auto label = bottomTimeLabel_.lock()) label->setText(text);
}

void QVExercisePlayerController::scrollToStep(int step) {
  collectionview_->scrollToItemAtIndexPath(ui::IndexPath::forItem(step, 0), ui::CollectionViewScrollPosition::Left, true);
}

void QVExercisePlayerController::finish() {
  // The timer stops before the alert, so no tick runs behind it.
  removeNSTimer();
  auto self = weakAs<QVExercisePlayerController>();
  auto alert = std::make_shared<ui::AlertController>("", "恭喜完成！");
  alert->addAction(ui::AlertAction::make("马上去打卡", ui::AlertActionStyle::Default,
                                         fnd::weakly(self, [](const auto& page, ui::AlertAction&) {
                                           // The choice "马上去打卡" pops this page off the navigation
                                           // stack, when there is one.
                                           if (auto nav = page->navigationController()) nav->popViewController(true);
                                         })));
  alert->addAction(ui::AlertAction::make("再做一遍", ui::AlertActionStyle::Default,
                                         fnd::weakly(self, [](const auto& page, ui::AlertAction&) {
                                           page->scrollToStep(0);
                                           page->beginStep(0);
                                           // "再做一遍" resets in the same order as setupDefault:
                                           // scroll to the first page, load its seconds, then
                                           // restart the timer.
                                           page->addNSTimer();
                                         })));
  presentViewController(alert, true);
}
