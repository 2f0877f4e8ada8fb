#pragma once
// "动态通知": the signed-in user's circle notices, asked for once when the list loads, without
// paging or refreshing. Tapping a notice's avatar opens that user's trends page; a row tap does
// nothing.
#include <memory>
#include <vector>

#include "foundation/Json.h"
#include "ui/TableViewController.h"

class QVNotiListModel;

class QVNotiListController : public ui::TableViewController {
 public:
  QVNotiListController();

  // The notices shown, in the list's order.
  const std::vector<std::shared_ptr<QVNotiListModel>>& notiListArray() const { return notiListArray_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void getNotiList();

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  static constexpr const char* kRemindPath = "/rest/3.0/message/remind/";

 private:
  // `reply` is null for a transport failure.
  void listFailed(const nlohmann::json* reply);

  std::vector<std::shared_ptr<QVNotiListModel>> notiListArray_;
};
