/*
 * Loads the message list page by page and shows it. viewDidLoad sets up self-sizing cells and the
 * footer, then asks for page 0. The footer's pushRequest advances page and asks for the next one.
 * Each reply either appends its models to messArray and reloads, or goes to pageFailed, which
 * steps page back. viewWillAppear and the close button read and clear the "infoAndCoin" user
 * default, which decides whether a close button is shown.
 */
#include "Mine/QVMesInformationController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Mine/Message/QVMesInfoCell.h"
#include "Mine/Message/QVMessInfoModel.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"

#include <nlohmann/json.hpp>

namespace {

constexpr const char* kRouteFlag = "infoAndCoin";

// The flag counts as set only when its value is the key text itself.
bool routeFlagSet() { return fnd::UserDefaults::standard().stringForKey(kRouteFlag).value_or("") == kRouteFlag; }

}  // namespace

QVMesInformationController::QVMesInformationController() : ui::TableViewController(ui::TableViewStyle::Plain) {}
QVMesInformationController::~QVMesInformationController() = default;

void QVMesInformationController::viewDidLoad() {
  setTitle("消息");
  auto table = tableView();
  table->setBackgroundColor(QVPalette::kTabBackground);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->registerNib(kCellIdentifier, "QVMesInfoCell");
  table->setEstimatedRowHeight(200);
  table->setRowHeight(ui::TableView::automaticDimension);
  // The footer is installed before the first request, so that request's reply finds it.
  setupRefesh();
  page = 0;
  infoListRequestWithPage(std::to_string(page));
}

void QVMesInformationController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  if (!routeFlagSet()) return;
  // A flagged list that is the first page of a presented navigation stack gets the close button in
  // place of a back button.
  if (isRootOfPresentedStack()) {
    auto close = ui::BarButtonItem::withImage(ui::Image::named("ic_zhaopianyulan_top_return"));
    close->setTarget(this, &QVMesInformationController::infoRebackToRootViewActionOfHealthList);
    navigationItem().setLeftBarButtonItem(close);
    return;
  }
  // Left by a routed list that was never closed: this opening has its back button, and a flag
  // kept would give a later opening a close button it cannot use.
  auto& defaults = fnd::UserDefaults::standard();
  defaults.removeObjectForKey(kRouteFlag);
  defaults.synchronize();
}

void QVMesInformationController::viewWillDisappear(bool animated) {
  ui::TableViewController::viewWillDisappear(animated);
  // Takes down the loading indicator of a request that is still running, instead of waiting for
  // its reply.
  ui::GifIndicator::dismiss();
}

bool QVMesInformationController::isRootOfPresentedStack() {
  auto nav = navigationController();
  // Only the stack's first page counts, and only when its navigation controller was itself
  // presented.
  if (!nav || nav->viewControllers().empty() || nav->viewControllers().front().get() != this) return false;
  return nav->presentingViewController() != nullptr;
}

void QVMesInformationController::infoRebackToRootViewActionOfHealthList() {
  auto& defaults = fnd::UserDefaults::standard();
  defaults.removeObjectForKey(kRouteFlag);
  defaults.setString("push", "");
  defaults.synchronize();
  // The flag is cleared before dismissing, so no later opening finds it.
  dismissViewController(true);
}

void QVMesInformationController::setupRefesh() {
  // Held weakly, so the footer's action does not keep the page alive.
  std::weak_ptr<QVMesInformationController> weakSelf = sharedAs<QVMesInformationController>();
  auto footer =
      ui::RefreshFooter::install(*tableView(), fnd::weakly(weakSelf, &QVMesInformationController::pushRequest));
  // Stays hidden until numberOfRowsInSection sees rows.
  footer->setHidden(true);
}

void QVMesInformationController::pushRequest() {
  // Advanced before asking; pageFailed steps it back if the page fails.
  ++page;
  infoListRequestWithPage(std::to_string(page));
}

// A page that fails says so and is asked for again by the next load; the footer stops loading
// either way. An empty list offers its first page again.
void QVMesInformationController::pageFailed(const fnd::Json* reply) {
  // If page 3 fails, page drops to 2, so the next pull asks for 3 again; page 0 stays at 0.
  if (page > 0) --page;
  if (auto footer = ui::RefreshFooter::of(*tableView())) footer->endRefreshing();
  const std::string said = QVLoadFailure::show(reply, "服务器繁忙");
  // The retry offer is only made for an empty list, and it asks for page "0".
  if (!messArray.empty()) return;
  std::weak_ptr<QVMesInformationController> weakSelf = sharedAs<QVMesInformationController>();
  QVLoadFailure::offerRetry(*tableView(), said, fnd::weakly(weakSelf, [](const auto& self) {
    self->infoListRequestWithPage("0");
  }));
}

void QVMesInformationController::infoListRequestWithPage(const std::string& pageText) {
  ui::GifIndicator::show();
  std::weak_ptr<QVMesInformationController> weakSelf = sharedAs<QVMesInformationController>();
  const fnd::Json parameters = {{"token", QVAccount::currentToken()}, {"pn", pageText}};
  QVHTTPSessionManager::GETWithPath(
      kInfoPath, parameters, false, false, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        // Dismissed before the lock, so a page that is already gone still clears its indicator.
        ui::GifIndicator::dismiss();
        auto self = weakSelf.lock();
        if (!self) return;
        // A refusal, or no list (no last page either): failed like a dropped connection.
        const fnd::Json* rows = QVReplyStatus::succeeded(reply) ? QVListReply::rows(reply) : nullptr;
        if (!rows) return self->pageFailed(&reply);
        QVLoadFailure::clearRetry(*self->tableView());
        auto more = QVMessInfoModel::arrayFromJson(*rows);
        auto footer = ui::RefreshFooter::of(*self->tableView());
        // An empty page marks the end of the list; page stays on the number just asked for.
        if (more.empty()) {
          if (footer) footer->endRefreshingWithNoMoreData();
          return;
        }
        // Pages are appended in the order their replies arrive.
        self->messArray.insert(self->messArray.end(), more.begin(), more.end());
        self->tableView()->reloadData();
        if (footer) footer->endRefreshing();
      },
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        ui::GifIndicator::dismiss();
        if (auto self = weakSelf.lock()) self->pageFailed(nullptr);
      });
}

int QVMesInformationController::numberOfRowsInSection(ui::TableView* tableView, int) {
  // Re-run on each reload, this hides the footer while the list is empty.
  if (auto footer = ui::RefreshFooter::of(*tableView)) footer->setHidden(messArray.empty());
  return int(messArray.size());
}

std::shared_ptr<ui::TableViewCell> QVMesInformationController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                                    const ui::IndexPath& ip) {
  auto cell = tableView->dequeueReusableCell(kCellIdentifier, ip);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto row = std::dynamic_pointer_cast<QVMesInfoCell>(cell);
  // Rows out of range, or cells of another class, are returned unfilled.
  if (row && ip.row >= 0 && std::size_t(ip.row) < messArray.size()) row->setCellModel(messArray[std::size_t(ip.row)]);
  return cell;
}
