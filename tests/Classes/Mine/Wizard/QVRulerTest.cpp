/*
 * Tests of the ruler built 375 points wide and 100 high. show() attaches a Listener delegate that
 * records every rulerValue reported to it, then calls showRulerScrollViewWithCount. indexAt and
 * offsetOf convert between the content offset and the tick index under the centred marker, with
 * ticks 10 points apart after an 8-point lead. The cases cover the opening position and first
 * report, the scroll range, the labels and tick paths, the positions that reach the delegate,
 * small mode, and snapping at the end of a drag.
 */
#include "Mine/Ruler/QVRuler.h"

#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "ui/Label.h"
#include "ui/Layer.h"

namespace {

class Listener : public QVRulerDelegate {
 public:
  std::vector<double> heard;
  // Each report is appended in order, so the tests can compare the whole sequence as well as the
  // last value.
  void QVRuler(QVRulerScrollView& s) override { heard.push_back(s.rulerValue); }
};

constexpr double W = 375;

struct Shown {
  std::shared_ptr<QVRuler> ruler;
  std::shared_ptr<Listener> listener;
  QVRulerScrollView& scroll() const { return *ruler->rulerScrollView; }
};

Shown show(std::uint64_t count, float average, double current, bool small, bool accending, std::int64_t min,
           bool withDelegate = true) {
  Shown s{std::make_shared<QVRuler>(ui::Rect{0, 0, W, 100}), std::make_shared<Listener>()};
  // Skipping the delegate lets a test watch the ruler with no listener attached.
  if (withDelegate) s.ruler->setRulerDeletate(s.listener);
  s.ruler->showRulerScrollViewWithCount(count, average, current, small, accending, min);
  return s;
}

// The tick index under the marker at an offset.
double indexAt(double offsetX) { return (offsetX + W / 2 - 8) / 10; }
// This is the inverse of indexAt. For example, offsetOf(50) = 500 + 8 - 187.5 = 320.5, and
// indexAt(320.5) = (320.5 + 187.5 - 8) / 10 = 50.
double offsetOf(double index) { return 10 * index + 8 - W / 2; }

// The labels are collected in subview order, which the range test reads as the minimum end first
// and the count end last.
std::vector<std::string> labelsOf(const QVRulerScrollView& s) {
  std::vector<std::string> texts;
  for (const auto& v : s.subviews())
    if (auto label = std::dynamic_pointer_cast<ui::Label>(v)) texts.push_back(label->text());
  return texts;
}

class QVRulerTest : public UiTest {};

// The two rulers of the profile pages and an empty one: where each opens, what it reports first
// and where its scroll range ends.
TEST_F(QVRulerTest, OpensOnTheShowCallsValueAndRangesOverItsTicks) {
  struct Case {
    std::string name;
    std::uint64_t count;
    double current;
    bool accending;
    std::int64_t min;
    double openIndex, firstReport;
    std::size_t labels;
    std::string labelAtMin, labelAtCount;
  };
  // With accending set, the value is count + min - index: for the height case, 300 + 80 - 220 =
  // 160. Labels fall every 10 between min and count, so 20..300 gives 29 and 80..300 gives 23.
  const std::vector<Case> cases = {
      {"weight", 300, 50, false, 20, 50, 50, 29, "20", "300"},
      {"height", 300, 220, true, 80, 220, 160, 23, "300", "80"},
      {"height at 172", 300, 380 - 172, true, 80, 208, 172, 23, "300", "80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = show(c.count, 1, c.current, false, c.accending, c.min);
    EXPECT_EQ(s.listener->heard, std::vector<double>{c.firstReport});
    EXPECT_FALSE(s.ruler->firstAppear);
    EXPECT_DOUBLE_EQ(indexAt(s.scroll().contentOffset().x), c.openIndex);
    EXPECT_DOUBLE_EQ(indexAt(s.scroll().minimumContentOffset().x), double(c.min));
    EXPECT_DOUBLE_EQ(indexAt(s.scroll().maximumContentOffset().x), double(c.count));
    const auto labels = labelsOf(s.scroll());
    ASSERT_EQ(labels.size(), c.labels);
    EXPECT_EQ(labels.front(), c.labelAtMin);
    EXPECT_EQ(labels.back(), c.labelAtCount);
    // The content is 10 points per step plus 8 on each side: 300 steps give 3016.
    EXPECT_EQ(s.scroll().contentSize(), (ui::Size{10.0 * double(c.count) + 16, 100}));
  }
}

TEST_F(QVRulerTest, LabelsStandUnderTheLongTicks) {
  auto s = show(300, 1, 50, false, false, 20);
  for (const auto& v : s.scroll().subviews()) {
    auto label = std::dynamic_pointer_cast<ui::Label>(v);
    ASSERT_TRUE(label);
    const double index = std::stod(label->text());
    // Here each label's text is its index, and the label is centred on its tick at 10 * index + 8.
    EXPECT_NEAR(label->frame().midX(), 10 * index + 8, 0.5) << label->text();
    EXPECT_EQ(label->frame().y(), 65);
  }
  // Each tick is one line: 29 long, 252 short.
  EXPECT_EQ(s.scroll().longTicks()->path().elements().size(), 2u * 29);
  // From 20 to 300 there are 281 ticks; 29 of them are long (every tenth), leaving 252 short ones.
  // Each tick has two path elements.
  EXPECT_EQ(s.scroll().shortTicks()->path().elements().size(), 2u * 252);
  EXPECT_EQ(s.scroll().longTicks()->lineWidth(), 2);
  ASSERT_TRUE(s.ruler->marker());
  // The marker is 40 wide and 15 high, centred over the ruler.
  EXPECT_EQ(s.ruler->marker()->path().bounds(), (ui::Rect{W / 2 - 20, 0, 40, 15}));
}

TEST_F(QVRulerTest, AMinimumAboveTheCountDrawsNothingButStillPlacesTheContent) {
  auto s = show(10, 1, 5, false, false, 20);
  EXPECT_TRUE(labelsOf(s.scroll()).empty());
  EXPECT_TRUE(s.scroll().shortTicks()->path().empty());
  EXPECT_TRUE(s.scroll().longTicks()->path().empty());
  EXPECT_EQ(s.scroll().frame(), (ui::Rect{0, 0, W, 100}));
  // The left inset is moved left by 10 * min: 187.5 - 8 - 200 = -20.5.
  EXPECT_EQ(s.scroll().contentInset(), (ui::EdgeInsets{0, W / 2 - 8 - 200, 0, W / 2 - 8}));
  EXPECT_DOUBLE_EQ(s.scroll().contentOffset().x, offsetOf(5));
  // The content size follows the count alone: 10 * 10 + 16 = 116.
  EXPECT_EQ(s.scroll().contentSize(), (ui::Size{116, 100}));
}

TEST_F(QVRulerTest, OnlyPositionsInRangeWithADelegateAreTakenOver) {
  auto s = show(300, 1, 50, false, false, 20);
  s.scroll().setContentOffset({offsetOf(64.5), 0});
  // While moving, the value at 64.5 is reported as it is, without rounding.
  EXPECT_EQ(s.listener->heard.back(), 64.5) << "unrounded while moving";
  for (double index : {-1.0, 300.5}) {
    s.scroll().setContentOffset({offsetOf(index), 0});
    // Positions below index 0 or past the count report nothing and leave rulerValue as it was. The
    // two values heard are the opening 50 and 64.5.
    EXPECT_EQ(s.listener->heard.size(), 2u) << index;
    EXPECT_EQ(s.scroll().rulerValue, 64.5);
  }

  auto silent = show(300, 1, 50, false, false, 20, false);
  silent.scroll().setContentOffset({offsetOf(70), 0});
  // Without a delegate, a move neither clears firstAppear nor changes the value.
  EXPECT_TRUE(silent.ruler->firstAppear);
  EXPECT_EQ(silent.scroll().rulerValue, 50);
}

// Small mode keeps the given value once; the next position brings the truncated value, and only
// then does the position count.
TEST_F(QVRulerTest, SmallModeReportsTheGivenValueThenTheTruncatedOne) {
  auto s = show(300, 1, 50.7, true, false, 20);
  // In small mode the left inset drops the minimum's offset.
  EXPECT_EQ(s.scroll().contentInset().left, W / 2 - 8);
  s.scroll().setContentOffset({offsetOf(60), 0});
  s.scroll().setContentOffset({offsetOf(61), 0});
  // 50.7 is the opening report, 50 comes at the first move, and 61 comes at the second.
  EXPECT_EQ(s.listener->heard, (std::vector<double>{50.7, 50, 61}));
}

// The end of a drag puts the nearest tick under the marker (a half goes up); a step that is not
// whole rounds the value to one decimal instead.
TEST_F(QVRulerTest, TheEndOfADragSnaps) {
  struct Case {
    float average;
    double index, snappedIndex;
  };
  // The value is index * average. A whole average rounds the value to an integer: 41.3 * 2 = 82.6
  // becomes 83, at index 41.5. A step of 0.5 rounds to one decimal: 12.94 * 0.5 = 6.47 becomes
  // 6.5, at index 13.
  const std::vector<Case> cases = {
      {1, 62.4, 62}, {1, 62.5, 63}, {1, 62.6, 63}, {2, 41.3, 41.5}, {0.5, 12.6, 12.6}, {0.5, 12.94, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.average << " at " << c.index);
    auto s = show(300, c.average, 50, false, false, 20);
    s.scroll().setContentOffset({offsetOf(c.index), 0});
    s.ruler->scrollViewDidEndDragging(&s.scroll(), false);
    EXPECT_NEAR(indexAt(s.scroll().contentOffset().x), c.snappedIndex, 1e-4);
    EXPECT_NEAR(s.listener->heard.back(), c.snappedIndex * c.average, 1e-4);
    // The rebound animation runs out before the next case builds its ruler.
    runFor(QVRuler::kReboundDuration);
  }
  EXPECT_TRUE(QVRulerValueIsInteger(3));
  EXPECT_FALSE(QVRulerValueIsInteger(0.1f));
  // Halves round away from zero.
  EXPECT_EQ(QVRulerRound(-2.5f, 0), -3);
}

}  // namespace
