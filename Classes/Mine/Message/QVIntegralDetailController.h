#pragma once
// "积分动态": the coin-activity notices, opened from the message centre. Rows do nothing.
#include "Core/QVNoticeListController.h"

class QVIntegralDetailController : public QVNoticeListController {
 public:
  QVIntegralDetailController();

  const std::vector<std::shared_ptr<QVIntegralMessageList>>& integralMessageListArray() const { return notices(); }

  void viewDidLoad() override;
  void theRequestInterfaceOfIntegralMessage() { requestFirstPage(); }
  void RequestMoreInterfaceOfIntegralMessage() { requestNextPage(); }

  static constexpr const char* kCellIdentifier = "integralCellID";

 protected:
  void fillCell(ui::TableViewCell& cell, std::shared_ptr<QVIntegralMessageList> notice) override;
};
