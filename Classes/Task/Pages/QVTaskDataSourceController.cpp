/*
 * Drives the page that picks a task's data source. It fetches the task's device list, shows one
 * row per source under a tip header, and turns a row's tap into either a push to the device detail
 * page or a switch request. viewDidLoad builds the table and subscribes to binding broadcasts.
 * Every appearance reloads the list, and viewDidAppear retries any binding offer still pending. A
 * switch passes through switchGate_, and a switch the server takes posts the source's name and id
 * before popping back to the page below. Network callbacks hold the page weakly, so a page that
 * has gone ignores late replies, except that a failed switch still shows its message.
 */
#include "Task/Pages/QVTaskDataSourceController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Device/QVDeviceEntry.h"
#include "Task/Pages/QVTaskCommonController.h"
#include "Task/Pages/QVTaskDataSourceListCell.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Weakly.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {
constexpr const char* kListPath = "/rest/3.0/device/list/";
constexpr const char* kSwitchPath = "/rest/3.0/task/user/device/";
constexpr const char* kSwitchFailed = "修改失败";

// Replaces only the first occurrence. Text without `what` comes back unchanged. It is used to fill
// the "%@" placeholder of the confirm alert with the device name.
std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
  if (auto at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

QVTaskDataSourceController::QVTaskDataSourceController() { setTitle("选择数据来源"); }

void QVTaskDataSourceController::viewDidLoad() {
  setTitle("选择数据来源");
  // The list request starts before tableview_ exists. The reply callback checks tableview_, so a
  // reply that arrives before the table is built only fills datasourceList_.
  loadDataSources();

  tableview_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
  tableview_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  tableview_->setBackgroundColor(QVPalette::kBackground);
  // Matches the 74-point height the row cell is laid out at.
  tableview_->setRowHeight(74);
  tableview_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableview_->setTableFooterView(std::make_shared<ui::View>());
  tableview_->registerNib(kReuseIdentifier, "QVTaskDataSourceListCell");
  // The page hands itself to the table as both data source and delegate through its own shared
  // pointer, so it must already be owned by a shared_ptr when the view loads.
  auto self = sharedAs<QVTaskDataSourceController>();
  tableview_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
  tableview_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
  view()->addSubview(tableview_);

  std::weak_ptr<QVTaskDataSourceController> weakSelf = self;
  // The handler runs only while the page is alive, and it passes the broadcast's userInfo on to
  // deviceBound.
  fnd::NotificationCenter::defaultCenter().addObserver(
      weakSelf, kTaskSourceDeviceListNotification,
      fnd::weakly(weakSelf, [](const auto& page, const fnd::Notification& note) { page->deviceBound(note.userInfo); }));
}

// The first appearance loads once more, after the load of viewDidLoad.
void QVTaskDataSourceController::viewWillAppear(bool) { loadDataSources(); }

// Shows a binding offer that was announced while the binding pages covered this one, now that the
// page may be on top again.
void QVTaskDataSourceController::viewDidAppear(bool) { offerBoundSource(); }

void QVTaskDataSourceController::loadDataSources() {
  // task_id is the integer held in taskIDStr_, despite the member's name.
  fnd::Json params = {{"token", QVAccount::currentToken()}, {"task_id", taskIDStr_}};
  std::weak_ptr<QVTaskDataSourceController> weakSelf = sharedAs<QVTaskDataSourceController>();
  QVHTTPSessionManager::GETWithPath(
      kListPath, params, true, true, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        // A refusal, or a reply without the list, keeps the rows shown.
        if (!QVReplyStatus::succeeded(reply)) {
          QVReplyStatus::showInfo(reply, "加载失败");
          // offerReload ignores this when rows are already shown, so a refused reload leaves the
          // earlier list in place.
          return self->offerReload(QVLoadFailure::said(&reply, "加载失败"));
        }
        // A reply the server calls successful but which carries no rows is handled like a refusal.
        if (!QVListReply::rows(reply)) {
          ui::ProgressHUD::showError("加载失败", ui::ProgressHUDMaskType::Black);
          return self->offerReload("加载失败");
        }
        // The whole list is replaced. Rows are rebuilt from it only through reloadData below.
        self->datasourceList_ = QVDeviceModel::devicesOfListReply(reply);
        if (self->tableview_) {
          // Takes away any retry view that offerReload placed before the rows are shown.
          QVLoadFailure::clearRetry(*self->tableview_);
          self->tableview_->reloadData();
        }
      }),
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        // The HUD is shown even when the page is already gone; the retry offer is made only if the
        // page still exists.
        ui::ProgressHUD::showError("加载失败", ui::ProgressHUDMaskType::Black);
        if (auto self = weakSelf.lock()) self->offerReload("加载失败");
      });
}

// A list that never loaded offers the load again in its place.
void QVTaskDataSourceController::offerReload(const std::string& said) {
  // Nothing is offered when the message is empty, when the table is not built yet, or when some
  // rows are already shown. An earlier successful load is therefore never covered by a retry view.
  if (said.empty() || !tableview_ || !datasourceList_.empty()) return;
  std::weak_ptr<QVTaskDataSourceController> weakSelf = sharedAs<QVTaskDataSourceController>();
  // The retry calls loadDataSources through a weak reference, so a retry tapped after the page is
  // gone does nothing.
  QVLoadFailure::offerRetry(*tableview_, said, fnd::weakly(weakSelf, &QVTaskDataSourceController::loadDataSources));
}

// Opened from the common task page (the sleep task), the phone stands for recording by hand.
bool QVTaskDataSourceController::fillsPhoneAsManual() {
  // Looks up this page in the navigation stack and tests only the controller directly beneath it.
  // For example, a stack of [home, common task page, this] gives true, while [home, detail page,
  // this] gives false.
  auto nav = navigationController();
  if (!nav) return false;
  const auto& stack = nav->viewControllers();
  auto at = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
  // The result is false when the page is not in the stack or is its root, since there is then
  // nothing beneath it.
  if (at == stack.end() || at == stack.begin()) return false;
  return std::dynamic_pointer_cast<QVTaskCommonController>(*(at - 1)) != nullptr;
}

int QVTaskDataSourceController::numberOfRowsInSection(ui::TableView*, int) { return int(datasourceList_.size()); }

std::shared_ptr<ui::TableViewCell> QVTaskDataSourceController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                                     const ui::IndexPath& ip) {
  // A row index outside the current list returns the dequeued cell unfilled instead of reading
  // past the vector. A failed cast returns null.
  auto cell = tableView->dequeueReusableCellAs<QVTaskDataSourceListCell>(kReuseIdentifier, ip);
  if (!cell || size_t(ip.row) >= datasourceList_.size()) return cell;
  const QVDeviceModel& source = datasourceList_[size_t(ip.row)];
  // fillsPhoneAsManual walks the navigation stack again for every cell that is filled.
  cell->showSource(source, fillsPhoneAsManual());
  std::weak_ptr<QVTaskDataSourceController> weakSelf = sharedAs<QVTaskDataSourceController>();
  // The action captures a copy of the row's model, so a tap acts on the source the cell was filled
  // with even after datasourceList_ is replaced. The page is held weakly.
  cell->bindingBtnDidSelected = fnd::weakly(weakSelf, [source](const auto& self) { self->rowAction(source); });
  return cell;
}

std::optional<double> QVTaskDataSourceController::heightForHeaderInSection(ui::TableView*, int) {
  const double W = ui::Application::screenSize().width;
  // Measured a size larger than the label draws in, as the page always has.
  tipHeight_ = ui::textSize(kTip, ui::Font::system(14), {W - 20, 1e9}).height;
  // The header is the measured text height plus 10 points above and 10 below. For example, text
  // measuring 54 gives a 74-point header. The measurement is also stored in tipHeight_, which
  // viewForHeaderInSection uses for the label.
  return tipHeight_ + 20;
}

std::shared_ptr<ui::View> QVTaskDataSourceController::viewForHeaderInSection(ui::TableView* tableView, int section) {
  const double W = ui::Application::screenSize().width;
  // Calling the height method first refreshes tipHeight_ before the label's frame is built from
  // it.
  const double height = heightForHeaderInSection(tableView, section).value_or(0);
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, W, height});
  header->setBackgroundColor(QVPalette::kTipBackground);
  // The 10-point inset on each side matches the W - 20 width the text was measured at.
  auto tip = std::make_shared<ui::Label>(ui::Rect{10, 10, W - 20, tipHeight_});
  tip->setIdentifier("tipLabel");
  tip->setNumberOfLines(0);
  tip->setFont(ui::Font::system(13));
  tip->setTextColor(QVPalette::kTipText);
  tip->setText(kTip);
  header->addSubview(tip);
  return header;
}

void QVTaskDataSourceController::rowAction(const QVDeviceModel& source) {
  switch (source.status) {
    // An unbound source opens its device detail page for binding. Without a navigation controller
    // the tap does nothing.
    case QVDeviceModel::kNotBound: {
      auto nav = navigationController();
      if (!nav) return;
      nav->pushViewController(QVMakeDeviceInfoPage(source), true);
      return;
    }
    case QVDeviceModel::kBound: {
      // Counts the rows in use at the moment of the tap. The count is kept in i_ and read back
      // through rowsInUse.
      i_ = int(std::count_if(datasourceList_.begin(), datasourceList_.end(),
                            [](const QVDeviceModel& s) { return s.status == QVDeviceModel::kInUse; }));
      const Bound chosen{source.device_name, source.device_id};
      // With no source in use, the switch happens at once without asking. Otherwise the alert
      // names the new source first.
      if (i_ == 0) return switchSource(chosen);
      auto alert = std::make_shared<ui::AlertController>(
          "提示", replaceFirst("开启后将从%@获取数据来源", "%@", source.device_name));
      alert->addAction(ui::AlertAction::make("放弃", ui::AlertActionStyle::Cancel));
      std::weak_ptr<QVTaskDataSourceController> weakSelf = sharedAs<QVTaskDataSourceController>();
      alert->addAction(ui::AlertAction::make(
          "确认开启", ui::AlertActionStyle::Default,
          fnd::weakly(weakSelf, [chosen](const auto& self, auto&) { self->switchSource(chosen); })));
      presentViewController(alert, true);
      return;
    }
    default: return;  // in use: the button is off
  }
}

namespace {

// A partner bound on the device pages, as "TaskSourceDeviceListNotification" names it.
struct BoundPartner : QVTaskSource {
  // fnd::map<BoundPartner> reads the broadcast's userInfo through these fields into the
  // QVTaskSource base. Only the base part is what deviceBound keeps.
  static const fnd::Fields<BoundPartner>& mapping() {
    static const fnd::Fields<BoundPartner> fields{
        {"deviceName", "devicename", &QVTaskSource::deviceName},
        {"deviceId", "device_id", &QVTaskSource::deviceId},
    };
    return fields;
  }
};

}  // namespace

void QVTaskDataSourceController::deviceBound(const fnd::Json& userInfo) {
  // A second announcement before the offer is shown replaces the first, so only the latest binding
  // is offered.
  pendingBound_ = fnd::map<BoundPartner>(userInfo);
  // Tries at once. If the page is still covered, the pending binding waits for viewDidAppear.
  offerBoundSource();
}

// The binding pages are still above when the binding is announced; the question waits until
// this page is back on top, so it is seen with the list it is about.
void QVTaskDataSourceController::offerBoundSource() {
  // Every guard that fails here leaves pendingBound_ set, so the next viewDidAppear tries again.
  // This includes a transition in progress and another alert already showing.
  if (!pendingBound_ || !isVisible()) return;
  auto nav = navigationController();
  if (!nav || nav->topViewController().get() != this || nav->isTransitioning()) return;
  if (ui::AlertController::current()) return;
  Bound bound = std::move(*pendingBound_);
  // Cleared before the alert is presented, so a later appearance does not offer the same binding
  // again. Choosing "暂不开启" drops it for good.
  pendingBound_.reset();

  auto alert = std::make_shared<ui::AlertController>("提示", "绑定成功是否立即开启使用");
  alert->addAction(ui::AlertAction::make("暂不开启", ui::AlertActionStyle::Cancel));
  std::weak_ptr<QVTaskDataSourceController> weakSelf = sharedAs<QVTaskDataSourceController>();
  alert->addAction(
      ui::AlertAction::make("立即使用", ui::AlertActionStyle::Default,
                            fnd::weakly(weakSelf, [bound](const auto& self, auto&) { self->switchSource(bound); })));
  presentViewController(alert, true);
}

void QVTaskDataSourceController::switchSource(const Bound& source) {
  auto pass = switchGate_.enter();
  // A switch asked for while the gate is already held returns without a request or a message.
  // `pass` is captured by both callbacks below, so the gate stays held as long as those callbacks
  // are.
  if (!pass) return;
  ui::ProgressHUD::showBusy("开启中...", ui::ProgressHUDMaskType::Black);
  fnd::Json params = {{"device_id", source.deviceId}, {"task_id", taskIDStr_}, {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVTaskDataSourceController> weakSelf = sharedAs<QVTaskDataSourceController>();
  QVHTTPSessionManager::PUTWithPath(
      kSwitchPath, params, true, true, true,
      [weakSelf, source, pass](const net::TaskPtr&, const fnd::Json& reply) {
        ui::ProgressHUD::dismiss();
        // The busy HUD is dismissed whether or not the page still exists. A page that is gone
        // reports only a refusal and posts nothing.
        if (auto self = weakSelf.lock()) self->applySwitchReply(reply, source);
        else if (!QVReplyStatus::succeeded(reply)) QVReplyStatus::showInfo(reply, kSwitchFailed);
      },
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError(kSwitchFailed, ui::ProgressHUDMaskType::Black); });
}

void QVTaskDataSourceController::applySwitchReply(const fnd::Json& reply, const Bound& source) {
  // A refusal shows the server's message and keeps this page open.
  if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply, kSwitchFailed);
  // Also after a switch among bound sources: a page left naming the old one would contradict its values.
  fnd::Json info;
  // The source is serialised as the notification's userInfo. QVTaskDetailController maps it back
  // with fnd::map<QVTaskSource> in changeDataSourceName.
  fnd::toJson(source, info);
  fnd::NotificationCenter::defaultCenter().post(kDataSourceDeviceNameNotification,
                                                sharedAs<QVTaskDataSourceController>(), info);
  // The post happens before the pop, so the page below has already taken the new source when it is
  // shown again.
  popBack();
}

void QVTaskDataSourceController::popBack() {
  auto nav = navigationController();
  if (!nav) return;
  const auto& stack = nav->viewControllers();
  auto at = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
  if (at == stack.end() || at == stack.begin()) return;
  // Pops to the controller directly beneath this page, removing this page and anything above it.
  // Nothing happens when the page is not in the stack or is its root.
  nav->popToViewController((at - 1)->get(), true);
}
