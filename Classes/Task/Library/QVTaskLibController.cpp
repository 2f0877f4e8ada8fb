/*
 * Drives the task library table. Each appearance sends a GET with the current token. A successful
 * reply is mapped into library_ and reloads the table, and any other outcome goes to
 * libraryFailed. Sections come from library_.types and rows from entries(), both checked against
 * out-of-range indexes. A row tap builds the task's intro page from that task's fields and pushes
 * it.
 */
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
  // Cells are dequeued under kCellIdentifier from the "QVTaskLibCell" layout, which is why
  // cellForRowAtIndexPath can cast them to QVTaskLibCell and reach its outlets.
  table->registerNib(kCellIdentifier, "QVTaskLibCell");
  table->setRowHeight(kRowHeight);
  // The row draws its own hairline, so the table's separators are turned off.
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
}

void QVTaskLibController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  loadTaskLibrary();
}

void QVTaskLibController::loadTaskLibrary() {
  fnd::Json params = {{"token", QVAccount::currentToken()}};
  // The success and failure callbacks get the page through this weak pointer via fnd::weakly
  // instead of holding it themselves.
  std::weak_ptr<QVTaskLibController> weakSelf = sharedAs<QVTaskLibController>();
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/all/", params, true, true, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->applyLibraryReply(reply);
      }),
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const net::Error&) {
        // A transport error has no reply to read, so libraryFailed gets null and passes it on to
        // QVLoadFailure::show.
        self->libraryFailed(nullptr);
      }));
}

// The last list stays; a library that never loaded offers the load again in its place.
void QVTaskLibController::libraryFailed(const fnd::Json* reply) {
  const std::string said = QVLoadFailure::show(reply, "网络不给力");
  // An empty text from QVLoadFailure::show, or a library that already has types, ends here. Only a
  // library with nothing loaded gets a retry in the table, and that retry calls loadTaskLibrary
  // again through the weak pointer.
  if (said.empty() || !library_.types.empty()) return;
  std::weak_ptr<QVTaskLibController> weakSelf = sharedAs<QVTaskLibController>();
  QVLoadFailure::offerRetry(*tableView(), said, fnd::weakly(weakSelf, &QVTaskLibController::loadTaskLibrary));
}

void QVTaskLibController::applyLibraryReply(const fnd::Json& reply) {
  // A reply counts only when QVReplyStatus::succeeded accepts it and QVListReply::object yields
  // its result. If either fails, the whole reply goes to libraryFailed and library_ keeps its old
  // contents.
  const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
  if (!result) return libraryFailed(&reply);
  // Clearing first removes a retry left in the table by an earlier failure before the new rows
  // load.
  QVLoadFailure::clearRetry(*tableView());
  library_ = TaskLibraryReply::fromResult(*result);
  tableView()->reloadData();
}

const std::vector<TaskLibraryReply::Task>* QVTaskLibController::entries(int section) const {
  // Negative sections map to null before the cast to size_t, so a section of -1 never becomes a
  // huge index.
  return section < 0 ? nullptr : library_.tasksOfType(std::size_t(section));
}

// One section per flattened type, so a type with no entry in tasks still gets a section, with zero
// rows.
int QVTaskLibController::numberOfSectionsInTableView(ui::TableView*) { return int(library_.types.size()); }

int QVTaskLibController::numberOfRowsInSection(ui::TableView*, int section) {
  const auto* list = entries(section);
  return list ? int(list->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> QVTaskLibController::cellForRowAtIndexPath(ui::TableView* table,
                                                                              const ui::IndexPath& indexPath) {
  auto cell = table->dequeueReusableCell(kCellIdentifier, indexPath);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // If the dequeued cell is not a QVTaskLibCell or the index no longer fits the current list, the
  // cell goes back unfilled.
  auto libCell = std::dynamic_pointer_cast<QVTaskLibCell>(cell);
  const auto* list = entries(indexPath.section);
  if (!libCell || !list || std::size_t(indexPath.row) >= list->size()) return cell;
  const TaskLibraryReply::Task& task = (*list)[std::size_t(indexPath.row)];

  if (auto label = libCell->taskTypeLabel.lock()) label->setText(task.task_name);
  if (auto icon = libCell->taskLib_icon.lock()) {
    // The icon URL is the image host joined with the task's icon path, with "praise-wall-male" as
    // the placeholder image.
    net::setImageWithURL(icon, net::imageHost() + task.icon, ui::Image::named("praise-wall-male"));
  }
  // Only an is_doing of exactly "0" clears the label; any other value shows "已领".
  if (auto got = libCell->gotLabel.lock()) got->setText(task.is_doing == "0" ? "" : "已领");
  // The mark shows only when is_new is exactly "1", so "0" or any other text hides it.
  if (auto mark = libCell->newicon.lock()) mark->setHidden(task.is_new != "1");
  return cell;
}

std::optional<double> QVTaskLibController::heightForHeaderInSection(ui::TableView*, int) { return kHeaderHeight; }

std::shared_ptr<ui::View> QVTaskLibController::viewForHeaderInSection(ui::TableView*, int section) {
  // A new header is loaded for every call, and headerView_ only keeps the latest one.
  headerView_ = QVTaskLibHeaderView::taskLibHeaderView();
  if (!headerView_) return nullptr;
  if (auto label = headerView_->taskTypeLabel.lock()) {
    // A section outside library_.types still gets a header, with the label left as the layout made
    // it.
    if (section >= 0 && std::size_t(section) < library_.types.size()) label->setText(library_.types[std::size_t(section)].tname);
  }
  return headerView_;
}

void QVTaskLibController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
  const auto* list = entries(indexPath.section);
  if (!list || std::size_t(indexPath.row) >= list->size()) return;
  const TaskLibraryReply::Task& task = (*list)[std::size_t(indexPath.row)];

  // The intro page gets the task's reminder text and status, limit, default target id, task id,
  // page URL and joined state, and the task's name as its title, all before it is pushed.
  auto page = std::make_shared<QVGetTaskController>();
  page->setRemind_msg(task.remind_msg);
  page->setRemind_status(task.remind_status);
  page->setLimit(task.limit);
  page->setDefaults(task.defaultTarget);
  page->setTask_id(task.task_id);
  page->setUrl(task.html);
  page->setIsDoing(task.is_doing);
  page->setTitle(task.task_name);
  // Without a navigation controller the page is built and dropped.
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}
