/*
 * Loads the signed-in user's circle notices from kRemindPath with the account token, keeps them in
 * notiListArray_ and shows one QVNotiViewCell per notice. A reply counts only when its status
 * succeeds and it carries rows. Otherwise, or on a transport error, listFailed reports the failure
 * and, while nothing has loaded yet, puts a retry in the table's place. Each cell gets an avatar
 * handler that pushes the tapped notice user's trends page.
 */
#include "Circle/Feed/QVNotiListController.h"

#include "Circle/Feed/QVNotiViewCell.h"
#include "Circle/Model/QVNotiListModel.h"
#include "Circle/Trends/QVMyTrendsController.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVReplyStatus.h"
#include "foundation/Weakly.h"
#include "ui/NavigationController.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

QVNotiListController::QVNotiListController() { setTitle("动态通知"); }

void QVNotiListController::viewDidLoad() {
  setTitle("动态通知");
  auto table = tableView();
  table->setRowHeight(87);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->setTableFooterView(std::make_shared<ui::View>());
  table->registerNib(QVNotiViewCell::kReuseIdentifier, "QVNotiViewCell");
  getNotiList();
}

void QVNotiListController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

void QVNotiListController::getNotiList() {
  std::weak_ptr<QVNotiListController> weakSelf = sharedAs<QVNotiListController>();
  QVHTTPSessionManager::GETWithPath(
      kRemindPath, {{"token", QVAccount::currentToken()}}, true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = weakSelf.lock();
        const fnd::Json* rows = QVReplyStatus::succeeded(reply) ? QVListReply::rows(reply) : nullptr;
        // A controller that is gone by the time the reply arrives drops the reply.
        if (!self) return;
        // A failed status or a reply without rows goes to listFailed together with the reply.
        if (!rows) return self->listFailed(&reply);
        // A good load replaces the whole list and takes away any retry that an earlier failure put
        // up.
        self->notiListArray_ = QVNotiListModel::arrayFromJson(*rows);
        QVLoadFailure::clearRetry(*self->tableView());
        self->tableView()->reloadData();
      },
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const net::Error&) {
        self->listFailed(nullptr);
      }));
}

// No list is no proof of no notices: said in the circle's error style, and a list that never
// loaded offers the load again in its place.
void QVNotiListController::listFailed(const fnd::Json* reply) {
  const std::string said = QVLoadFailure::said(reply, "您的网络不给力");
  // An empty text from QVLoadFailure::said means nothing is to be shown, so neither the error nor
  // a retry appears.
  if (said.empty()) return;
  ui::ProgressHUD::showError(said, ui::ProgressHUDMaskType::Dark);
  // Notices already on screen stay; the retry takes the list's place only when no notice ever
  // loaded.
  if (!notiListArray_.empty()) return;
  std::weak_ptr<QVNotiListController> weakSelf = sharedAs<QVNotiListController>();
  QVLoadFailure::offerRetry(*tableView(), said, fnd::weakly(weakSelf, &QVNotiListController::getNotiList));
}

int QVNotiListController::numberOfRowsInSection(ui::TableView*, int) { return int(notiListArray_.size()); }

std::shared_ptr<ui::TableViewCell> QVNotiListController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                               const ui::IndexPath& ip) {
  auto dequeued = tableView->dequeueReusableCell(QVNotiViewCell::kReuseIdentifier, ip);
  auto cell = std::dynamic_pointer_cast<QVNotiViewCell>(dequeued);
  // A cell of another type, or a row past the end of the list, is handed back as dequeued with no
  // notice set.
  if (!cell || std::size_t(ip.row) >= notiListArray_.size()) return dequeued;
  cell->setNotilist(notiListArray_[std::size_t(ip.row)]);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // A reused cell keeps the handler from its first setup, so the handler is installed once per
  // cell; the notice arrives as an argument at tap time, not as a capture.
  if (!cell->notiJumpDidClick) {
    std::weak_ptr<QVNotiListController> weakSelf = sharedAs<QVNotiListController>();
    cell->notiJumpDidClick =
        fnd::weakly(weakSelf, [](const auto& self, const std::shared_ptr<QVNotiListModel>& notice) {
          // A cell tapped before it got a notice passes null, and nothing opens.
          if (!notice) return;
          auto trends = std::make_shared<QVMyTrendsController>();
          trends->setPp(notice->rerp);
          trends->setPn(notice->rern);
          trends->setPsex(notice->rersex);
          trends->setUserid(notice->rerid);
          if (auto nav = self->navigationController()) nav->pushViewController(trends, true);
        });
  }
  return cell;
}
