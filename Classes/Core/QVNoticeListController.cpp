/*
 * Loads paged notices of one type and shows them as rows or as one-row sections. requestFirstPage
 * replaces notices_ with page 0 and resets the counter. requestNextPage raises the counter before
 * asking and appends what comes back. nextPageFailed lowers the counter again, so the next pull
 * asks for the same page. noticeAt maps an index path to a notice under either layout; the data
 * source and openLinkAt both go through it. The reply callbacks hold the controller through weak
 * references.
 */
#include "Core/QVNoticeListController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVHealthListDetailController.h"
#include "Core/QVIntegralMessageList.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVReplyStatus.h"
#include "foundation/Weakly.h"
#include "ui/NavigationController.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"

#include <nlohmann/json.hpp>

#include <optional>
#include "Core/QVPalette.h"

namespace {

// None when the reply was refused or brought no list: a failed page, never an empty one.
std::optional<std::vector<std::shared_ptr<QVIntegralMessageList>>> noticesOf(const fnd::Json& reply) {
  // A refused status discards the reply even if "result" holds an array.
  const fnd::Json* rows = QVReplyStatus::succeeded(reply) ? QVListReply::rows(reply) : nullptr;
  if (!rows) return std::nullopt;
  return QVIntegralMessageList::arrayFromJson(*rows);
}

constexpr const char* kBusyServer = "服务器繁忙";

}  // namespace

QVNoticeListController::QVNoticeListController(ui::TableViewStyle style, Kind kind, Layout layout)
    : ui::TableViewController(style), kind_(kind), layout_(layout) {}
QVNoticeListController::~QVNoticeListController() = default;

void QVNoticeListController::viewDidLoad() {
  setTitle(kind_.title);
  auto table = tableView();
  table->setBackgroundColor(QVPalette::kBackground);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->registerNib(kind_.reuseIdentifier, kind_.cellNib);
  setupRefesh();
  requestFirstPage();
}

void QVNoticeListController::viewWillDisappear(bool animated) {
  ui::TableViewController::viewWillDisappear(animated);
  ui::GifIndicator::dismiss();
}

void QVNoticeListController::setupRefesh() {
  std::weak_ptr<QVNoticeListController> weakSelf = sharedAs<QVNoticeListController>();
  auto footer =
      ui::RefreshFooter::install(*tableView(), fnd::weakly(weakSelf, &QVNoticeListController::requestNextPage));
  // Stays hidden until countShowingFooter finds notices.
  footer->setHidden(true);
}

void QVNoticeListController::requestFirstPage() {
  ui::GifIndicator::show();
  std::weak_ptr<QVNoticeListController> weakSelf = sharedAs<QVNoticeListController>();
  // Page numbers are sent as strings, "0" for the first.
  const fnd::Json parameters = {{"token", QVAccount::currentToken()}, {"type", kind_.noticeType}, {"pn", "0"}};
  QVHTTPSessionManager::GETWithPath(
      kNoticePath, parameters, true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        // Dismissed before the weak check, so the indicator goes even when the list is gone;
        // viewWillDisappear also dismisses it.
        ui::GifIndicator::dismiss();
        auto self = weakSelf.lock();
        if (!self) return;
        auto got = noticesOf(reply);
        // The current notices are kept; firstPageFailed decides whether to offer a retry.
        if (!got) return self->firstPageFailed(&reply);
        // A good first page removes a retry footer left by an earlier failure, even when the page
        // is empty.
        QVLoadFailure::clearRetry(*self->tableView());
        self->notices_ = std::move(*got);
        // Resets the counter, so after a reload the footer asks for page 1 again.
        self->page = 0;
        self->tableView()->reloadData();
      },
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        ui::GifIndicator::dismiss();
        if (auto self = weakSelf.lock()) self->firstPageFailed(nullptr);
      });
}

// The rows stay; an empty list offers the first page again.
void QVNoticeListController::firstPageFailed(const fnd::Json* reply) {
  const std::string said = QVLoadFailure::show(reply, kBusyServer);
  // The failure is still said, but the retry view replaces the content only when there are no rows
  // to keep.
  if (!notices_.empty()) return;
  std::weak_ptr<QVNoticeListController> weakSelf = sharedAs<QVNoticeListController>();
  QVLoadFailure::offerRetry(*tableView(), said, fnd::weakly(weakSelf, &QVNoticeListController::requestFirstPage));
}

void QVNoticeListController::nextPageFailed(const fnd::Json* reply) {
  // Undoes the raise made in requestNextPage.
  --page;
  if (auto footer = ui::RefreshFooter::of(*tableView())) footer->endRefreshing();
  QVLoadFailure::show(reply, kBusyServer);
}

void QVNoticeListController::requestNextPage() {
  // Raised before the request. A failure lowers it again, but an empty page keeps it, so
  // lastPage() then names the empty page.
  ++page;
  std::weak_ptr<QVNoticeListController> weakSelf = sharedAs<QVNoticeListController>();
  const fnd::Json parameters = {
      {"token", QVAccount::currentToken()}, {"type", kind_.noticeType}, {"pn", std::to_string(page)}};
  QVHTTPSessionManager::GETWithPath(kNoticePath, parameters, true, true, true,
                                    fnd::weakly(weakSelf,
                                                [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
                                                  auto got = noticesOf(reply);
                                                  if (!got) return self->nextPageFailed(&reply);
                                                  auto& more = *got;
                                                  auto footer = ui::RefreshFooter::of(*self->tableView());
                                                  // An empty page ends paging; the footer shows no
                                                  // more data and asks for nothing further.
                                                  if (more.empty()) {
                                                    if (footer) footer->endRefreshingWithNoMoreData();
                                                    return;
                                                  }
                                                  self->notices_.insert(self->notices_.end(), more.begin(), more.end());
                                                  self->tableView()->reloadData();
                                                  if (footer) footer->endRefreshing();
                                                }),
                                    fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const net::Error&) {
                                      self->nextPageFailed(nullptr);
                                    }));
}

std::shared_ptr<QVIntegralMessageList> QVNoticeListController::noticeAt(const ui::IndexPath& ip) const {
  // For example, SectionEach maps section 3, row 0 to notice 3, and RowEach maps section 0, row 3
  // to notice 3. Any other row or section gives −1 and so null.
  const int index = layout_ == Layout::SectionEach ? (ip.row == 0 ? ip.section : -1) : (ip.section == 0 ? ip.row : -1);
  if (index < 0 || std::size_t(index) >= notices_.size()) return nullptr;
  return notices_[std::size_t(index)];
}

void QVNoticeListController::openLinkAt(const ui::IndexPath& ip) {
  auto notice = noticeAt(ip);
  auto nav = navigationController();
  if (!notice || !nav) return;
  const std::string address = QVNoticeLinkAddress(*notice);
  // A notice without a link does nothing on tap.
  if (address.empty()) return;
  auto page = std::make_shared<QVHealthListDetailController>();
  page->setHealthListURLString(address);
  nav->pushViewController(page, true);
}

int QVNoticeListController::countShowingFooter(ui::TableView& tableView) {
  // Counting rows is where the footer's visibility is updated, so each reload hides it while the
  // list is empty.
  if (auto footer = ui::RefreshFooter::of(tableView)) footer->setHidden(notices_.empty());
  return int(notices_.size());
}

int QVNoticeListController::numberOfSectionsInTableView(ui::TableView* tableView) {
  return layout_ == Layout::SectionEach ? countShowingFooter(*tableView) : 1;
}

int QVNoticeListController::numberOfRowsInSection(ui::TableView* tableView, int) {
  return layout_ == Layout::SectionEach ? 1 : countShowingFooter(*tableView);
}

std::shared_ptr<ui::TableViewCell> QVNoticeListController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                                const ui::IndexPath& ip) {
  auto cell = tableView->dequeueReusableCell(kind_.reuseIdentifier, ip);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // A row without a notice returns the dequeued cell unfilled.
  if (auto notice = noticeAt(ip)) fillCell(*cell, std::move(notice));
  return cell;
}
