#pragma once
// "消息", the message centre: four notice categories (coin activity, health assistant, activity
// notices, system messages), each row with the latest notice's text and time and a counter of
// unread notices, all read from the user defaults. A tap clears the row's counter, lowers the
// total ("messageSumCount") and the selected tab's badge, and opens the category's list.
#include <memory>
#include <string>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "ui/TableViewController.h"

class QVMessageController : public ui::TableViewController {
 public:
  QVMessageController();
  ~QVMessageController() override;

  // The rows' titles, in row order.
  const std::vector<std::string>& rowTitles() const { return messageDataArray; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void myMessageNotificationReceived(const fnd::Notification& notification);
  // Shows the user default "systemCount" as the badge of the root tab frame's selected item.
  void messagetabBarBadgeCount();

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void willDisplayCell(ui::TableView* tableView, ui::TableViewCell* cell, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  static constexpr const char* kCellIdentifier = "messageCellID";
  // The user defaults of each row, in row order.
  struct Keys {
    const char* subtitle;
    const char* time;
    const char* counter;
  };
  static const Keys kRowKeys[4];
  static constexpr const char* kSumKey = "messageSumCount";

 private:
  std::vector<std::string> messageDataArray;     // the titles, in row order
  std::vector<std::string> messageIconImgArray;  // the icons' bundle images, in row order
};
