/*
 * Adds a pull-down refresh header and a load-more footer to a ScrollView; both are subviews and
 * also observers of that scroll view. On each scroll the header measures how far the content is
 * pulled past its resting top and, while the user drags, moves between Idle and Pulling. A release
 * in Pulling, or beginRefreshing, grows the top inset by the header's height and runs the action.
 * endRefreshing takes back exactly the inset recorded in insetAdded_ and slides the content home.
 * The footer sits at the content's end, adds its height to the bottom inset while shown, and fires
 * when scrolled fully into view in Idle or when tapped. Both copy their action and keep a strong
 * reference to themselves while it runs, because the action may install a replacement that removes
 * them.
 */
#include "widgets/PullToRefresh.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "foundation/Date.h"
#include "render/Painter.h"
#include "ui/CollectionView.h"
#include "ui/GestureRecognizer.h"
#include "ui/TableView.h"
#include "widgets/ActivityIndicatorView.h"

namespace ui {

namespace {

// Shared by both labels and the arrow's lines.
constexpr Color kTextColor = Color::rgb255(90, 90, 90);
constexpr double kFontSize = 14;
// The arrow or wheel sits this far left of the middle, clear of the texts.
constexpr double kIconOffset = 100;

std::shared_ptr<Label> makeLabel() {
  auto l = std::make_shared<Label>();
  l->setFont(Font::boldSystem(kFontSize));
  l->setTextColor(kTextColor);
  l->setTextAlignment(TextAlignment::Center);
  l->setBackgroundColor(Color::clear());
  return l;
}

// Returns the first direct subview of type T. Because install() removes an earlier one first,
// there is at most one of each kind.
template <class T>
T* findIn(const ScrollView& sv) {
  for (const auto& v : sv.subviews())
    if (auto* t = dynamic_cast<T*>(v.get())) return t;
  return nullptr;
}

// endRefreshing passes a negative delta to take back what startRefreshing added.
void addTopInset(ScrollView& sv, double delta) {
  EdgeInsets in = sv.contentInset();
  in.top += delta;
  sv.setContentInset(in);
}

// The pull arrow: points down; turned up while a release would refresh.
class ArrowView : public View {
 public:
  // A fixed 15×30 arrow. It takes no touches, so drags reach the scroll view.
  ArrowView() : View(Rect{0, 0, 15, 30}) {
    setBackgroundColor(Color::clear());
    setUserInteractionEnabled(false);
  }
  // With 15×30 the shaft runs from y 2 to 27, and the two head strokes go from (2, 21) and (13,
  // 21) to (7.5, 28).
  void drawRect(gfx::Painter& p, const Rect&) override {
    const double w = bounds().width(), h = bounds().height();
    p.drawLine({w / 2, 2}, {w / 2, h - 3}, kTextColor, 2);
    p.drawLine({2, h - 9}, {w / 2, h - 2}, kTextColor, 2);
    p.drawLine({w - 2, h - 9}, {w / 2, h - 2}, kTextColor, 2);
  }
};

}  // namespace

// ---- header ----

std::shared_ptr<RefreshHeader> RefreshHeader::install(ScrollView& sv, std::function<void()> action) {
  // The old header ends its refresh first, so the top inset it added is taken back before it is
  // detached.
  if (RefreshHeader* old = of(sv)) {
    if (old->isRefreshing()) old->endRefreshing();
    sv.removeObserver(old);
    old->removeFromSuperview();
  }
  auto h = std::make_shared<RefreshHeader>(std::move(action));
  // Sits just above the content's origin; place() keeps this frame as the width changes.
  h->setFrame({0, -kHeight, sv.bounds().width(), kHeight});
  // A list shorter than the view can still be pulled.
  sv.setAlwaysBounceVertical(true);
  sv.addSubview(h);
  sv.addObserver(h);
  h->updateAlpha();
  return h;
}

RefreshHeader* RefreshHeader::of(const ScrollView& sv) { return findIn<RefreshHeader>(sv); }

RefreshHeader::RefreshHeader(std::function<void()> action) : action_(std::move(action)) {
  setBackgroundColor(Color::clear());
  setAutoresizingMask(FlexibleWidth);
  setIdentifier("refreshHeader");
  stateLabel_ = makeLabel();
  timeLabel_ = makeLabel();
  addSubview(stateLabel_);
  addSubview(timeLabel_);
  arrow_ = std::make_shared<ArrowView>();
  addSubview(arrow_);
  spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
  addSubview(spinner_);
  setState(RefreshState::Idle);
  // lastUpdated_ is still 0 here, so this shows the never-updated text.
  timeLabel_->setText(lastUpdatedText(fnd::now()));
}

RefreshHeader::~RefreshHeader() = default;

ScrollView* RefreshHeader::scrollView() const { return dynamic_cast<ScrollView*>(superview()); }

void RefreshHeader::layoutSubviews() {
  // The two labels split the 54-point height, 27 each.
  const double w = bounds().width(), half = kHeight / 2;
  stateLabel_->setFrame({0, 0, w, half});
  timeLabel_->setFrame({0, half, w, half});
  // The arrow and the spinner share one centre, kIconOffset left of the middle at half height.
  const Point icon{w / 2 - kIconOffset, half};
  arrow_->setCenter(icon);
  spinner_->sizeToFit();
  spinner_->setCenter(icon);
}

std::string RefreshHeader::lastUpdatedText(double now) const {
  // Zero or less means no refresh has ended with success yet.
  if (lastUpdated_ <= 0) return "最后更新：无记录";
  // Compares start-of-day values, so the date is shown only for an earlier day.
  bool today = fnd::startOfDay(lastUpdated_) == fnd::startOfDay(now);
  return "最后更新：" + fnd::formatDate(lastUpdated_, today ? "HH:mm" : "MM-dd HH:mm");
}

void RefreshHeader::setState(RefreshState s) {
  state_ = s;
  switch (s) {
    case RefreshState::Pulling: stateLabel_->setText("松开立即刷新"); break;
    case RefreshState::Refreshing: stateLabel_->setText("正在刷新数据中..."); break;
    default: stateLabel_->setText("下拉可以刷新"); break;
  }
  const bool refreshing = s == RefreshState::Refreshing;
  arrow_->setHidden(refreshing);
  // Pulling turns the arrow by pi so it points up; every other state uses the identity transform.
  arrow_->setTransform(s == RefreshState::Pulling ? AffineTransform::rotation(std::numbers::pi)
                                                  : AffineTransform{});
  if (refreshing)
    spinner_->startAnimating();
  else
    spinner_->stopAnimating();
  updateAlpha();
}

// Counts how far the content is pulled below its resting top, leaving out the inset this header
// added. Example: a base top inset of 64 and offset.y −100 give 36. While refreshing the inset is
// 118 but baseTop stays 64, so a rest at −118 gives 54.
double RefreshHeader::pulledDistance() const {
  ScrollView* sv = scrollView();
  if (!sv) return 0;
  double baseTop = sv->contentInset().top - insetAdded_;
  return -sv->contentOffset().y - baseTop;
}

void RefreshHeader::updateAlpha() {
  if (!autoAlpha_) return;
  // Example: a pull of 27 gives alpha 0.5; anything beyond 54 stays at 1.
  setAlpha(isRefreshing() ? 1.f : static_cast<float>(std::clamp(pulledDistance() / kHeight, 0.0, 1.0)));
}

void RefreshHeader::setAutomaticallyChangeAlpha(bool on) {
  autoAlpha_ = on;
  // Turning the setting off leaves the header fully opaque.
  if (on)
    updateAlpha();
  else
    setAlpha(1);
}

// Resets the frame only when it differs, which keeps the width equal to the scroll view's after
// rotation or resizing.
void RefreshHeader::place() {
  ScrollView* sv = scrollView();
  if (!sv) return;
  Rect f{0, -kHeight, sv->bounds().width(), kHeight};
  if (f != frame()) setFrame(f);
}

void RefreshHeader::scrollViewDidScroll(ScrollView& sv) {
  // Clears slidingIn_ once the scroll view stops animating, so endRefreshing can tell whether the
  // slide-in is still running.
  if (!sv.isScrollAnimating()) slidingIn_ = false;
  place();
  updateAlpha();
  // The state changes only while the user drags, and never during a refresh.
  if (isRefreshing() || !sv.isDragging()) return;
  const double pulled = pulledDistance();
  // Beyond 54 points pulled, a release would refresh; at 54 or less it goes back to Idle.
  if (state_ == RefreshState::Idle && pulled > kHeight)
    setState(RefreshState::Pulling);
  else if (state_ == RefreshState::Pulling && pulled <= kHeight)
    setState(RefreshState::Idle);
}

void RefreshHeader::scrollViewWillEndDragging(ScrollView&) {
  // Released past the header: the grown inset becomes the resting place of the bounce-back.
  if (state_ == RefreshState::Pulling) startRefreshing(false);
}

void RefreshHeader::scrollViewContentSizeDidChange(ScrollView&) { place(); }

void RefreshHeader::beginRefreshing() { startRefreshing(true); }

// Repeated calls do nothing while refreshing. The state is set before the action runs, so the
// action sees Refreshing.
void RefreshHeader::startRefreshing(bool fromCode) {
  if (isRefreshing()) return;
  auto keep = shared();
  setState(RefreshState::Refreshing);
  if (ScrollView* sv = scrollView()) {
    // Recorded before the inset grows, so pulledDistance already subtracts it if the inset change
    // causes a scroll callback.
    insetAdded_ = kHeight;
    addTopInset(*sv, kHeight);
    // Only a call from code without a drag animates the header into view; after a user's release
    // the bounce-back comes to rest on the grown inset.
    if (fromCode && !sv->isDragging()) {
      Point off = sv->contentOffset();
      sv->setContentOffset({off.x, sv->minimumContentOffset().y}, true);
      // True only if an animation actually started; an offset already at the top starts none.
      slidingIn_ = sv->isScrollAnimating();
    }
  }
  // A copy: the action may install another header, which ends this one.
  auto action = action_;
  // Runs once per refresh start, after the inset has grown.
  if (action) action();
}

void RefreshHeader::endRefreshing(bool refreshed) {
  if (!isRefreshing()) return;
  auto keep = shared();
  // With refreshed false the old time stays, but the text is still rebuilt against now, so "today"
  // may turn into a date.
  if (refreshed) lastUpdated_ = fnd::now();
  timeLabel_->setText(lastUpdatedText(fnd::now()));
  ScrollView* sv = scrollView();
  // The added amount is saved and cleared before setState, so the alpha and pull measures no
  // longer count it.
  double added = insetAdded_;
  insetAdded_ = 0;
  setState(RefreshState::Idle);
  // A reply that comes before the slide-in is done (even before its first step) stops it, or
  // the content would come to rest with the header open.
  const bool sliding = slidingIn_ && sv && sv->isScrollAnimating();
  slidingIn_ = false;
  if (!sv) return;
  // Takes back exactly what startRefreshing added, leaving any other inset changes in place.
  addTopInset(*sv, -added);
  Point off = sv->contentOffset();
  const double top = sv->minimumContentOffset().y;
  // Animates back only when the content sits above the new top (the header still open) or the
  // slide-in is still running; during a drag the user keeps control. Example: top −64 and offset
  // −118 move to −64, while offset 200 stays.
  if (!sv->isDragging() && (off.y < top || sliding)) sv->setContentOffset({off.x, std::max(off.y, top)}, true);
  updateAlpha();
}

// ---- footer ----

std::shared_ptr<RefreshFooter> RefreshFooter::install(ScrollView& sv, std::function<void()> action) {
  // The old footer gives back its bottom inset before it is removed.
  if (RefreshFooter* old = of(sv)) {
    old->setInsetAdded(0);
    sv.removeObserver(old);
    old->removeFromSuperview();
  }
  auto f = std::make_shared<RefreshFooter>(std::move(action));
  sv.addSubview(f);
  sv.addObserver(f);
  // place() puts the footer under the content first; setInsetAdded needs the superview, so it runs
  // after addSubview.
  f->place();
  f->setInsetAdded(f->isHidden() ? 0 : kHeight);
  return f;
}

RefreshFooter* RefreshFooter::of(const ScrollView& sv) { return findIn<RefreshFooter>(sv); }

RefreshFooter::RefreshFooter(std::function<void()> action) : action_(std::move(action)) {
  setBackgroundColor(Color::clear());
  setAutoresizingMask(FlexibleWidth);
  setIdentifier("refreshFooter");
  titles_[0] = "点击或上拉加载更多";
  titles_[1] = "正在加载更多的数据...";
  titles_[2] = "已经全部加载完毕";
  stateLabel_ = makeLabel();
  stateLabel_->setUserInteractionEnabled(false);
  addSubview(stateLabel_);
  spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
  addSubview(spinner_);
  // The action captures this directly, and the token check stops the call if the footer has gone.
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->addAction([token = lifetimeToken(), this](GestureRecognizer& g) {
    // Fires only when the tap ends, not on the earlier recognizer states.
    if (!token.expired() && g.state() == GestureState::Ended) tapped();
  });
  addGestureRecognizer(tap);
  setState(RefreshState::Idle);
}

RefreshFooter::~RefreshFooter() = default;

ScrollView* RefreshFooter::scrollView() const { return dynamic_cast<ScrollView*>(superview()); }

namespace {
// Idle and Pulling share slot 0; the footer shows no separate pulling text.
int titleSlot(RefreshState s) {
  switch (s) {
    case RefreshState::Refreshing: return 1;
    case RefreshState::NoMoreData: return 2;
    default: return 0;
  }
}
}  // namespace

void RefreshFooter::setTitle(std::string text, RefreshState s) {
  titles_[titleSlot(s)] = std::move(text);
  // The label changes only if the title's slot is the one currently shown.
  if (titleSlot(s) == titleSlot(state_)) stateLabel_->setText(titles_[titleSlot(s)]);
}

std::string RefreshFooter::title(RefreshState s) const { return titles_[titleSlot(s)]; }

void RefreshFooter::setStateLabelFont(const Font& f) {
  stateLabel_->setFont(f);
  setNeedsLayout();
}

void RefreshFooter::setStateLabelTextColor(const Color& c) { stateLabel_->setTextColor(c); }

void RefreshFooter::setState(RefreshState s) {
  // The footer has no Pulling state; a request for it becomes Idle.
  state_ = s == RefreshState::Pulling ? RefreshState::Idle : s;
  stateLabel_->setText(titles_[titleSlot(state_)]);
  if (state_ == RefreshState::Refreshing)
    spinner_->startAnimating();
  else
    spinner_->stopAnimating();
  setNeedsLayout();
}

void RefreshFooter::layoutSubviews() {
  const double w = bounds().width(), h = bounds().height();
  stateLabel_->setFrame({0, 0, w, h});
  spinner_->sizeToFit();
  double textWidth = stateLabel_->sizeThatFits({w, h}).width;
  // The spinner sits 20 points left of the centred text's left edge. Example: w 320 and text width
  // 120 give a centre x of 160 − 60 − 20 = 80.
  spinner_->setCenter({w / 2 - textWidth / 2 - 20, h / 2});
}

void RefreshFooter::place() {
  ScrollView* sv = scrollView();
  if (!sv) return;
  // The top of the footer is the content's height, so it hangs just below the content.
  Rect f{0, sv->contentSize().height, sv->bounds().width(), kHeight};
  if (f != frame()) setFrame(f);
}

// Applies only the difference from what was added before, so repeated calls change nothing.
// Example: going from 44 to 0 takes 44 off the bottom inset. Without a scroll view nothing
// changes, insetAdded_ included.
void RefreshFooter::setInsetAdded(double v) {
  ScrollView* sv = scrollView();
  if (!sv || v == insetAdded_) return;
  EdgeInsets in = sv->contentInset();
  in.bottom += v - insetAdded_;
  insetAdded_ = v;
  sv->setContentInset(in);
}

void RefreshFooter::setHidden(bool h) {
  // Hiding and showing also keep the bottom inset in step.
  View::setHidden(h);
  setInsetAdded(h ? 0 : kHeight);
}

void RefreshFooter::beginRefreshing() {
  // Only Refreshing blocks this call, so code may start a load from NoMoreData; taps and scrolling
  // require Idle.
  if (state_ == RefreshState::Refreshing) return;
  auto keep = shared();
  setState(RefreshState::Refreshing);
  auto action = action_;
  if (action) action();
}

void RefreshFooter::endRefreshing() {
  // Only a refresh ends here; NoMoreData stays until resetNoMoreData().
  if (state_ == RefreshState::Refreshing) setState(RefreshState::Idle);
}

// Works from any state, Idle included.
void RefreshFooter::endRefreshingWithNoMoreData() { setState(RefreshState::NoMoreData); }

void RefreshFooter::resetNoMoreData() {
  if (state_ == RefreshState::NoMoreData) setState(RefreshState::Idle);
}

void RefreshFooter::tapped() {
  // Taps load only in Idle and only while the footer is shown.
  if (state_ == RefreshState::Idle && !isHidden()) beginRefreshing();
}

namespace {
bool headerRefreshing(const ScrollView& sv) {
  RefreshHeader* h = RefreshHeader::of(sv);
  return h && h->isRefreshing();
}
// Compares the content with the bounds alone, insets not counted.
bool contentTaller(const ScrollView& sv) { return sv.contentSize().height > sv.bounds().height(); }
}  // namespace

void RefreshFooter::checkReachedEnd(ScrollView& sv) {
  if (state_ != RefreshState::Idle || isHidden() || !action_) return;
  // Fully in view above the bottom inset the footer did not add.
  double visibleBottom = sv.contentOffset().y + sv.bounds().height() - (sv.contentInset().bottom - insetAdded_);
  // The 0.5 allows for fractional offsets that stop just short of the end.
  if (visibleBottom + 0.5 < frame().maxY()) return;
  beginRefreshing();
}

void RefreshFooter::scrollViewDidScroll(ScrollView& sv) {
  place();
  // Only the user's scrolling loads more; a list shorter than the view waits for the drag to end,
  // so pulling the header down does not load more too.
  if ((sv.isDragging() || sv.isDecelerating()) && contentTaller(sv)) checkReachedEnd(sv);
}

void RefreshFooter::scrollViewWillEndDragging(ScrollView& sv) {
  // A short list is checked only on release, and not while the header refreshes.
  if (contentTaller(sv) || headerRefreshing(sv)) return;
  // A release with the content pulled below its top was aimed at the header, so nothing loads.
  if (sv.contentOffset().y + 0.5 < sv.minimumContentOffset().y) return;  // pulled down, not up
  checkReachedEnd(sv);
}

// A new content size moves the footer and counts the rows again.
void RefreshFooter::scrollViewContentSizeDidChange(ScrollView&) {
  place();
  hideWhileEmpty();
}

void RefreshFooter::setAutomaticallyHidden(bool on) {
  autoHidden_ = on;
  hideWhileEmpty();
}

namespace {
// Rows of a table or items of a collection view; none for another kind of list.
std::optional<int> rowsOf(ScrollView& sv) {
  // Sums the rows of every section, or the items of every section for a collection view.
  int rows = 0;
  if (auto* table = dynamic_cast<TableView*>(&sv)) {
    for (int s = 0, n = table->numberOfSections(); s < n; ++s) rows += table->numberOfRowsInSection(s);
    return rows;
  }
  if (auto* collection = dynamic_cast<CollectionView*>(&sv)) {
    for (int s = 0, n = collection->numberOfSections(); s < n; ++s) rows += collection->numberOfItemsInSection(s);
    return rows;
  }
  return std::nullopt;
}
}  // namespace

void RefreshFooter::hideWhileEmpty() {
  ScrollView* sv = scrollView();
  // Does nothing unless automatic hiding is on; a list of another kind keeps its current
  // visibility.
  if (!autoHidden_ || !sv) return;
  // setHidden also gives back or adds the footer's bottom inset.
  if (auto rows = rowsOf(*sv)) setHidden(*rows == 0);
}

}  // namespace ui
