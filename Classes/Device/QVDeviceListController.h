#pragma once
// "设备&app管理": the partner devices and apps grouped by kind of task, under a tip that
// scrolls with the list. Groups fold open and shut by their header; a row opens the partner's
// detail page. The list is asked for once, when the page loads; coming back to the page shows
// that first answer, with the partners bound since marked so.
#include <memory>
#include <optional>
#include <vector>

#include "Device/QVDeviceHeaderView.h"
#include "foundation/Json.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

class QVDeviceGroup;
class QVDeviceModel;

class QVDeviceListController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public QVDeviceHeaderViewDelegate {
 public:
  static constexpr const char* kListPath = "/rest/3.0/device/list/";
  static constexpr const char* kTip =
      "以下为Quovia合作伙伴，您可以使用以下应用或设备来记录健康数据，并且与Quovia绑定账号，绑定后Quovia就可以同步您的数据了~";
  static constexpr double kSectionHeaderHeight = 56;

  QVDeviceListController();
  ~QVDeviceListController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void loadData();
  // The server bound the partner: its rows say so at once, without asking for the list again.
  void deviceBound(int device_id);

  int numberOfSectionsInTableView(ui::TableView* tableView) override;
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView* tableView, int section) override;

  void deviceheadViewTouched(QVDeviceHeaderView* header) override;

 private:
  std::vector<std::shared_ptr<QVDeviceGroup>> DeviceGroupArray;
  std::shared_ptr<ui::TableView> tableView;
  // Height of the tip text, measured when the page loads.
  double tipHeight = 0;

  void applyListReply(const fnd::Json& reply);
  // `reply` is null for a transport failure.
  void loadFailed(const fnd::Json* reply);
  std::shared_ptr<QVDeviceGroup> group(int section) const;
  void openDetail(const QVDeviceModel& device);
};
