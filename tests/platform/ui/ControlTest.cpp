/*
 * Exercises the button and label widgets under the UiTest fixture. Button tests cover per-state
 * values and their fallback to normal, target and closure actions fired by taps and touches sent
 * through Application::shared(), hit testing of a disabled button, and placing image and title
 * under alignments and edge insets. Label tests cover measuring, wrapping, shrinking, attributed
 * text and vertical centring. Touch tests use ButtonStage so the button sits at known window
 * points; layout tests call layoutIfNeeded before reading frames.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "render/Bitmap.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Records the sender's tag from the member taking a Button, and counts calls to the member taking
// no argument, so a tap shows which member forms were called.
class TargetScreen : public ViewController {
 public:
  std::vector<int> tags;
  int plain = 0;
  void clicked(Button* sender) { tags.push_back(sender->tag()); }
  void tapped() { ++plain; }
};

// A target that is not a view controller, registered as a shared pointer.
struct Model {
  int changes = 0;
  void changed(Control*) { ++changes; }
};

// A window showing one button at (100, 100, 80, 40).
struct ButtonStage {
  std::shared_ptr<Window> window = std::make_shared<Window>();
  std::shared_ptr<Button> button = std::make_shared<Button>(Rect{100, 100, 80, 40});
  // The button spans x 100 to 180 and y 100 to 140, so 140, 120 is its centre. Showing the window
  // as key is what lets Application's taps and touches land in it.
  ButtonStage() {
    window->addSubview(button);
    window->makeKeyAndVisible();
  }
};

}  // namespace

using ControlTest = UiTest;

TEST_F(ControlTest, PerStateValuesFallBackToNormal) {
  Button b;
  b.setTitle("登录");
  b.setTitle("选中", ControlState::Selected);
  b.setTitleColor(Color::red());
  b.setTitleColor(Color::blue(), ControlState::Highlighted);
  // With no highlighted or selected state set, the normal title and colour are current.
  EXPECT_EQ(b.currentTitle(), "登录");
  EXPECT_EQ(b.currentTitleColor(), Color::red());
  b.setHighlighted(true);
  EXPECT_EQ(b.currentTitle(), "登录");
  EXPECT_EQ(b.currentTitleColor(), Color::blue());
  b.setSelected(true);  // highlighted + selected: the selected title, the normal colour
  EXPECT_EQ(b.currentTitle(), "选中");
  EXPECT_EQ(b.currentTitleColor(), Color::red());
  b.setHighlighted(false);
  b.setSelected(false);
  b.setEnabled(false);
  // Disabled is the only state set, and no disabled title exists, so the title, the label's text
  // and the visible text all fall back to the normal title.
  EXPECT_EQ(b.state(), ControlState::Disabled);
  EXPECT_EQ(b.currentTitle(), "登录");
  EXPECT_EQ(b.titleLabel()->text(), "登录");
  EXPECT_EQ(b.visibleText(), "登录");
  Button fresh;
  // A new button's title colour defaults to white, and it has no normal title.
  EXPECT_EQ(fresh.currentTitleColor(), Color::white());
  EXPECT_FALSE(fresh.title(ControlState::Normal).has_value());
}

TEST_F(ControlTest, TapSendsTouchUpInsideToEveryKindOfTarget) {
  ButtonStage s;
  auto screen = std::make_shared<TargetScreen>();
  auto model = std::make_shared<Model>();
  int closures = 0;
  s.button->setTag(2);
  // Four actions are registered: two members on screen, one on model, and a closure that adds the
  // sender's tag, 2.
  s.button->addTarget(screen.get(), &TargetScreen::clicked, ControlEvents::TouchUpInside);
  s.button->addTarget(screen.get(), &TargetScreen::tapped, ControlEvents::TouchUpInside);
  s.button->addTarget(model, &Model::changed, ControlEvents::TouchUpInside);
  s.button->addAction([&](Control& c) { closures += c.tag(); }, ControlEvents::TouchUpInside);
  Application::shared().tap({140, 120});
  EXPECT_EQ(screen->tags, (std::vector<int>{2}));
  EXPECT_EQ(screen->plain, 1);
  EXPECT_EQ(model->changes, 1);
  EXPECT_EQ(closures, 2);
  EXPECT_FALSE(s.button->isHighlighted());

  // Registering the same target and member again adds no second call.
  s.button->addTarget(screen.get(), &TargetScreen::clicked, ControlEvents::TouchUpInside);
  EXPECT_EQ(s.button->actionCount(ControlEvents::TouchUpInside), 4u);
  // Targets that are gone are skipped.
  screen.reset();
  model.reset();
  Application::shared().tap({140, 120});
  // Only the closure fires on the second tap, taking closures from 2 to 4.
  EXPECT_EQ(closures, 4);
}

TEST_F(ControlTest, HighlightFollowsTheFingerAndLiftingFarOutsideIsTouchUpOutside) {
  ButtonStage s;
  std::vector<std::string> events;
  s.button->addAction([&](Control&) { events.push_back("down"); }, ControlEvents::TouchDown);
  s.button->addAction([&](Control&) { events.push_back("up-in"); }, ControlEvents::TouchUpInside);
  s.button->addAction([&](Control&) { events.push_back("up-out"); }, ControlEvents::TouchUpOutside);
  auto& app = Application::shared();
  app.touchBegan({110, 110});
  EXPECT_TRUE(s.button->isHighlighted());
  app.touchMoved({200, 110});  // 20 points outside: still counts as inside
  EXPECT_TRUE(s.button->isHighlighted());
  app.touchMoved({300, 110});  // beyond 70 points
  EXPECT_FALSE(s.button->isHighlighted());
  // Lifting 120 points right of the button's edge at 180 gives touch-up-outside.
  app.touchEnded({300, 110});
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up-out"}));
  events.clear();
  app.touchBegan({110, 110});
  // Lifting at 230, 50 points past the edge and within the 70-point margin, counts as inside even
  // with no move in between.
  app.touchEnded({230, 110});
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up-in"}));
}

TEST_F(ControlTest, DisabledButtonIsNotHitAndRemovedTargetsStopFiring) {
  ButtonStage s;
  int n = 0;
  auto id = s.button->addAction([&](Control&) { ++n; }, ControlEvents::TouchUpInside);
  s.button->setEnabled(false);
  // Hit testing passes over the disabled button to the window, so the tap sends nothing.
  EXPECT_EQ(Application::shared().hitTest({140, 120}), s.window.get());
  Application::shared().tap({140, 120});
  EXPECT_EQ(n, 0);
  s.button->setEnabled(true);
  Application::shared().tap({140, 120});
  EXPECT_EQ(n, 1);
  // removeAction takes the id that addAction returned.
  s.button->removeAction(id);
  Application::shared().tap({140, 120});
  EXPECT_EQ(n, 1);
}

TEST_F(ControlTest, ActionMayRemoveItsOwnButton) {
  ButtonStage s;
  std::weak_ptr<Button> weak = s.button;
  s.button->addAction([&](Control& c) { c.removeFromSuperview(); }, ControlEvents::TouchUpInside);
  // After this reset the window holds the last strong reference, so the action's
  // removeFromSuperview drops the button during its own tap.
  s.button.reset();
  Application::shared().tap({140, 120});
  EXPECT_TRUE(weak.expired());
}

TEST_F(ControlTest, ImageLeftOfTitleWithThePairCentred) {
  Button b(Rect{0, 0, 100, 100});
  b.setImage(Image::fromColor(Color::red(), {40, 40}, 2));
  b.setTitle("按钮");  // two CJK characters at 15 points: 30 wide
  b.layoutIfNeeded();
  Rect img = b.imageView()->frame(), title = b.titleLabel()->frame();
  // A 40-point image and a 30-point title make a 70-point pair. Centred in 100 points it starts at
  // 15, which puts the title at 15 + 40 = 55, and the image sits (100 - 40) / 2 = 30 from the top.
  EXPECT_EQ(img, (Rect{15, 30, 40, 40}));
  EXPECT_EQ(title.x(), 55);
  EXPECT_EQ(title.width(), 30);
  EXPECT_NEAR(title.midY(), 50, 1e-9);
  // sizeThatFits gives the pair's width, 70, and the taller part's height, 40.
  EXPECT_EQ(b.sizeThatFits({}), (Size{70, 40}));

  // Equal and opposite insets move one part: the image 10 left, the title 10 right.
  b.setImageEdgeInsets({0, -10, 0, 10});
  b.setTitleEdgeInsets({0, 10, 0, -10});
  b.layoutIfNeeded();
  EXPECT_EQ(b.imageView()->frame().x(), 5);
  EXPECT_EQ(b.titleLabel()->frame().x(), 65);

  b.setImageEdgeInsets({});
  b.setTitleEdgeInsets({});
  b.setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
  b.setContentVerticalAlignment(ContentVerticalAlignment::Top);
  b.layoutIfNeeded();
  // Left and top alignment put the image at the origin and the title straight after it, at 40.
  EXPECT_EQ(b.imageView()->frame().origin, (Point{0, 0}));
  EXPECT_EQ(b.titleLabel()->frame().x(), 40);
  EXPECT_EQ(b.titleLabel()->frame().y(), 0);
}

TEST_F(ControlTest, ImageAboveTitleByInsets) {
  // The app stacks an image above its title with these insets (its style 3, gap g): the pair
  // is centred vertically, the title g below the image, both centred across. With a 40-point
  // image and a 20-point title in a 100-point button the image top is at 16.
  Button b(Rect{0, 0, 100, 100});
  b.setImage(Image::fromColor(Color::red(), {40, 40}, 2));
  b.setTitle("按钮");
  b.layoutIfNeeded();
  Rect i = b.imageView()->frame(), l = b.titleLabel()->frame();
  double W = 100, H = 100, g = 8;
  // Before any insets the image is at 15 and the title at 55, 30 wide. So c = 50 - 15 - 20 = 15
  // moves the image centre to 50, and v = (100 - 30) / 2 = 35.
  double u = W / 2 - l.x() - l.width() / 2, v = (W - l.width()) / 2, c = W / 2 - i.x() - i.width() / 2;
  // With a 20-point title, m = (100 - (40 + 8 + 20)) / 2 = 16.
  double m = (H - (i.height() + g + l.height())) / 2;
  // The title starts at y 40, so t = 40 + 16 + 8 - 40 = 24 moves it to 64, 8 points below the
  // image's bottom at 56.
  double t = i.height() + m + g - l.y();
  b.setTitleEdgeInsets({t, u - v, -t, -u - v});
  b.setImageEdgeInsets({m - i.y(), c, -(m - i.y()), -c});
  b.layoutIfNeeded();
  EXPECT_NEAR(b.imageView()->frame().y(), m, 1e-9);
  EXPECT_NEAR(b.imageView()->frame().midX(), 50, 1e-9);
  EXPECT_NEAR(b.titleLabel()->frame().y(), m + 40 + 8, 1e-9);
  EXPECT_NEAR(b.titleLabel()->frame().midX(), 50, 1e-9);
  EXPECT_EQ(b.titleLabel()->frame().width(), l.width());
}

TEST_F(ControlTest, BackgroundImageFillsTheButtonAndSizesIt) {
  Button b(Rect{0, 0, 30, 10});
  b.setBackgroundImage(Image::fromColor(Color::green(), {9, 18}, 2));
  // sizeToFit replaces the 30 by 10 frame with the background image's size of 9 by 18 points.
  b.sizeToFit();
  EXPECT_EQ(b.frame().size, (Size{9, 18}));
  auto snap = b.snapshotImage();
  // A pixel inside the button shows the background image's green.
  EXPECT_EQ(snap->bitmap()->pixel(8, 30), (gfx::Pixel{0, 255, 0, 255}));
}

TEST_F(ControlTest, HighlightedButtonDarkensAnImageWithoutItsOwn) {
  Button b(Rect{0, 0, 20, 20});
  b.setImage(Image::fromColor(Color::white(), {20, 20}, 2));
  b.layoutIfNeeded();
  EXPECT_EQ(b.snapshotImage()->bitmap()->pixel(20, 20).r, 255);
  b.setHighlighted(true);
  // With no highlighted image, highlighting darkens the normal white image until red falls below
  // 200.
  EXPECT_LT(b.snapshotImage()->bitmap()->pixel(20, 20).r, 200);
  b.setImage(Image::fromColor(Color::white(), {20, 20}, 2), ControlState::Highlighted);
  // Once a highlighted image of its own is set, it is drawn unchanged.
  EXPECT_EQ(b.snapshotImage()->bitmap()->pixel(20, 20).r, 255);
}

TEST_F(ControlTest, LabelMeasuresCjkAndSizesToFit) {
  Label l;
  l.setFont(Font::system(16));
  l.setText("今天完成了任务");  // 7 characters
  l.sizeToFit();
  // Seven CJK characters at 16 points each are 112 wide.
  EXPECT_EQ(l.frame().width(), 112);
  EXPECT_GE(l.frame().height(), 16);
  double oneLine = l.frame().height();

  // Set a width, allow any number of lines: the text wraps and the height grows.
  Label m(Rect{0, 0, 50, 10});
  m.setFont(Font::system(16));
  m.setNumberOfLines(0);
  m.setText("今天完成了任务");
  m.sizeToFit();
  // 50 points fit three 16-point characters, 48 wide, so the seven characters wrap as 3, 3 and 1.
  EXPECT_EQ(m.frame().width(), 48);  // three characters a line
  EXPECT_GT(m.frame().height(), 2.5 * oneLine);
  EXPECT_EQ(m.lineCount(), 3);

  // Two lines at most.
  m.setNumberOfLines(2);
  // Capped at two lines, the height stays under two and a half lines even with 1000 points of
  // room.
  EXPECT_LT(m.sizeThatFits({50, 1000}).height, 2.5 * oneLine);

  // textSize measures text the same way the label does, with or without a width limit.
  EXPECT_EQ(textSize("今天完成了任务", Font::system(16)), l.frame().size);
  EXPECT_EQ(textSize("今天完成了任务", Font::system(16), {50, 1000}).width, 48);
  Label empty;
  EXPECT_EQ(empty.sizeThatFits({100, 100}), (Size{0, 0}));
  // Labels do not take touches by default.
  EXPECT_FALSE(empty.isUserInteractionEnabled());
}

TEST_F(ControlTest, LabelShrinksToFitDownToItsMinimumScale) {
  Label l(Rect{0, 0, 60, 20});
  l.setFont(Font::system(20));
  l.setText("五个汉字啊");  // 100 wide at 20
  EXPECT_EQ(l.effectiveFont().pointSize, 20);  // no shrinking asked
  l.setAdjustsFontSizeToFitWidth(true);
  EXPECT_EQ(l.effectiveFont().pointSize, 20);  // a minimum scale of 0 keeps the size
  l.setMinimumScaleFactor(0.5);
  // A minimum scale of 0.5 gives a 10-point floor, and 12 is where five characters fill the 60
  // points exactly, 5 × 12.
  EXPECT_EQ(l.effectiveFont().pointSize, 12);
  l.setMinimumScaleFactor(0.8);
  // A minimum scale of 0.8 stops at 16 points before the text fits, so it stays 80 wide, past the
  // 60-point width.
  EXPECT_EQ(l.effectiveFont().pointSize, 16);
}

TEST_F(ControlTest, AttributedLabelTextTakesPerRangeFonts) {
  Label l;
  AttributedString s("积分+10", {.font = Font::system(12)});
  // The range {2, 3} gets a bold 24-point font, twice the rest's size, so the attributed text
  // measures larger in both directions than the plain text.
  s.setFont({2, 3}, Font::boldSystem(24));
  s.setColor({2, 3}, Color::hex(0xffc11b));
  l.setAttributedText(s);
  EXPECT_EQ(l.text(), "积分+10");
  Size big = l.sizeThatFits({});
  l.setText("积分+10");  // plain text drops the attributes
  EXPECT_FALSE(l.attributedText().has_value());
  EXPECT_GT(big.width, l.sizeThatFits({}).width);
  EXPECT_GT(big.height, l.sizeThatFits({}).height);
}

TEST_F(ControlTest, LabelDrawsTextCentredVertically) {
  Label l(Rect{0, 0, 100, 60});
  l.setFont(Font::system(20));
  l.setTextColor(Color::black());
  l.setTextAlignment(TextAlignment::Center);
  l.setText("中");
  auto img = l.snapshotImage();
  // Counts snapshot pixels with alpha above 100 in the given rows and columns.
  auto inked = [&](int y0, int y1, int x0, int x1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += img->bitmap()->pixel(x, y).a > 100;
    return n;
  };
  // Rows 0 to 30 of the snapshot's 120 are the top quarter of the 60-point label.
  EXPECT_EQ(inked(0, 30, 0, 200), 0);     // nothing in the top quarter
  EXPECT_EQ(inked(90, 120, 0, 200), 0);   // nor the bottom quarter
  EXPECT_GT(inked(30, 90, 75, 125), 20);  // the glyph in the middle
  // Columns left of 60 stay blank, because centring keeps the single glyph near the middle.
  EXPECT_EQ(inked(30, 90, 0, 60), 0);
}
