#pragma once
// The task library ("健康任务库"): every task the server offers, one headed section per task
// type (the types of all groups, in group order), joined tasks marked "已领" and new ones with
// their mark. It asks again on every appearance, so a task joined on its intro page shows
// "已领" on return; failures keep the last list without a word. A row opens the task's intro
// page (QVGetTaskController).
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Task/Library/TaskLibraryReply.h"
#include "ui/TableViewController.h"

class QVTaskLibHeaderView;

class QVTaskLibController : public ui::TableViewController {
 public:
  QVTaskLibController();
  ~QVTaskLibController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // GET "/rest/3.0/task/all/".
  void loadTaskLibrary();
  // Replaces both lists with a successful reply's "result"; any other reply changes nothing.
  void applyLibraryReply(const nlohmann::json& reply);
  // `reply` is null for a transport failure.
  void libraryFailed(const nlohmann::json* reply);

  int numberOfSectionsInTableView(ui::TableView* tableView) override;
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView,
                                                           const ui::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView* tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;

  static constexpr double kRowHeight = 49;
  static constexpr double kHeaderHeight = 45;

 private:
  // The task entries of a section (null when its type has none).
  const std::vector<TaskLibraryReply::Task>* entries(int section) const;

  // The last library reply: one section a task type.
  TaskLibraryReply library_;
  // The section header made last.
  std::shared_ptr<QVTaskLibHeaderView> headerView_;
};
