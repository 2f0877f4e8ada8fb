/*
 * Runs the reminder editor. Its two-row table (time, weekdays) opens panels on a dimmed overlay
 * hung on the key window: a two-wheel time picker, or a weekday table that allows multiple
 * selection. The choices live in MArray_ (weekday names in tap order) and in time_/hour_/minute_
 * (set by the wheels), and the table's detail texts come from that state plus the opener's
 * defaults. saveBtnClick turns the state into a seven-character weekday mask and a four-digit
 * time, then POSTs a new reminder, or PUTs a change when a key (ct_) was given. On success it
 * pushes the reminder list and reschedules the local notifications.
 */
#include "Task/Remind/QVRemindController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Task/Home/QVRemindModel.h"
#include "Task/Home/QVRemindNotification.h"
#include "Task/Remind/QVRemindCell.h"
#include "Task/Remind/QVRemindListController.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "ui/Window.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {
// The same path serves the create (POST) and the change (PUT).
constexpr const char* kRemindPath = "rest/3.0/task/user/remind/";
constexpr const char* kDetailCell = "QVRemindDetailCell";
// The mask sent when all seven days are chosen: one character per weekday, Monday first, '1' for
// chosen.
constexpr const char* kEveryDay = "1111111";
constexpr double kRowHeight = 49;
constexpr double kWheelRowHeight = 45;
// The wheels' rows when neither a pick nor a usable default says otherwise.
constexpr int kFallbackHour = 9;

// Zero-padded to two digits, e.g. 7 -> "07" and 23 -> "23". It is used here only for 0..59.
std::string twoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

// Removes every colon and keeps all other characters, e.g. "21:00" -> "2100".
std::string withoutColons(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
  return text;
}

// Hour and minute of a time text with or without a colon ("21:00", "930"); none when it is not
// a time of day. One or two digits are minutes of hour 0, as scheduling reads them.
std::optional<std::pair<int, int>> hourAndMinute(const std::string& text) {
  const std::string digits = withoutColons(text);
  if (digits.empty() || digits.size() > 4 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // The last two digits are always the minute and any digits before them the hour. So "930" gives
  // 9:30, "2100" gives 21:00 and "5" gives 0:05, while "2460" fails the range check. An empty
  // text, five or more digits, or any non-digit left after the colons go gives none.
  const size_t split = digits.size() > 2 ? digits.size() - 2 : 0;
  const int hour = split ? std::stoi(digits.substr(0, split)) : 0;
  const int minute = std::stoi(digits.substr(split));
  if (hour > 23 || minute > 59) return std::nullopt;
  return std::make_pair(hour, minute);
}

}  // namespace

QVRemindController::QVRemindController() { setTitle("设置提醒"); }

QVRemindController::~QVRemindController() {
  // The overlay lives on the key window, not in this screen's view.
  if (CoverView_) CoverView_->removeFromSuperview();
}

// Walks the mask and the weekday names side by side up to the shorter length, e.g. "1010000" ->
// {周一, 周三}. Characters other than '1' are skipped, and so is anything past seven. Before
// viewDidLoad fills weekArray_ it returns no names.
std::vector<std::string> QVRemindController::weekDays(const std::string& mask) const {
  std::vector<std::string> names;
  for (size_t i = 0; i < std::min(mask.size(), weekArray_.size()); ++i)
    if (mask[i] == '1') names.push_back(weekArray_[i]);
  return names;
}

// Each name found in weekArray_ sets its position; unknown names are ignored and a repeated name
// sets the same position again, e.g. {周日, 周一} -> "1000001".
std::string QVRemindController::weekDay(const std::vector<std::string>& names) const {
  std::string mask = "0000000";
  for (const auto& name : names) {
    auto it = std::find(weekArray_.begin(), weekArray_.end(), name);
    if (it != weekArray_.end()) mask[size_t(it - weekArray_.begin())] = '1';
  }
  return mask;
}

void QVRemindController::loadView() {
  auto root = std::make_shared<ui::View>(ui::Application::screenBounds());
  root->setBackgroundColor(ui::Color::white());
  setView(root);
}

void QVRemindController::viewDidLoad() {
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width;

  // Made here but attached to the key window only by openCover. The 0.6-alpha black dims the
  // screen under the panels.
  CoverView_ = ui::Nib::outlet(std::make_shared<ui::View>(ui::Application::screenBounds()), "CoverView");
  CoverView_->setBackgroundColor(ui::Color::black().withAlpha(0.6f));

  // This controller is data source and delegate of this table and of weekTableview_; each callback
  // tells the two apart by pointer.
  tablview_ = ui::Nib::outlet(std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped), "tablview");
  tablview_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  tablview_->setRowHeight(kRowHeight);
  tablview_->setDataSource(this);
  tablview_->setDelegate(this);

  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, W, 40});
  header->setBackgroundColor(QVPalette::kTipBackground);
  tipLabel_ = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{10, 5, W, 30}), "tipLabel");
  tipLabel_->setTextColor(QVPalette::kTipText);
  tipLabel_->setTextAlignment(ui::TextAlignment::Center);
  tipLabel_->setFont(ui::Font::system(13));
  tipLabel_->setText(kTip);
  header->addSubview(tipLabel_);
  tablview_->setTableHeaderView(header);

  auto footer = std::make_shared<ui::View>(ui::Rect{0, 0, W, 100});
  footer->setBackgroundColor(ui::Color::clear());
  saveBtn_ = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{30, 40, W - 60, 44}), "saveBtn");
  saveBtn_->setCornerRadius(2);
  saveBtn_->setTitle("保存");
  saveBtn_->setTitleColor(ui::Color::white());
  saveBtn_->titleLabel()->setFont(ui::Font::system(16));
  saveBtn_->setBackgroundColor(QVPalette::kAccent);
  // The footer button sends the request; the panels' own save buttons only close the overlay.
  saveBtn_->addTarget(this, &QVRemindController::saveBtnClick, ui::ControlEvents::TouchUpInside);
  footer->addSubview(saveBtn_);
  tablview_->setTableFooterView(footer);
  view()->addSubview(tablview_);

  // Cleared first so a second viewDidLoad does not append duplicates. The wheel rows index these
  // arrays directly: row h of the hour wheel is hour h.
  hourArray_.clear();
  minuteArray_.clear();
  for (int h = 0; h < 24; ++h) hourArray_.push_back(twoDigits(h));
  for (int m = 0; m < 60; ++m) minuteArray_.push_back(twoDigits(m));
  // Must be filled before the weekDays(days_) call below, which reads the names from it.
  weekArray_ = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
  setTitle("设置提醒");
  // Seeds the choice from the opener's mask, so an edit opens with the reminder's days already
  // checked.
  MArray_ = weekDays(days_);
}

// Row texts ----------------------------------------------------------------------------------

std::string QVRemindController::timeDetail() const {
  // Order of preference: a picked time; else the default as given when it has a colon; else the
  // default formatted by QVRemindModel::displayTime (e.g. for "0930"); else the prompt.
  if (time_) return *time_;
  if (!defaultRemindTime_ || defaultRemindTime_->empty()) return "请选择";
  const std::string& text = *defaultRemindTime_;
  if (text.find(':') != std::string::npos) return text;
  return QVRemindModel::displayTime(text);
}

std::string QVRemindController::weekDetail() const {
  // No days gives the prompt and all seven give "每天". Otherwise the names are joined by spaces in
  // tap order, e.g. "周三 周一".
  if (MArray_.empty()) return "请选择";
  if (MArray_.size() == weekArray_.size()) return "每天";
  std::string joined;
  for (const auto& name : MArray_) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

int QVRemindController::numberOfRowsInSection(ui::TableView* tableView, int) {
  // The weekday table has one row per weekday, and the main table always two: time in row 0,
  // weekdays in row 1. weekTableview_ is null until the week panel first opens.
  return tableView == weekTableview_.get() ? int(weekArray_.size()) : 2;
}

std::shared_ptr<ui::TableViewCell> QVRemindController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                             const ui::IndexPath& ip) {
  if (tableView == weekTableview_.get()) {
    // Weekday rows show the choice through their check icon, which follows MArray_ rather than the
    // table's own selection state.
    auto cell = QVRemindCell::remindCell(*tableView);
    if (!cell) return nullptr;
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const std::string& name = weekArray_[size_t(ip.row)];
    if (auto label = cell->weekLabel.lock()) label->setText(name);
    cell->setChecked(std::find(MArray_.begin(), MArray_.end(), name) != MArray_.end());
    return cell;
  }
  auto cell = tableView->dequeueReusableCell(kDetailCell);
  // Value1 style shows the current choice as detail text on the right of the row.
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, kDetailCell);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setSeparatorInset({});
  cell->textLabel()->setText(ip.row == 0 ? "提醒时间" : "提醒周期");
  cell->detailTextLabel()->setText(ip.row == 0 ? timeDetail() : weekDetail());
  return cell;
}

void QVRemindController::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) {
  if (tableView == weekTableview_.get()) {
    const std::string& name = weekArray_[size_t(ip.row)];
    // Only a cell that is on screen can be updated here. A row scrolled off gets its icon from
    // MArray_ in cellForRowAtIndexPath.
    if (auto cell = std::dynamic_pointer_cast<QVRemindCell>(tableView->cellForRowAtIndexPath(ip)))
      cell->setChecked(true);
    // A name is added once, at the end, so MArray_ keeps tap order and holds no duplicates.
    if (std::find(MArray_.begin(), MArray_.end(), name) == MArray_.end()) MArray_.push_back(name);
    return;
  }
  // Main-table rows act only as buttons: they are deselected at once, then row 0 opens the time
  // wheels and row 1 the weekday list.
  tableView->deselectRowAtIndexPath(ip, false);
  if (ip.row == 0) showTimePanel();
  if (ip.row == 1) showWeekPanel();
}

void QVRemindController::didDeselectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) {
  if (tableView != weekTableview_.get()) return;
  const std::string& name = weekArray_[size_t(ip.row)];
  if (auto cell = std::dynamic_pointer_cast<QVRemindCell>(tableView->cellForRowAtIndexPath(ip)))
    cell->setChecked(false);
  // Removes every copy of the name, so no copy of it is left in MArray_.
  MArray_.erase(std::remove(MArray_.begin(), MArray_.end(), name), MArray_.end());
}

// Panels -------------------------------------------------------------------------------------

std::shared_ptr<ui::View> QVRemindController::openCover() {
  // When the overlay does not exist yet, calling view() is relied on to run viewDidLoad, which
  // creates it.
  if (!CoverView_) view();
  const auto shown = CoverView_->subviews();  // a copy: removing changes the list
  // Empties the panel shown last, so the overlay carries one panel at a time.
  for (const auto& sub : shown) sub->removeFromSuperview();
  // Without a key window the panel is still built on the overlay but not shown.
  if (ui::Window* window = ui::Application::shared().keyWindow()) {
    CoverView_->setFrame(window->bounds());
    window->addSubview(CoverView_);
  }
  return CoverView_;
}

// The panel's "保存" only calls closePanel. The picked values are already in the controller's state,
// and the footer button sends them.
std::shared_ptr<ui::Button> QVRemindController::panelSaveButton(double x, double y) {
  auto button = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{x, y, 45, 30}), "panelSaveBtn");
  button->setTitle("保存");
  button->setTitleColor(QVPalette::kAccent);
  button->titleLabel()->setFont(ui::Font::system(15));
  button->addTarget(this, &QVRemindController::closePanel, ui::ControlEvents::TouchUpInside);
  return button;
}

void QVRemindController::showTimePanel() {
  auto cover = openCover();
  const double W = cover->width(), H = cover->height();

  // The panel takes the bottom 40% of the overlay, e.g. y 400.2 and height 266.8 on a 667-high
  // overlay. The picker fills it below the 45-point strip that holds the save button.
  auto panel = std::make_shared<ui::View>(ui::Rect{0, H * 0.6, W, H * 0.4});
  panel->setBackgroundColor(ui::Color::white());
  panel->addSubview(panelSaveButton(W - 50, 15));

  // The wheels show the time in effect: the one picked, else the default, else 09:00. A wheel
  // left alone then counts as the value it shows.
  if (!time_) {
    // Runs only while nothing was picked. After a pick, leftrow_/rightrow_ keep the picked rows,
    // so reopening the panel shows them again. A default of "21:30" gives rows 21 and 30; an
    // unreadable one gives 09:00. time_ stays empty until a wheel turns.
    auto shown = defaultRemindTime_ ? hourAndMinute(*defaultRemindTime_) : std::nullopt;
    leftrow_ = shown ? shown->first : kFallbackHour;
    rightrow_ = shown ? shown->second : 0;
  }
  pickeview_ = ui::Nib::outlet(std::make_shared<ui::PickerView>(ui::Rect{0, 45, W, H * 0.4 - 45}), "pickeview");
  pickeview_->setBackgroundColor(ui::Color::white());
  pickeview_->setDataSource(this);
  pickeview_->setDelegate(this);
  // Row numbers are the values themselves, since hourArray_[h] is "hh" and minuteArray_[m] is
  // "mm".
  pickeview_->selectRow(leftrow_, 0, false);
  pickeview_->selectRow(rightrow_, 1, false);
  panel->addSubview(pickeview_);
  cover->addSubview(panel);
}

void QVRemindController::showWeekPanel() {
  auto cover = openCover();
  const double W = cover->width(), H = cover->height();

  // The 45-high bar sits directly on the 315-high table below it; together they take the bottom
  // 360 points of the overlay.
  auto bar = std::make_shared<ui::View>(ui::Rect{0, H - 360, W, 45});
  bar->setBackgroundColor(ui::Color::white());
  bar->setBorderColor(QVPalette::kInactive);
  bar->setBorderWidth(1);
  bar->addSubview(panelSaveButton(W - 50, 10));
  cover->addSubview(bar);

  // A new table each time the panel opens; openCover has removed the old one. Multiple selection
  // lets a second tap deselect a day.
  weekTableview_ = ui::Nib::outlet(std::make_shared<ui::TableView>(ui::Rect{0, H - 315, W, 315}), "weekTableview");
  weekTableview_->setBackgroundColor(ui::Color::white());
  weekTableview_->setAllowsMultipleSelection(true);
  weekTableview_->setBounces(false);
  weekTableview_->setDataSource(this);
  weekTableview_->setDelegate(this);
  cover->addSubview(weekTableview_);
}

void QVRemindController::closePanel() {
  // Empties and detaches the overlay, then reloads the main table so its detail texts show the new
  // time and days.
  if (!CoverView_) return;
  const auto shown = CoverView_->subviews();  // a copy: removing changes the list
  for (const auto& sub : shown) sub->removeFromSuperview();
  CoverView_->removeFromSuperview();
  if (tablview_) tablview_->reloadData();
}

// Time picker --------------------------------------------------------------------------------

int QVRemindController::pickerViewNumberOfComponents(ui::PickerView&) { return 2; }

int QVRemindController::pickerViewNumberOfRows(ui::PickerView&, int component) {
  // 24 hour rows on wheel 0 and 60 minute rows on wheel 1.
  return int(component == 0 ? hourArray_.size() : minuteArray_.size());
}

std::optional<std::string> QVRemindController::pickerViewTitleForRow(ui::PickerView&, int row, int component) {
  const auto& rows = component == 0 ? hourArray_ : minuteArray_;
  // A row outside the arrays gets no title instead of an out-of-range read.
  if (row < 0 || size_t(row) >= rows.size()) return std::nullopt;
  return rows[size_t(row)];
}

double QVRemindController::pickerViewWidthForComponent(ui::PickerView&, int) {
  // Each of the two wheels takes half the screen's width.
  return ui::Application::screenSize().width / 2;
}

double QVRemindController::pickerViewRowHeightForComponent(ui::PickerView&, int) { return kWheelRowHeight; }

void QVRemindController::pickerViewDidSelectRow(ui::PickerView& picker, int, int) {
  // Both wheels count as they show, the one turned and the one left alone.
  leftrow_ = std::clamp(picker.selectedRowInComponent(0), 0, int(hourArray_.size()) - 1);
  rightrow_ = std::clamp(picker.selectedRowInComponent(1), 0, int(minuteArray_.size()) - 1);
  hour_ = hourArray_[size_t(leftrow_)];
  minute_ = minuteArray_[size_t(rightrow_)];
  time_ = *hour_ + ":" + *minute_;
}

// Saving -------------------------------------------------------------------------------------

void QVRemindController::saveBtnClick() {
  // With a save in flight the gate gives no pass, and the tap sends nothing. The pass is moved
  // into the request's callbacks, which keep it as long as they live; an early return below drops
  // it here.
  auto pass = saveGate_.enter();
  if (!pass) return;

  // Without at least one weekday nothing is sent.
  if (MArray_.empty()) return ui::ProgressHUD::showInfo(kWrongTime, ui::ProgressHUDMaskType::Dark);
  // All seven days give "1111111", otherwise the positions of the chosen names, e.g. {周五, 周一} ->
  // "1000100".
  const std::string mask = MArray_.size() == weekArray_.size() ? kEveryDay : weekDay(MArray_);

  std::string remindTime;
  if (time_) {
    // Built from the padded texts, e.g. "07" and "05" -> "0705". time_ is set only together with
    // hour_ and minute_, so the "09"/"00" fallbacks are not reached in the code shown.
    str_ = hour_.value_or("09") + minute_.value_or("00");
    remindTime = str_;
  } else if (!defaultRemindTime_ || defaultRemindTime_->empty()) {
    return ui::ProgressHUD::showInfo(kWrongTime, ui::ProgressHUDMaskType::Dark);
  } else {
    // An untouched time sends the default without colons, e.g. "09:30" -> "0930". The stripped
    // form is also stored back into defaultRemindTime_.
    defaultRemindTime_ = withoutColons(*defaultRemindTime_);
    remindTime = *defaultRemindTime_;
  }

  // A key from the opener makes this a change of that reminder; without one a new reminder is
  // created.
  if (ct_)
    sendChange(mask, remindTime, std::move(pass));
  else
    sendCreate(mask, remindTime, std::move(pass));
}

namespace {

// Fields shared by create and change. "voice_id" is always the text "-1", and the token is read at
// the time of saving.
fnd::Json saveParameters(int taskID, int targetID, const std::string& mask, const std::string& remindTime) {
  return {{"task_id", taskID},
          {"target_id", targetID},
          {"voice_id", "-1"},
          {"token", QVAccount::currentToken()},
          {"days", mask},
          {"remind_time", remindTime}};
}

}  // namespace

void QVRemindController::sendCreate(const std::string& mask, const std::string& remindTime,
                                    QVRequestGate::Pass pass) {
  // The callbacks hold the editor weakly and copy everything the notification needs, so scheduling
  // still happens after the editor is gone.
  std::weak_ptr<QVRemindController> weakSelf = sharedAs<QVRemindController>();
  QVHTTPSessionManager::POSTWithPath(
      kRemindPath, saveParameters(task_id_, target_id_, mask, remindTime), true, true, true,
      [weakSelf, pass, taskID = task_id_, mask, remindTime, msg = remind_msg_](const net::TaskPtr&,
                                                                              const fnd::Json& reply) {
        auto self = weakSelf.lock();
        // On the limit the editor pops itself, but only while it is still on top of its navigation
        // stack.
        if (QVReplyStatus::status(reply) == kStatusLimitReached) {
          ui::ProgressHUD::showInfo("提醒个数超出限制", ui::ProgressHUDMaskType::Dark);
          if (!self) return;
          if (auto nav = self->navigationController(); nav && nav->topViewController() == self)
            nav->popViewController(true);
          return;
        }
        // Any other refusal shows the server's message or "保存失败"; nothing is pushed or scheduled.
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply, "保存失败");
        if (self) self->pushList();
        // The new reminder's key is read from the reply's result and names its notifications.
        const std::string key = fnd::textValue(QVReplyStatus::result(reply), "ct");
        QVRemindNotification::scheduleNotificationWithTaskID(taskID, -1, mask, key, msg, remindTime);
      },
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("保存失败", ui::ProgressHUDMaskType::Dark); });
}

void QVRemindController::sendChange(const std::string& mask, const std::string& remindTime,
                                    QVRequestGate::Pass pass) {
  // Same fields as a create plus the reminder's key. The busy indicator is shown only for a change
  // and dismissed in both callbacks.
  fnd::Json params = saveParameters(task_id_, target_id_, mask, remindTime);
  params["ct"] = *ct_;
  ui::GifIndicator::show();
  std::weak_ptr<QVRemindController> weakSelf = sharedAs<QVRemindController>();
  QVHTTPSessionManager::PUTWithPath(
      kRemindPath, params, true, true, true,
      [weakSelf, pass, taskID = task_id_, mask, remindTime, msg = remind_msg_, key = *ct_,
       on = remind_status_ == 1](const net::TaskPtr&, const fnd::Json& reply) {
        ui::GifIndicator::dismiss();
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply, "修改失败");
        if (auto self = weakSelf.lock()) self->pushList();
        // Old notifications for the key go first, so a changed reminder does not keep its previous
        // schedule.
        QVRemindNotification::removeLocalNotification(key);
        // A reminder switched off in the list keeps no notifications after a change either.
        if (on) QVRemindNotification::scheduleNotificationWithTaskID(taskID, -1, mask, key, msg, remindTime);
      },
      [pass](const net::TaskPtr&, const net::Error&) {
        ui::GifIndicator::dismiss();
        ui::ProgressHUD::showError("修改失败", ui::ProgressHUDMaskType::Dark);
      });
}

// Pushes a fresh list for the same task and target. Once that list has appeared, its
// tidyNavigationStack removes this editor and any older list from the stack.
void QVRemindController::pushList() {
  auto nav = navigationController();
  if (!nav) return;
  auto list = std::make_shared<QVRemindListController>();
  list->setTask_id(task_id_);
  list->setTarget_id(target_id_);
  nav->pushViewController(list, true);
}
