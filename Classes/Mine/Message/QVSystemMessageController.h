#pragma once
// "系统消息": the system messages, opened from the message centre. Rows do nothing.
#include "Core/QVNoticeListController.h"

class QVSystemMessageController : public QVNoticeListController {
 public:
  // The message centre passes ui::TableViewStyle::Grouped.
  explicit QVSystemMessageController(ui::TableViewStyle style);

  const std::vector<std::shared_ptr<QVIntegralMessageList>>& systemMessageListArray() const { return notices(); }

  void viewDidLoad() override;
  void theRequestInterfaceOfSystemMessageList() { requestFirstPage(); }
  void RequestMoreInterfaceOfSystemMessageList() { requestNextPage(); }

  static constexpr const char* kCellIdentifier = "systemNoticeCellID";

 protected:
  void fillCell(ui::TableViewCell& cell, std::shared_ptr<QVIntegralMessageList> notice) override;
};
