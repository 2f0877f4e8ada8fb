#include "QVUserInfoController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "QVAccount.h"
#include "QVCircleMessage.h"
#include "QVCircleReply.h"
#include "QVCommentController.h"
#include "QVHTTPSessionManager.h"
#include "QVHealthCircleCell.h"
#include "ui/LayoutConstraint.h"
#include "ui/NavigationController.h"
#include "widgets/PullToRefresh.h"

QVUserInfoController::QVUserInfoController() = default;

void QVUserInfoController::viewDidLoad() {
  ui::TableViewController::viewDidLoad();
  setupRefresh();
  auto table = tableView();
  table->registerNib(QVHealthCircleCell::kReuseIdentifier, "QVHealthCircleCell");
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->setBackgroundColor(ui::Color::rgb255(238, 238, 238));
  std::weak_ptr<QVUserInfoController> weakSelf = sharedAs<QVUserInfoController>();
  deleteObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
      QVHealthCircleCell::kDeleteNotification, [weakSelf](const fnd::Notification& n) {
        if (auto self = weakSelf.lock()) self->remoVewRow(n);
      });
}

void QVUserInfoController::installHeader() {
  std::weak_ptr<QVUserInfoController> weakSelf = sharedAs<QVUserInfoController>();
  auto header = ui::RefreshHeader::install(*tableView(), [weakSelf] {
    if (auto self = weakSelf.lock()) self->loadNewUSerTrends();
  });
  header->setAutomaticallyChangeAlpha(true);
  header->beginRefreshing();
}

void QVUserInfoController::setupRefresh() {
  installHeader();
  std::weak_ptr<QVUserInfoController> weakSelf = sharedAs<QVUserInfoController>();
  auto footer = ui::RefreshFooter::install(*tableView(), [weakSelf] {
    if (auto self = weakSelf.lock()) self->loadMoreMessageData();
  });
  footer->setHidden(true);
}

void QVUserInfoController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  tableView()->reloadData();
  installHeader();
}

void QVUserInfoController::takeCursor(const fnd::Json& posts) {
  if (posts.empty()) return;
  const auto& last = posts.back();
  message_id = last.is_object() && last.contains("mid") ? last["mid"] : fnd::Json();
  message_sequence = last.is_object() && last.contains("mseq") ? last["mseq"] : fnd::Json();
}

void QVUserInfoController::loadNewUSerTrends() {
  auto sent = std::make_shared<const fnd::Json>(
      fnd::Json{{"token", QVAccount::currentToken()}, {"circle_id", cid}, {"user_id", userid}});
  params = sent;
  std::weak_ptr<QVUserInfoController> weakSelf = sharedAs<QVUserInfoController>();
  auto endHeader = [](QVUserInfoController& self) {
    if (auto header = ui::RefreshHeader::of(*self.tableView())) header->endRefreshing();
  };
  QVHTTPSessionManager::GETWithPath(
      kMinePath, *sent, true, true, true,
      [weakSelf, sent, endHeader](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = weakSelf.lock();
        if (!self || self->params != sent) return;
        endHeader(*self);
        if (!QVCircleReply::succeeded(reply)) return QVCircleReply::showRefusal(reply);
        const fnd::Json posts = QVCircleReply::resultArray(reply);
        self->takeCursor(posts);
        self->circleMsgArray = QVCircleMessage::arrayFromJson(posts);
        // A new first page may have more after it, whatever an older list reached.
        if (auto footer = ui::RefreshFooter::of(*self->tableView())) footer->resetNoMoreData();
        self->tableView()->reloadData();
      },
      [weakSelf, sent, endHeader](const net::TaskPtr&, const net::Error&) {
        auto self = weakSelf.lock();
        if (self && self->params == sent) endHeader(*self);
      });
}

void QVUserInfoController::loadMoreMessageData() {
  if (auto header = ui::RefreshHeader::of(*tableView())) header->endRefreshing();
  auto sent = std::make_shared<const fnd::Json>(fnd::Json{{"token", QVAccount::currentToken()},
                                                          {"circle_id", cid},
                                                          {"user_id", userid},
                                                          {"message_sequence", message_sequence},
                                                          {"message_id", message_id}});
  params = sent;
  std::weak_ptr<QVUserInfoController> weakSelf = sharedAs<QVUserInfoController>();
  auto endFooter = [](QVUserInfoController& self) {
    if (auto footer = ui::RefreshFooter::of(*self.tableView())) footer->endRefreshing();
  };
  QVHTTPSessionManager::GETWithPath(
      kMinePath, *sent, true, true, true,
      [weakSelf, sent, endFooter](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = weakSelf.lock();
        if (!self || self->params != sent) return;
        if (!QVCircleReply::succeeded(reply)) {
          endFooter(*self);
          return QVCircleReply::showRefusal(reply);
        }
        const fnd::Json posts = QVCircleReply::resultArray(reply);
        if (posts.empty()) {
          if (auto footer = ui::RefreshFooter::of(*self->tableView())) footer->endRefreshingWithNoMoreData();
          return;
        }
        self->takeCursor(posts);
        for (auto& post : QVCircleMessage::arrayFromJson(posts)) self->circleMsgArray.push_back(std::move(post));
        self->tableView()->reloadData();
        endFooter(*self);
      },
      [weakSelf, sent, endFooter](const net::TaskPtr&, const net::Error&) {
        auto self = weakSelf.lock();
        if (self && self->params == sent) endFooter(*self);
      });
}

void QVUserInfoController::remoVewRow(const fnd::Notification& notification) {
  const fnd::Json& info = notification.userInfo;
  // "Row" names a row of the list the post was deleted from, not necessarily this one: the id decides.
  if (fnd::member(info, "Mid")) {
    const int64_t mid = fnd::intValue(info, "Mid");
    auto it = std::find_if(circleMsgArray.begin(), circleMsgArray.end(),
                           [mid](const auto& m) { return m && m->mid == mid; });
    if (it != circleMsgArray.end()) {
      const int row = int(it - circleMsgArray.begin());
      circleMsgArray.erase(it);
      tableView()->deleteRowsAtIndexPaths({ui::IndexPath::forRow(row, 0)});
    }
  }
  tableView()->reloadData();
}

int QVUserInfoController::numberOfRowsInSection(ui::TableView* tableView, int) {
  if (auto footer = ui::RefreshFooter::of(*tableView)) footer->setHidden(circleMsgArray.empty());
  return int(circleMsgArray.size());
}

std::optional<double> QVUserInfoController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  if (std::size_t(ip.row) >= circleMsgArray.size()) return std::nullopt;
  return circleMsgArray[std::size_t(ip.row)]->cellHeight();
}

std::shared_ptr<ui::TableViewCell> QVUserInfoController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                               const ui::IndexPath& ip) {
  auto dequeued = tableView->dequeueReusableCell(QVHealthCircleCell::kReuseIdentifier, ip);
  auto cell = std::dynamic_pointer_cast<QVHealthCircleCell>(dequeued);
  if (!cell || std::size_t(ip.row) >= circleMsgArray.size()) return dequeued;
  const auto& message = circleMsgArray[std::size_t(ip.row)];
  cell->setCircleMessage(message);
  cell->setClickRow(ip.row);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  const ui::Size grid = message->CollectionSize();
  if (cell->colltionviewHConstraint) cell->colltionviewHConstraint->setConstant(grid.height);
  if (cell->collectionViewWConstraint) cell->collectionViewWConstraint->setConstant(grid.width);
  return cell;
}

void QVUserInfoController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  if (std::size_t(ip.row) >= circleMsgArray.size()) return;
  auto detail = std::make_shared<QVCommentController>();
  detail->setCircleMessage(circleMsgArray[std::size_t(ip.row)]);
  detail->setCircleMsgArray(circleMsgArray);
  if (auto nav = navigationController()) nav->pushViewController(detail, true);
}

void QVUserInfoController::scrollViewDidScroll(ui::ScrollView* scrollView) {
  if (contentOffsetBlock) contentOffsetBlock(int(scrollView->contentOffset().y));
}
