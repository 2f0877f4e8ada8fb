#pragma once
// The reminder editor ("设置提醒"): weekdays and time of day of one reminder. Without a key it
// creates a reminder, with one (`ct`) it changes that reminder; a successful save opens the
// reminder list and brings the reminder's local notifications in line.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVRequestGate.h"
#include "ui/PickerView.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

inline constexpr int kStatusLimitReached = 450301;

class QVRemindController : public ui::ViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public ui::PickerViewDataSource,
                           public ui::PickerViewDelegate {
 public:
  QVRemindController();
  ~QVRemindController() override;

  // Set by the opener before the push.
  int task_id = 0;
  int target_id = 0;
  std::string remind_msg;
  std::optional<std::string> defaultRemindTime;  // "09:30", "9:30", "0930"...
  std::string days;                              // weekday mask, Monday first
  std::optional<std::string> ct;                 // the reminder's key when editing
  int remind_status = 0;                         // 1 while the edited reminder is on

  void setTask_id(int v) { task_id = v; }
  void setTarget_id(int v) { target_id = v; }
  void setRemind_msg(std::string v) { remind_msg = std::move(v); }
  void setDefaultRemindTime(std::optional<std::string> v) { defaultRemindTime = std::move(v); }
  void setDays(std::string v) { days = std::move(v); }
  void setCt(std::optional<std::string> v) { ct = std::move(v); }
  void setRemind_status(int v) { remind_status = v; }

  // Screen state.
  std::vector<std::string> hourArray;    // "00" … "23"
  std::vector<std::string> minuteArray;  // "00" … "59"
  std::vector<std::string> weekArray;    // "周一" … "周日"
  std::vector<std::string> MArray;       // chosen weekday names, in the order chosen
  std::optional<std::string> hour, minute, time;  // set once a wheel was turned
  int leftrow = 0, rightrow = 0;                  // the wheels' rows
  std::string str;                                // the picked time as four digits, formed on save

  std::shared_ptr<ui::TableView> tablview;
  std::shared_ptr<ui::TableView> weekTableview;
  std::shared_ptr<ui::PickerView> pickeview;
  std::shared_ptr<ui::View> CoverView;
  std::shared_ptr<ui::Label> tipLabel;
  std::shared_ptr<ui::Button> saveBtn;

  // The names of the mask's chosen days; a mask of the names.
  std::vector<std::string> weekDays(const std::string& mask) const;
  std::string weekDay(const std::vector<std::string>& names) const;

  void loadView() override;
  void viewDidLoad() override;

  void showTimePanel();
  void showWeekPanel();
  void closePanel();
  void saveBtnClick();

  // Main table and weekday table.
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void didDeselectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  // Time picker.
  int pickerViewNumberOfComponents(ui::PickerView& picker) override;
  int pickerViewNumberOfRows(ui::PickerView& picker, int component) override;
  std::optional<std::string> pickerViewTitleForRow(ui::PickerView& picker, int row, int component) override;
  double pickerViewWidthForComponent(ui::PickerView& picker, int component) override;
  double pickerViewRowHeightForComponent(ui::PickerView& picker, int component) override;
  void pickerViewDidSelectRow(ui::PickerView& picker, int row, int component) override;

  static constexpr const char* kTip = "Bexo会在您设定的时间提醒您哦~";
  static constexpr const char* kWrongTime = "请设置正确提醒时间";

 private:
  std::string timeDetail() const;
  std::string weekDetail() const;
  std::shared_ptr<ui::View> openCover();
  std::shared_ptr<ui::Button> panelSaveButton(double x, double y);
  void sendCreate(const std::string& mask, const std::string& remindTime, QVRequestGate::Pass pass);
  void sendChange(const std::string& mask, const std::string& remindTime, QVRequestGate::Pass pass);
  void pushList();

  // A save in flight: a second "保存" would make a second reminder.
  QVRequestGate saveGate_;
};
