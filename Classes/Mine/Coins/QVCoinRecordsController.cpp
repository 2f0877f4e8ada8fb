/*
 * Implements the paging shared by both coin record lists, and serves as their delegate and data
 * source. table, records and pageOf map a List to the subclass's outlet, its array and its page
 * counter, and requestsOf gives the per-list counters that let replies detect that they are stale.
 * setupRefresh binds each list's pull header to firstPage and its footer to nextPage, holding the
 * controller only weakly. Every reply first checks, through latest or current, that the controller
 * still exists and that the reply is still wanted, and only then touches rows, page numbers or
 * refresh controls.
 */
#include "Mine/Coins/QVCoinRecordsController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Device/QVDeviceEntry.h"
#include "Mine/Coins/energyCell.h"
#include "Mine/QVConvertShoppingController.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "ui/Application.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "widgets/PullToRefresh.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>

namespace {

constexpr const char* kNoMoreTitle = "最后一页～";

constexpr const char* kNetworkFailure = "网络不给力";

// Only status 0 counts as accepted; any other value is treated as a failed page.
bool accepted(const fnd::Json& reply) {
  return QVReplyStatus::status(reply) == 0;
}

// None when the reply brought no list: a failed page, never an empty one.
std::optional<std::vector<QVRecordModel>> recordsOf(const fnd::Json& reply) {
  const fnd::Json* rows = QVListReply::rows(reply);
  if (!accepted(reply) || !rows) return std::nullopt;
  return QVRecordModel::arrayFromJson(*rows);
}

// A null table gives null controls, so callers can skip them without checking the table first.
ui::RefreshHeader* headerOf(const std::shared_ptr<ui::TableView>& t) { return t ? ui::RefreshHeader::of(*t) : nullptr; }
ui::RefreshFooter* footerOf(const std::shared_ptr<ui::TableView>& t) { return t ? ui::RefreshFooter::of(*t) : nullptr; }

}  // namespace

QVCoinRecordsController::~QVCoinRecordsController() = default;

std::shared_ptr<ui::TableView> QVCoinRecordsController::table(List list) const {
  return list == List::Earn ? earnList() : spendList();
}
std::vector<QVRecordModel>& QVCoinRecordsController::records(List list) {
  return list == List::Earn ? getArray : hisArray;
}
int& QVCoinRecordsController::pageOf(List list) { return list == List::Earn ? page : hispage; }

// Matches the pointer against the subclass's current outlets; a table that is neither gets
// nullopt, so it shows no rows.
std::optional<QVCoinRecordsController::List> QVCoinRecordsController::listOf(const ui::TableView* t) const {
  if (!t) return std::nullopt;
  if (earnList().get() == t) return List::Earn;
  if (spendList().get() == t) return List::Spend;
  return std::nullopt;
}

// Lists the subclass did not provide are skipped; setupTabs runs last, after both lists are
// configured.
void QVCoinRecordsController::setuptableview() {
  for (List list : {List::Earn, List::Spend}) {
    auto t = table(list);
    if (!t) continue;
    t->setDelegate(this);
    t->setDataSource(this);
    t->setTableFooterView(std::make_shared<ui::View>());
    t->setBackgroundColor(QVPalette::kBackground);
    t->setRowHeight(energyCell::kHeight);
    t->setSeparatorInset({0, 0, 0, 0});  // lines run the full width
  }
  hisArray.clear();
  setupTabs();
}

// Both headers begin refreshing right away, which starts both first page loads; only the earn
// footer gets the styled no-more-data title.
void QVCoinRecordsController::setupRefresh() {
  std::weak_ptr<QVCoinRecordsController> weakSelf = sharedAs<QVCoinRecordsController>();
  if (auto earn = earnList()) {
    auto header =
        ui::RefreshHeader::install(*earn, fnd::weakly(weakSelf, &QVCoinRecordsController::exchangeGetEnergyMethod));
    auto footer =
        ui::RefreshFooter::install(*earn, fnd::weakly(weakSelf, &QVCoinRecordsController::loadMoreEnergyMethod));
    footer->setStateLabelFont(ui::Font::system(15));
    footer->setStateLabelTextColor(QVPalette::kTextHint);
    footer->setTitle(kNoMoreTitle, ui::RefreshState::NoMoreData);
    header->beginRefreshing();
  }
  if (auto spend = spendList()) {
    auto header =
        ui::RefreshHeader::install(*spend, fnd::weakly(weakSelf, &QVCoinRecordsController::exchangeHistoryMethod));
    ui::RefreshFooter::install(*spend, fnd::weakly(weakSelf, &QVCoinRecordsController::loadMoreHistoryMethod));
    header->beginRefreshing();
  }
}

void QVCoinRecordsController::exchangeGetEnergyMethod() { firstPage(List::Earn); }
void QVCoinRecordsController::exchangeHistoryMethod() { firstPage(List::Spend); }
void QVCoinRecordsController::loadMoreEnergyMethod() { nextPage(List::Earn); }
void QVCoinRecordsController::loadMoreHistoryMethod() { nextPage(List::Spend); }

// A list counts as busy while its latest first page is pending, its header is refreshing or its
// footer is loading more. For example, with a next page still on its way, that list is not
// reloaded quietly on this appearance.
void QVCoinRecordsController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The first appearance finds both first pages on their way (setupRefresh).
  for (List list : {List::Earn, List::Spend}) {
    auto t = table(list);
    auto* header = headerOf(t);
    auto* footer = footerOf(t);
    const bool loading = requestsOf(list).firstPending || (header && header->isRefreshing()) ||
                         (footer && footer->state() == ui::RefreshState::Refreshing);
    if (!loading) firstPage(list, true);
  }
}

// A first page that is not quiet ends the footer and clears its no-more-data state, so the footer
// can page again once the new rows arrive.
void QVCoinRecordsController::firstPage(List list, bool quiet) {
  if (!quiet)
    if (auto* footer = footerOf(table(list))) {
      footer->endRefreshing();
      footer->resetNoMoreData();
    }
  Requests& requests = requestsOf(list);
  // Numbering each first page request per list lets only the latest one's reply count. For
  // example, if request 3 is still out when request 4 is sent, latest drops request 3's reply and
  // leaves firstPending set until request 4's reply arrives.
  const unsigned asked = ++requests.firstAsked;
  requests.firstPending = true;
  const fnd::Json params = {{"pn", "0"}, {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVCoinRecordsController> weakSelf = sharedAs<QVCoinRecordsController>();
  auto latest = [weakSelf, list, asked]() -> std::shared_ptr<QVCoinRecordsController> {
    auto self = weakSelf.lock();
    if (!self || self->requestsOf(list).firstAsked != asked) return nullptr;
    self->requestsOf(list).firstPending = false;
    return self;
  };
  QVHTTPSessionManager::GETWithPath(
      list == List::Earn ? kEarnPath : kSpendPath, params, true, true, true,
      [latest, list, quiet](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = latest();
        if (!self) return;
        auto got = recordsOf(reply);
        if (!got) {
          if (!quiet) self->firstPageFailed(list, &reply);
        } else if (!quiet || !self->showsFirstPage(list, *got)) {
          self->showFirstPage(list, std::move(*got));
        }
      },
      [latest, list, quiet](const net::TaskPtr&, const net::Error&) {
        auto self = latest();
        if (self && !quiet) self->firstPageFailed(list, nullptr);
      });
}

// The rows begin with the first page they were loaded with; a list that failed to load shows
// no first page.
bool QVCoinRecordsController::showsFirstPage(List list, const std::vector<QVRecordModel>& got) {
  auto t = table(list);
  if (t && QVLoadFailure::retryView(*t)) return false;
  const auto& shown = records(list);
  if (pageOf(list) == 0) return shown == got;
  return got.size() <= shown.size() && std::equal(got.begin(), got.end(), shown.begin());
}

void QVCoinRecordsController::showFirstPage(List list, std::vector<QVRecordModel> got) {
  // Tested before the move, which leaves got empty.
  const bool empty = got.empty();
  records(list) = std::move(got);
  pageOf(list) = 0;
  // Raising rowsVersion drops any next page still on its way, since that page follows the rows
  // just replaced.
  ++requestsOf(list).rowsVersion;
  auto t = table(list);
  if (auto* footer = footerOf(t)) {
    footer->endRefreshing();
    footer->resetNoMoreData();
  }
  if (t) QVLoadFailure::clearRetry(*t);
  if (list == List::Spend) setEmptySpendFooter(empty);
  if (t) t->reloadData();
  if (auto* header = headerOf(t)) header->endRefreshing();
}

// Said once for the two lists that fail together when the page opens; a pull, or a tap on a
// list left with nothing, asks again.
void QVCoinRecordsController::firstPageFailed(List list, const fnd::Json* reply) {
  auto t = table(list);
  if (auto* header = headerOf(t)) header->endRefreshing(false);
  // The failure is always said; the retry view is offered only when the list has nothing else to
  // show, and its tap asks for a first page that is not quiet.
  const std::string said = QVLoadFailure::show(reply, kNetworkFailure);
  if (!t || !showsNothing(list)) return;
  std::weak_ptr<QVCoinRecordsController> weakSelf = sharedAs<QVCoinRecordsController>();
  QVLoadFailure::offerRetry(*t, said, fnd::weakly(weakSelf, [list](const auto& self) { self->firstPage(list); }));
}

// An empty spend list whose footer holds the "emptyLabel" words counts as showing something, so it
// gets no retry view.
bool QVCoinRecordsController::showsNothing(List list) {
  if (!records(list).empty()) return false;
  auto t = table(list);
  const auto& footer = t ? t->tableFooterView() : nullptr;
  return !(footer && footer->identifier() == "emptyLabel");
}

// Empty: the words say so and the footer keeps out of sight; records: both go again.
void QVCoinRecordsController::setEmptySpendFooter(bool empty) {
  auto t = spendList();
  if (!t) return;
  // The refresh footer stays hidden while the spend list is empty.
  if (auto* footer = footerOf(t)) footer->setAutomaticallyHidden(empty);
  if (!empty) {
    if (t->tableFooterView() && t->tableFooterView()->identifier() == "emptyLabel")
      t->setTableFooterView(std::make_shared<ui::View>());
    return;
  }
  // The label is as wide as the screen and as tall as the list is at this moment.
  auto label = std::make_shared<ui::Label>(ui::Rect{0, 0, ui::Application::screenSize().width, t->bounds().height()});
  label->setIdentifier("emptyLabel");
  label->setText(kEmptySpendText);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTextColor(QVPalette::kTextHint);
  label->setFont(ui::Font::system(16));
  t->setTableFooterView(label);
}

// Ending the header keeps a pull and a load more from running on the same list at once.
void QVCoinRecordsController::nextPage(List list) {
  if (auto* header = headerOf(table(list))) header->endRefreshing();
  // The page number is raised before the request is sent; for example, from page 1 this asks for
  // pn 2, and a failure takes it back to 1.
  const int asked = ++pageOf(list);
  const unsigned rows = requestsOf(list).rowsVersion;
  const fnd::Json params = {{"token", QVAccount::currentToken()}, {"pn", asked}};
  std::weak_ptr<QVCoinRecordsController> weakSelf = sharedAs<QVCoinRecordsController>();
  // A page of rows that were replaced meanwhile would follow the wrong first page.
  auto current = [weakSelf, list, rows]() -> std::shared_ptr<QVCoinRecordsController> {
    auto self = weakSelf.lock();
    return self && self->requestsOf(list).rowsVersion == rows ? self : nullptr;
  };
  QVHTTPSessionManager::GETWithPath(
      list == List::Earn ? kEarnPath : kSpendPath, params, true, true, true,
      [current, list](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = current();
        if (!self) return;
        auto got = recordsOf(reply);
        if (!got) return self->nextPageFailed(list, &reply);
        auto& more = *got;
        auto t = self->table(list);
        // An empty next page leaves the page number raised and puts the footer in its no-more-data
        // state.
        if (more.empty()) {
          if (auto* footer = footerOf(t)) footer->endRefreshingWithNoMoreData();
          return;
        }
        auto& shown = self->records(list);
        shown.insert(shown.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        if (t) t->reloadData();
        if (auto* footer = footerOf(t)) footer->endRefreshing();
      },
      [current, list](const net::TaskPtr&, const net::Error&) {
        if (auto self = current()) self->nextPageFailed(list, nullptr);
      });
}

// Asked again by the next load at the end of the list.
void QVCoinRecordsController::nextPageFailed(List list, const fnd::Json* reply) {
  // Taking the page number back means the next load at the end of the list asks for the same page
  // again.
  if (auto* footer = footerOf(table(list))) footer->endRefreshing();
  --pageOf(list);
  QVLoadFailure::show(reply, kNetworkFailure);
}

void QVCoinRecordsController::exchangeClick() {
  if (auto nav = navigationController())
    nav->pushViewController(QVMakeWebPage(net::serverAddress() + "/page/coin/gain_coin.html"), true);
}

void QVCoinRecordsController::shoppingMarketClick() {
  if (auto nav = navigationController()) nav->pushViewController(std::make_shared<QVConvertShoppingController>(), true);
}

// Answering the row count also hides the refresh footer when there are no rows, so an empty list
// offers no load more.
int QVCoinRecordsController::numberOfRowsInSection(ui::TableView* tableView, int) {
  auto list = listOf(tableView);
  if (!list) return 0;
  const int rows = int(records(*list).size());
  if (auto* footer = ui::RefreshFooter::of(*tableView)) footer->setHidden(rows == 0);
  return rows;
}

std::shared_ptr<ui::TableViewCell> QVCoinRecordsController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                                 const ui::IndexPath& ip) {
  // A fresh cell is loaded for every row; a row outside the records gets that cell blank.
  auto cell = energyCell::loadEnergyCell();
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto list = listOf(tableView);
  if (!list || ip.row < 0 || std::size_t(ip.row) >= records(*list).size()) return cell;
  const QVRecordModel& record = records(*list)[std::size_t(ip.row)];
  if (auto l = cell->nameLabel.lock()) l->setText(record.coin_title);
  // Earned amounts get a "+" in front; spent amounts are shown exactly as the server sent them.
  if (auto l = cell->moneyLabel.lock()) l->setText(*list == List::Earn ? "+" + record.item_coin : record.item_coin);
  if (auto l = cell->timeLabel.lock()) l->setText(record.dateText());
  return cell;
}

void QVCoinRecordsController::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) {
  // A selected row is deselected at once and triggers nothing else.
  if (tableView) tableView->deselectRowAtIndexPath(ip, false);
}
