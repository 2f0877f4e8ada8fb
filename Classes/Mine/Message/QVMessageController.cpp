#include "Mine/Message/QVMessageController.h"

#include "Core/QVPalette.h"
#include "Discovery/QVDiscoveryEntry.h"
#include "Mine/Message/QVActivityNoticeController.h"
#include "Mine/Message/QVIntegralDetailController.h"
#include "Mine/Message/QVMessageCell.h"
#include "Mine/Message/QVNoticeTime.h"
#include "Mine/Message/QVSystemMessageController.h"
#include "foundation/Date.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

const QVMessageController::Keys QVMessageController::kRowKeys[4] = {
    {"integralContent", "integralTime", "integralCount"},
    {"healthContent", "healthTime", "healthCount"},
    {"activeContent", "activeTime", "activeCount"},
    {"messageContent", "messageTime", "systemCount"},
};

namespace {

constexpr int kRows = 4;

std::shared_ptr<ui::TabBarItem> selectedTabItem() {
  ui::Window* window = ui::Application::shared().keyWindow();
  auto tabs = window ? std::dynamic_pointer_cast<ui::TabBarController>(window->rootViewController()) : nullptr;
  return tabs ? tabs->tabBar()->selectedItemShared() : nullptr;
}

std::shared_ptr<ui::ViewController> listOfRow(int row) {
  switch (row) {
    case 0: return std::make_shared<QVIntegralDetailController>();
    case 1: return QVMakeHealthAssistantPage();
    case 2: return std::make_shared<QVActivityNoticeController>(ui::TableViewStyle::Grouped);
    default: return std::make_shared<QVSystemMessageController>(ui::TableViewStyle::Grouped);
  }
}

}  // namespace

QVMessageController::QVMessageController() : ui::TableViewController(ui::TableViewStyle::Plain) {}
QVMessageController::~QVMessageController() = default;

void QVMessageController::viewDidLoad() {
  setTitle("消息");
  // Below the bar, so the 9-point inset opens the list rather than hiding its first row.
  setExtendsUnderTopBar(false);
  auto table = tableView();
  table->setBackgroundColor(QVPalette::kBackground);
  table->registerNib(kCellIdentifier, "QVMessageCell");
  table->setTableFooterView(std::make_shared<ui::View>(ui::Rect{0, 0, 0, 0}));
  messageDataArray = {"积分动态", "健康小助手", "活动通知", "系统消息"};
  messageIconImgArray = {"icon_jifendongtai", "icon_jiankangxiaozhushou", "icon_@", "icon_xitongxiaoxi"};
  table->setContentInset({9, 0, 0, 0});
  std::weak_ptr<QVMessageController> weakSelf = sharedAs<QVMessageController>();
  fnd::NotificationCenter::defaultCenter().addObserver(
      weakSelf, "pushNotification", fnd::weakly(weakSelf, &QVMessageController::myMessageNotificationReceived));
}

void QVMessageController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  tableView()->reloadData();
}

void QVMessageController::myMessageNotificationReceived(const fnd::Notification&) { tableView()->reloadData(); }

void QVMessageController::messagetabBarBadgeCount() {
  if (auto item = selectedTabItem())
    item->setBadgeValue(std::to_string(fnd::UserDefaults::standard().integerForKey("systemCount")));
}

int QVMessageController::numberOfRowsInSection(ui::TableView*, int) {
  return int(std::min(messageDataArray.size(), std::size_t(kRows)));
}

std::optional<double> QVMessageController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
  return QVMessageCell::kHeight;
}

std::shared_ptr<ui::TableViewCell> QVMessageController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                             const ui::IndexPath& ip) {
  auto cell = tableView->dequeueReusableCell(kCellIdentifier, ip);
  auto row = std::dynamic_pointer_cast<QVMessageCell>(cell);
  if (!row || ip.row < 0 || ip.row >= kRows) return cell;
  const std::size_t r = std::size_t(ip.row);
  const Keys& keys = kRowKeys[r];
  const auto& defaults = fnd::UserDefaults::standard();
  if (auto icon = row->iconImageView.lock()) icon->setImage(ui::Image::named(messageIconImgArray[r]));
  if (auto label = row->titleLabel.lock()) label->setText(messageDataArray[r]);
  // A reused row forgets what another category showed.
  if (auto label = row->subTitleLabel.lock()) label->setText(defaults.stringForKey(keys.subtitle).value_or(""));
  const int64_t count = defaults.integerForKey(keys.counter);
  if (auto badge = row->identifierView.lock()) badge->setHidden(count < 1);
  if (auto label = row->identifyLabel.lock()) label->setText(count < 1 ? "" : std::to_string(count));
  const std::string time = defaults.stringForKey(keys.time).value_or("");
  if (auto label = row->timeLabel.lock()) label->setText(time.empty() ? "" : QVNoticeTimeText(time, fnd::now()));
  if (auto line = row->bottomView.lock()) line->setHidden(ip.row == kRows - 1);
  row->setNeedsLayout();
  return cell;
}

void QVMessageController::willDisplayCell(ui::TableView*, ui::TableViewCell* cell, const ui::IndexPath&) {
  cell->setSeparatorInset({0, 0, 0, 0});
}

void QVMessageController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  if (ip.row < 0 || ip.row >= kRows) return;
  auto& defaults = fnd::UserDefaults::standard();
  const char* counterKey = kRowKeys[ip.row].counter;
  const int64_t sum = defaults.integerForKey(kSumKey);
  const int64_t count = defaults.integerForKey(counterKey);
  if (count > 0) {
    // A total that fell behind its counters stops at 0 rather than showing a negative badge.
    const int64_t left = std::max<int64_t>(0, sum - count);
    defaults.setInteger(kSumKey, left);
    if (auto item = selectedTabItem()) {
      if (left == 0)
        item->setBadgeValue(std::nullopt);
      else
        item->setBadgeValue(std::to_string(left));
    }
    defaults.setInteger(counterKey, 0);
  }
  if (auto nav = navigationController()) nav->pushViewController(listOfRow(ip.row), true);
}
