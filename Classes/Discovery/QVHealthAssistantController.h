#pragma once
// "健康小助手": the server's health-assistant notices, a 296-point card each, ten a page, the
// next page loaded by the list's footer. A card opens its notice's link in a server web page.
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/TableViewController.h"

class QVIntegralMessageList;

class QVHealthAssistantController : public ui::TableViewController {
 public:
  // Openers pass ui::TableViewStyle::Grouped: each notice is a section, so the cards stand apart.
  explicit QVHealthAssistantController(ui::TableViewStyle style);
  ~QVHealthAssistantController() override;

  std::vector<std::shared_ptr<QVIntegralMessageList>> healthMessageListArray;
  // The last page asked for; 0 is the first.
  int64_t page = 0;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  void theRequestInterfaceOfhealthAssistantList();
  void RequestMoreInterfaceOfhealthAssistantList();
  void setupRefesh();

  int numberOfSectionsInTableView(ui::TableView* tableView) override;
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  static constexpr const char* kNoticePath = "/rest/3.0/notice/";
  static constexpr const char* kCellIdentifier = "healthcellID";
};
