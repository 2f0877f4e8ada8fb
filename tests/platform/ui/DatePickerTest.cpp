/*
 * Drives a DatePicker shown on the key window. The fixture records the picker's date on each
 * ValueChanged, and turn() taps a row relative to the selected one, as a finger would. The tests
 * check the wheel order for a locale, clamping to minimum and maximum dates, and that only user
 * turns send ValueChanged.
 */
#include "ui/DatePicker.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/Application.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// The tests only pass real calendar dates, so value() is always taken on a present result.
fnd::Date day(int y, int m, int d) { return fnd::makeDate(y, m, d).value(); }

class DatePickerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    showKeyWindow();
    picker = std::make_shared<DatePicker>(Rect{20, 190, 335, 216});
    // The action reads date() when the event fires, so every entry is the picker's date after the
    // change.
    picker->addAction([this](Control&) { changes.push_back(picker->date()); }, ControlEvents::ValueChanged);
    window->addSubview(picker);
    // Layout runs before any turn so the wheels have row rectangles to tap.
    window->layoutIfNeeded();
  }
  // A tap on the row `by` rows below (above, when negative) the band turns a wheel as a finger does.
  void turn(int component, int by) {
    PickerView& wheels = picker->wheels();
    const int row = wheels.selectedRowInComponent(component) + by;
    // For example, selected row 5 and by +1 taps the centre of row 6, converted to screen
    // coordinates for Application::tap.
    const Point p = wheels.convertToScreen(wheels.rowRect(row, component).center());
    Application::shared().tap(p);
    // This gives the wheel time to settle, and ValueChanged is expected once it does.
    runFor(1);
  }
  std::shared_ptr<DatePicker> picker;
  std::vector<fnd::Date> changes;
};

TEST_F(DatePickerTest, TheLocaleNamesAndOrdersTheWheels) {
  picker->setDate(day(1986, 6, 6));
  // The default order is month, day, year. Under zh-Hans the year comes first, so component 0 is
  // years and component 2 is days.
  EXPECT_EQ(picker->visibleText(), "June 6 1986");
  picker->setLocale("zh-Hans");
  EXPECT_EQ(picker->visibleText(), "1986年 6月 6日");
  // The year wheel covers kFirstYear through kLastYear inclusive, hence the +1.
  EXPECT_EQ(picker->wheels().numberOfRowsInComponent(0), DatePicker::kLastYear - DatePicker::kFirstYear + 1);
  EXPECT_EQ(picker->wheels().numberOfRowsInComponent(2), 30) << "June's days";
  EXPECT_EQ(picker->date(), day(1986, 6, 6));
  // setDate and setLocale change what is shown without sending ValueChanged.
  EXPECT_TRUE(changes.empty()) << "code tells nobody";
}

TEST_F(DatePickerTest, BoundsLimitTheYearsAndWhatCodeSets) {
  picker->setLocale("zh-Hans");
  picker->setMinimumDate(day(1916, 1, 1));
  picker->setMaximumDate(day(2011, 1, 1));
  // Bounds narrow the year wheel to 1916 through 2011, which is 96 rows.
  EXPECT_EQ(picker->wheels().numberOfRowsInComponent(0), 2011 - 1916 + 1);
  picker->setDate(day(2020, 5, 5));
  // A date past the maximum is clamped to the maximum, and one before the minimum to the minimum.
  EXPECT_EQ(picker->visibleText(), "2011年 1月 1日");
  picker->setDate(day(1900, 5, 5));
  EXPECT_EQ(picker->date(), day(1916, 1, 1));
  picker->setMinimumDate(day(1950, 3, 1));
  // Raising the minimum above the current date moves the date up to it.
  EXPECT_EQ(picker->date(), day(1950, 3, 1)) << "a new minimum takes the date along";
  EXPECT_TRUE(changes.empty());
}

// A turn lands on a real day inside the bounds; ValueChanged goes out only when the day changed.
TEST_F(DatePickerTest, TurnsKeepToRealDaysInsideTheBounds) {
  struct Case {
    std::string name;
    fnd::Date start;
    int component, by;
    std::string shown;
    bool sent;
  };
  // The second and third cases clamp the day: 31 into February 1988 becomes 29, and 29 February
  // into 1987 becomes 28. The fifth goes from 4 January to 2 January, below the minimum of 3
  // January, and rolls back to the 3rd.
  const std::vector<Case> cases = {
      {"a day", day(1986, 6, 6), 2, +1, "1986年 6月 7日", true},
      {"the 31st into February of a leap year", day(1988, 1, 31), 1, +1, "1988年 2月 29日", true},
      {"a leap day into a common year", day(1988, 2, 29), 0, -1, "1987年 2月 28日", true},
      {"beyond the maximum rolls back to it", day(2010, 12, 31), 0, +1, "2011年 1月 1日", true},
      {"below the minimum rolls back to it", day(1916, 1, 4), 2, -2, "1916年 1月 3日", true},
      {"on the maximum, a turn past it changes nothing", day(2011, 1, 1), 2, +1, "2011年 1月 1日", false},
  };
  picker->setLocale("zh-Hans");
  picker->setMinimumDate(day(1916, 1, 3));
  picker->setMaximumDate(day(2011, 1, 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    changes.clear();
    picker->setDate(c.start);
    turn(c.component, c.by);
    EXPECT_EQ(picker->visibleText(), c.shown);
    ASSERT_EQ(changes.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      // The one event carries the date that ends up shown.
      EXPECT_EQ(changes[0], picker->date());
    }
  }
}

}  // namespace
