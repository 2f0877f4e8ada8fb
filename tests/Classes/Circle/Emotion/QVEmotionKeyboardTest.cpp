/*
 * Tests the emoticon table, its paging into a scrolling keyboard, and the notifications the keys
 * post. `firstEmotions` slices the default table, so cases can be built with any count. The list
 * view splits emoticons into pages of 20 laid side by side, each 181 high over a 35-high page
 * control. A page lays its keys on a 7-by-3 grid with a delete key in the last cell, the scroll
 * offset picks the current dot, and a key tap posts a select or delete notification through the
 * default center.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "Circle/Emotion/QVEmotionKeyboard.h"
#include "Circle/Emotion/QVEmotionTools.h"
#include "UiTestSupport.h"
#include "foundation/NotificationCenter.h"

namespace {

// Compares with a tolerance because grid cells such as 335/7 wide are not exact in floating point.
void expectFrame(const ui::Rect& got, const ui::Rect& want) {
  EXPECT_NEAR(got.x(), want.x(), 1e-6);
  EXPECT_NEAR(got.y(), want.y(), 1e-6);
  EXPECT_NEAR(got.width(), want.width(), 1e-6);
  EXPECT_NEAR(got.height(), want.height(), 1e-6);
}

// Clamps `n` to the table size, so asking for more than 42 returns the whole table without running
// past its end.
std::vector<QVEmotions> firstEmotions(std::size_t n) {
  const auto& all = QVEmotionTools::defaultEmotions();
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size()))};
}

class QVEmotionKeyboardTest : public UiTest {};

// The table has 42 entries in keyboard order and every image name resolves. Lookup needs the exact
// bracketed, case-matching code, a missing plist reads as empty, and an entry survives a JSON
// round trip.
TEST_F(QVEmotionKeyboardTest, TableHoldsTheWordsInKeyboardOrder) {
  const auto& table = QVEmotionTools::defaultEmotions();
  ASSERT_EQ(table.size(), 42u);
  EXPECT_EQ(table.front(), (QVEmotions{"[微笑]", "face_01"}));
  EXPECT_EQ(table[28], (QVEmotions{"[OK]", "face_29"}));
  EXPECT_EQ(table.back(), (QVEmotions{"[咖啡]", "face_42"}));
  for (const QVEmotions& e : table) EXPECT_TRUE(ui::Image::named(e.face_image_name)) << e.face_image_name;

  ASSERT_TRUE(QVEmotionTools::emotionWithChs("[大笑]"));
  EXPECT_EQ(QVEmotionTools::emotionWithChs("[大笑]")->face_image_name, "face_02");
  EXPECT_FALSE(QVEmotionTools::emotionWithChs("大笑"));
  EXPECT_FALSE(QVEmotionTools::emotionWithChs("[ok]"));
  EXPECT_TRUE(QVEmotionTools::readTable("/nonexistent/face.plist").empty());
  EXPECT_EQ(QVEmotions::fromJson(table[3].toJson()), table[3]);
}

// Examples: 41 emoticons make pages of 20, 20 and 1; 21 make 20 and 1; 0 make no pages, no dots
// and a content width of 0.
TEST_F(QVEmotionKeyboardTest, PagesOfTwentyWithDots) {
  struct Case {
    std::size_t emotions;
    std::vector<std::size_t> pages;
  };
  const std::vector<Case> cases = {{41, {20, 20, 1}}, {20, {20}}, {21, {20, 1}}, {0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emotions);
    auto list = std::make_shared<QVEmotionListView>(ui::Rect{0, 0, 375, 216});
    list->setEmotions(firstEmotions(c.emotions));
    list->layoutIfNeeded();
    const auto pages = list->pages();
    ASSERT_EQ(pages.size(), c.pages.size());
    for (std::size_t k = 0; k < pages.size(); ++k) {
      EXPECT_EQ(pages[k]->emotions().size(), c.pages[k]);
      EXPECT_EQ(pages[k]->emotionButtons().size(), c.pages[k]);
      // Page `k` starts at x = 375·k, e.g. page 2 at 750.
      EXPECT_EQ(pages[k]->frame(), (ui::Rect{375.0 * k, 0, 375, 181}));
    }
    EXPECT_EQ(list->pageControl()->numberOfPages(), static_cast<int>(c.pages.size()));
    EXPECT_EQ(list->pageControl()->frame(), (ui::Rect{0, 181, 375, 35}));
    EXPECT_EQ(list->scrollView()->contentSize().width, 375.0 * c.pages.size());
  }
}

// Inside 20-point insets the grid has 7 columns of w = 335/7 ≈ 47.86 and 3 rows of h = 161/3 ≈
// 53.67. Key `i` sits at column i%7 and row i/7, so key 8 is at (1,1) and key 19 at (5,2). Delete
// takes cell (6,2), i.e. x = 375−20−w = 20+6w.
TEST_F(QVEmotionKeyboardTest, KeysFillTheGridAndDeleteTakesTheLastCell) {
  auto page = std::make_shared<QVEmotionPageView>(ui::Rect{0, 0, 375, 181});
  page->setEmotions(firstEmotions(20));
  page->layoutIfNeeded();
  const double w = (375 - 40) / 7.0, h = (181 - 20) / 3.0;
  const auto keys = page->emotionButtons();
  ASSERT_EQ(keys.size(), 20u);
  expectFrame(keys[0]->frame(), {20, 20, w, h});
  expectFrame(keys[8]->frame(), {20 + w, 20 + h, w, h});
  expectFrame(keys[19]->frame(), {20 + 5 * w, 20 + 2 * h, w, h});
  expectFrame(page->deleBtn()->frame(), {375 - 20 - w, 181 - h, w, h});
  EXPECT_EQ(keys[0]->identifier(), "emotion_[微笑]");
  EXPECT_EQ(page->deleBtn()->identifier(), "emotionDelete");
  // The key must refuse the highlighted state, so the check reads it straight back.
  keys[0]->setHighlighted(true);
  EXPECT_FALSE(keys[0]->isHighlighted());  // a pressed key does not dim
}

// With 42 emoticons there are 3 pages. The dot follows the offset rounded to the nearest page
// width: 187/375 ≈ 0.499 gives 0, 188 gives 1, 600 ≈ 1.6 gives 2, and 300 ≈ 0.8 gives 1.
TEST_F(QVEmotionKeyboardTest, ScrollingPastHalfAPageMovesTheDot) {
  auto keyboard = std::make_shared<QVEmotionKeyboard>(ui::Rect{0, 0, 375, QVEmotionKeyboard::kHeight});
  keyboard->layoutIfNeeded();
  QVEmotionListView& list = keyboard->defaultlistView();
  list.layoutIfNeeded();
  EXPECT_EQ(list.frame(), (ui::Rect{0, 0, 375, 216}));
  ASSERT_EQ(list.pageControl()->numberOfPages(), 3);  // 42 emoticons
  struct Step {
    double x;
    int page;
  };
  for (const Step& s : std::vector<Step>{{187, 0}, {188, 1}, {375, 1}, {600, 2}, {300, 1}, {0, 0}}) {
    list.scrollView()->setContentOffset({s.x, 0});
    EXPECT_EQ(list.pageControl()->currentPage(), s.page) << s.x;
  }
}

// The third key on page 1 is table index 20+2 = 22, i.e. `face_23`. Selection carries it as JSON
// under `selectEmotion`; deletion carries no checked payload, and neither notification has a
// sender object.
TEST_F(QVEmotionKeyboardTest, KeysBroadcastTheirEmoticonAndDelete) {
  auto keyboard = std::make_shared<QVEmotionKeyboard>(ui::Rect{0, 0, 375, 216});
  keyboard->layoutIfNeeded();
  std::vector<std::string> heard;
  std::vector<fnd::Json> infos;
  auto& center = fnd::NotificationCenter::defaultCenter();
  auto a = center.addObserver(QVEmotionKeyboard::kDidSelectNotification, [&](const fnd::Notification& n) {
    heard.push_back(n.name);
    infos.push_back(n.userInfo);
    EXPECT_FALSE(n.object);
  });
  auto b = center.addObserver(QVEmotionKeyboard::kDidDeleteNotification, [&](const fnd::Notification& n) {
    heard.push_back(n.name);
    EXPECT_FALSE(n.object);
  });
  const auto pages = keyboard->defaultlistView().pages();
  ASSERT_EQ(pages.size(), 3u);
  pages[1]->emotionButtons()[2]->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  pages[2]->deleBtn()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  EXPECT_EQ(heard, (std::vector<std::string>{"QVEmotionDidselectedNotification", "QVEmotionDidDeleteNotication"}));
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(QVEmotions::fromJson(infos[0]["selectEmotion"]), (QVEmotions{"[心碎]", "face_23"}));
}

}  // namespace
