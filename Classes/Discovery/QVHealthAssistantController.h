#pragma once
// "健康小助手": the server's health-assistant notices, a 296-point card each, ten a page, the
// next page loaded by the list's footer. A card opens its notice's link in a server web page.
#include "Core/QVNoticeListController.h"

class QVHealthAssistantController : public QVNoticeListController {
 public:
  // Openers pass ui::TableViewStyle::Grouped: each notice is a section, so the cards stand apart.
  explicit QVHealthAssistantController(ui::TableViewStyle style);

  std::vector<std::shared_ptr<QVIntegralMessageList>>& healthMessageListArray() { return notices_; }

  void viewDidLoad() override;
  void theRequestInterfaceOfhealthAssistantList() { requestFirstPage(); }
  void RequestMoreInterfaceOfhealthAssistantList() { requestNextPage(); }

  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  static constexpr const char* kCellIdentifier = "healthcellID";

 protected:
  void fillCell(ui::TableViewCell& cell, std::shared_ptr<QVIntegralMessageList> notice) override;
};
