#pragma once
// "选择数据来源": where a task's daily data comes from, the phone or a partner device or app.
// Lists the sources with their state for the task; an unbound one goes to the device detail
// page for binding, a bound one becomes the task's source and the page goes back. After a
// binding made from here (the broadcast "TaskSourceDeviceListNotification") the page offers to
// switch to the new source at once, once it is back on top. Every switch the server takes is
// announced with "DataSourceDeviceName" {"deviceName", "deviceId"}, so that the task's page
// names the source it now reads.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVDeviceModel.h"
#include "Core/QVRequestGate.h"
#include "Task/Home/QVTaskSource.h"
#include "Task/QVTaskEntry.h"
#include "foundation/Json.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

inline constexpr const char* kDataSourceDeviceNameNotification = "DataSourceDeviceName";

class QVTaskDataSourceController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "sourcelist";
  static constexpr const char* kTip =
      "以下为Quovia合作伙伴，您可以使用以下应用或设备来记录健康数据，并且与Quovia绑定账号，绑定后Quovia就可以同步您的数据了~";

  QVTaskDataSourceController();

  void setTaskIDStr(int taskID) { taskIDStr_ = taskID; }
  int taskIDStr() const { return taskIDStr_; }
  const std::vector<QVDeviceModel>& datasourceList() const { return datasourceList_; }
  const std::shared_ptr<ui::TableView>& tableview() const { return tableview_; }
  // Rows in use, counted when a switch is asked for.
  int rowsInUse() const { return i_; }
  // Height of the header text, measured at the first header.
  double tipHeight() const { return tipHeight_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void loadDataSources();
  // What a tap on a row does.
  void rowAction(const QVDeviceModel& source);

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView,
                                                           const ui::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView* tableView, int section) override;

 private:
  void offerReload(const std::string& said);
  // A source to switch to; as `pendingBound_`, a binding announced while this page was covered,
  // waiting for it to come back on top.
  using Bound = QVTaskSource;

  bool fillsPhoneAsManual();
  void deviceBound(const fnd::Json& userInfo);
  void offerBoundSource();
  // Makes the source the task's and announces it.
  void switchSource(const Bound& source);
  void applySwitchReply(const fnd::Json& reply, const Bound& source);
  // Back to the opener, whatever was pushed above meanwhile.
  void popBack();

  int taskIDStr_ = 0;
  int i_ = 0;
  double tipHeight_ = 0;
  std::vector<QVDeviceModel> datasourceList_;
  std::shared_ptr<ui::TableView> tableview_;
  std::optional<Bound> pendingBound_;
  QVRequestGate switchGate_;
};
