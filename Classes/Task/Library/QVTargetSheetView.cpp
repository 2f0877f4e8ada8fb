/*
 * Builds a full-screen dimmed sheet for choosing a target: a close button, a target table with a
 * header, and an OK button at the bottom. An owner fills it through showGroups and showTargets.
 * The sheet acts as data source and delegate for both its tables, tells them apart by pointer, and
 * reports a group pick, a row choice and OK to its delegate, which it holds weakly. chosenRow is
 * the single record of the chosen row, and cells redraw from it.
 */
#include "Task/Library/QVTargetSheetView.h"

#include "Core/QVPalette.h"
#include "Task/Library/QVTaskTargetCell.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "ui/Window.h"

namespace {
constexpr const char* kGroupCellIdentifier = "cell";

}  // namespace

QVTargetSheetView::QVTargetSheetView(const std::string& headerText, Names names)
    : ui::View(ui::Application::screenBounds()), groupsName_(std::move(names.groups)) {
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  setIdentifier(names.cover);
  setBackgroundColor(ui::Color::black().withAlpha(0.6f));

  // On a 375 by 667 screen, the close button sits at x 345 and y 370.2, just above the table.
  closeBtn = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W - 30, 0.6 * H - 30, 20, 20}), names.close);
  closeBtn->setBackgroundImage(ui::Image::named("ic_close48x48"));
  closeBtn->addTarget(this, &QVTargetSheetView::close, ui::ControlEvents::TouchUpInside);
  addSubview(closeBtn);

  // The table starts at 60 percent of the height and stops 44 points short of the bottom. On a
  // 667-point screen it runs from y 400.2 to 623, where the OK button begins.
  tableView = ui::Nib::outlet(std::make_shared<ui::TableView>(ui::Rect{0, 0.6 * H, W, 0.4 * H - 44}), names.table);
  tableView->setBackgroundColor(QVPalette::kBackground);
  tableView->setTableFooterView(std::make_shared<ui::View>());
  tableView->registerNib(QVTaskTargetCell::kReuseIdentifier, "QVTaskTargetCell");
  tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, W, 44});
  header->setBackgroundColor(ui::Color::white());
  auto line = std::make_shared<ui::View>(ui::Rect{0, 43, W, 1});
  line->setBackgroundColor(QVPalette::kSeparator);
  header->addSubview(line);
  headerLabel = std::make_shared<ui::Label>(ui::Rect{10, 13, W - 20, 20});
  headerLabel->setText(headerText);
  header->addSubview(headerLabel);
  tableView->setTableHeaderView(header);
  tableView->setDataSource(this);
  tableView->setDelegate(this);
  addSubview(tableView);

  okBtn = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{0, H - 44, W, 44}), names.ok);
  okBtn->setTitle("确定");
  okBtn->titleLabel()->setFont(ui::Font::system(16));
  // OK stays disabled until a row is chosen, either pre-chosen by showTargets or tapped.
  setOkEnabled(false);
  okBtn->addTarget(this, &QVTargetSheetView::okClick, ui::ControlEvents::TouchUpInside);
  addSubview(okBtn);
}

void QVTargetSheetView::setHeaderText(const std::string& text) { headerLabel->setText(text); }

void QVTargetSheetView::show() {
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(sharedAs<QVTargetSheetView>());
}

void QVTargetSheetView::showGroups(const std::vector<TargetGroupsReply::Group>& groups) {
  // Titles and ids are filled side by side, so the same index gives a group's title and its id.
  groupTitles.clear();
  groupIds.clear();
  for (const auto& group : groups) {
    groupTitles.push_back(group.gname);
    groupIds.push_back(group.gid);
  }
  // A group table from an earlier call is removed before the new one replaces it.
  hideGroups();
  const ui::Size screen = ui::Application::screenSize();
  groupTableView =
      ui::Nib::outlet(std::make_shared<ui::TableView>(ui::Rect{0, 0.6 * screen.height, screen.width, 300}), groupsName_);
  groupTableView->registerClass<ui::TableViewCell>(kGroupCellIdentifier);
  groupTableView->setDataSource(this);
  groupTableView->setDelegate(this);
  // It is added after the target table, so it covers that table until hideGroups removes it.
  addSubview(groupTableView);
  groupTableView->reloadData();
}

void QVTargetSheetView::hideGroups() {
  if (groupTableView) groupTableView->removeFromSuperview();
}

void QVTargetSheetView::showTargets(std::vector<TargetGroupsReply::Target> rows, std::optional<std::size_t> chosen) {
  targets_ = std::move(rows);
  // A chosen row enables OK at once; no choice leaves it disabled.
  chosenRow = chosen;
  setOkEnabled(chosen.has_value());
  tableView->reloadData();
}

// Removes the sheet from its window; whoever holds the sheet keeps it.
void QVTargetSheetView::close() { removeFromSuperview(); }

void QVTargetSheetView::setOkEnabled(bool enabled) {
  okBtn->setEnabled(enabled);
  okBtn->setBackgroundColor(enabled ? QVPalette::kAccent : QVPalette::kInactive);
}

void QVTargetSheetView::okClick() {
  // If the delegate is gone, the tap does nothing.
  if (auto delegate = delegate_.lock()) delegate->targetSheetDidConfirm(*this);
}

int QVTargetSheetView::numberOfRowsInSection(ui::TableView* table, int) {
  // groupTableView is null until showGroups runs, so it is checked before the pointers are
  // compared.
  if (groupTableView && table == groupTableView.get()) return int(groupTitles.size());
  if (table == tableView.get()) return int(targets_.size());
  return 0;
}

std::shared_ptr<ui::TableViewCell> QVTargetSheetView::cellForRowAtIndexPath(ui::TableView* table,
                                                                            const ui::IndexPath& indexPath) {
  const auto row = std::size_t(indexPath.row);
  if (groupTableView && table == groupTableView.get()) {
    auto cell = table->dequeueReusableCell(kGroupCellIdentifier, indexPath);
    if (row < groupTitles.size()) cell->textLabel()->setText(groupTitles[row]);
    return cell;
  }
  auto cell = table->dequeueReusableCell(QVTaskTargetCell::kReuseIdentifier, indexPath);
  auto targetCell = std::dynamic_pointer_cast<QVTaskTargetCell>(cell);
  // The chosen mark comes from chosenRow, so a row scrolled back into view shows the right state.
  if (targetCell && row < targets_.size()) targetCell->showTarget(targets_[row], chosenRow == row);
  return cell;
}

std::optional<double> QVTargetSheetView::heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath&) {
  if (table == tableView.get()) return QVTaskTargetCell::kHeight;
  // No value lets the group table use its default row height.
  return std::nullopt;
}

void QVTargetSheetView::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  const auto row = std::size_t(indexPath.row);
  if (groupTableView && table == groupTableView.get()) {
    if (row >= groupIds.size()) return;
    if (auto delegate = delegate_.lock()) delegate->targetSheetDidPickGroup(*this, groupIds[row]);
    return;
  }
  // Target rows are choosable only while rowsChoosable is set; out-of-range rows are ignored.
  if (table != tableView.get() || !rowsChoosable || row >= targets_.size()) return;
  chosenRow = row;
  setOkEnabled(true);
  // Only visible cells are updated here; the others take their state from chosenRow when they are
  // next dequeued.
  for (const auto& path : tableView->indexPathsForVisibleRows()) {
    if (auto cell = std::dynamic_pointer_cast<QVTaskTargetCell>(tableView->cellForRowAtIndexPath(path)))
      cell->setChosen(std::size_t(path.row) == row);
  }
  // The delegate hears about the row after the sheet has marked it and enabled OK.
  if (auto delegate = delegate_.lock()) delegate->targetSheetDidChooseRow(*this, row);
}

void QVTargetSheetView::didDeselectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  if (table != tableView.get() || !rowsChoosable) return;
  // Only a visible cell can be unmarked here. chosenRow is left as it is, since
  // didSelectRowAtIndexPath replaces it on the next choice.
  if (auto cell = std::dynamic_pointer_cast<QVTaskTargetCell>(tableView->cellForRowAtIndexPath(indexPath)))
    cell->setChosen(false);
}
