/*
 * Builds the discovery page: a table whose header holds a banner carousel and the
 * activity/health-circle header, with one section per service group from the found endpoint. Every
 * appearance refetches. A successful reply replaces the banners and groups; a failure keeps what
 * is shown and, only before any success, offers a retry under the header. Group header views fold
 * sections and call back to reload the table. Row taps route by the service link to a native page,
 * a not-open notice, the phone prompt or an in-app web page.
 */
#include "Discovery/QVDiscoveryController.h"

#include <nlohmann/json.hpp>

#include "Circle/QVCircleEntry.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVLinkEscaping.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/QVTopScrollView.h"
#include "Device/QVDeviceEntry.h"
#include "Discovery/Diet/DietPlanVC.h"
#include "Discovery/QVDisHeaderview.h"
#include "Discovery/QVDisTreatmentServerCell.h"
#include "Discovery/QVDiscoveryModels.h"
#include "Discovery/QVScrollViewInfoController.h"
#include "Discovery/QVTypeViewCell.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "widgets/ProgressHUD.h"

QVDiscoveryController::QVDiscoveryController() { setupDefult(); }

QVDiscoveryController::~QVDiscoveryController() = default;

void QVDiscoveryController::setupDefult() {
  setTitle("发现");
  const auto page = view();
  page->setBackgroundColor(QVPalette::kBackground);
  setAutomaticallyAdjustsScrollViewInsets(false);
  const auto screen = ui::Application::screenSize();

  // The table's frame is fixed from the screen size at creation, 113 points shorter than the
  // screen. Automatic scroll insets are off, so no other adjustment is made.
  tableview_ = std::make_shared<ui::TableView>(ui::Rect{0, 0, screen.width, screen.height - 64 - 49});
  tableview_->setIdentifier("tableview");
  tableview_->setBackgroundColor(QVPalette::kBackground);
  tableview_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableview_->setDelegate(ui::DelegateRef<ui::TableViewDelegate>(this));
  tableview_->setDataSource(ui::DelegateRef<ui::TableViewDataSource>(this));
  tableview_->registerNib("type", "QVTypeViewCell");
  page->addSubview(tableview_);

  // The 238-point header stacks the 139-point carousel and, from y 149, the 90-point entry header,
  // leaving a 10-point gap between them.
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, screen.width, 238});
  topScrollview_ = std::make_shared<ui::BannerCarousel>(ui::Rect{0, 0, screen.width, 139},
                                                       ui::Image::named("ic_circle_default avatar"));
  topScrollview_->setIdentifier("topScrollview");
  topScrollview_->setImageLoader([](const std::shared_ptr<ui::ImageView>& v, const std::string& url,
                                   const ui::ImagePtr& placeholder) { net::setImageWithURL(v, url, placeholder); });
  topScrollview_->setDelegate(ui::DelegateRef<ui::BannerCarouselDelegate>(this));
  header->addSubview(topScrollview_);
  disHeaderView_ = QVDisHeaderview::creatDisHeaderView();
  if (disHeaderView_) {
    disHeaderView_->setFrame({0, 149, screen.width, 90});
    header->addSubview(disHeaderView_);
    // Attaches a tap recogniser to a tile so the given member function runs on this controller. It
    // enables user interaction on the tile and skips a tile that has already been released.
    auto tapOn = [this](const std::weak_ptr<ui::View>& target, void (QVDiscoveryController::*action)()) {
      auto v = target.lock();
      if (!v) return;
      auto tap = std::make_shared<ui::TapGestureRecognizer>();
      tap->addTarget(this, action);
      v->setUserInteractionEnabled(true);
      v->addGestureRecognizer(tap);
    };
    tapOn(disHeaderView_->ActivityView, &QVDiscoveryController::activityClick);
    tapOn(disHeaderView_->healthCircleView, &QVDiscoveryController::setHealthCircleViewClick);
  }
  tableview_->setTableHeaderView(header);
  tableview_->setTableFooterView(std::make_shared<ui::View>());
}

void QVDiscoveryController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(false);
  // Reset on every appearance, so the next row count for section 0 shows that section open.
  isfirst_ = 1;
  getdisData();
}

void QVDiscoveryController::getdisData() {
  // Both reply handlers hold the controller weakly, so a success reply arriving after the page is
  // gone is dropped.
  std::weak_ptr<QVDiscoveryController> weakSelf = sharedAs<QVDiscoveryController>();
  QVHTTPSessionManager::GETWithPath(
      kFoundPath, {{"token", QVAccount::currentToken()}}, false, false, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        // A refusal keeps the banners and groups of the last reply.
        const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
        if (!result) return self->loadFailed(QVLoadFailure::said(&reply, "网络不给力"));
        // Missing keys resolve to a static null JSON, so absent banners are skipped by the array
        // check below.
        static const fnd::Json none;
        auto field = [&](const char* key) -> const fnd::Json& {
          const auto it = result->find(key);
          return it != result->end() ? *it : none;
        };
        QVLoadFailure::clearRetry(*self->tableview_);
        self->loaded_ = true;
        // Banners are rebuilt from scratch. A non-object element still adds a default banner, so
        // banner indices stay aligned with the carousel images.
        self->scrollArray_.clear();
        const fnd::Json& banners = field("banners");
        if (banners.is_array()) {
          for (const auto& b : banners) {
            QVTopScrollView banner;
            if (b.is_object()) fnd::mapInto(banner, b);
            self->scrollArray_.push_back(std::move(banner));
          }
        }
        std::vector<std::string> urls;
        // Each image URL is the image host plus the banner's i field, kept in scrollArray_ order,
        // which the banner tap handler relies on.
        for (const auto& banner : self->scrollArray_) urls.push_back(net::imageHost() + banner.i);
        self->topScrollview_->setImageURLs(std::move(urls));
        self->typeGroupArray_ = QVDisTypeGroup::arrayFromJson(field("healths"));
        self->tableview_->reloadData();
        // Marking group 0 open after the reload keeps it open on later reloads, such as the one
        // after a header toggle.
        if (!self->typeGroupArray_.empty() && self->typeGroupArray_[0]) self->typeGroupArray_[0]->open = true;
      }),
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        // A transport error always shows the HUD, but a retry is offered only if the controller
        // still exists.
        ui::ProgressHUD::showError("网络不给力", ui::ProgressHUDMaskType::Black);
        if (auto self = weakSelf.lock()) self->loadFailed("网络不给力");
      });
}

// A page that never loaded would show empty banners and no services: it says so beneath its
// header and asks again on a tap. What an earlier reply showed stays.
void QVDiscoveryController::loadFailed(const std::string& said) {
  // Empty messages, and any failure after one successful load, are ignored, so the earlier content
  // stays.
  if (said.empty() || loaded_) return;
  std::weak_ptr<QVDiscoveryController> weakSelf = sharedAs<QVDiscoveryController>();
  // The retry calls getdisData weakly, so a tap after the page is gone does nothing.
  QVLoadFailure::offerRetry(*tableview_, said, fnd::weakly(weakSelf, &QVDiscoveryController::getdisData));
}

std::shared_ptr<QVDisTypeGroup> QVDiscoveryController::group(int section) const {
  // Bounds-checked, so an out-of-range section yields null, and callers treat null as no group.
  if (section < 0 || std::size_t(section) >= typeGroupArray_.size()) return nullptr;
  return typeGroupArray_[std::size_t(section)];
}

void QVDiscoveryController::push(std::shared_ptr<ui::ViewController> page) {
  if (auto nav = navigationController()) nav->pushViewController(std::move(page), true);
}

int QVDiscoveryController::numberOfSectionsInTableView(ui::TableView*) { return int(typeGroupArray_.size()); }

int QVDiscoveryController::numberOfRowsInSection(ui::TableView*, int section) {
  auto g = group(section);
  if (!g) return 0;
  bool open = g->isOpen();
  // The first query for section 0 after an appearance forces it open and clears the flag. Later
  // queries follow the group's own state.
  if (section == 0 && isfirst_ == 1) {
    open = true;
    isfirst_ = 0;
  }
  return open ? int(g->ss.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> QVDiscoveryController::cellForRowAtIndexPath(ui::TableView* table,
                                                                              const ui::IndexPath& ip) {
  auto cell = QVTypeViewCell::friendCellWithTableView(*table);
  // If no type cell can be obtained, a plain dequeue under "type" is returned unfilled.
  if (!cell) return table->dequeueReusableCell("type", ip);
  auto g = group(ip.section);
  if (g && ip.row >= 0 && std::size_t(ip.row) < g->ss.size()) cell->setDistype(g->ss[std::size_t(ip.row)]);
  return cell;
}

std::optional<double> QVDiscoveryController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
  return QVTypeViewCell::kHeight;
}

std::optional<double> QVDiscoveryController::heightForHeaderInSection(ui::TableView*, int) {
  return kSectionHeaderHeight;
}

std::shared_ptr<ui::View> QVDiscoveryController::viewForHeaderInSection(ui::TableView* table, int section) {
  auto header = QVHeaderView::headerViewWithTableView(*table);
  if (!header) return nullptr;
  header->delegate = std::static_pointer_cast<QVDiscoveryController>(shared_from_this());
  header->setDistypeGroup(group(section));
  return header;
}

// Reloading recomputes the row counts from each group's isOpen, which is how a fold or unfold
// becomes visible.
void QVDiscoveryController::headViewTouched(QVHeaderView*) { tableview_->reloadData(); }

void QVDiscoveryController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  auto g = group(ip.section);
  if (!g || ip.row < 0 || std::size_t(ip.row) >= g->ss.size() || !g->ss[std::size_t(ip.row)]) return;
  const QVDisType& s = *g->ss[std::size_t(ip.row)];
  // A service with a link whose mp is "phone" shows the phone-binding prompt and opens nothing.
  if (s.hasU && s.mp == "phone") {
    QVDisTreatmentServerCell::showPhoneBindingPrompt(navigationController());
    return;
  }
  // These two link values open native pages instead of a web page, and they are checked before the
  // empty-link notice.
  if (s.u == "37_blood_pressure") return push(QVMakeBloodPressurePage());
  if (s.u == "tamsor_diet_plan") return push(std::make_shared<DietPlanVC>());
  if (s.u.empty()) {
    ui::ProgressHUD::showInfo("该服务暂未开放，尽请期待……", ui::ProgressHUDMaskType::Black);
    return;
  }
  // Any other link opens in the in-app web page, escaped and titled with the service name.
  auto page = std::make_shared<QVScrollViewInfoController>();
  page->setTitle(s.n);
  page->setUrlstr(QVEscapeLink(s.u));
  push(page);
}

void QVDiscoveryController::bannerCarouselDidSelectItem(ui::BannerCarousel&, int index) {
  // Indices outside the current banners are ignored, and the banner's link is passed on as stored.
  if (index < 0 || std::size_t(index) >= scrollArray_.size()) return;
  auto page = std::make_shared<QVScrollViewInfoController>();
  page->setUrlstr(scrollArray_[std::size_t(index)].u);
  push(page);
}

void QVDiscoveryController::activityClick() {
  auto page = std::make_shared<QVScrollViewInfoController>();
  // The activity list URL is built from the server address and the current account token.
  page->setUrlstr(net::serverAddress() + "/rest/3.0/activity/list/?token=" + QVAccount::currentToken());
  push(page);
}

void QVDiscoveryController::setHealthCircleViewClick() { push(QVMakeHealthCircle()); }
