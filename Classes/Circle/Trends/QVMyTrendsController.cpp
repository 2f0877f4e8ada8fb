/*
 * Shows one user's posts, split by circle. The header shows the avatar, name and sex, taken from
 * local storage and the account on one's own page and from pn_, pp_ and psex_ otherwise. The
 * user's circles are loaded, then a tab bar and a paging view are built with one
 * QVUserInfoController child per circle, all kept in the same order. Each child's view is added
 * only when its page is first reached. A child list's scroll moves the fixed background scroll
 * view, and that offset fades in the navigation bar.
 */
#include "Circle/Trends/QVMyTrendsController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Circle/Feed/QVCirclePager.h"
#include "Circle/Model/QVCircleModel.h"
#include "Circle/Trends/QVMyTrendsHeaderView.h"
#include "Circle/Trends/QVUserInfoController.h"
#include "Core/QVAccount.h"
#include "Core/QVOwnAvatar.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Mine/QVMineEntry.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

namespace {

constexpr ui::Color kTrendsBar = ui::Color::hex(0xebebeb);  // the bar, its alpha following the header

// The background's top inset; at rest its content offset is -64, which puts the header's frame at
// y -64 at the top of the screen.
constexpr double kInsetTop = 64;
// The highest background offset; listDidScroll pins the header there once it is collapsed.
constexpr double kCollapsed = 80;
// The background offset above which the bar starts to fade in; see scrollViewDidScroll for the
// numbers.
constexpr double kFadeStart = 22;

ui::Color barColour(double alpha) {
  return kTrendsBar.withAlpha(float(alpha));
}

}  // namespace

QVMyTrendsController::QVMyTrendsController() = default;
QVMyTrendsController::~QVMyTrendsController() = default;

// True only when this page is in the navigation stack, is not its first entry, and the controller
// just below it passes QVIsMineTab; with no navigation controller the answer is false.
bool QVMyTrendsController::isOwnPage() const {
  auto nav = navigationController();
  if (!nav) return false;
  const auto& stack = nav->viewControllers();
  auto it = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
  if (it == stack.begin() || it == stack.end()) return false;
  return QVIsMineTab(std::prev(it)->get());
}

// setupdefault must build the header before loadTitleData can place the failure or empty view
// below it, and button_ must exist before setBackImage uses it.
void QVMyTrendsController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setExtendsUnderTopBar(true);
  setAutomaticallyAdjustsScrollViewInsets(false);
  view()->setBackgroundColor(QVPalette::kBackground);
  setupdefault();
  button_ = std::make_shared<ui::Button>(ui::Rect{0, 0, 10, 20});
  button_->setIdentifier("button");
  button_->addTarget(this, &QVMyTrendsController::popVC, ui::ControlEvents::TouchUpInside);
  setBackImage("ic_top_return_white");
  loadTitleData();
}

// Replaces the left bar item on each call; scrollViewDidScroll calls this on every background
// scroll to switch between the white and the dark arrow.
void QVMyTrendsController::setBackImage(const char* name) {
  button_->setBackgroundImage(ui::Image::named(name));
  navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(button_));
}

// The background cannot be dragged; only listDidScroll moves it. Its content is 82 taller than the
// view, which gives it room to go up to kCollapsed.
void QVMyTrendsController::setupdefault() {
  const ui::Rect b = view()->bounds();
  const double W = b.width(), H = b.height();
  bgScrollView_ = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, W, H});
  bgScrollView_->setIdentifier("bgScrollView");
  bgScrollView_->setScrollEnabled(false);
  bgScrollView_->setContentSize({W, H + 82});
  bgScrollView_->setContentInset({kInsetTop, 0, 0, 0});
  bgScrollView_->setContentOffset({0, -kInsetTop});
  view()->addSubview(bgScrollView_);

  headerView_ = QVMyTrendsHeaderView::createMyTrendsHeaderView();
  // Falls back to a bare header when the interface load gives nothing, so the outlets below are
  // simply empty.
  if (!headerView_) headerView_ = std::make_shared<QVMyTrendsHeaderView>();
  headerView_->setFrame({0, -kInsetTop, W, 210});
  bgScrollView_->addSubview(headerView_);
  fillHeader();
}

// The outlets are weak and each one is checked, so a header without one of them still gets the
// rest.
void QVMyTrendsController::fillHeader() {
  auto icon = headerView_->userIconImageView.lock();
  auto name = headerView_->userNameLabel.lock();
  auto sex = headerView_->userSexImageView.lock();
  if (icon) {
    icon->setBorderWidth(1);
    icon->setBorderColor(ui::Color::white());
    icon->setClipsToBounds(true);
  }
  const auto placeholder = ui::Image::named("ic_circle_default avatar");
  if (isOwnPage()) {
    auto account = QVAccount::accountFromSandBox();
    if (icon) {
      // A picture held locally is used first; otherwise the portrait path is loaded from the image
      // host.
      if (auto kept = QVOwnAvatar::picture())
        icon->setImage(kept);
      else
        net::setImageWithURL(icon, net::imageHost() + QVOwnAvatar::portrait() + "!portrait", placeholder);
    }
    auto& defaults = fnd::UserDefaults::standard();
    std::string shown = defaults.stringForKey("user_name").value_or("");
    if (shown.empty() && account) shown = account->user_name;
    // The stored name comes first, then the account's name, and "未完善" when both are empty.
    if (name) name->setText(shown.empty() ? "未完善" : shown);
    // The stored sex is kept as text; a missing or non-numeric value parses to 0 and gives the
    // woman icon, and any other number gives the man icon.
    const int ownSex = int(std::strtol(defaults.stringForKey("sex").value_or("0").c_str(), nullptr, 10));
    if (sex) sex->setImage(ui::Image::named(ownSex != 0 ? "ic_circle_man" : "ic_circle_woman"));
    return;
  }
  if (name) name->setText(pn_);
  if (icon) net::setImageWithURL(icon, net::imageHost() + pp_ + "!portrait", placeholder);
  if (sex) sex->setImage(ui::Image::named(psex_ != 0 ? "ic_circle_man" : "ic_circle_woman"));
}

// Each call, including the retry from the failure view, hides that view first and shows the
// indicator. The reply then leads to one of four ends: refused, no list, an empty list or a list
// of circles.
void QVMyTrendsController::loadTitleData() {
  if (loadFailedView_) loadFailedView_->setHidden(true);
  ui::GifIndicator::show();
  const fnd::Json params = {{"token", QVAccount::currentToken()}, {"user_id", userid_}};
  // A weak pointer keeps the request from holding a popped page alive. The indicator is still
  // dismissed even when the page is gone.
  std::weak_ptr<QVMyTrendsController> weakSelf = sharedAs<QVMyTrendsController>();
  QVHTTPSessionManager::GETWithPath(
      kCirclesPath, params, true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        ui::GifIndicator::dismiss();
        auto self = weakSelf.lock();
        if (!self) return;
        // A refusal is not "no circles": the header stays with the server's word.
        if (!QVReplyStatus::succeeded(reply)) {
          QVReplyStatus::showError(reply, QVCirclePager::kNetworkFailure);
          return self->showLoadFailed(QVLoadFailure::said(&reply, QVCirclePager::kNetworkFailure));
        }
        // No list is no proof of no posts: the header stays alone, as after a dropped connection.
        const fnd::Json* circles = QVListReply::rows(reply);
        if (!circles) {
          ui::ProgressHUD::showError(QVCirclePager::kNetworkFailure, ui::ProgressHUDMaskType::Black);
          return self->showLoadFailed(QVCirclePager::kNetworkFailure);
        }
        // Only a usable list removes the failure view for good; the other outcomes keep or replace
        // it.
        if (self->loadFailedView_) {
          self->loadFailedView_->removeFromSuperview();
          self->loadFailedView_.reset();
        }
        // An empty list shows the empty view, and no tabs or pager are built.
        self->titleArray_ = QVMineTitle::arrayFromJson(*circles);
        if (self->titleArray_.empty())
          self->showEmptyView();
        else
          self->reloadData();
      },
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        ui::GifIndicator::dismiss();
        ui::ProgressHUD::showError(QVCirclePager::kNetworkFailure, ui::ProgressHUDMaskType::Black);
        if (auto self = weakSelf.lock()) self->showLoadFailed(QVCirclePager::kNetworkFailure);
      });
}

// Any earlier failure view is replaced, not stacked. It sits at y 194, below the header and the
// tab bar, and its retry calls loadTitleData only while the page is alive.
void QVMyTrendsController::showLoadFailed(const std::string& said) {
  if (loadFailedView_) loadFailedView_->removeFromSuperview();
  const ui::Rect b = view()->bounds();
  std::weak_ptr<QVMyTrendsController> weakSelf = sharedAs<QVMyTrendsController>();
  loadFailedView_ = QVLoadFailure::makeView({0, 194, b.width(), b.height() - 194}, said,
                                            fnd::weakly(weakSelf, &QVMyTrendsController::loadTitleData));
  loadFailedView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  view()->addSubview(loadFailedView_);
}

void QVMyTrendsController::showEmptyView() {
  const ui::Rect b = view()->bounds();
  const double W = b.width(), H = b.height();
  emptyView_ = std::make_shared<ui::View>(ui::Rect{0, 194, W, H - 194});
  emptyView_->setIdentifier("emptyView");
  emptyView_->setBackgroundColor(QVPalette::kBackground);
  auto label = std::make_shared<ui::Label>(ui::Rect{0, (H - 194) / 2 - 40, W, 30});
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setFont(ui::Font::system(16));
  label->setTextColor(QVPalette::kTextSecondary);
  auto account = QVAccount::accountFromSandBox();
  // Both ids are compared as decimal text, so a missing account always counts as someone else's
  // page.
  const bool own = account && std::to_string(account->user_id) == std::to_string(userid_);
  label->setText(own ? "您还没有发布过健康动态 ~" : "TA还没有发布过健康动态 ~");
  emptyView_->addSubview(label);
  view()->addSubview(emptyView_);
}

// The order matters. The pager must exist before the children set its content size, and the
// children must exist before the first one's view is added.
void QVMyTrendsController::reloadData() {
  setupContentsScrollView();
  setupAllChildVces();
  setupTitlesSccrollView();
  setupDefaultSetting();
}

void QVMyTrendsController::setupContentsScrollView() {
  const ui::Rect b = view()->bounds();
  // The pager starts at y 190, just under the 40-point tab bar at y 150.
  contentsScrollView_ = std::make_shared<ui::ScrollView>(ui::Rect{0, 190, b.width(), b.height() - 64});
  contentsScrollView_->setIdentifier("contentsScrollView");
  contentsScrollView_->setPagingEnabled(true);
  contentsScrollView_->setShowsHorizontalScrollIndicator(false);
  contentsScrollView_->setDelegate(this);
  bgScrollView_->addSubview(contentsScrollView_);
}

// One child per circle, in titleArray_ order, so child k belongs to tab k and page k. With 3
// circles on a 375-wide view the pager's content is 1125 wide.
void QVMyTrendsController::setupAllChildVces() {
  std::weak_ptr<QVMyTrendsController> weakSelf = sharedAs<QVMyTrendsController>();
  for (const auto& title : titleArray_) {
    auto list = std::make_shared<QVUserInfoController>();
    list->setCid(title->cid);
    list->setUserid(userid_);
    std::weak_ptr<QVUserInfoController> weakList = list;
    // Each child's list offset is passed on to listDidScroll, and only while both the page and
    // that child are alive.
    list->setContentOffsetBlock([weakSelf, weakList](int y) {
      auto self = weakSelf.lock();
      auto list = weakList.lock();
      if (self && list) self->listDidScroll(*list, y);
    });
    addChildViewController(list);
  }
  contentsScrollView_->setContentSize({view()->bounds().width() * double(titleArray_.size()), 0});
}

void QVMyTrendsController::setupTitlesSccrollView() {
  titlesScrollView_ = std::make_shared<ui::ScrollView>(ui::Rect{0, 150, view()->bounds().width(), 40});
  titlesScrollView_->setIdentifier("titlesScrollView");
  titlesScrollView_->setBackgroundColor(ui::Color::white());
  titlesScrollView_->setShowsHorizontalScrollIndicator(false);
  titlesScrollView_->setShowsVerticalScrollIndicator(false);
  titlesScrollView_->setDelegate(this);
  for (std::size_t i = 0; i < titleArray_.size(); ++i) {
    // Tab i sits at x = i × kTitleWidth. Its tag i is what buttonClick turns into a page offset.
    auto title = std::make_shared<ui::Button>(ui::Rect{kTitleWidth * double(i), 0, kTitleWidth, 40});
    title->setTag(int(i));
    title->setTitle(titleArray_[i]->cn);
    title->titleLabel()->setFont(ui::Font::system(14));
    title->setTitleColor(QVPalette::kTextSecondary, ui::ControlState::Normal);
    // The disabled state is the selected one: selectButton disables the chosen tab, which turns it
    // accent-coloured and makes it untappable.
    title->setTitleColor(QVPalette::kAccent, ui::ControlState::Disabled);
    title->addTarget(this, &QVMyTrendsController::buttonClick, ui::ControlEvents::TouchUpInside);
    titlesScrollView_->addSubview(title);
    if (i == 0) selectButton(title.get());
  }
  titlesScrollView_->setContentSize({kTitleWidth * double(titleArray_.size()), 0});
  bgScrollView_->addSubview(titlesScrollView_);
}

// Only the first child's view is added here; pagerDidStop adds the others when their page is
// reached.
void QVMyTrendsController::setupDefaultSetting() {
  if (childViewControllers().empty()) return;
  const auto& first = childViewControllers().front();
  first->view()->setFrame(contentsScrollView_->bounds());
  contentsScrollView_->addSubview(first->view());
}

void QVMyTrendsController::selectButton(ui::Button* button) {
  if (!button) return;
  if (auto previous = selectedButton_.lock()) previous->setEnabled(true);
  button->setEnabled(false);
  // shared_from_this needs the button to be owned by a shared_ptr, as each tab built in
  // setupTitlesSccrollView is.
  selectedButton_ = std::static_pointer_cast<ui::Button>(button->shared_from_this());
}

void QVMyTrendsController::buttonClick(ui::Button* sender) {
  if (!sender || !contentsScrollView_) return;
  // Page k's offset is k times the pager's width, e.g. tag 2 at width 375 gives 750. The
  // animation's end reaches pagerDidStop, which adds that page's view.
  const double x = double(sender->tag()) * contentsScrollView_->bounds().width();
  contentsScrollView_->setContentOffset({x, contentsScrollView_->contentOffset().y}, true);
  selectButton(sender);
}

void QVMyTrendsController::pagerDidStop() {
  if (!contentsScrollView_ || !titlesScrollView_) return;
  const double width = contentsScrollView_->bounds().width();
  if (width <= 0) return;
  const auto& titles = titlesScrollView_->subviews();
  std::vector<ui::Button*> buttons;
  for (const auto& v : titles)
    if (auto* b = dynamic_cast<ui::Button*>(v.get())) buttons.push_back(b);
  // The page index is the floor of offset / width, e.g. 750 / 375 gives 2. The result is checked
  // against both the tab count and the child count.
  const auto k = std::size_t(std::max(0.0, std::floor(contentsScrollView_->contentOffset().x / width)));
  if (k >= buttons.size() || k >= childViewControllers().size()) return;
  selectButton(buttons[k]);
  // Centre the tab, within the bar's range; a bar narrower than its content never goes below 0.
  const double maxX = std::max(0.0, titlesScrollView_->contentSize().width - titlesScrollView_->bounds().width());
  // The tab's centre is moved to the middle of the width, e.g. midX 300 at width 375 asks for
  // 112.5, then clamped into [0, maxX].
  const double x = std::clamp(buttons[k]->frame().midX() - width / 2, 0.0, maxX);
  titlesScrollView_->setContentOffset({x, titlesScrollView_->contentOffset().y}, true);
  const auto& child = childViewControllers()[k];
  auto childView = child->view();
  // A child's view is added once, at x = k × width, the first time its page is reached.
  if (!childView->superview()) {
    const ui::Rect pager = contentsScrollView_->bounds();
    childView->setFrame({double(k) * pager.width(), 0, pager.width(), pager.height()});
    contentsScrollView_->addSubview(childView);
  }
}

// A swipe ends in deceleration; a tap on a tab ends in a scroll animation. Both settle the page.
void QVMyTrendsController::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
  if (scrollView == contentsScrollView_.get()) pagerDidStop();
}

void QVMyTrendsController::scrollViewDidEndScrollingAnimation(ui::ScrollView* scrollView) {
  if (scrollView == contentsScrollView_.get() || scrollView == titlesScrollView_.get()) pagerDidStop();
}

// A negative list offset, from pulling the list down, is ignored. Otherwise the background follows
// with offset y - 64, e.g. y 100 gives 36. Past kCollapsed, reached when y is above 144, it is
// pinned at 80 and the list's table moves to y 0.
void QVMyTrendsController::listDidScroll(QVUserInfoController& list, int y) {
  if (y < 0 || !bgScrollView_) return;
  bgScrollView_->setContentOffset({0, double(y) - kInsetTop});
  if (bgScrollView_->contentOffset().y > kCollapsed) {
    bgScrollView_->setContentOffset({0, kCollapsed});
    const ui::Rect b = view()->bounds();
    auto table = list.tableView();
    table->setFrame({table->frame().x(), 0, b.width(), b.height() - 110});
  }
}

// Past 22 the bar's alpha is (Y - 22) / 64, capped at 1, e.g. Y 54 gives 0.5 and header alpha 0.4.
// Above 0.9, reached at Y 79.6 or more, the title and the dark arrow appear. At 22 or below, the
// title is cleared and the header is opaque.
void QVMyTrendsController::scrollViewDidScroll(ui::ScrollView* scrollView) {
  if (scrollView != bgScrollView_.get()) return;
  auto nav = navigationController();
  if (!nav) return;
  const auto& bar = nav->navigationBar();
  const double Y = scrollView->contentOffset().y;
  if (Y > kFadeStart) {
    const double a = std::min(1.0, (Y - kFadeStart) / 64);
    bar->setOverlayColor(barColour(a));
    bar->setTintColor(barColour(a));
    if (headerView_) headerView_->setAlpha(float(0.9 - a));
    if (a > 0.9) {
      setTitle("TA的动态");
      setBackImage("ic_top_return");
    } else {
      setBackImage("ic_top_return_white");
    }
  } else {
    setTitle("");
    if (headerView_) headerView_->setAlpha(1);
    bar->setOverlayColor(barColour(0));
  }
}

void QVMyTrendsController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The delegates are set again on each appearance, since viewWillDisappear clears the
  // background's delegate.
  if (bgScrollView_) bgScrollView_->setDelegate(this);
  if (titlesScrollView_) titlesScrollView_->setDelegate(this);
  if (auto nav = navigationController()) {
    nav->navigationBar()->setTranslucent(true);
    // The bar's own background is hidden so the header shows through until scrollViewDidScroll
    // adds the overlay.
    if (const auto& background = nav->navigationBar()->backgroundView()) background->setAlpha(0);
  }
}

void QVMyTrendsController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // Without the delegate, scrolling while the page is hidden no longer restyles the bar; the
  // shared bar's overlay and background are then restored for other pages.
  if (bgScrollView_) bgScrollView_->setDelegate(nullptr);
  if (auto nav = navigationController()) {
    nav->navigationBar()->resetOverlay();
    if (const auto& background = nav->navigationBar()->backgroundView()) background->setAlpha(1);
  }
}

void QVMyTrendsController::popVC() {
  if (auto nav = navigationController()) nav->popViewController(true);
}
