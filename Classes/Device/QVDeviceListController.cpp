/*
 * Runs the partner list page. viewDidLoad starts the token-authorised list request and builds a
 * table whose header view holds the tip. A good reply replaces the groups, which the table shows
 * as one section each. A shut group has its header but no rows. A header tap flips its group and
 * reloads the table, and a row tap pushes that partner's detail. A failed load shows an error and,
 * when nothing is listed yet, offers to load again. deviceBound marks a bound partner in place.
 */
#include "Device/QVDeviceListController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Device/QVDeviceGroup.h"
#include "Device/QVDeviceInfoController.h"
#include "Device/QVDeviceListCell.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

namespace {
}

QVDeviceListController::QVDeviceListController() = default;

QVDeviceListController::~QVDeviceListController() = default;

void QVDeviceListController::viewDidLoad() {
  // The request starts before the table exists. A reply that arrives first is still stored, and
  // the table reads it once it is built.
  loadData();
  setTitle("设备&app管理");
  setAutomaticallyAdjustsScrollViewInsets(false);

  const auto screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  // Measured one size larger than the label draws, so the tip keeps some air below its text.
  tipHeight = ui::textSize(kTip, ui::Font::system(14), {W - 20, 1e9}).height;
  // The strip is the measured text height plus 15: 10 above the label and 5 below.
  auto tip = std::make_shared<ui::View>(ui::Rect{0, 0, W, tipHeight + 15});
  tip->setIdentifier("tipView");
  tip->setBackgroundColor(QVPalette::kTipBackground);
  auto label = std::make_shared<ui::Label>(ui::Rect{10, 10, W - 20, tipHeight});
  label->setIdentifier("tipLabel");
  label->setNumberOfLines(0);
  label->setFont(ui::Font::system(13));
  label->setTextColor(QVPalette::kTipText);
  label->setText(kTip);
  tip->addSubview(label);

  tableView = std::make_shared<ui::TableView>(ui::Rect{0, 0, W, H - tipHeight - 15}, ui::TableViewStyle::Plain);
  tableView->setIdentifier("tableView");
  tableView->setDelegate(ui::DelegateRef<ui::TableViewDelegate>(this));
  tableView->setDataSource(ui::DelegateRef<ui::TableViewDataSource>(this));
  tableView->setSectionHeaderHeight(kSectionHeaderHeight);
  tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView->setBackgroundColor(QVPalette::kBackground);
  tableView->setTableFooterView(std::make_shared<ui::View>());
  // Registered by name, so a dequeued cell or header is built by that interface file and awoken
  // with its outlets.
  tableView->registerNib(QVDeviceListCell::kReuseIdentifier, "QVDeviceListCell");
  tableView->registerHeaderFooterNib(QVDeviceHeaderView::kReuseIdentifier, "QVDeviceHeaderView");
  tableView->setTableHeaderView(tip);
  view()->setBackgroundColor(QVPalette::kBackground);
  view()->addSubview(tableView);
}

void QVDeviceListController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(false);
}

void QVDeviceListController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(true);
}

void QVDeviceListController::loadData() {
  ui::GifIndicator::show();
  // Held weakly so a page closed before the reply is not kept alive; the indicator is dismissed
  // either way.
  std::weak_ptr<QVDeviceListController> weakSelf = sharedAs<QVDeviceListController>();
  QVHTTPSessionManager::GETWithPath(
      kListPath, {{"token", QVAccount::currentToken()}}, false, false, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        ui::GifIndicator::dismiss();
        if (auto self = weakSelf.lock()) self->applyListReply(reply);
      },
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        ui::GifIndicator::dismiss();
        // A network error has no reply to read, so loadFailed gets null.
        if (auto self = weakSelf.lock()) self->loadFailed(nullptr);
      });
}

void QVDeviceListController::applyListReply(const fnd::Json& reply) {
  // A refusal, or no list (no proof of no partners), keeps what the table shows and says why.
  if (!QVReplyStatus::succeeded(reply) || !QVListReply::rows(reply)) return loadFailed(&reply);
  // The whole list is replaced, and any retry left by an earlier failure is removed.
  DeviceGroupArray = QVDeviceGroup::groupsOfListReply(reply);
  if (tableView) {
    QVLoadFailure::clearRetry(*tableView);
    tableView->reloadData();
  }
}

// A list that never loaded offers the load again under the tip.
void QVDeviceListController::loadFailed(const fnd::Json* reply) {
  const std::string said = QVLoadFailure::said(reply, "网络不给力");
  if (said.empty()) return;  // signed out: the login screen is up
  ui::ProgressHUD::showError(said, ui::ProgressHUDMaskType::Black);
  // A retry is offered only while nothing is listed; a failed refresh over a loaded list just
  // shows the error.
  if (!tableView || !DeviceGroupArray.empty()) return;
  std::weak_ptr<QVDeviceListController> weakSelf = sharedAs<QVDeviceListController>();
  QVLoadFailure::offerRetry(*tableView, said, fnd::weakly(weakSelf, &QVDeviceListController::loadData));
}

void QVDeviceListController::deviceBound(int device_id) {
  // Every group is searched, so an id found in several groups is marked in each; only records
  // still kNotBound change.
  for (const auto& g : DeviceGroupArray)
    if (g)
      for (QVDeviceModel& device : g->device)
        if (device.device_id == device_id && device.status == QVDeviceModel::kNotBound)
          device.status = QVDeviceModel::kBound;
  if (tableView) tableView->reloadData();
}

std::shared_ptr<QVDeviceGroup> QVDeviceListController::group(int section) const {
  // An index outside the array gives null, which numberOfRowsInSection reads as no rows and the
  // header shows as an empty name.
  if (section < 0 || std::size_t(section) >= DeviceGroupArray.size()) return nullptr;
  return DeviceGroupArray[std::size_t(section)];
}

int QVDeviceListController::numberOfSectionsInTableView(ui::TableView*) { return int(DeviceGroupArray.size()); }

int QVDeviceListController::numberOfRowsInSection(ui::TableView*, int section) {
  auto g = group(section);
  return g && g->isOpen() ? int(g->device.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> QVDeviceListController::cellForRowAtIndexPath(ui::TableView* table,
                                                                                const ui::IndexPath& ip) {
  auto cell = table->dequeueReusableCell(QVDeviceListCell::kReuseIdentifier, ip);
  auto deviceCell = std::dynamic_pointer_cast<QVDeviceListCell>(cell);
  auto g = group(ip.section);
  // A stale index or a cell of another type comes back unconfigured.
  if (!deviceCell || !g || ip.row < 0 || std::size_t(ip.row) >= g->device.size()) return cell;
  const QVDeviceModel& device = g->device[std::size_t(ip.row)];
  deviceCell->setDevice(device);
  std::weak_ptr<QVDeviceListController> weakSelf = sharedAs<QVDeviceListController>();
  // The record is captured by copy, so a tap opens it as it was when the cell was filled. The
  // block holds the page weakly.
  deviceCell->setBindingBtnDidSelected(fnd::weakly(weakSelf, [device](const auto& self) { self->openDetail(device); }));
  return cell;
}

std::optional<double> QVDeviceListController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
  return QVDeviceListCell::kHeight;
}

std::optional<double> QVDeviceListController::heightForHeaderInSection(ui::TableView*, int) {
  return kSectionHeaderHeight;
}

std::shared_ptr<ui::View> QVDeviceListController::viewForHeaderInSection(ui::TableView* table, int section) {
  auto header = std::dynamic_pointer_cast<QVDeviceHeaderView>(
      table->dequeueReusableHeaderFooterView(QVDeviceHeaderView::kReuseIdentifier));
  // Without a header view, the section has none.
  if (!header) return nullptr;
  header->setDevicepeGroup(group(section));
  // Set again on every reuse, so a recycled header always reports to this page.
  header->setDelegate(std::static_pointer_cast<QVDeviceHeaderViewDelegate>(sharedAs<QVDeviceListController>()));
  return header;
}

void QVDeviceListController::deviceheadViewTouched(QVDeviceHeaderView*) {
  // The header has already flipped its group, so reloading re-asks the row counts and opens or
  // shuts the section.
  if (tableView) tableView->reloadData();
}

void QVDeviceListController::openDetail(const QVDeviceModel& device) {
  auto nav = navigationController();
  // Mirrors QVMakeDeviceInfoPage, but pushes the detail onto this page's stack; without a
  // navigation controller nothing opens.
  if (!nav) return;
  auto detail = std::make_shared<QVDeviceInfoController>();
  detail->setTitleName(device.device_name);
  detail->setDevice(device);
  nav->pushViewController(detail, true);
}
