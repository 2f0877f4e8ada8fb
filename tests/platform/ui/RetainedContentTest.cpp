// What a view draws itself is kept and put back: moving, fading, turning and scrolling never draw
// it again, a change to it always does, and the screen looks as if everything were drawn anew.
#include <gtest/gtest.h>

#include "PixelCompare.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Animation.h"
#include "ui/Compositor.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace {

// Draws a disc and a stroke in its ink, and counts its drawings.
class TallyView : public ui::View {
 public:
  using View::View;
  int draws = 0;
  ui::Color ink = ui::Color::red();
  void setInk(const ui::Color& c) {
    ink = c;
    setNeedsDisplay();
  }
  void drawRect(gfx::Painter& p, const ui::Rect&) override {
    if (!p.clipIsEmpty()) ++draws;  // runs that can show anything
    p.fillEllipse(bounds().insetBy(3.3, 3.3), ink);
    p.drawLine({1, bounds().height() - 1.5}, {bounds().width() - 1, 1.5}, ui::Color::black().withAlpha(0.6f), 1.5);
  }
};

// Every view of the tree drawn with nothing kept, the kept state put back after.
std::shared_ptr<gfx::Bitmap> drawnAnew(ui::View& root) {
  std::vector<std::pair<ui::View*, bool>> was;
  std::function<void(ui::View&)> off = [&](ui::View& v) {
    was.emplace_back(&v, v.retainsContent());
    v.setRetainsContent(false);
    for (auto& s : v.subviews()) off(*s);
  };
  off(root);
  ui::Compositor fresh;
  fresh.renderNow();
  for (auto& [v, retains] : was) v->setRetainsContent(retains);
  return fresh.bitmap()->copy();
}


class RetainedContentTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    showKeyWindow();
    window->setBackgroundColor(ui::Color::white());
    tally = std::make_shared<TallyView>(ui::Rect{20.25, 40, 120, 80});
    holder = std::make_shared<ui::View>(ui::Rect{0, 100, 375, 300});
    holder->setBackgroundColor(ui::Color::rgb255(230, 240, 250));
    holder->addSubview(tally);
    window->addSubview(holder);
    comp.render();
    ASSERT_GE(tally->draws, 1);
    tally->draws = 0;
  }
  void TearDown() override {
    ui::View::setRetainedContentLimit(64u << 20);
    UiTest::TearDown();
  }
  // The compositor's frame is what drawing everything anew gives.
  void expectSameAsDrawnAnew() {
    auto anew = drawnAnew(*window);
    EXPECT_EQ(pixelsApartByMoreThanALevel(*comp.bitmap(), *anew), 0);
  }


 public:  // the cases' changes reach them
  ui::Compositor comp;
  std::shared_ptr<TallyView> tally;
  std::shared_ptr<ui::View> holder;
};

TEST_F(RetainedContentTest, PlaceAlphaAndAnimationsDoNotDrawTheContentAgain) {
  struct Case {
    const char* name;
    std::function<void(TallyView&)> change;
  };
  const Case cases[] = {
      {"moved by whole pixels", [](TallyView& v) { v.setCenter({v.center().x + 13.5, v.center().y + 7}); }},
      {"faded", [](TallyView& v) { v.setAlpha(0.4f); }},
      {"hidden and shown", [](TallyView& v) {
         v.setHidden(true);
         v.setHidden(false);
       }},
      {"its superview moved", [](TallyView& v) { v.superview()->setCenter({190, 260}); }},
      {"moved by an animation", [](TallyView& v) {
         ui::animate(1.0, 0, ui::AnimationCurveLinear, [&] { v.setCenter({v.center().x + 101.3, v.center().y + 3.7}); });
       }},
      {"turned by an animation", [](TallyView& v) {
         ui::animate(1.0, 0, ui::AnimationCurveLinear, [&] { v.setTransform(ui::AffineTransform::rotation(0.7)); });
       }},
      {"scaled by an animation", [](TallyView& v) {
         ui::animate(1.0, 0, ui::AnimationCurveLinear, [&] { v.setTransform(ui::AffineTransform::scale(1.6, 0.7)); });
       }},
      {"faded by an animation", [](TallyView& v) { ui::animate(1.0, 0, ui::AnimationCurveLinear, [&] { v.setAlpha(0.1f); }); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tally->removeAllAnimations();
    tally->setTransform({});
    tally->setAlpha(1);
    tally->setFrame({20.25, 40, 120, 80});
    holder->setFrame({0, 100, 375, 300});
    comp.render();
    tally->draws = 0;
    c.change(*tally);
    for (int frame = 0; frame < 4; ++frame) {
      comp.renderNow();
      EXPECT_EQ(tally->draws, 0) << "frame " << frame;
      clock->advance(0.2);
    }
  }
}

TEST_F(RetainedContentTest, AChangedViewIsDrawnAgainAndShowsTheChange) {
  struct Case {
    const char* name;
    std::function<void(RetainedContentTest&)> change;
  };
  const Case cases[] = {
      {"marked", [](RetainedContentTest& t) { t.tally->setNeedsDisplay(); }},
      {"its ink changed", [](RetainedContentTest& t) { t.tally->setInk(ui::Color::blue()); }},
      {"an ancestor marked", [](RetainedContentTest& t) {
         t.tally->ink = ui::Color::green();  // what the ancestor's mark stands for
         t.holder->setNeedsDisplay();
       }},
      {"resized", [](RetainedContentTest& t) { t.tally->setFrame({20, 40, 150, 60}); }},
      {"its background changed", [](RetainedContentTest& t) { t.tally->setBackgroundColor(ui::Color::yellow()); }},
      {"a change nobody attributes", [](RetainedContentTest& t) {
         t.tally->ink = ui::Color::black();
         ui::markDisplayChanged();
       }},
      {"moved to a half pixel at rest", [](RetainedContentTest& t) { t.tally->setCenter({100.25, 100.75}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    comp.render();
    tally->draws = 0;
    c.change(*this);
    EXPECT_TRUE(comp.render());
    EXPECT_EQ(tally->draws, 1);
    expectSameAsDrawnAnew();
    comp.render();
  }
}

TEST_F(RetainedContentTest, SubviewsComeAndGoWithoutStalePixels) {
  auto child = std::make_shared<TallyView>(ui::Rect{30, 10, 40, 40});
  child->ink = ui::Color::blue();
  tally->addSubview(child);
  comp.render();
  EXPECT_EQ(child->draws, 1);
  EXPECT_EQ(tally->draws, 0);
  expectSameAsDrawnAnew();

  comp.render();
  tally->draws = 0;
  child->removeFromSuperview();
  comp.render();
  EXPECT_EQ(tally->draws, 0);
  expectSameAsDrawnAnew();
}

TEST_F(RetainedContentTest, ScrollingDrawsOnlyWhatComesIntoView) {
  holder->removeFromSuperview();
  auto scroll = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, 375, 667});
  std::vector<std::shared_ptr<TallyView>> rows;
  for (int i = 0; i < 20; ++i) {
    auto row = std::make_shared<TallyView>(ui::Rect{10, i * 100.0, 355, 90});
    row->ink = ui::Color::rgb255(10 * i, 200 - 5 * i, 128);
    scroll->addSubview(row);
    rows.push_back(row);
  }
  scroll->setContentSize({375, 2000});
  window->addSubview(scroll);
  comp.render();
  auto draws = [&] {
    std::vector<int> out;
    for (auto& r : rows) out.push_back(r->draws);
    return out;
  };
  std::vector<int> want(20, 0);
  for (int i = 0; i <= 6; ++i) want[std::size_t(i)] = 1;  // rows 0…6 show in 667 points
  EXPECT_EQ(draws(), want);

  scroll->setContentOffset({0, 250.5});
  comp.render();
  for (int i = 7; i <= 9; ++i) want[std::size_t(i)] = 1;
  EXPECT_EQ(draws(), want);

  // Back up: the rows drawn before are put back as they were.
  for (auto& r : rows) r->draws = 0;
  scroll->setContentOffset({0, 0});
  comp.render();
  EXPECT_EQ(draws(), std::vector<int>(20, 0));
  expectSameAsDrawnAnew();
}

// Text, clips, rounded corners, alpha and fractional places: kept or drawn anew, the same pixels
// (to a level of rounding).
TEST_F(RetainedContentTest, KeptContentLooksExactlyAsDrawnAnew) {
  auto card = std::make_shared<ui::View>(ui::Rect{12.5, 420.25, 340, 180});
  card->setBackgroundColor(ui::Color::rgb255(250, 250, 250));
  card->setCornerRadius(9);
  card->setClipsToBounds(true);
  card->setAlpha(0.85f);
  auto title = std::make_shared<ui::Label>(ui::Rect{10.3, 8.6, 300, 24});
  title->setText("今天走了 8,432 步，继续加油");
  title->setFont(ui::Font::boldSystem(17));
  auto body = std::make_shared<ui::Label>(ui::Rect{10, 40.5, 320, 120});
  body->setNumberOfLines(0);
  body->setTextColor(ui::Color::rgb255(90, 90, 90));
  body->setText("早餐后散步二十分钟，血糖更平稳。Walking after meals keeps glucose steady; 记得多喝水。");
  card->addSubview(title);
  card->addSubview(body);
  auto glyph = std::make_shared<TallyView>(ui::Rect{300.75, 130.5, 30, 30});
  card->addSubview(glyph);
  window->addSubview(card);
  comp.render();
  expectSameAsDrawnAnew();

  // Put back after a move by whole pixels.
  comp.render();
  glyph->draws = 0;
  card->setCenter({card->center().x + 1, card->center().y - 20});
  comp.render();
  EXPECT_EQ(glyph->draws, 0);
  expectSameAsDrawnAnew();
}

// A frame puts back only the part of kept content that has ink: a short text in a wide label
// costs its glyphs, not the label, and the screen is the same as drawn anew.
TEST_F(RetainedContentTest, OnlyTheInkOfKeptContentIsPutBack) {
  holder->removeFromSuperview();
  struct Case {
    const char* name;
    std::function<void(ui::Label&)> move;
  };
  const Case cases[] = {
      {"moved by whole pixels", [](ui::Label& l) { l.setCenter({l.center().x - 31, l.center().y + 17.5}); }},
      {"moved by an animation", [](ui::Label& l) {
         ui::animate(1.0, 0, ui::AnimationCurveLinear, [&] { l.setCenter({l.center().x + 40.3, l.center().y + 9.7}); });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto money = std::make_shared<ui::Label>(ui::Rect{230.5, 300.25, 120, 62});
    money->setText("+10");
    money->setFont(ui::Font::boldSystem(17));
    money->setTextAlignment(ui::TextAlignment::Right);
    money->setTextColor(ui::Color::rgb255(124, 89, 196));
    window->addSubview(money);
    comp.render();
    const double scale = double(comp.bitmap()->width()) / window->bounds().width();
    const double labelPixels = 120 * 62 * scale * scale;
    for (int frame = 0; frame < 3; ++frame) {
      if (frame == 0) c.move(*money);
      const auto before = ui::compositedContentPixels();
      comp.renderNow();
      const double put = double(ui::compositedContentPixels() - before);
      EXPECT_GT(put, 0) << "frame " << frame;
      EXPECT_LT(put, labelPixels / 4) << "frame " << frame;
      clock->advance(0.4);
    }
    comp.renderNow();  // at rest
    expectSameAsDrawnAnew();
    money->removeFromSuperview();
  }
}

// Kept content is put back as far as its outermost inked pixels reach, wherever they fall: one
// pixel at a time, rows apart, the outer ones coming last.
TEST_F(RetainedContentTest, KeptContentReachesItsOutermostPixels) {
  holder->removeFromSuperview();
  // Dots of one device pixel in a 40-point (80-pixel) wide view, each in a row of its own.
  class DotsView : public ui::View {
   public:
    DotsView(const ui::Rect& frame, std::vector<int> columns) : View(frame), columns_(std::move(columns)) {}
    void drawRect(gfx::Painter& p, const ui::Rect&) override {
      for (std::size_t i = 0; i < columns_.size(); ++i)
        p.fillRect({columns_[i] / 2.0, 2.0 + 3.0 * double(i), 0.5, 0.5}, ui::Color::rgb255(124, 89, 196));
    }

   private:
    std::vector<int> columns_;
  };
  const std::vector<int> cases[] = {
      {0}, {79}, {40, 1, 78}, {40, 7, 72}, {40, 8, 71}, {40, 9, 70}, {40, 15, 64}, {40, 16, 63}, {62, 17, 0, 79},
  };
  double y = 20;
  for (const auto& columns : cases) {
    window->addSubview(std::make_shared<DotsView>(ui::Rect{100, y, 40, 20}, columns));
    y += 30;
  }
  comp.renderNow();
  auto anew = drawnAnew(*window);
  EXPECT_EQ(pixelsThatDiffer(*comp.bitmap(), *anew), 0);
}

TEST_F(RetainedContentTest, KeptContentStaysWithinItsLimitLeastRecentlyDrawnGoingFirst) {
  holder->removeFromSuperview();
  holder.reset();
  tally.reset();
  std::vector<std::shared_ptr<TallyView>> views;
  for (int i = 0; i < 3; ++i) {
    auto v = std::make_shared<TallyView>(ui::Rect{10, 10 + 110.0 * i, 100, 100});
    window->addSubview(v);
    views.push_back(v);
  }
  views[2]->setHidden(true);
  comp.render();
  const std::size_t each = ui::View::retainedContentBytes() / 2;
  ASSERT_GT(each, 0u);
  ui::View::setRetainedContentLimit(2 * each);

  // The third shows, the first goes: the least recently drawn of the three is dropped.
  views[0]->setHidden(true);
  views[2]->setHidden(false);
  comp.render();
  EXPECT_LE(ui::View::retainedContentBytes(), 2 * each);
  views[0]->setHidden(false);
  views[2]->setHidden(true);
  comp.render();
  EXPECT_EQ(views[0]->draws, 2);  // dropped, so drawn again
  EXPECT_EQ(views[1]->draws, 1);
  EXPECT_LE(ui::View::retainedContentBytes(), 2 * each);

  ui::View::setRetainedContentLimit(0);
  EXPECT_EQ(ui::View::retainedContentBytes(), 0u);
}

}  // namespace
