#pragma once
// DatePicker: a control that picks a calendar day on the wheels of a PickerView (its only
// subview): year, month and day. The locale decides the wheels' texts and order: "zh-Hans" (or
// any "zh" locale) shows "1986年", "6月", "6日" in that order; any other shows "June", "6",
// "1986". The day wheel always holds the days of the picked month.
//
// The date is a moment; the picker shows its day in its time zone (empty: the device's) and
// date() is the start of the picked day there. A minimum and a maximum bound the pick: the year
// wheel runs from the minimum's year to the maximum's (1900 and 2100 without them), and a turn
// that lands outside the bounds rolls back to the nearest bound. A turn by the user that changes
// the day sends ValueChanged; setDate and the bounds tell nobody.
#include <compare>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "ui/Control.h"
#include "ui/PickerView.h"

namespace ui {

class DatePicker : public Control, public PickerViewDataSource, public PickerViewDelegate {
 public:
  static constexpr int kFirstYear = 1900;
  static constexpr int kLastYear = 2100;

  DatePicker();
  explicit DatePicker(const Rect& frame);
  ~DatePicker() override;

  fnd::Date date() const;
  // Taken inside the bounds.
  void setDate(fnd::Date date, bool animated = false);

  std::optional<fnd::Date> minimumDate() const { return minimum_; }
  void setMinimumDate(std::optional<fnd::Date> date);
  std::optional<fnd::Date> maximumDate() const { return maximum_; }
  void setMaximumDate(std::optional<fnd::Date> date);

  const std::string& locale() const { return locale_; }
  void setLocale(std::string locale);
  const std::string& timeZone() const { return zone_; }
  void setTimeZone(std::string zoneId);

  PickerView& wheels() const { return *picker_; }
  // The picked day as its wheels show it, e.g. "1986年 6月 6日".
  std::string visibleText() const override;
  void layoutSubviews() override;

  int pickerViewNumberOfComponents(PickerView&) override { return 3; }
  int pickerViewNumberOfRows(PickerView&, int component) override;
  std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int component) override;
  void pickerViewDidSelectRow(PickerView&, int row, int component) override;

 private:
  struct Day {
    int year, month, day;
    auto operator<=>(const Day&) const = default;
  };
  bool chinese() const;
  // The wheel that shows the year, month or day (0, 1, 2) in this locale.
  int componentOf(int field) const;
  int firstYear() const;
  int lastYear() const;
  Day dayOf(fnd::Date date) const;
  Day clamped(Day d) const;
  void show(bool animated);

  std::shared_ptr<PickerView> picker_;
  std::optional<fnd::Date> minimum_, maximum_;
  std::string locale_;
  std::string zone_;
  Day day_{2000, 1, 1};
};

}  // namespace ui
