/*
 * Checks a switch control through taps at its centre: its frame is forced to a fixed 51×31, each
 * tap toggles it and reports the new state to a ValueChanged action, and changes made in code or
 * on a disabled switch report nothing.
 */
#include "ui/Switch.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/Window.h"

using namespace ui;

class SwitchTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    showKeyWindow();
    sw = std::make_shared<Switch>(Rect{100, 100, 80, 50});
    window->addSubview(sw);
    // Records isOn at each ValueChanged, so the vector shows both order and state.
    sw->addAction([this](Control& c) { changes.push_back(static_cast<Switch&>(c).isOn()); }, ControlEvents::ValueChanged);
  }
  // Taps at the switch's centre, converted to screen coordinates for the application.
  void tap() { Application::shared().tap(sw->convertToScreen(sw->bounds().center())); }
  std::shared_ptr<Switch> sw;
  std::vector<bool> changes;
};

TEST_F(SwitchTest, KeepsThePhonesSize) {
  // The 80×50 asked for in SetUp comes back as 51×31.
  EXPECT_EQ(sw->frame(), (Rect{100, 100, 51, 31}));
  sw->setFrame({0, 0, 200, 200});
  window->layoutIfNeeded();
  EXPECT_EQ(sw->frame().size, (Size{51, 31}));
}

TEST_F(SwitchTest, TapTogglesAndReportsTheNewState) {
  tap();
  EXPECT_TRUE(sw->isOn());
  tap();
  EXPECT_FALSE(sw->isOn());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(SwitchTest, CodeAndDisabledSwitchesSendNothing) {
  // A change made in code does not send ValueChanged.
  sw->setOn(true, true);
  EXPECT_TRUE(sw->isOn());
  sw->setEnabled(false);
  tap();
  EXPECT_TRUE(sw->isOn());
  EXPECT_TRUE(changes.empty());
}

TEST_F(SwitchTest, ThumbSlidesToTheOnSide) {
  auto thumb = sw->subviews().front();
  double offX = thumb->frame().x();
  sw->setOn(true, true);
  EXPECT_GT(thumb->frame().x(), offX + 15);  // the model moves at once
  EXPECT_TRUE(thumb->hasAnimations());
  // Lets the thumb's animation run to its end.
  runFor(Switch::kAnimationDuration);
}
