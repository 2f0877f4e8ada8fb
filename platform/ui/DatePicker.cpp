/*
 * Keeps the picked calendar day in day_ and mirrors it onto three PickerView wheels, serving as
 * that picker's data source and delegate. Each setter stores its value, re-clamps day_ where the
 * bounds can matter, and calls show(), which reloads the wheels and selects the year, month and
 * day rows. A user's turn comes back through pickerViewDidSelectRow, which reads all three wheels,
 * clamps, re-shows and only then reports. componentOf maps each field to a wheel, so the same code
 * serves both wheel orders.
 */
#include "ui/DatePicker.h"

#include <algorithm>
#include <array>

namespace ui {

namespace {

// Used as componentOf's argument; the values equal the wheel positions in a "zh" locale.
enum Field { kYear = 0, kMonth = 1, kDay = 2 };

// 2000 is a leap year (divisible by 400); 1900 is not (divisible by 100 but not by 400).
bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12: daysInMonth(2024, 2) is 29, daysInMonth(2023, 2) is 28.
  return m == 2 && leapYear(y) ? 29 : kDays[std::size_t(m - 1)];
}

}  // namespace

DatePicker::DatePicker() : DatePicker(Rect{0, 0, 320, PickerView::kDefaultHeight}) {}

DatePicker::DatePicker(const Rect& frame) : Control(frame) {
  picker_ = std::make_shared<PickerView>(bounds());
  picker_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  picker_->setDataSource(this);
  picker_->setDelegate(this);
  addSubview(picker_);
  // Starts on today's day as read in zone_, clamped into the default 1900 to 2100 range.
  day_ = clamped(dayOf(fnd::now()));
  // Without this the wheels would not be turned to day_.
  show(false);
}

DatePicker::~DatePicker() = default;

// rfind from position 0 is a prefix test: "zh-Hans" and "zh" match, "en-US" does not.
bool DatePicker::chinese() const { return locale_.rfind("zh", 0) == 0; }

int DatePicker::componentOf(int field) const {
  if (chinese()) return field;
  // Month, day, year.
  static constexpr std::array<int, 3> kOther = {2, 0, 1};
  // Year maps to wheel 2, month to wheel 0, day to wheel 1.
  return kOther[std::size_t(field)];
}

int DatePicker::firstYear() const { return minimum_ ? dayOf(*minimum_).year : kFirstYear; }
// Never below firstYear, so the year wheel always has a row: a minimum in 2050 with a maximum in
// 2040 gives 2050 alone.
int DatePicker::lastYear() const { return std::max(firstYear(), maximum_ ? dayOf(*maximum_).year : kLastYear); }

DatePicker::Day DatePicker::dayOf(fnd::Date date) const {
  const auto c = fnd::dateComponents(date, zone_);
  return {c.year, c.month, c.day};
}

DatePicker::Day DatePicker::clamped(Day d) const {
  // Fits the day to its month first, e.g. the 31st moved to February 2023 becomes the 28th.
  d.day = std::min(d.day, daysInMonth(d.year, d.month));
  const Day lowest = minimum_ ? dayOf(*minimum_) : Day{kFirstYear, 1, 1};
  // highest is kept at least lowest so std::clamp gets an ordered range; Days compare year, then
  // month, then day.
  const Day highest = maximum_ ? std::max(lowest, dayOf(*maximum_)) : Day{kLastYear, 12, 31};
  return std::clamp(d, lowest, std::max(lowest, highest));
}

fnd::Date DatePicker::date() const {
  // When makeDate yields nothing, the Date value 0 is returned.
  return fnd::makeDate(day_.year, day_.month, day_.day, 0, 0, 0, zone_).value_or(0);
}

void DatePicker::setDate(fnd::Date date, bool animated) {
  day_ = clamped(dayOf(date));
  show(animated);
}

void DatePicker::setMinimumDate(std::optional<fnd::Date> date) {
  minimum_ = date;
  day_ = clamped(day_);
  show(false);
}

void DatePicker::setMaximumDate(std::optional<fnd::Date> date) {
  maximum_ = date;
  day_ = clamped(day_);
  show(false);
}

void DatePicker::setLocale(std::string locale) {
  locale_ = std::move(locale);
  show(false);
}

void DatePicker::setTimeZone(std::string zoneId) {
  // The picked day stays; the bounds are read in the new zone.
  zone_ = std::move(zoneId);
  // The same day may now fall outside bounds read in the new zone, hence the re-clamp.
  day_ = clamped(day_);
  show(false);
}

void DatePicker::show(bool animated) {
  // Reloading first gives the day wheel the row count of day_'s month before its row is selected.
  picker_->reloadAllComponents();
  picker_->selectRow(day_.year - firstYear(), componentOf(kYear), animated);
  picker_->selectRow(day_.month - 1, componentOf(kMonth), animated);
  picker_->selectRow(day_.day - 1, componentOf(kDay), animated);
}

std::string DatePicker::visibleText() const { return picker_->visibleText(); }

void DatePicker::layoutSubviews() {
  Control::layoutSubviews();
  picker_->setFrame(bounds());
}

int DatePicker::pickerViewNumberOfRows(PickerView&, int component) {
  if (component == componentOf(kYear)) return lastYear() - firstYear() + 1;
  if (component == componentOf(kMonth)) return 12;
  // Follows day_, not the month wheel's current row, so a month turn shows the new month's days
  // only after show() reloads.
  if (component == componentOf(kDay)) return daysInMonth(day_.year, day_.month);
  return 0;
}

std::optional<std::string> DatePicker::pickerViewTitleForRow(PickerView&, int row, int component) {
  static constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
  const bool zh = chinese();
  if (component == componentOf(kYear)) return std::to_string(firstYear() + row) + (zh ? "年" : "");
  if (component == componentOf(kMonth)) {
    if (row < 0 || row > 11) return std::nullopt;
    return zh ? std::to_string(row + 1) + "月" : std::string(kMonths[std::size_t(row)]);
  }
  if (component == componentOf(kDay)) return std::to_string(row + 1) + (zh ? "日" : "");
  return std::nullopt;
}

void DatePicker::pickerViewDidSelectRow(PickerView& picker, int, int) {
  // All three wheels are read, whatever wheel turned: from 31 March, turning the month to February
  // gives {year, 2, 31}, which clamped() turns into the 28th or 29th and show() rolls back.
  Day picked{firstYear() + picker.selectedRowInComponent(componentOf(kYear)),
             1 + picker.selectedRowInComponent(componentOf(kMonth)),
             1 + picker.selectedRowInComponent(componentOf(kDay))};
  picked = clamped(picked);
  // Compared after clamping, so a turn that rolls back to the same day sends nothing.
  const bool changed = picked != day_;
  day_ = picked;
  // Rolls a wheel back from a day that does not exist or lies out of bounds.
  show(true);
  if (changed) sendActionsForControlEvents(ControlEvents::ValueChanged);
}

}  // namespace ui
