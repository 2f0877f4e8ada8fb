/*
 * Tests a view that shows a number and, when set with animation, counts through the values in
 * between while value() already holds the target. Each test reads the displayed digits through
 * shown(), which parses visibleText(), and advances the clock with runFor from the UiTest base.
 */
#include "widgets/RollingNumberView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UiTestSupport.h"

namespace {

class RollingNumberViewTest : public UiTest {
 protected:
  std::shared_ptr<ui::RollingNumberView> number = std::make_shared<ui::RollingNumberView>(ui::Rect{0, 0, 120, 40});
  // std::stoll throws on text that is not a number, so a garbled display fails the test here.
  long long shown() const { return std::stoll(number->visibleText()); }
};

TEST_F(RollingNumberViewTest, WithoutAnimationTheNumberShowsAtOnce) {
  EXPECT_EQ(number->visibleText(), "0");
  number->setValue(1234);
  EXPECT_EQ(number->visibleText(), "1234");
  // With a duration of zero an animated set has nothing to roll through, so the new value shows at
  // once and no roll is left running.
  number->setDuration(0);
  number->setValue(-7, true);
  EXPECT_EQ(number->visibleText(), "-7");
  EXPECT_FALSE(number->isRolling(now()));
}

TEST_F(RollingNumberViewTest, RollsThroughTheNumbersInBetweenToTheNewOne) {
  number->setValue(100);
  number->setValue(200, true);
  EXPECT_EQ(number->value(), 200);  // the model at once
  EXPECT_EQ(number->visibleText(), "100");
  long long last = 100;
  bool between = false;
  for (int i = 0; i < 10; ++i) {
    // Ten steps of a tenth of the default duration together cover the whole roll, so the final
    // check sees the end value.
    runFor(ui::RollingNumberView::kDefaultDuration / 10);
    long long v = shown();
    EXPECT_GE(v, last);
    between |= v > 100 && v < 200;
    last = v;
  }
  EXPECT_TRUE(between);
  EXPECT_EQ(number->visibleText(), "200");
  EXPECT_FALSE(number->isRolling(now()));
}

TEST_F(RollingNumberViewTest, ANewNumberMidRollStartsFromWhatShows) {
  // A two-second roll sampled after one second must sit strictly between 0 and 1000.
  number->setDuration(2);
  number->setValue(1000, true);
  runFor(1);
  long long mid = shown();
  ASSERT_GT(mid, 0);
  ASSERT_LT(mid, 1000);
  // Retargeting mid-roll starts from the value currently shown, so the display does not jump.
  number->setValue(10, true);
  EXPECT_EQ(shown(), mid);
  runFor(1);
  // One second into the new two-second roll, the value has moved down from mid but not yet reached
  // 10.
  EXPECT_LT(shown(), mid);
  EXPECT_GT(shown(), 10);
  runFor(1);
  EXPECT_EQ(number->visibleText(), "10");
}

}  // namespace
