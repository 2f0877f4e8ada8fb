#include "Task/Library/QVTaskLibController.h"

#include <nlohmann/json.hpp>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Task/Library/QVGetTaskController.h"
#include "Task/Library/QVTaskLibCell.h"
#include "Task/Library/QVTaskLibHeaderView.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

namespace {

constexpr const char* kCellIdentifier = "taskLibCell";

}  // namespace

QVTaskLibController::QVTaskLibController() = default;
QVTaskLibController::~QVTaskLibController() = default;

void QVTaskLibController::viewDidLoad() {
  setTitle("健康任务库");
  view()->setBackgroundColor(QVPalette::kBackground);
  const auto& table = tableView();
  table->setBackgroundColor(QVPalette::kBackground);
  table->setTableFooterView(std::make_shared<ui::View>());
  table->registerNib(kCellIdentifier, "QVTaskLibCell");
  table->setRowHeight(kRowHeight);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
}

void QVTaskLibController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  loadTaskLibrary();
}

void QVTaskLibController::loadTaskLibrary() {
  fnd::Json params = {{"token", QVAccount::currentToken()}};
  std::weak_ptr<QVTaskLibController> weakSelf = sharedAs<QVTaskLibController>();
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/all/", params, true, true, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->applyLibraryReply(reply);
      }),
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const net::Error&) {
        self->libraryFailed(nullptr);
      }));
}

// The last list stays; a library that never loaded offers the load again in its place.
void QVTaskLibController::libraryFailed(const fnd::Json* reply) {
  const std::string said = QVLoadFailure::show(reply, "网络不给力");
  if (said.empty() || !arrayM.empty()) return;
  std::weak_ptr<QVTaskLibController> weakSelf = sharedAs<QVTaskLibController>();
  QVLoadFailure::offerRetry(*tableView(), said, fnd::weakly(weakSelf, &QVTaskLibController::loadTaskLibrary));
}

void QVTaskLibController::applyLibraryReply(const fnd::Json& reply) {
  const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
  if (!result) return libraryFailed(&reply);
  QVLoadFailure::clearRetry(*tableView());

  std::map<std::string, std::vector<fnd::Json>> tasks;
  if (const fnd::Json* all = fnd::member(*result, "tasks"); all && all->is_object()) {
    for (auto it = all->begin(); it != all->end(); ++it) {
      if (it.value().is_array()) tasks[it.key()] = it.value().get<std::vector<fnd::Json>>();
    }
  }
  std::vector<fnd::Json> types;
  const fnd::Json* groups = fnd::member(*result, "groups");
  const fnd::Json* typesByGroup = fnd::member(*result, "types");
  if (groups && groups->is_array() && typesByGroup && typesByGroup->is_object()) {
    for (const auto& group : *groups) {
      const fnd::Json* ofGroup = fnd::member(*typesByGroup, fnd::textValue(group, "gid"));
      if (!ofGroup || !ofGroup->is_array()) continue;
      types.insert(types.end(), ofGroup->begin(), ofGroup->end());
    }
  }
  tasksDict = std::move(tasks);
  arrayM = std::move(types);
  tableView()->reloadData();
}

const std::vector<fnd::Json>* QVTaskLibController::entries(int section) const {
  if (section < 0 || std::size_t(section) >= arrayM.size()) return nullptr;
  auto it = tasksDict.find(fnd::textValue(arrayM[std::size_t(section)], "tid"));
  return it == tasksDict.end() ? nullptr : &it->second;
}

int QVTaskLibController::numberOfSectionsInTableView(ui::TableView*) { return int(arrayM.size()); }

int QVTaskLibController::numberOfRowsInSection(ui::TableView*, int section) {
  const auto* list = entries(section);
  return list ? int(list->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> QVTaskLibController::cellForRowAtIndexPath(ui::TableView* table,
                                                                              const ui::IndexPath& indexPath) {
  auto cell = table->dequeueReusableCell(kCellIdentifier, indexPath);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto libCell = std::dynamic_pointer_cast<QVTaskLibCell>(cell);
  const auto* list = entries(indexPath.section);
  if (!libCell || !list || std::size_t(indexPath.row) >= list->size()) return cell;
  const fnd::Json& entry = (*list)[std::size_t(indexPath.row)];

  if (auto label = libCell->taskTypeLabel.lock()) label->setText(fnd::textValue(entry, "task_name"));
  if (auto icon = libCell->taskLib_icon.lock()) {
    net::setImageWithURL(icon, net::imageHost() + fnd::textValue(entry, "icon"), ui::Image::named("praise-wall-male"));
  }
  if (auto got = libCell->gotLabel.lock()) got->setText(fnd::textValue(entry, "is_doing") == "0" ? "" : "已领");
  if (auto mark = libCell->newicon.lock()) mark->setHidden(fnd::textValue(entry, "is_new") != "1");
  return cell;
}

std::optional<double> QVTaskLibController::heightForHeaderInSection(ui::TableView*, int) { return kHeaderHeight; }

std::shared_ptr<ui::View> QVTaskLibController::viewForHeaderInSection(ui::TableView*, int section) {
  headerView = QVTaskLibHeaderView::taskLibHeaderView();
  if (!headerView) return nullptr;
  if (auto label = headerView->taskTypeLabel.lock()) {
    if (section >= 0 && std::size_t(section) < arrayM.size()) label->setText(fnd::textValue(arrayM[std::size_t(section)], "tname"));
  }
  return headerView;
}

void QVTaskLibController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
  const auto* list = entries(indexPath.section);
  if (!list || std::size_t(indexPath.row) >= list->size()) return;
  const fnd::Json& entry = (*list)[std::size_t(indexPath.row)];

  auto page = std::make_shared<QVGetTaskController>();
  page->setRemind_msg(fnd::textValue(entry, "remind_msg"));
  page->setRemind_status(int(fnd::intValue(entry, "remind_status")));
  page->setLimit(int(fnd::intValue(entry, "limit")));
  page->setDefaults(int(fnd::intValue(entry, "default")));
  const fnd::Json* taskId = fnd::member(entry, "task_id");
  page->setTask_id(taskId ? *taskId : fnd::Json());
  page->setUrl(fnd::textValue(entry, "html"));
  page->setIsDoing(fnd::textValue(entry, "is_doing"));
  page->setTitle(fnd::textValue(entry, "task_name"));
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}
