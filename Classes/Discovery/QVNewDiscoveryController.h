#pragma once
// The discovery tab ("发现"): on every appearance the discovery reply, shown as one grouped table
// under the discovery header, a section a group of services whose row depends on how many
// services it holds. A single-service row opens its link in the in-app web page; the scan button
// on the right of the bar presents the code scanner. A failed load says so; before a first good one
// the empty table offers the load again.
#include <memory>
#include <optional>
#include <vector>

#include "foundation/Json.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

class QVDisInfosModel;
class QVDisType;
class QVDisTypeGroup;
class QVDiscoveryView;

class QVNewDiscoveryController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
 public:
  static constexpr const char* kFoundPath = "/rest/3.0/found/";
  static constexpr double kSingleRowHeight = 55;
  static constexpr double kTwoRowHeight = 92.6;
  static constexpr double kManyRowHeight = 103;

  QVNewDiscoveryController();
  ~QVNewDiscoveryController() override;

  // Never set: empty. Every read hands out a copy.
  std::vector<std::shared_ptr<QVDisInfosModel>> healthAssistantArray() const { return healthAssistantArray_; }
  std::vector<std::shared_ptr<QVDisType>> questionArray() const { return questionArray_; }
  std::vector<std::shared_ptr<QVDisTypeGroup>> typeGroupArray() const { return typeGroupArray_; }
  void setHealthAssistantArray(std::vector<std::shared_ptr<QVDisInfosModel>> v) { healthAssistantArray_ = std::move(v); }
  void setQuestionArray(std::vector<std::shared_ptr<QVDisType>> v) { questionArray_ = std::move(v); }
  void setTypeGroupArray(std::vector<std::shared_ptr<QVDisTypeGroup>> v) { typeGroupArray_ = std::move(v); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void getDiscoveryDataRequest();
  void createTableView();
  void scanQRClick();

  int numberOfSectionsInTableView(ui::TableView* tableView) override;
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  std::optional<double> heightForFooterInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView* tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

 private:
  // Says the failure (reply null: transport); a screen with nothing yet offers a retry.
  void loadFailed(const fnd::Json* reply);

  std::weak_ptr<ui::TableView> discoveryTableView_;
  std::shared_ptr<QVDisTypeGroup> group(int section) const;

  std::vector<std::shared_ptr<QVDisInfosModel>> healthAssistantArray_;
  std::vector<std::shared_ptr<QVDisType>> questionArray_;
  std::vector<std::shared_ptr<QVDisTypeGroup>> typeGroupArray_;
};
