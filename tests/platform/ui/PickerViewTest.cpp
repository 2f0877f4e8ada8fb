/*
 * Tests PickerView against TimeWheels, which acts as both data source and delegate. It has two
 * components of 24 and 60 rows, zero-padded titles, 45-point rows and half-width components, and
 * it records every delegate selection. The tests cover reading that shape, selecting rows from
 * code without telling the delegate, selecting through simulated drags and taps on the shared
 * Application, and how selections are clamped or cleared on reload.
 */
#include "ui/PickerView.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "UiTestSupport.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// The reminder editor's time picker: hours and minutes, rows 45 high, each wheel half the width.
class TimeWheels : public PickerViewDataSource, public PickerViewDelegate {
 public:
  int hours = 24, minutes = 60;
  std::vector<std::pair<int, int>> picked;  // (row, component)
  int pickerViewNumberOfComponents(PickerView&) override { return 2; }
  int pickerViewNumberOfRows(PickerView&, int c) override { return c == 0 ? hours : minutes; }
  std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int) override {
    char buf[8];
    // Rows here never exceed 59, so "%02d" writes two digits, which fits in the 8-byte buffer.
    std::snprintf(buf, sizeof buf, "%02d", row);
    return std::string(buf);
  }
  double pickerViewRowHeightForComponent(PickerView&, int) override { return 45; }
  // Each wheel is 187.5 points wide, so component 1 starts at x = 187.5.
  double pickerViewWidthForComponent(PickerView&, int) override { return 375 / 2.0; }
  // Only selections made by touch reach this method; selectRow from code leaves picked empty.
  void pickerViewDidSelectRow(PickerView&, int row, int c) override { picked.emplace_back(row, c); }
};

class PickerViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    showKeyWindow();
    picker = std::make_shared<PickerView>(Rect{0, 445, 375, 222});
    wheels = std::make_shared<TimeWheels>();
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
    window->addSubview(picker);
    // Laying out first gives componentRect and selectionBand their values before any test reads
    // them.
    window->layoutIfNeeded();
  }
  // Screen point of the band's centre in a component.
  Point bandCentre(int c) {
    Rect r = picker->componentRect(c);
    // Combines the component's mid x with the band's mid y, then converts the point to screen
    // coordinates for Application's simulated events.
    return picker->convertToScreen({r.midX(), picker->selectionBand().midY()});
  }
  std::shared_ptr<PickerView> picker;
  std::shared_ptr<TimeWheels> wheels;
};

TEST_F(PickerViewTest, ReadsItsShapeFromTheDataSource) {
  EXPECT_EQ(picker->numberOfComponents(), 2);
  EXPECT_EQ(picker->numberOfRowsInComponent(1), 60);
  EXPECT_EQ(picker->selectedRowInComponent(0), 0);
  // A component index past the last one reports -1.
  EXPECT_EQ(picker->selectedRowInComponent(2), -1);
  EXPECT_EQ(picker->componentRect(1), (Rect{187.5, 0, 187.5, 222}));
  EXPECT_EQ(picker->selectionBand().height(), 45);
  // The visible titles of the selected rows are joined by a space.
  EXPECT_EQ(picker->visibleText(), "00 00");
}

TEST_F(PickerViewTest, SelectRowInCodeTellsNobody) {
  picker->selectRow(9, 0, false);
  // 99 is past the 60 minute rows, so the selection clamps to 59.
  picker->selectRow(99, 1, false);
  EXPECT_EQ(picker->selectedRowInComponent(0), 9);
  EXPECT_EQ(picker->selectedRowInComponent(1), 59);
  EXPECT_EQ(picker->rowRect(9, 0).center().y, picker->selectionBand().midY());
  EXPECT_TRUE(wheels->picked.empty());
  EXPECT_EQ(picker->visibleText(), "09 59");
}

TEST_F(PickerViewTest, DraggingAWheelSettlesOnTheNearestRow) {
  Point from = bandCentre(1);
  // Up by three rows and a bit: the minutes wheel lands on 03.
  Application::shared().drag(from, {from.x, from.y - 45 * 3 - 10});
  EXPECT_EQ(picker->selectedRowInComponent(1), 3);
  EXPECT_EQ(picker->selectedRowInComponent(0), 0);
  EXPECT_EQ(wheels->picked, (std::vector<std::pair<int, int>>{{3, 1}}));
  // Down past the first row stops at the first row.
  Application::shared().drag(from, {from.x, from.y + 45 * 10});
  EXPECT_EQ(picker->selectedRowInComponent(1), 0);
  // A drag that comes back to where it started picks nothing new.
  wheels->picked.clear();
  // 12 points is under half a row (22.5), so the wheel settles back on row 0 and the delegate is
  // not called.
  Application::shared().drag(from, {from.x, from.y - 12});
  EXPECT_TRUE(wheels->picked.empty());
}

TEST_F(PickerViewTest, TapOnARowTurnsTheWheelToIt) {
  Point c = bandCentre(0);
  // Two rows of 45 below the band's centre is row 2.
  Application::shared().tap({c.x, c.y + 45 * 2});
  EXPECT_EQ(picker->selectedRowInComponent(0), 2);
  EXPECT_EQ(wheels->picked, (std::vector<std::pair<int, int>>{{2, 0}}));
  Application::shared().tap(c);  // the selected row: nothing new
  EXPECT_EQ(wheels->picked.size(), 1u);
}

TEST_F(PickerViewTest, ReloadKeepsSelectionsThatStillExist) {
  picker->selectRow(50, 1);
  wheels->minutes = 30;
  picker->reloadAllComponents();
  // Row 50 no longer exists among 30 minutes, so the selection drops to the last row, 29.
  EXPECT_EQ(picker->selectedRowInComponent(1), 29);
  wheels->hours = 0;
  picker->reloadComponent(0);
  // With no hour rows left, nothing can be selected, and the component reports -1.
  EXPECT_EQ(picker->selectedRowInComponent(0), -1);
}

}  // namespace
