/*
 * Checks QVSharePanel. show builds a window of platform buttons and a cancel button that rise from
 * below the screen, and reports taps through two callbacks. dismiss hides the window and clears
 * the caller's pointer. Positions are sampled with presentationFrame at chosen times after show,
 * so the timing checks need no real waiting.
 */
#include "Core/QVSharePanel.h"

#include "UiTestSupport.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Window.h"

#include <string>
#include <vector>

namespace {

class QVSharePanelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A fixed 375 × 667 screen lets positions in points be checked exactly.
    ui::Application::setScreenSize({375, 667});
  }
  void TearDown() override {
    // Dismissing in TearDown keeps one test's panel out of the next; dismiss also accepts an empty
    // pointer.
    QVSharePanel::dismiss(panel);
    UiTest::TearDown();
  }
  ui::View* platformButton(int i) const {
    // Platform buttons are found by the identifier "share_" followed by the platform's entry in
    // kPlatforms.
    return panel->viewWithIdentifier(std::string("share_") + QVSharePanel::kPlatforms[i]);
  }

  std::shared_ptr<ui::Window> panel;
};

TEST_F(QVSharePanelTest, ButtonsRiseFromBelowTheScreenOneAfterAnother) {
  panel = QVSharePanel::show(0, [](ui::Button&) {}, [] {});
  auto* cancel = panel->viewWithIdentifier("shareCancel");
  ASSERT_TRUE(cancel);
  const double start = now();
  // Times are relative to the moment show was called.
  const auto shownY = [&](int i, double t) { return platformButton(i)->presentationFrame(start + t).y(); };
  for (int i = 0; i < QVSharePanel::kPlatformCount; ++i) {
    ASSERT_TRUE(platformButton(i)) << i;
    // Each button starts 60 points below the 667-point screen edge, at y = 727, and stays there
    // until its delay ends; by 5 s it has settled at 667 − 210 = 457.
    EXPECT_EQ(shownY(i, 0), 667 + 60) << i;
    // Each waits 0.1 s longer than the one before it.
    EXPECT_EQ(shownY(i, 0.1 * i), 667 + 60) << i;
    EXPECT_LT(shownY(i, 0.1 * i + 0.05), 667 + 60) << i;
    EXPECT_NEAR(shownY(i, 5), 667 - 210, 1e-6) << i;
  }
  // Cancel comes last, up from a screen's height below its place.
  EXPECT_EQ(cancel->presentation(start + 0.35).center, (ui::Point{187.5, 2 * 667 - 80}));
  EXPECT_LT(cancel->presentation(start + 0.5).center.y, 2 * 667 - 80);
  EXPECT_NEAR(cancel->presentation(start + 5).center.y, 667 - 80, 1e-6);
}

TEST_F(QVSharePanelTest, TapsReportTheButtonOrCancelAndDismissCloses) {
  std::vector<int> tapped;
  int cancels = 0;
  // With a first tag of 10, the buttons carry tags 10, 11, 12 and 13 in kPlatforms order, and the
  // cancel button reaches only the second callback.
  panel = QVSharePanel::show(
      10, [&](ui::Button& b) { tapped.push_back(b.tag()); }, [&] { ++cancels; });
  for (int i = 0; i < QVSharePanel::kPlatformCount; ++i)
    static_cast<ui::Button*>(platformButton(i))->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  EXPECT_EQ(tapped, (std::vector<int>{10, 11, 12, 13}));
  EXPECT_EQ(cancels, 0);
  static_cast<ui::Button*>(panel->viewWithIdentifier("shareCancel"))
      ->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(tapped.size(), 4u);

  // Keeps the window alive so its hidden state can still be read after dismiss resets panel.
  const auto shown = panel;
  QVSharePanel::dismiss(panel);
  EXPECT_FALSE(panel);
  EXPECT_TRUE(shown->isHidden());
  QVSharePanel::dismiss(panel);  // nothing left to close
}

}  // namespace
