#include "QVCommonTargetSheet.h"

#include <nlohmann/json.hpp>

#include "QVAccount.h"
#include "QVHTTPSessionManager.h"
#include "QVTaskReplyStatus.h"
#include "QVTaskTargetCell.h"
#include "UIColorExtension.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

namespace {

using UIColorExtension::getColor;
constexpr auto kMask = ui::ProgressHUDMaskType::Dark;
constexpr const char* kTargetPath = "/rest/3.0/task/target/";
constexpr const char* kGroupCellIdentifier = "cell";

}  // namespace

QVCommonTargetSheet::QVCommonTargetSheet(int taskID, int targetGroupID, std::string targetDescString,
                                         std::weak_ptr<ui::Button> commonResetBtn)
    : taskID_(taskID),
      targetGroupID_(targetGroupID),
      targetDescString_(std::move(targetDescString)),
      commonResetBtn_(std::move(commonResetBtn)) {}

// The sheet lives on the key window, not in the page's view.
QVCommonTargetSheet::~QVCommonTargetSheet() {
  if (commonresetTargetCoverView) commonresetTargetCoverView->removeFromSuperview();
}

bool QVCommonTargetSheet::isShown() const {
  return commonresetTargetCoverView && commonresetTargetCoverView->superview();
}

void QVCommonTargetSheet::resetTargetRequestOfCommon() {
  fnd::Json params = {{"task_id", taskID_}, {"target_group_id", targetGroupID_}, {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVCommonTargetSheet> weakSelf = weak_from_this();
  QVHTTPSessionManager::GETWithPath(
      kTargetPath, params, false, false, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        if (auto self = weakSelf.lock()) self->applyGroupsReply(reply);
      },
      [](const net::TaskPtr&, const net::Error&) {});
}

void QVCommonTargetSheet::applyGroupsReply(const fnd::Json& reply) {
  if (!QVTaskReplyStatus::succeeded(reply)) return;
  const fnd::Json* result = fnd::member(reply, "result");
  commonGroups = TargetGroupsReply::fromResult(result ? *result : fnd::Json());
  if (!commonGroups.hasSingleTarget()) return;
  if (auto button = commonResetBtn_.lock()) {
    button->setBackgroundColor(getColor("cccccc"));
    button->setEnabled(false);
  }
}

void QVCommonTargetSheet::commonResetBtnClick() {
  commonTaskTargetArray.clear();
  const std::size_t groupCount = commonGroups.groups.size();
  if (groupCount >= 2) {
    commonGroupTitleArray.clear();
    commonGroupgidArray.clear();
    for (const auto& group : commonGroups.groups) {
      commonGroupTitleArray.push_back(group.gname);
      commonGroupgidArray.push_back(group.gid);
    }
    showTargets({});
    setupDetailTableView();
    createDetailGroupsView();
    return;
  }
  if (groupCount != 1) return;
  const auto& rows = commonGroups.targetsOfGroup(0);
  if (rows.size() < 2) return;
  showTargets(rows);
  setupDetailTableView();
}

void QVCommonTargetSheet::showTargets(std::vector<TargetGroupsReply::Target> rows) {
  commonTaskTargetArray = std::move(rows);
  chosenRow_.reset();
  commonTaskIDStr.clear();
  commonTargetIDStr.clear();
  for (std::size_t i = 0; i < commonTaskTargetArray.size(); ++i) {
    const auto& row = commonTaskTargetArray[i];
    if (row.target_desc != targetDescString_) continue;
    cellNum = std::ptrdiff_t(i);
    chosenRow_ = i;
    commonTaskIDStr = row.task_id;
    commonTargetIDStr = row.target_id;
    break;
  }
  if (chosenRow_) enableOk();
  if (commonTableView) commonTableView->reloadData();
}

void QVCommonTargetSheet::enableOk() {
  if (!commonOkBtn) return;
  commonOkBtn->setEnabled(true);
  commonOkBtn->setBackgroundColor(getColor("7c59c4"));
}

void QVCommonTargetSheet::setupDetailTableView() {
  if (commonresetTargetCoverView) commonresetTargetCoverView->removeFromSuperview();
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  auto self = shared_from_this();

  commonresetTargetCoverView =
      ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W, H}), "commonresetTargetCoverView");
  commonresetTargetCoverView->setBackgroundColor(ui::Color::black().withAlpha(0.6f));

  auto closeButton = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W - 30, 0.6 * H - 30, 20, 20}), "close");
  closeButton->setBackgroundImage(ui::Image::named("ic_close48x48"));
  closeButton->addTarget(self, &QVCommonTargetSheet::close, ui::ControlEvents::TouchUpInside);
  commonresetTargetCoverView->addSubview(closeButton);

  commonTableView =
      ui::Nib::outlet(std::make_shared<ui::TableView>(ui::Rect{0, 0.6 * H, W, 0.4 * H - 44}), "commonTableView");
  commonTableView->setTableFooterView(std::make_shared<ui::View>());
  commonTableView->registerNib(QVTaskTargetCell::kReuseIdentifier, "QVTaskTargetCell");
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, W, 44});
  header->setBackgroundColor(ui::Color::white());
  auto line = std::make_shared<ui::View>(ui::Rect{0, 43, W, 1});
  line->setBackgroundColor(getColor("e0e0e0"));
  header->addSubview(line);
  auto title = std::make_shared<ui::Label>(ui::Rect{10, 13, W - 20, 20});
  title->setText("重设目标 （重设成功后第二天生效)");
  header->addSubview(title);
  commonTableView->setTableHeaderView(header);
  commonTableView->setDataSource(self);
  commonTableView->setDelegate(self);
  commonresetTargetCoverView->addSubview(commonTableView);

  commonOkBtn = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{0, H - 44, W, 44}), "commonOkBtn");
  commonOkBtn->setTitle("确定");
  commonOkBtn->titleLabel()->setFont(ui::Font::system(16));
  commonOkBtn->setBackgroundColor(getColor("cccccc"));
  commonOkBtn->setEnabled(false);
  commonOkBtn->addTarget(self, &QVCommonTargetSheet::removeResetTargetCoverView, ui::ControlEvents::TouchUpInside);
  commonresetTargetCoverView->addSubview(commonOkBtn);
  if (chosenRow_) enableOk();

  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(commonresetTargetCoverView);
}

void QVCommonTargetSheet::createDetailGroupsView() {
  if (!commonresetTargetCoverView) return;
  const ui::Size screen = ui::Application::screenSize();
  commonGroupTableView = ui::Nib::outlet(
      std::make_shared<ui::TableView>(ui::Rect{0, 0.6 * screen.height, screen.width, 300}), "commonGroupTableView");
  commonGroupTableView->registerClass<ui::TableViewCell>(kGroupCellIdentifier);
  auto self = shared_from_this();
  commonGroupTableView->setDataSource(self);
  commonGroupTableView->setDelegate(self);
  commonresetTargetCoverView->addSubview(commonGroupTableView);
  commonGroupTableView->reloadData();
}

void QVCommonTargetSheet::close() {
  if (commonresetTargetCoverView) commonresetTargetCoverView->removeFromSuperview();
}

void QVCommonTargetSheet::removeResetTargetCoverView() {
  close();
  updateTaskTargetWithTaskID(commonTaskIDStr, commonTargetIDStr);
}

void QVCommonTargetSheet::updateTaskTargetWithTaskID(const std::string& taskID, const std::string& targetID) {
  auto pass = changeGate_.enter();
  if (!pass) return;
  fnd::Json params = {{"task_id", taskID}, {"new_target", targetID}, {"token", QVAccount::currentToken()}};
  QVHTTPSessionManager::PUTWithPath(
      kTargetPath, params, false, false, true,
      [pass](const net::TaskPtr&, const fnd::Json& reply) {
        if (QVTaskReplyStatus::succeeded(reply))
          ui::ProgressHUD::showSuccess("重设成功，明天开始生效", kMask);
        else
          QVTaskReplyStatus::showRefusal(reply);
      },
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("服务器繁忙", kMask); });
}

int QVCommonTargetSheet::numberOfRowsInSection(ui::TableView* table, int) {
  if (commonGroupTableView && table == commonGroupTableView.get()) return int(commonGroupTitleArray.size());
  if (commonTableView && table == commonTableView.get()) return int(commonTaskTargetArray.size());
  return 0;
}

std::shared_ptr<ui::TableViewCell> QVCommonTargetSheet::cellForRowAtIndexPath(ui::TableView* table,
                                                                              const ui::IndexPath& indexPath) {
  const auto row = std::size_t(indexPath.row);
  if (commonGroupTableView && table == commonGroupTableView.get()) {
    auto cell = table->dequeueReusableCell(kGroupCellIdentifier, indexPath);
    if (row < commonGroupTitleArray.size()) cell->textLabel()->setText(commonGroupTitleArray[row]);
    return cell;
  }
  auto cell = table->dequeueReusableCell(QVTaskTargetCell::kReuseIdentifier, indexPath);
  auto targetCell = std::dynamic_pointer_cast<QVTaskTargetCell>(cell);
  if (targetCell && row < commonTaskTargetArray.size())
    targetCell->showTarget(commonTaskTargetArray[row], chosenRow_ == row);
  return cell;
}

std::optional<double> QVCommonTargetSheet::heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath&) {
  if (commonTableView && table == commonTableView.get()) return QVTaskTargetCell::kHeight;
  return std::nullopt;
}

void QVCommonTargetSheet::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  const auto row = std::size_t(indexPath.row);
  if (commonGroupTableView && table == commonGroupTableView.get()) {
    if (row >= commonGroupgidArray.size()) return;
    commonGroupTableView->removeFromSuperview();
    auto it = commonGroups.targets.find(commonGroupgidArray[row]);
    showTargets(it == commonGroups.targets.end() ? std::vector<TargetGroupsReply::Target>{} : it->second);
    return;
  }
  if (!commonTableView || table != commonTableView.get() || row >= commonTaskTargetArray.size()) return;
  chosenRow_ = row;
  enableOk();
  commonTaskIDStr = commonTaskTargetArray[row].task_id;
  commonTargetIDStr = commonTaskTargetArray[row].target_id;
  tickVisibleRows();
}

void QVCommonTargetSheet::tickVisibleRows() {
  for (const auto& path : commonTableView->indexPathsForVisibleRows()) {
    if (auto cell = std::dynamic_pointer_cast<QVTaskTargetCell>(commonTableView->cellForRowAtIndexPath(path)))
      cell->setChosen(chosenRow_ == std::size_t(path.row));
  }
}

void QVCommonTargetSheet::didDeselectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  if (!commonTableView || table != commonTableView.get()) return;
  if (auto cell = std::dynamic_pointer_cast<QVTaskTargetCell>(commonTableView->cellForRowAtIndexPath(indexPath)))
    cell->setChosen(false);
}
