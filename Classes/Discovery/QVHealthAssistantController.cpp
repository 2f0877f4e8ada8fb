#include "Discovery/QVHealthAssistantController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVHealthListDetailController.h"
#include "Core/QVIntegralMessageList.h"
#include "Core/QVListReply.h"
#include "Discovery/QVHealthAssistantCell.h"
#include "ui/NavigationController.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace {

bool accepted(const fnd::Json& reply) { return reply.is_object() && fnd::intValue(reply, "status") == 0; }

// None when the reply brought no list: a failed page, never an empty one.
std::optional<std::vector<std::shared_ptr<QVIntegralMessageList>>> noticesOf(const fnd::Json& reply) {
  const fnd::Json* rows = QVListReply::rows(reply);
  if (!rows) return std::nullopt;
  return QVIntegralMessageList::arrayFromJson(*rows);
}

void showBusyServer() { ui::ProgressHUD::showError("服务器繁忙", ui::ProgressHUDMaskType::Dark); }

fnd::Json noticeParameters(int64_t page) {
  return {{"token", QVAccount::currentToken()}, {"type", QVNoticeType::healthAssistant}, {"pn", std::to_string(page)}};
}

}  // namespace

QVHealthAssistantController::QVHealthAssistantController(ui::TableViewStyle style) : ui::TableViewController(style) {}
QVHealthAssistantController::~QVHealthAssistantController() = default;

void QVHealthAssistantController::viewDidLoad() {
  setTitle("健康小助手");
  auto table = tableView();
  table->registerNib(kCellIdentifier, "QVHealthAssistantCell");
  table->setBackgroundColor(ui::Color::rgb255(238, 238, 238));
  table->setRowHeight(QVHealthAssistantCell::kHeight);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  theRequestInterfaceOfhealthAssistantList();
  setupRefesh();
}

void QVHealthAssistantController::viewWillDisappear(bool animated) {
  ui::TableViewController::viewWillDisappear(animated);
  ui::GifIndicator::dismiss();
}

void QVHealthAssistantController::setupRefesh() {
  std::weak_ptr<QVHealthAssistantController> weakSelf = sharedAs<QVHealthAssistantController>();
  auto footer = ui::RefreshFooter::install(*tableView(), [weakSelf] {
    if (auto self = weakSelf.lock()) self->RequestMoreInterfaceOfhealthAssistantList();
  });
  footer->setHidden(true);
}

void QVHealthAssistantController::theRequestInterfaceOfhealthAssistantList() {
  ui::GifIndicator::show();
  std::weak_ptr<QVHealthAssistantController> weakSelf = sharedAs<QVHealthAssistantController>();
  QVHTTPSessionManager::GETWithPath(
      kNoticePath, noticeParameters(0), true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        ui::GifIndicator::dismiss();
        auto self = weakSelf.lock();
        if (!self || !accepted(reply)) return;
        auto got = noticesOf(reply);
        if (!got) return showBusyServer();
        self->healthMessageListArray = std::move(*got);
        self->page = 0;
        self->tableView()->reloadData();
      },
      [](const net::TaskPtr&, const net::Error&) {
        showBusyServer();
        ui::GifIndicator::dismiss();
      });
}

void QVHealthAssistantController::RequestMoreInterfaceOfhealthAssistantList() {
  ++page;
  std::weak_ptr<QVHealthAssistantController> weakSelf = sharedAs<QVHealthAssistantController>();
  // A page that fails is asked for again by the next load.
  auto failed = [weakSelf] {
    auto self = weakSelf.lock();
    if (!self) return;
    --self->page;
    if (auto footer = ui::RefreshFooter::of(*self->tableView())) footer->endRefreshing();
  };
  QVHTTPSessionManager::GETWithPath(
      kNoticePath, noticeParameters(page), true, true, true,
      [weakSelf, failed](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (!accepted(reply)) return failed();
        auto got = noticesOf(reply);
        if (!got) {
          showBusyServer();
          return failed();
        }
        auto& more = *got;
        auto footer = ui::RefreshFooter::of(*self->tableView());
        if (more.empty()) {
          if (footer) footer->endRefreshingWithNoMoreData();
          return;
        }
        self->healthMessageListArray.insert(self->healthMessageListArray.end(), more.begin(), more.end());
        self->tableView()->reloadData();
        if (footer) footer->endRefreshing();
      },
      [failed](const net::TaskPtr&, const net::Error&) {
        showBusyServer();
        failed();
      });
}

int QVHealthAssistantController::numberOfSectionsInTableView(ui::TableView* tableView) {
  if (auto footer = ui::RefreshFooter::of(*tableView)) footer->setHidden(healthMessageListArray.empty());
  return int(healthMessageListArray.size());
}

int QVHealthAssistantController::numberOfRowsInSection(ui::TableView*, int) { return 1; }

std::shared_ptr<ui::TableViewCell> QVHealthAssistantController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                                     const ui::IndexPath& ip) {
  auto cell = tableView->dequeueReusableCell(kCellIdentifier, ip);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto card = std::dynamic_pointer_cast<QVHealthAssistantCell>(cell);
  if (card && ip.section >= 0 && std::size_t(ip.section) < healthMessageListArray.size())
    card->setHealthAssistantModel(healthMessageListArray[std::size_t(ip.section)]);
  return cell;
}

void QVHealthAssistantController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  if (ip.section < 0 || std::size_t(ip.section) >= healthMessageListArray.size()) return;
  const std::string address = QVNoticeLinkAddress(*healthMessageListArray[std::size_t(ip.section)]);
  auto nav = navigationController();
  if (address.empty() || !nav) return;
  auto page = std::make_shared<QVHealthListDetailController>();
  page->setHealthListURLString(address);
  nav->pushViewController(page, true);
}
