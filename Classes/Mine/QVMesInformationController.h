#pragma once
// "消息": the user's messages, ten a page, the next page loaded by the list's footer. Rows do
// nothing when tapped, and the unread dot is the server's: the list never marks a message read. A
// failed page says so; an empty list then offers its first page again.
// Opened two ways: pushed by the tasks home, or presented by push routing as the root of a new
// navigation controller after it set the route flag "infoAndCoin"; only then does the list show
// a close button, which clears the flag and dismisses it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Json.h"
#include "ui/TableViewController.h"

class QVMessInfoModel;

class QVMesInformationController : public ui::TableViewController {
 public:
  QVMesInformationController();
  ~QVMesInformationController() override;


  // The last page asked for and kept; 0 is the first. The footer asks for the one after.
  int64_t lastPage() const { return page; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void setupRefesh();
  // The footer's action: asks for the page after the last one.
  void pushRequest();
  void infoListRequestWithPage(const std::string& pageText);
  // The close button's action.
  void infoRebackToRootViewActionOfHealthList();

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  static constexpr const char* kInfoPath = "/rest/3.0/system/info/";
  static constexpr const char* kCellIdentifier = "messCellID";

 private:
  // The messages in reply order, all pages appended.
  std::vector<std::shared_ptr<QVMessInfoModel>> messArray;
  // The last page asked for; 0 is the first.
  int64_t page = 0;

  bool isRootOfPresentedStack();
  // reply null: a transport failure.
  void pageFailed(const fnd::Json* reply);
};
