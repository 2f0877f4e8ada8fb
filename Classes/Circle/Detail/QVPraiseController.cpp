/*
 * Lists who praised a post, page by page, from kPraisePath. requestPraiseData loads page "0" and
 * replaces the list; the pull-up footer calls requestMorePraiseData, which appends the next page
 * and tracks page_. Each reply passes through QVDetailReply::accepted. A failed first load with
 * nothing shown offers a retry in the table, and a tapped row opens the praiser's trends page.
 */
#include "Circle/Detail/QVPraiseController.h"

#include <string>

#include "Circle/Detail/QVDetailReply.h"
#include "Circle/Detail/QVPraiseCell.h"
#include "Circle/Trends/QVMyTrendsController.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "foundation/Weakly.h"
#include "ui/NavigationController.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"

#include <nlohmann/json.hpp>

namespace {
constexpr const char* kPageFailure = "网络不给力...";
}  // namespace

QVPraiseController::QVPraiseController() {
  setTitle("赞");
  // The list starts below the bar, 9 points down: the bar's inset would replace that gap.
  setExtendsUnderTopBar(false);
  setAutomaticallyAdjustsScrollViewInsets(false);
}

void QVPraiseController::viewDidLoad() {
  setTitle("赞");
  view()->setBackgroundColor(QVPalette::kBackground);
  auto table = tableView();
  table->setBackgroundColor(QVPalette::kBackground);
  table->registerNib(kReuseIdentifier, "QVPraiseCell");
  ui::EdgeInsets inset = table->contentInset();
  inset.top = 9;
  table->setContentInset(inset);
  // No separators below the last row.
  table->setTableFooterView(std::make_shared<ui::View>());

  // The first load starts before the footer exists. The footer stays hidden until rows arrive,
  // since numberOfRowsInSection shows it only for a non-empty list.
  requestPraiseData();
  std::weak_ptr<QVPraiseController> weakSelf = sharedAs<QVPraiseController>();
  footer_ = ui::RefreshFooter::install(*table, fnd::weakly(weakSelf, &QVPraiseController::requestMorePraiseData));
  footer_->setHidden(true);
}

void QVPraiseController::requestPraiseData() {
  ui::GifIndicator::show();
  fnd::Json params = {{"token", QVAccount::currentToken()}, {"message_id", mid_}, {"pn", "0"}};
  std::weak_ptr<QVPraiseController> weakSelf = sharedAs<QVPraiseController>();
  QVHTTPSessionManager::GETWithPath(
      kPraisePath, params, true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        // The indicator is dismissed before the controller is checked, so it goes away even if the
        // page has closed.
        ui::GifIndicator::dismiss();
        auto self = weakSelf.lock();
        if (!self) return;
        if (!QVDetailReply::accepted(reply, kPageFailure))
          return self->firstPageFailed(QVLoadFailure::said(&reply, kPageFailure));
        // No list is no post without praisers: failed like a dropped connection.
        const fnd::Json* rows = QVListReply::rows(reply);
        if (!rows) {
          ui::ProgressHUD::showError(kPageFailure, ui::ProgressHUDMaskType::Dark);
          return self->firstPageFailed(kPageFailure);
        }
        // A successful first page replaces whatever was listed.
        self->praiseArray_ = QVPraiseModel::arrayFromJson(*rows);
        // No separators below the last row.
        self->tableView()->setTableFooterView(std::make_shared<ui::View>());
        self->tableView()->reloadData();
      },
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        ui::GifIndicator::dismiss();
        ui::ProgressHUD::showError(kPageFailure, ui::ProgressHUDMaskType::Dark);
        if (auto self = weakSelf.lock()) self->firstPageFailed(kPageFailure);
      });
}

void QVPraiseController::firstPageFailed(const std::string& said) {
  // Once rows are shown, a failed reload keeps them and offers no retry.
  if (!praiseArray_.empty()) return;
  std::weak_ptr<QVPraiseController> weakSelf = sharedAs<QVPraiseController>();
  // The retry runs requestPraiseData again through a weak reference.
  QVLoadFailure::offerRetry(*tableView(), said, fnd::weakly(weakSelf, &QVPraiseController::requestPraiseData));
}

void QVPraiseController::requestMorePraiseData() {
  // page_ moves forward before asking and moves back on any failure. For example, 0 becomes 1 for
  // the request and returns to 0, so the next pull asks for page 1 again.
  ++page_;
  fnd::Json params = {{"token", QVAccount::currentToken()}, {"message_id", mid_}, {"pn", page_}};
  std::weak_ptr<QVPraiseController> weakSelf = sharedAs<QVPraiseController>();
  QVHTTPSessionManager::GETWithPath(
      kPraisePath, params, true, true, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        const bool accepted = QVDetailReply::accepted(reply, kPageFailure);
        if (!accepted || !QVListReply::rows(reply)) {
          // Refused, or no list (which is no last page): the same page is asked again next time.
          --self->page_;
          if (self->footer_) self->footer_->endRefreshing();
          // accepted has already shown any refusal, so the error is shown here only for an
          // accepted reply without a list.
          if (accepted) ui::ProgressHUD::showError(kPageFailure, ui::ProgressHUDMaskType::Dark);
          return;
        }
        auto more = QVPraiseModel::arrayFromJson(QVReplyStatus::result(reply));
        // An empty page marks the end, so the footer stops offering more.
        if (more.empty()) {
          if (self->footer_) self->footer_->endRefreshingWithNoMoreData();
          return;
        }
        self->praiseArray_.insert(self->praiseArray_.end(), more.begin(), more.end());
        self->tableView()->reloadData();
        if (self->footer_) self->footer_->endRefreshing();
      }),
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const net::Error&) {
        --self->page_;
        if (self->footer_) self->footer_->endRefreshing();
        ui::ProgressHUD::showError(kPageFailure, ui::ProgressHUDMaskType::Dark);
      }));
}

int QVPraiseController::numberOfRowsInSection(ui::TableView*, int) {
  // The row count drives the footer's visibility: no rows, no footer.
  if (footer_) footer_->setHidden(praiseArray_.empty());
  return int(praiseArray_.size());
}

std::shared_ptr<ui::TableViewCell> QVPraiseController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                            const ui::IndexPath& ip) {
  auto cell = tableView->dequeueReusableCell(kReuseIdentifier, ip);
  // A cell of another type is returned unfilled.
  if (auto row = std::dynamic_pointer_cast<QVPraiseCell>(cell)) row->setPraise(praiseArray_[std::size_t(ip.row)]);
  return cell;
}

std::optional<double> QVPraiseController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
  // Every row has the cell's fixed 56-point height.
  return QVPraiseCell::kHeight;
}

void QVPraiseController::willDisplayCell(ui::TableView*, ui::TableViewCell* cell, const ui::IndexPath&) {
  // Separators run the table's full width.
  if (cell) cell->setSeparatorInset({});
}

void QVPraiseController::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) {
  tableView->deselectRowAtIndexPath(ip, true);
  // A row outside the list does nothing beyond the deselection.
  if (ip.row < 0 || std::size_t(ip.row) >= praiseArray_.size()) return;
  const auto& praiser = praiseArray_[std::size_t(ip.row)];
  auto nav = navigationController();
  if (!nav) return;
  auto trends = std::make_shared<QVMyTrendsController>();
  // The trends page gets the praiser's portrait path, name, sex and id before it is pushed.
  trends->setPp(praiser->perp);
  trends->setPn(praiser->pern);
  trends->setPsex(praiser->persex);
  trends->setUserid(praiser->perid);
  nav->pushViewController(trends, true);
}
