/*
 * Tests PageControl's page clamping, dot geometry, visibility for zero and one page, tap stepping
 * and custom dot images, each on a 375 by 35 control added to a shown key window.
 */
#include "ui/PageControl.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/Window.h"

using namespace ui;

class PageControlTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    showKeyWindow();
    pc = std::make_shared<PageControl>(Rect{0, 181, 375, 35});
    window->addSubview(pc);
  }
  std::shared_ptr<PageControl> pc;
};

TEST_F(PageControlTest, CurrentPageStaysInRange) {
  pc->setNumberOfPages(3);
  // Out-of-range pages clamp: with 3 pages, 5 becomes 2 and -1 becomes 0.
  pc->setCurrentPage(5);
  EXPECT_EQ(pc->currentPage(), 2);
  pc->setCurrentPage(-1);
  EXPECT_EQ(pc->currentPage(), 0);
  pc->setCurrentPage(2);
  // Shrinking the page count pulls the current page down, here from 2 to 1.
  pc->setNumberOfPages(2);
  EXPECT_EQ(pc->currentPage(), 1);
}

TEST_F(PageControlTest, DotsAreCentredSideBySide) {
  pc->setNumberOfPages(3);
  // The middle of three dots sits at the control's centre: 375/2 = 187.5 and 35/2 = 17.5.
  EXPECT_EQ(pc->dotRect(1).center(), (Point{187.5, 17.5}));
  EXPECT_EQ(pc->dotRect(2).x() - pc->dotRect(1).x(), PageControl::kDotSpacing);
  EXPECT_EQ(pc->dotRect(0).size, (Size{7, 7}));
  EXPECT_EQ(PageControl::sizeForNumberOfPages(3).width, 2 * 16 + 7 + 16);
}

TEST_F(PageControlTest, SinglePageAndNoPage) {
  struct Case {
    int pages;
    bool hidesForSingle;
    bool shows;
  };
  // Zero pages never shows dots; one page shows them unless hidesForSinglePage is set; two pages
  // show them even when it is set.
  for (auto c : {Case{0, false, false}, Case{1, false, true}, Case{1, true, false}, Case{2, true, true}}) {
    SCOPED_TRACE(c.pages);
    pc->setNumberOfPages(c.pages);
    pc->setHidesForSinglePage(c.hidesForSingle);
    EXPECT_EQ(pc->showsDots(), c.shows);
  }
}

TEST_F(PageControlTest, TapsStepOnePageAndReport) {
  pc->setNumberOfPages(3);
  std::vector<int> pages;
  pc->addAction([&](Control&) { pages.push_back(pc->currentPage()); }, ControlEvents::ValueChanged);
  // x = 300 lies right of the centre at 187.5, so the tap steps forward; x = 50 steps back.
  Application::shared().tap({300, 198});
  Application::shared().tap({300, 198});
  // Stepping past the last page changes nothing and sends no ValueChanged, so only three values
  // are recorded.
  Application::shared().tap({300, 198});  // already on the last page
  Application::shared().tap({50, 198});
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 1}));
}

TEST_F(PageControlTest, CustomDotImagesTakeTheirOwnSize) {
  pc->setNumberOfPages(2);
  pc->setPageImage(Image::fromColor(Color::gray(), {6, 6}));
  pc->setCurrentPageImage(Image::fromColor(Color::white(), {9, 9}));
  // The current page's dot takes the 9 by 9 size of its image, while the other dot keeps 6 by 6.
  EXPECT_EQ(pc->dotRect(0).size, (Size{9, 9}));  // current
  EXPECT_EQ(pc->dotRect(1).size, (Size{6, 6}));
}
