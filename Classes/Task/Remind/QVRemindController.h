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
  void setTask_id(int v) { task_id_ = v; }
  void setTarget_id(int v) { target_id_ = v; }
  void setRemind_msg(std::string v) { remind_msg_ = std::move(v); }
  void setDefaultRemindTime(std::optional<std::string> v) { defaultRemindTime_ = std::move(v); }
  void setDays(std::string v) { days_ = std::move(v); }
  void setCt(std::optional<std::string> v) { ct_ = std::move(v); }
  void setRemind_status(int v) { remind_status_ = v; }

  int task_id() const { return task_id_; }
  int target_id() const { return target_id_; }
  const std::string& remind_msg() const { return remind_msg_; }
  const std::optional<std::string>& defaultRemindTime() const { return defaultRemindTime_; }
  const std::string& days() const { return days_; }
  const std::optional<std::string>& ct() const { return ct_; }
  int remind_status() const { return remind_status_; }
  // The weekday names chosen on the week panel, in the order chosen.
  const std::vector<std::string>& chosenDays() const { return MArray_; }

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

  // Set by the opener.
  int task_id_ = 0;
  int target_id_ = 0;
  std::string remind_msg_;
  std::optional<std::string> defaultRemindTime_;  // "09:30", "9:30", "0930"...
  std::string days_;                              // weekday mask, Monday first
  std::optional<std::string> ct_;                 // the reminder's key when editing
  int remind_status_ = 0;                         // 1 while the edited reminder is on

  std::vector<std::string> hourArray_;    // "00" … "23"
  std::vector<std::string> minuteArray_;  // "00" … "59"
  std::vector<std::string> weekArray_;    // "周一" … "周日"
  std::vector<std::string> MArray_;       // chosen weekday names, in the order chosen
  std::optional<std::string> hour_, minute_, time_;  // set once a wheel was turned
  int leftrow_ = 0, rightrow_ = 0;                   // the wheels' rows
  std::string str_;                                  // the picked time as four digits, formed on save

  std::shared_ptr<ui::TableView> tablview_;
  std::shared_ptr<ui::TableView> weekTableview_;
  std::shared_ptr<ui::PickerView> pickeview_;
  std::shared_ptr<ui::View> CoverView_;
  std::shared_ptr<ui::Label> tipLabel_;
  std::shared_ptr<ui::Button> saveBtn_;
};
