/*
 * Runs the health-circle tab. It fetches the list of circles, then builds a title bar with one
 * button per circle above a paging scroll view that holds one feed controller per circle; each
 * feed's view is added only when its page is first shown. A title tap scrolls the contents with
 * animation, and the end of that scroll, or of a swipe, sets the chosen circle, centres the title
 * bar and shows the page. circle_id_ and ti_ hold the chosen circle for the publish page. A failed
 * fetch on an empty page leaves a retry view, and the next appearance asks again. The notice
 * banner lives in the navigation controller's view and the round publish button on the key window,
 * so appearance, disappearance and the destructor put them up and take them down.
 */
#include "Circle/QVHealthCircleController.h"

#include "Circle/Feed/QVCirclePager.h"
#include "Circle/Feed/QVHealthBasicController.h"
#include "Circle/Feed/QVNotiListController.h"
#include "Circle/Feed/QVNotiView.h"
#include "Circle/Model/QVCircleModel.h"
#include "Circle/QVPulishController.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Mine/QVMineEntry.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace {
constexpr ui::Color kChosenSegment = ui::Color::hex(0xffba00);   // the chosen segment's title
constexpr ui::Color kPublishOutline = ui::Color::hex(0xae93ec);  // the outline of the publish button

// User-defaults key of the pending notice count: read at each appearance and banner, zeroed by a
// banner tap.
constexpr const char* kCounterKey = "discoverySumCount";
// Index of this page's tab among the tab bar controller's view controllers.
constexpr int kCircleTab = 1;

}  // namespace

// The controller's own title; the navigation item gets "健康圈" in setupdefault.
QVHealthCircleController::QVHealthCircleController() { setTitle("圈子"); }

// The banner sits in the navigation controller's view and the publish button on the key window,
// neither inside this page's view, so both are taken out here.
QVHealthCircleController::~QVHealthCircleController() {
  if (auto publish = publishBtnView_.lock()) publish->removeFromSuperview();
  if (notiView_) notiView_->removeFromSuperview();
}

// ---- Loading ----

void QVHealthCircleController::viewDidLoad() {
  // Asks for the circles before bgview_ exists; circlesFailed makes no retry view while bgview_ is
  // null.
  getCircleData();
  setupdefault();
  std::weak_ptr<QVHealthCircleController> weakSelf = sharedAs<QVHealthCircleController>();
  // Each "pushNotification" slides the banner in; the observer holds the page weakly and the token
  // is kept in pushObservation_.
  pushObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
      "pushNotification",
      fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification&) { self->Circlenotification(); }));
}

void QVHealthCircleController::setupdefault() {
  navigationItem().setTitle("健康圈");
  view()->setBackgroundColor(QVPalette::kTabBackground);
  const ui::Size screen = ui::Application::screenSize();
  // bgview_ holds every content view and is what the banner shifts down by kBannerHeight.
  bgview_ = std::make_shared<ui::View>(ui::Rect{0, 0, screen.width, screen.height});
  bgview_->setIdentifier("bgview");
  view()->addSubview(bgview_);
}

void QVHealthCircleController::getCircleData() {
  // loadingCircles_ keeps the retry tap and viewWillAppear from starting a second fetch while this
  // one runs.
  loadingCircles_ = true;
  if (loadFailedView_) loadFailedView_->setHidden(true);
  ui::GifIndicator::show();
  std::weak_ptr<QVHealthCircleController> weakSelf = sharedAs<QVHealthCircleController>();
  auto failed = fnd::weakly(weakSelf, &QVHealthCircleController::circlesFailed);
  QVHTTPSessionManager::GETWithPath(
      kCirclePath, {{"token", QVAccount::currentToken()}}, true, true, true,
      [weakSelf, failed](const net::TaskPtr&, const fnd::Json& reply) {
        ui::GifIndicator::dismiss();
        if (!QVReplyStatus::succeeded(reply)) {
          QVReplyStatus::showError(reply, QVCirclePager::kNetworkFailure);
          // A refusal shows the reply's error, then hands its message, or the network text, to
          // circlesFailed.
          return failed(QVLoadFailure::said(&reply, QVCirclePager::kNetworkFailure));
        }
        const fnd::Json* list = QVListReply::rows(reply);
        auto circles = list ? QVCircleModel::arrayFromJson(*list) : std::vector<std::shared_ptr<QVCircleModel>>{};
        // A record without its id names no circle: a feed for it would ask for circle 0 for good.
        std::erase_if(circles, [](const auto& c) { return !c || c->cid <= 0; });
        // A list with no usable circle counts as a failure with the network text.
        if (circles.empty()) {
          ui::ProgressHUD::showError(QVCirclePager::kNetworkFailure, ui::ProgressHUDMaskType::Dark);
          return failed(QVCirclePager::kNetworkFailure);
        }
        // The reply is acted on only while the page lives; both failure paths go through the
        // weakly bound circlesFailed too.
        auto self = weakSelf.lock();
        if (!self) return;
        self->loadingCircles_ = false;
        self->circlesFailed_ = false;
        if (self->loadFailedView_) {
          self->loadFailedView_->removeFromSuperview();
          self->loadFailedView_.reset();
        }
        // The new list replaces the old before the views are built from it.
        self->titilesArray_ = std::move(circles);
        self->reloadData();
        // The remembered circleID_ is chosen when it is in the list, otherwise the first circle.
        // Example: circles 4, 7, 9 with circleID_ 7 give circle_id_ 7 and that circle's ti.
        std::shared_ptr<QVCircleModel> first = self->titilesArray_.front();
        for (const auto& circle : self->titilesArray_)
          if (circle->cid == self->circleID_) {
            first = circle;
            break;
          }
        self->circle_id_ = first->cid;
        self->ti_ = first->ti;
      },
      [failed](const net::TaskPtr&, const net::Error&) {
        ui::ProgressHUD::showError(QVCirclePager::kNetworkFailure, ui::ProgressHUDMaskType::Dark);
        ui::GifIndicator::dismiss();
        failed(QVCirclePager::kNetworkFailure);
      });
}

void QVHealthCircleController::circlesFailed(const std::string& said) {
  // Both flags let viewWillAppear ask again once no fetch is running.
  circlesFailed_ = true;
  loadingCircles_ = false;
  // Circles already on screen stay; a retry view is made only for an empty page that has its
  // bgview_.
  if (!titilesArray_.empty() || !bgview_) return;
  if (loadFailedView_) loadFailedView_->removeFromSuperview();
  std::weak_ptr<QVHealthCircleController> weakSelf = sharedAs<QVHealthCircleController>();
  // Each failure replaces the old retry view; its tap asks again unless a fetch is running.
  loadFailedView_ = QVLoadFailure::makeView(bgview_->bounds(), said, fnd::weakly(weakSelf, [](const auto& self) {
    if (!self->loadingCircles_) self->getCircleData();
  }));
  loadFailedView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  bgview_->addSubview(loadFailedView_);
}

// ---- Building ----

void QVHealthCircleController::reloadData() {
  // Order matters: the contents view and the feeds come before the title bar, and
  // setupDefaultSetting needs both scroll views and the buttons.
  setupContentsScrollView();
  setupAllChildVces();
  setupTitlesSccrollView();
  // The buttons are rebuilt from the list. Button i sits at x = 8 + 108·i, is 100 wide, and
  // carries its index as the tag that buttonClick reads.
  titleButtons_.clear();
  std::weak_ptr<QVHealthCircleController> weakSelf = sharedAs<QVHealthCircleController>();
  for (std::size_t i = 0; i < titilesArray_.size(); ++i) {
    const auto& circle = *titilesArray_[i];
    auto b = std::make_shared<ui::Button>(ui::Rect{8 + 108.0 * double(i), 7, 100, 60});
    b->setTag(int(i));
    b->setIdentifier("titleButton" + std::to_string(i));
    b->setTitle(circle.cn);
    b->titleLabel()->setFont(ui::Font::system(15));
    b->setTitleColor(QVPalette::kTextOnFill, ui::ControlState::Normal);
    // The chosen button is the disabled one: its title takes kChosenSegment and it ignores taps.
    b->setTitleColor(kChosenSegment, ui::ControlState::Disabled);
    const auto placeholder = ui::Image::named("jiankanquan");
    net::setBackgroundImageWithURL(b, net::imageHost() + circle.image, ui::ControlState::Normal, placeholder);
    net::setBackgroundImageWithURL(b, net::imageHost() + circle.image, ui::ControlState::Disabled, placeholder);
    b->addTarget(weakSelf, &QVHealthCircleController::buttonClick, ui::ControlEvents::TouchUpInside);
    titlesScrollView_->addSubview(b);
    titleButtons_.push_back(b);
  }
  if (!titleButtons_.empty()) {
    // The first button starts chosen; setupDefaultSetting may move the choice to circleID_'s
    // button.
    titleButtons_[0]->setEnabled(false);
    titleButtons_[0]->titleLabel()->setTextColor(kChosenSegment);
    selectedButton_ = titleButtons_[0];
  }
  const double n = double(titilesArray_.size());
  // The width covers every button and gap: 3 circles give 100·3 + 8·3 + 8 = 332.
  titlesScrollView_->setContentSize({100 * n + 8 * n + 8, 0});
  setupDefaultSetting();
}

void QVHealthCircleController::setupContentsScrollView() {
  const ui::Size screen = ui::Application::screenSize();
  // The contents view sits below the title bar; its height leaves out the bar and 64 more points.
  contentsScrollView_ = std::make_shared<ui::ScrollView>(
      ui::Rect{0, kTitleBarHeight, screen.width, screen.height - kTitleBarHeight - 64});
  contentsScrollView_->setIdentifier("contentsScrollView");
  contentsScrollView_->setPagingEnabled(true);
  contentsScrollView_->setShowsHorizontalScrollIndicator(false);
  contentsScrollView_->setDelegate(this);
  bgview_->addSubview(contentsScrollView_);
}

void QVHealthCircleController::setupAllChildVces() {
  for (const auto& circle : titilesArray_) {
    // One feed per circle, in list order, so child i is page i; its view is loaded later, by
    // showPage.
    auto feed = std::make_shared<QVHealthBasicController>();
    feed->setCid(circle->cid);
    addChildViewController(feed);
    feed->didMoveToParentViewController(this);
  }
  // The contents are one screen width per circle.
  contentsScrollView_->setContentSize({double(titilesArray_.size()) * ui::Application::screenSize().width, 0});
}

void QVHealthCircleController::setupTitlesSccrollView() {
  titlesScrollView_ = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, ui::Application::screenSize().width, kTitleBarHeight});
  titlesScrollView_->setIdentifier("titlesScrollView");
  titlesScrollView_->setBackgroundColor(ui::Color::white());
  titlesScrollView_->setShowsHorizontalScrollIndicator(false);
  titlesScrollView_->setShowsVerticalScrollIndicator(false);
  // Both scroll views report to this page; scrollViewDidEndDecelerating acts only for the contents
  // view.
  titlesScrollView_->setDelegate(this);
  bgview_->addSubview(titlesScrollView_);
}

void QVHealthCircleController::showPage(int index) {
  const auto& kids = childViewControllers();
  if (index < 0 || std::size_t(index) >= kids.size()) return;
  const auto& feed = kids[std::size_t(index)];
  // Asking for the view loads the feed's view the first time.
  const auto& page = feed->view();
  // A page already added stays put, so each feed view is placed once.
  if (page->superview()) return;
  const ui::Rect area = contentsScrollView_->bounds();
  page->setFrame({double(index) * area.width(), 0, area.width(), area.height()});
  contentsScrollView_->addSubview(page);
  // A page entering a screen on show appears with it.
  const auto state = appearanceState();
  if (state == ui::AppearanceState::Appeared || state == ui::AppearanceState::Appearing) {
    // While the parent is appearing only the start is forwarded; an appeared parent sends both the
    // start and the end at once.
    feed->beginAppearanceTransition(true, false);
    if (state == ui::AppearanceState::Appeared) feed->endAppearanceTransition();
  }
}

void QVHealthCircleController::setupDefaultSetting() {
  // Page 0 is always added; a circleID_ missing from the list leaves the first circle chosen.
  showPage(0);
  auto match = std::find_if(titilesArray_.begin(), titilesArray_.end(),
                            [this](const auto& c) { return c->cid == circleID_; });
  if (match == titilesArray_.end()) return;
  const int i = int(match - titilesArray_.begin());
  const double W = contentsScrollView_->width();
  // The title bar jumps to 100·i without animation; select then animates it to the centred offset.
  titlesScrollView_->setContentOffset({100.0 * i, 0}, false);
  contentsScrollView_->setContentOffset({i * W, 0}, false);
  select(i);
  showPage(i);
}

double QVHealthCircleController::centringOffset(int index) const {
  if (!titlesScrollView_ || index < 0 || std::size_t(index) >= titleButtons_.size()) return 0;
  const double barW = titlesScrollView_->width();
  // This offset puts the button's centre mid-bar. Example: a bar 375 wide with 5 circles (content
  // 548): button 3's centre is 8 + 324 + 50 = 382, giving 194.5, which is clamped to 548 − 375 =
  // 173.
  const double x = titleButtons_[std::size_t(index)]->centerX() - barW / 2;
  const double last = titlesScrollView_->contentSize().width - barW;
  // A bar wider than its content gives a negative last, and the max turns the result into 0.
  return std::max(0.0, std::min(x, last));
}

void QVHealthCircleController::select(int index) {
  if (index < 0 || std::size_t(index) >= titleButtons_.size()) return;
  // Only one button is disabled at a time: the old choice becomes tappable again.
  if (auto old = selectedButton_.lock()) old->setEnabled(true);
  const auto& b = titleButtons_[std::size_t(index)];
  b->setEnabled(false);
  selectedButton_ = b;
  const ui::Point target{centringOffset(index), titlesScrollView_->contentOffset().y};
  // Scrolls only when the offset changes.
  if (target.x != titlesScrollView_->contentOffset().x) titlesScrollView_->setContentOffset(target, true);
}

// ---- Page changes ----

void QVHealthCircleController::buttonClick(ui::Button* sender) {
  if (!sender || !contentsScrollView_) return;
  const int k = sender->tag();
  // The scroll is animated; when it ends, scrollViewDidEndScrollingAnimation sets the circle,
  // centres the title and shows the page. Only the button state changes here.
  contentsScrollView_->setContentOffset({k * contentsScrollView_->width(), contentsScrollView_->contentOffset().y}, true);
  if (auto old = selectedButton_.lock()) old->setEnabled(true);
  sender->setEnabled(false);
  selectedButton_ = std::static_pointer_cast<ui::Button>(sender->shared());
}

void QVHealthCircleController::scrollViewDidEndScrollingAnimation(ui::ScrollView*) {
  // Whichever scroll view finished, the contents view's offset is read, so the title bar's own
  // animated centring just picks the current page again.
  scrollViewDidEndDecelerating(contentsScrollView_.get());
}

void QVHealthCircleController::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
  if (!scrollView || scrollView != contentsScrollView_.get() || titilesArray_.empty()) return;
  const double width = scrollView->width();
  if (width <= 0) return;
  // The offset is divided by the width, truncated and clamped to the list: an offset of 750 at
  // width 375 gives page 2.
  const int i = std::clamp(int(scrollView->contentOffset().x / width), 0, int(titilesArray_.size()) - 1);
  // circle_id_ and ti_ follow the page in view, for the publish page.
  circle_id_ = titilesArray_[std::size_t(i)]->cid;
  select(i);
  ti_ = titilesArray_[std::size_t(i)]->ti;
  showPage(i);
}

// ---- Notice banner ----

const std::shared_ptr<QVNotiView>& QVHealthCircleController::notiView() {
  // Made once and kept; the reference returned is to the member.
  if (notiView_) return notiView_;
  notiView_ = QVNotiView::CreatNotiView();
  // A plain banner is used when the factory gives none.
  if (!notiView_) notiView_ = std::make_shared<QVNotiView>();
  notiView_->setIdentifier("notiView");
  // Starts at y −33 in the navigation controller's view, placed under the navigation bar.
  notiView_->setFrame({0, -33, ui::Application::screenSize().width, kBannerHeight});
  notiView_->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(sharedAs<QVHealthCircleController>(), &QVHealthCircleController::notiViewClick);
  notiView_->addGestureRecognizer(tap);
  if (auto nav = navigationController()) nav->view()->insertSubviewBelow(notiView_, nav->navigationBar().get());
  return notiView_;
}

void QVHealthCircleController::showBanner(bool animated) {
  // The count comes from user defaults each time.
  healthCount_ = int(fnd::UserDefaults::standard().integerForKey(kCounterKey));
  auto banner = notiView();
  char text[64];
  std::snprintf(text, sizeof text, "您有%d条动态通知", healthCount_);
  // The text is copied into the change, so the local buffer need not outlive it.
  auto change = [this, banner, text = std::string(text)] {
    if (auto label = banner->notiLabel.lock()) label->setText(text);
    if (bgview_) bgview_->setTransform(ui::AffineTransform::translation(0, kBannerHeight));
    // The banner moves down 98 points (its top goes from −33 to 65), and bgview_ moves down by the
    // banner's height.
    banner->setTransform(ui::AffineTransform::translation(0, 98));
  };
  banner->setHidden(false);
  if (animated)
    ui::animate(0.5, change);
  else
    change();
}

void QVHealthCircleController::hideBanner() {
  if (notiView_) {
    // Identity transforms put the banner back under the navigation bar and the content back in
    // place.
    notiView_->setTransform(ui::AffineTransform::identity());
    notiView_->setHidden(true);
  }
  if (bgview_) bgview_->setTransform(ui::AffineTransform::identity());
}

void QVHealthCircleController::Circlenotification() { showBanner(true); }

void QVHealthCircleController::clearCircleBadge() {
  auto tabs = tabBarController();
  if (!tabs) return;
  const auto& items = tabs->viewControllers();
  // The badge is cleared only when the tab at kCircleTab exists.
  if (items.size() > std::size_t(kCircleTab)) items[kCircleTab]->tabBarItem().setBadgeValue(std::nullopt);
}

void QVHealthCircleController::notiViewClick() {
  // A tap clears the count in memory and in user defaults, clears the badge and posts
  // "hiddenDiscoveryIdentifiry" before the list opens.
  healthCount_ = 0;
  fnd::UserDefaults::standard().setInteger(kCounterKey, 0);
  clearCircleBadge();
  fnd::NotificationCenter::defaultCenter().post("hiddenDiscoveryIdentifiry");
  // The views snap back without animation; the banner is not hidden here but lies back under the
  // navigation bar.
  ui::performWithoutAnimation([this] {
    if (notiView_) notiView_->setTransform(ui::AffineTransform::identity());
    if (bgview_) bgview_->setTransform(ui::AffineTransform::identity());
  });
  if (auto nav = navigationController()) nav->pushViewController(std::make_shared<QVNotiListController>(), true);
}

// ---- Publish button ----

void QVHealthCircleController::SetupPublishBtn() {
  // Left again before this turn came: no button over the next screen.
  const auto state = appearanceState();
  if (state != ui::AppearanceState::Appeared && state != ui::AppearanceState::Appearing) return;
  // Any earlier button comes off first, so the key window holds at most one from this page.
  removeCustomWindow();
  ui::Window* window = ui::Application::shared().keyWindow();
  if (!window) return;
  auto publish = std::make_shared<ui::View>(publishButtonFrame());
  publish->setIdentifier("publishBtnView");
  publish->setBackgroundColor(QVPalette::kAccent);
  // A radius of half the 55-point side makes the view round; clipping keeps the button inside it.
  publish->setCornerRadius(27.5);
  publish->setClipsToBounds(true);
  publish->setBorderWidth(3);
  publish->setBorderColor(kPublishOutline);
  button_ = std::make_shared<ui::Button>(ui::Rect{0, 0, 55, 55});
  button_->setIdentifier("publishBtn");
  button_->setTitle("发动态");
  button_->titleLabel()->setFont(ui::Font::system(13));
  button_->setTitleColor(QVPalette::kTextOnFill);
  button_->addTarget(sharedAs<QVHealthCircleController>(), &QVHealthCircleController::publishBtnClick,
                    ui::ControlEvents::TouchUpInside);
  publish->addSubview(button_);
  // The key window lies above the navigation's slide: while this page slides in (a pop from the
  // post page), the button would float over the page sliding away. It shows once the page is in.
  publish->setHidden(state == ui::AppearanceState::Appearing);
  window->addSubview(publish);
  publishBtnView_ = publish;
}

ui::Rect QVHealthCircleController::publishButtonFrame() {
  const ui::Size screen = ui::Application::screenSize();
  // 70 points from the right edge, 169 above the bottom, 55 square. Example: a 375 × 667 screen
  // gives the origin {305, 498}.
  return {screen.width - 70, screen.height - 169, 55, 55};
}

void QVHealthCircleController::removeCustomWindow() {
  if (auto publish = publishBtnView_.lock()) {
    publish->setHidden(true);
    publish->removeFromSuperview();
  }
  publishBtnView_.reset();
}

void QVHealthCircleController::publishBtnClick() {
  auto nav = navigationController();
  // A user stopped by the profile gate gets no publish page and keeps the button.
  if (QVProfileGate(nav.get())) return;
  removeCustomWindow();
  auto compose = std::make_shared<QVPulishController>();
  // The publish page gets the circle in view (circle_id_, ti_) and origin 1.
  compose->setPublishFrom(1);
  compose->setCircle_id(circle_id_);
  compose->setTi(ti_);
  if (nav) nav->pushViewController(compose, true);
}

// ---- Appearance ----

void QVHealthCircleController::viewWillAppear(bool) {
  // Unhides the banner; on the first appearance this is where it gets made.
  notiView()->setHidden(false);
  std::weak_ptr<QVHealthCircleController> weakSelf = sharedAs<QVHealthCircleController>();
  // The button is put up on a later turn of the main loop; SetupPublishBtn checks that the page is
  // still showing.
  fnd::dispatchMain(fnd::weakly(weakSelf, &QVHealthCircleController::SetupPublishBtn));
  if (auto nav = navigationController()) {
    nav->setNavigationBarHidden(false, false);
    nav->navigationBar()->setTranslucent(false);
  }
  // A failed fetch is asked again at each appearance while the list is empty and no fetch runs.
  if (circlesFailed_ && !loadingCircles_ && titilesArray_.empty()) getCircleData();
}

void QVHealthCircleController::viewDidAppear(bool) {
  // A button put up hidden during the slide shows now.
  if (auto publish = publishBtnView_.lock()) publish->setHidden(false);
  healthCount_ = int(fnd::UserDefaults::standard().integerForKey(kCounterKey));
  // Pending notices slide the banner in at each appearance.
  if (healthCount_ > 0) showBanner(true);
}

void QVHealthCircleController::viewWillDisappear(bool) {
  // The banner and the button come off because both live outside this page's view.
  hideBanner();
  removeCustomWindow();
  healthCount_ = int(fnd::UserDefaults::standard().integerForKey(kCounterKey));
  // The tab badge is cleared once no notice is pending.
  if (healthCount_ == 0) clearCircleBadge();
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(true);
  ui::GifIndicator::dismiss();
}
