/*
 * Pages a circle's post list from path_. A pull-down header reloads the first page, and a footer
 * fetches the page after the cursor (message_sequence_, message_id_). Each request's parameters
 * are kept in params_. A reply, failure or row preparation belonging to an older request is
 * dropped, so only the newest request changes the list. A deletion notification removes the post
 * with that id. A row tap opens the post's comment page together with the whole list.
 */
#include "Circle/Feed/QVCirclePager.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "Circle/Feed/QVHealthCircleCell.h"
#include "Circle/Model/QVCircleMessage.h"
#include "Circle/QVCommentController.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "foundation/Weakly.h"
#include "render/TextThread.h"
#include "ui/LayoutConstraint.h"
#include "ui/NavigationController.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"

QVCirclePager::QVCirclePager(std::string path) : path_(std::move(path)) {}

void QVCirclePager::viewDidLoad() {
  ui::TableViewController::viewDidLoad();
  // The rows of the first page are measured there.
  gfx::prepareTextThread();
  installHeader();
  std::weak_ptr<QVCirclePager> weakSelf = sharedAs<QVCirclePager>();
  auto table = tableView();
  auto footer = ui::RefreshFooter::install(*table, fnd::weakly(weakSelf, &QVCirclePager::loadMoreMessageData));
  // The footer stays hidden until there are rows; numberOfRowsInSection shows it.
  footer->setHidden(true);
  table->registerNib(QVHealthCircleCell::kReuseIdentifier, "QVHealthCircleCell");
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->setBackgroundColor(QVPalette::kBackground);
  deleteObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
      QVHealthCircleCell::kDeleteNotification, fnd::weakly(weakSelf, &QVCirclePager::remoVewRow));
}

void QVCirclePager::installHeader() {
  std::weak_ptr<QVCirclePager> weakSelf = sharedAs<QVCirclePager>();
  auto header = ui::RefreshHeader::install(*tableView(), fnd::weakly(weakSelf, &QVCirclePager::loadFirstPage));
  header->setAutomaticallyChangeAlpha(true);
  header->beginRefreshing();
}

// Empty here. Every request starts from this object before the token, circle id and cursor are
// added.
fnd::Json QVCirclePager::pageParameters() const { return fnd::Json::object(); }

void QVCirclePager::loadFirstPage() { requestPage(false); }

void QVCirclePager::loadMoreMessageData() {
  // Ends any running pull-down first. Its reply will then be dropped, because the next-page
  // request replaces params_.
  if (auto header = ui::RefreshHeader::of(*tableView())) header->endRefreshing();
  requestPage(true);
}

void QVCirclePager::requestPage(bool next) {
  fnd::Json query = pageParameters();
  query["token"] = QVAccount::currentToken();
  query["circle_id"] = cid_;
  // Only a next page carries the cursor; a first-page request has none.
  if (next) {
    query["message_sequence"] = message_sequence_;
    query["message_id"] = message_id_;
  }
  auto sent = std::make_shared<const fnd::Json>(std::move(query));
  // The shared pointer's identity marks the latest request, not its contents: two identical
  // queries still count as different requests.
  params_ = sent;
  std::weak_ptr<QVCirclePager> weakSelf = sharedAs<QVCirclePager>();
  QVHTTPSessionManager::GETWithPath(
      path_, *sent, true, true, true,
      fnd::weakly(weakSelf, [sent, next](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        // A stale reply is dropped silently, and the newer request is left to end the refresh
        // controls.
        if (self->params_ == sent) self->takePage(reply, next, sent);
      }),
      fnd::weakly(weakSelf, [sent, next](const auto& self, const net::TaskPtr&, const net::Error&) {
        if (self->params_ != sent) return;
        self->endRefreshing(next, false);
        ui::ProgressHUD::showError(kNetworkFailure, ui::ProgressHUDMaskType::Dark);
      }));
}

void QVCirclePager::endRefreshing(bool next, bool loaded) {
  if (next) {
    if (auto footer = ui::RefreshFooter::of(*tableView())) footer->endRefreshing();
  } else if (auto header = ui::RefreshHeader::of(*tableView())) {
    header->endRefreshing(loaded);
  }
}

void QVCirclePager::takePage(const fnd::Json& reply, bool next, const std::shared_ptr<const fnd::Json>& sent) {
  // A reply not marked successful ends the control and is reported through QVReplyStatus; the rows
  // and cursor stay as they were.
  if (!QVReplyStatus::succeeded(reply)) {
    endRefreshing(next, false);
    return QVReplyStatus::showError(reply, kNetworkFailure);
  }
  // No list in the reply: failed like a dropped connection, the rows stay and paging goes on.
  const fnd::Json* rows = QVListReply::rows(reply);
  if (!rows) {
    endRefreshing(next, false);
    return ui::ProgressHUD::showError(kNetworkFailure, ui::ProgressHUDMaskType::Dark);
  }
  // The header ends now, before measuring; a footer ends only in showPage.
  if (!next) endRefreshing(false);
  const fnd::Json& posts = *rows;
  // An empty next page means the end: the footer shows no more data and the cursor stays where it
  // was.
  if (next && posts.empty()) {
    if (auto footer = ui::RefreshFooter::of(*tableView())) footer->endRefreshingWithNoMoreData();
    return;
  }
  auto received = QVCircleMessage::arrayFromJson(posts);
  // The cursor: the last post's, kept as it was after an empty page.
  std::string sequence = message_sequence_, id = message_id_;
  // Takes the cursor from the last post's "mseq" and "mid" as text. An empty first page keeps the
  // old cursor.
  if (!posts.empty()) {
    sequence = fnd::textValue(posts.back(), "mseq");
    id = fnd::textValue(posts.back(), "mid");
  }
  // The rows show once measured, off the main thread when their texts are new; a request sent
  // meanwhile makes them stale.
  std::weak_ptr<QVCirclePager> weakSelf = sharedAs<QVCirclePager>();
  QVCircleMessage::prepareRows(received,
                               fnd::weakly(weakSelf, [sent, next, received, sequence, id](const auto& self) mutable {
                                 // The cursor moves only when the rows show, so a page that is
                                 // dropped leaves paging where it was.
                                 if (self->params_ != sent) return;
                                 self->message_sequence_ = std::move(sequence);
                                 self->message_id_ = std::move(id);
                                 self->showPage(std::move(received), next);
                               }));
}

void QVCirclePager::showPage(std::vector<std::shared_ptr<QVCircleMessage>> received, bool next) {
  if (next) {
    // A next page is appended after the rows already shown.
    for (auto& post : received) circleMsgArray_.push_back(std::move(post));
    tableView()->reloadData();
    endRefreshing(true);
    return;
  }
  // A first page replaces the whole list.
  circleMsgArray_ = std::move(received);
  // A new first page may have more after it, whatever an older list reached, and a next page it
  // overtook will not be used.
  if (auto footer = ui::RefreshFooter::of(*tableView())) {
    footer->resetNoMoreData();
    footer->endRefreshing();
  }
  tableView()->reloadData();
}

void QVCirclePager::remoVewRow(const fnd::Notification& notification) {
  // "Row" names a row of the list the post was deleted from, not necessarily this one: the id decides.
  if (const auto notice = fnd::map<QVPostNotice>(notification.userInfo); notice.mid) {
    const int64_t mid = *notice.mid;
    auto it = std::find_if(circleMsgArray_.begin(), circleMsgArray_.end(),
                           [mid](const auto& m) { return m && m->mid == mid; });
    if (it != circleMsgArray_.end()) {
      const int row = int(it - circleMsgArray_.begin());
      circleMsgArray_.erase(it);
      // The post is erased from the array before its row is deleted, so the row count matches what
      // the table expects during the update.
      tableView()->deleteRowsAtIndexPaths({ui::IndexPath::forRow(row, 0)});
    }
  }
  tableView()->reloadData();
}

int QVCirclePager::numberOfRowsInSection(ui::TableView* tableView, int) {
  // Hides the footer while the list is empty, each time the table asks for the row count.
  if (auto footer = ui::RefreshFooter::of(*tableView)) footer->setHidden(circleMsgArray_.empty());
  return int(circleMsgArray_.size());
}

std::optional<double> QVCirclePager::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  // A row out of range falls back to the table's default height.
  if (std::size_t(ip.row) >= circleMsgArray_.size()) return std::nullopt;
  return circleMsgArray_[std::size_t(ip.row)]->cellHeight();
}

std::shared_ptr<ui::TableViewCell> QVCirclePager::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                        const ui::IndexPath& ip) {
  auto dequeued = tableView->dequeueReusableCell(QVHealthCircleCell::kReuseIdentifier, ip);
  auto cell = std::dynamic_pointer_cast<QVHealthCircleCell>(dequeued);
  if (!cell || std::size_t(ip.row) >= circleMsgArray_.size()) return dequeued;
  const auto& message = circleMsgArray_[std::size_t(ip.row)];
  cell->setCircleMessage(message);
  cell->setClickRow(ip.row);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // The photo grid's size is set per row through the cell's constraints, from the message.
  const ui::Size grid = message->CollectionSize();
  if (cell->colltionviewHConstraint) cell->colltionviewHConstraint->setConstant(grid.height);
  if (cell->collectionViewWConstraint) cell->collectionViewWConstraint->setConstant(grid.width);
  return cell;
}

void QVCirclePager::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  if (std::size_t(ip.row) >= circleMsgArray_.size()) return;
  auto detail = std::make_shared<QVCommentController>();
  detail->setCircleMessage(circleMsgArray_[std::size_t(ip.row)]);
  // The comment page gets the whole list as well as the tapped post.
  detail->setCircleMsgArray(circleMsgArray_);
  if (auto nav = navigationController()) nav->pushViewController(detail, true);
}
