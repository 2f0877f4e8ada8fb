#pragma once
// "活动通知": the activity notices, opened from the message centre. Each row is as high as its
// notice's text needs; a tap opens the notice's link by the notice link rule.
#include "Core/QVNoticeListController.h"

class QVActivityNoticeController : public QVNoticeListController {
 public:
  // The message centre passes ui::TableViewStyle::Grouped.
  explicit QVActivityNoticeController(ui::TableViewStyle style);

  const std::vector<std::shared_ptr<QVIntegralMessageList>>& activeListArray() const { return notices(); }

  void viewDidLoad() override;
  void theRequestInterfaceOfActiveNoticeList() { requestFirstPage(); }
  void RequestMoreInterfaceOfActiveNoticeList() { requestNextPage(); }

  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  static constexpr const char* kCellIdentifier = "activityCellID";

 protected:
  void fillCell(ui::TableViewCell& cell, std::shared_ptr<QVIntegralMessageList> notice) override;
};
