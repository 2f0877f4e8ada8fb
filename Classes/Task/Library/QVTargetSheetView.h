#pragma once
// The target sheet of every target choice (the intro page's join, the task pages' target change,
// the ride screen): a dimmed cover on the key window with a close button, the target table under
// a white header of the opener's words, the confirm button across the bottom, and the group list
// laid over the table when the task has several groups. The sheet ticks the chosen row and
// enables the confirm button; what a group pick, a choice and the confirm lead to is the
// opener's (QVTargetSheetDelegate). Each opening builds a new sheet.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Task/Library/TargetGroupsReply.h"
#include "ui/DelegateRef.h"
#include "ui/TableView.h"
#include "ui/View.h"

namespace ui {
class Button;
class Label;
}  // namespace ui
class QVTargetSheetView;

class QVTargetSheetDelegate {
 public:
  virtual ~QVTargetSheetDelegate() = default;
  // A group row was tapped; `gid` is that group's id.
  virtual void targetSheetDidPickGroup(QVTargetSheetView&, const std::string& /*gid*/) {}
  // A target row was chosen; the sheet has ticked it and enabled the confirm button.
  virtual void targetSheetDidChooseRow(QVTargetSheetView&, std::size_t /*row*/) {}
  virtual void targetSheetDidConfirm(QVTargetSheetView&) {}
};

class QVTargetSheetView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  // The identifiers of the sheet's parts: each opener names them as its own outlets.
  struct Names {
    std::string cover, close, table, ok, groups;
  };

  QVTargetSheetView(const std::string& headerText, Names names);

  // The parts a user sees: the target table, the group list (null until first shown) and the
  // confirm button.
  ui::TableView* targetTable() const { return tableView.get(); }
  ui::TableView* groupTable() const { return groupTableView.get(); }
  ui::Button* okButton() const { return okBtn.get(); }
  // The rows the target table shows.
  const std::vector<TargetGroupsReply::Target>& targets() const { return targets_; }
  // Off: target rows do not react to taps.
  void setRowsChoosable(bool choosable) { rowsChoosable = choosable; }

  void setDelegate(ui::DelegateRef<QVTargetSheetDelegate> delegate) { delegate_ = std::move(delegate); }
  void setHeaderText(const std::string& text);

  // Onto the key window.
  void show();
  // Lays the group list over the target table.
  void showGroups(const std::vector<TargetGroupsReply::Group>& groups);
  void hideGroups();
  // The rows from now on, `chosen` ticked; the confirm button is enabled only with a choice.
  void showTargets(std::vector<TargetGroupsReply::Target> rows, std::optional<std::size_t> chosen);
  void close();
  bool isShown() const { return superview() != nullptr; }

  std::string className() const override { return "QVTargetSheetView"; }

  int numberOfRowsInSection(ui::TableView* table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* table,
                                                           const ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
  void didDeselectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<ui::Button> closeBtn;
  std::shared_ptr<ui::TableView> tableView;
  std::shared_ptr<ui::TableView> groupTableView;  // once the group list was shown
  std::shared_ptr<ui::Button> okBtn;
  std::shared_ptr<ui::Label> headerLabel;

  // The group list's names and ids, in reply order.
  std::vector<std::string> groupTitles;
  std::vector<std::string> groupIds;
  // The rows the target table shows, and the one ticked yellow.
  std::vector<TargetGroupsReply::Target> targets_;
  std::optional<std::size_t> chosenRow;
  // Off: target rows do not react to taps.
  bool rowsChoosable = true;

  void setOkEnabled(bool enabled);
  void okClick();

  std::string groupsName_;
  ui::DelegateRef<QVTargetSheetDelegate> delegate_;
};
