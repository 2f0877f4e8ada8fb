#include "QVHealthBasicController.h"

#include "QVAccount.h"
#include "QVCircleMessage.h"
#include "QVCircleReply.h"
#include "QVCommentController.h"
#include "QVHTTPSessionManager.h"
#include "QVHealthCircleCell.h"
#include "QVMyTrendsController.h"
#include "ui/LayoutConstraint.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "widgets/PullToRefresh.h"

#include <nlohmann/json.hpp>

#include <algorithm>

QVHealthBasicController::QVHealthBasicController() {
  // A page under the circle tab's title bar, never under a bar of its own; the refresh header
  // alone moves its top inset.
  setAutomaticallyAdjustsScrollViewInsets(false);
}

void QVHealthBasicController::viewDidLoad() {
  setupRefresh();
  auto table = tableView();
  table->registerNib(QVHealthCircleCell::kReuseIdentifier, "QVHealthCircleCell");
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->setBackgroundColor(ui::Color::rgb255(238, 238, 238));
  std::weak_ptr<QVHealthBasicController> weakSelf = sharedAs<QVHealthBasicController>();
  deleteObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
      QVHealthCircleCell::kDeleteNotification, [weakSelf](const fnd::Notification& n) {
        if (auto self = weakSelf.lock()) self->remoVewRow(n);
      });
}

void QVHealthBasicController::setupRefresh() {
  std::weak_ptr<QVHealthBasicController> weakSelf = sharedAs<QVHealthBasicController>();
  auto table = tableView();
  auto header = ui::RefreshHeader::install(*table, [weakSelf] {
    if (auto self = weakSelf.lock()) self->getNewMessageData();
  });
  header->setAutomaticallyChangeAlpha(true);
  header->beginRefreshing();
  auto footer = ui::RefreshFooter::install(*table, [weakSelf] {
    if (auto self = weakSelf.lock()) self->loadMoreMessageData();
  });
  footer->setHidden(true);
}

void QVHealthBasicController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  getNewMessageData();
}

void QVHealthBasicController::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  keepClearOfTabBar();
}

void QVHealthBasicController::keepClearOfTabBar() {
  auto table = tableView();
  double covered = 0;
  auto tabs = tabBarController();
  if (tabs && table->window() && tabs->tabBar()->window() && !tabs->tabBar()->isHidden()) {
    const ui::Rect bar = tabs->tabBar()->convertRectTo(tabs->tabBar()->bounds(), nullptr);
    const ui::Rect list = table->convertRectTo(table->bounds(), nullptr);
    covered = std::max(0.0, list.maxY() - bar.minY());
  }
  // Relative: the refresh footer keeps its own share of the bottom inset.
  auto inset = table->contentInset();
  inset.bottom += covered - tabBarInset_;
  tabBarInset_ = covered;
  table->setContentInset(inset);
}

void QVHealthBasicController::takeCursor(const fnd::Json& posts) {
  if (posts.empty()) return;
  const auto& last = posts.back();
  message_id = fnd::textValue(last, "mid");
  message_sequence = fnd::textValue(last, "mseq");
}

void QVHealthBasicController::getNewMessageData() {
  auto sent = std::make_shared<const fnd::Json>(fnd::Json{{"token", QVAccount::currentToken()}, {"circle_id", cid}});
  params = sent;
  std::weak_ptr<QVHealthBasicController> weakSelf = sharedAs<QVHealthBasicController>();
  auto endHeader = [](QVHealthBasicController& self) {
    if (auto header = ui::RefreshHeader::of(*self.tableView())) header->endRefreshing();
  };
  QVHTTPSessionManager::GETWithPath(
      kMessagePath, *sent, true, true, true,
      [weakSelf, sent, endHeader](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = weakSelf.lock();
        if (!self || self->params != sent) return;
        endHeader(*self);
        if (!QVCircleReply::succeeded(reply)) return QVCircleReply::showRefusal(reply);
        const fnd::Json posts = QVCircleReply::resultArray(reply);
        self->takeCursor(posts);
        self->circleMsgArray = QVCircleMessage::arrayFromJson(posts);
        // A new first page may have more after it, whatever an older list reached, and a next
        // page it overtook will not be used.
        if (auto footer = ui::RefreshFooter::of(*self->tableView())) {
          footer->resetNoMoreData();
          footer->endRefreshing();
        }
        self->tableView()->reloadData();
      },
      [weakSelf, sent, endHeader](const net::TaskPtr&, const net::Error&) {
        auto self = weakSelf.lock();
        if (self && self->params == sent) endHeader(*self);
      });
}

void QVHealthBasicController::loadMoreMessageData() {
  if (auto header = ui::RefreshHeader::of(*tableView())) header->endRefreshing();
  auto sent = std::make_shared<const fnd::Json>(fnd::Json{{"token", QVAccount::currentToken()},
                                                          {"circle_id", cid},
                                                          {"message_sequence", message_sequence},
                                                          {"message_id", message_id}});
  params = sent;
  std::weak_ptr<QVHealthBasicController> weakSelf = sharedAs<QVHealthBasicController>();
  auto endFooter = [](QVHealthBasicController& self) {
    if (auto footer = ui::RefreshFooter::of(*self.tableView())) footer->endRefreshing();
  };
  QVHTTPSessionManager::GETWithPath(
      kMessagePath, *sent, true, true, true,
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

void QVHealthBasicController::remoVewRow(const fnd::Notification& notification) {
  const fnd::Json& info = notification.userInfo;
  if (info.is_object() && info.contains("Mid")) {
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

int QVHealthBasicController::numberOfRowsInSection(ui::TableView* tableView, int) {
  if (auto footer = ui::RefreshFooter::of(*tableView)) footer->setHidden(circleMsgArray.empty());
  return int(circleMsgArray.size());
}

std::optional<double> QVHealthBasicController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  if (std::size_t(ip.row) >= circleMsgArray.size()) return std::nullopt;
  return circleMsgArray[std::size_t(ip.row)]->cellHeight();
}

std::shared_ptr<ui::TableViewCell> QVHealthBasicController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                                  const ui::IndexPath& ip) {
  auto dequeued = tableView->dequeueReusableCell(QVHealthCircleCell::kReuseIdentifier, ip);
  auto cell = std::dynamic_pointer_cast<QVHealthCircleCell>(dequeued);
  if (!cell || std::size_t(ip.row) >= circleMsgArray.size()) return dequeued;
  const auto& message = circleMsgArray[std::size_t(ip.row)];
  cell->setCircleMessage(message);
  cell->setClickRow(ip.row);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  const ui::Size grid = message->CollectionSize();
  cell->colltionviewHConstraint->setConstant(grid.height);
  cell->collectionViewWConstraint->setConstant(grid.width);
  if (!cell->jumpDidClick) {
    std::weak_ptr<QVHealthBasicController> weakSelf = sharedAs<QVHealthBasicController>();
    cell->setJumpDidClick([weakSelf](const std::shared_ptr<QVCircleMessage>& post) {
      auto self = weakSelf.lock();
      if (!self || !post) return;
      auto trends = std::make_shared<QVMyTrendsController>();
      trends->setPp(post->pp);
      trends->setPn(post->pn);
      trends->setPsex(post->psex);
      trends->setUserid(post->pid);
      if (auto nav = self->navigationController()) nav->pushViewController(trends, true);
    });
  }
  return cell;
}

void QVHealthBasicController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  if (std::size_t(ip.row) >= circleMsgArray.size()) return;
  auto detail = std::make_shared<QVCommentController>();
  detail->setCircleMessage(circleMsgArray[std::size_t(ip.row)]);
  detail->setCircleMsgArray(circleMsgArray);
  if (auto nav = navigationController()) nav->pushViewController(detail, true);
}
