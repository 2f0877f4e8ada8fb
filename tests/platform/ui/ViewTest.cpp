/*
 * Tests for ui::View running under the UiTest fixture: geometry, subview order, hit testing,
 * coordinate conversion, layout, autoresizing, the responder chain, display invalidation, snapshot
 * rendering with layers and masks, and main-thread checks. Each test builds its own small view
 * tree through make() and checks the result through accessors, hitTest or pixels read by
 * snapshotPx. CountingView, TouchRecorder and RecordingController record calls so tests can assert
 * which layouts ran and which responders a touch reached. The fixture's TearDown resets the shared
 * application and the image cache, so a first responder or cached image does not leak into the
 * next test.
 */
#include "ui/View.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <thread>

#include "UiTestSupport.h"
#include "foundation/Checks.h"
#include "render/Bitmap.h"
#include "ui/Layer.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Views are held by shared_ptr because addSubview, setMaskView and the released-parent check in
// SubviewOrderAndMoves all work with shared ownership.
std::shared_ptr<View> make(Rect r) { return std::make_shared<View>(r); }

// Pixel of a snapshot (scale 2) at a point.
gfx::Pixel snapshotPx(const ImagePtr& img, double x, double y) { return img->bitmap()->pixel(int(x * 2), int(y * 2)); }

// Counts layoutSubviews calls so a test can tell which views a layoutIfNeeded pass actually laid
// out; the override does not call the base.
class CountingView : public View {
 public:
  using View::View;
  int layouts = 0;
  void layoutSubviews() override { ++layouts; }
};

class TouchRecorder : public View {
 public:
  using View::View;
  std::vector<std::string>* log = nullptr;
  std::string name;
  // Logs this view's name and then passes the touch to View::touchesBegan, which forwards it up
  // the responder chain; log must point at a live vector before any touch arrives.
  void touchesBegan(const TouchSet& t) override {
    log->push_back(name);
    View::touchesBegan(t);
  }
};

class RecordingController : public ViewController {
 public:
  std::vector<std::string>* log = nullptr;
  // Logs and does not forward, so the chain ends at the controller in the responder test.
  void touchesBegan(const TouchSet&) override { log->push_back("controller"); }
};

}  // namespace

using ViewTest = UiTest;

TEST_F(ViewTest, FrameBoundsCenterAndTransformStayConsistent) {
  auto v = make({10, 20, 100, 50});
  EXPECT_EQ(v->bounds(), (Rect{0, 0, 100, 50}));
  EXPECT_EQ(v->center(), (Point{60, 45}));
  v->setCenter({100, 100});
  EXPECT_EQ(v->frame(), (Rect{50, 75, 100, 50}));
  v->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
  Rect f = v->frame();  // the bounding box of the turned view
  EXPECT_NEAR(f.width(), 50, 1e-9);
  EXPECT_NEAR(f.height(), 100, 1e-9);
  EXPECT_EQ(v->bounds().size, (Size{100, 50}));
  v->setTransform({});
  v->setX(5);
  v->setHeight(10);
  // setHeight keeps the origin, so the 10-high view centred at y 300 starts at 295, as the next
  // check expects.
  v->setCenterY(300);
  EXPECT_EQ(v->frame(), (Rect{5, 295, 100, 10}));
  v->setSize({20, 20});
  EXPECT_EQ(v->origin(), (Point{5, 295}));
  v->setFrame({0, 0, NAN, 10});  // a broken frame is refused
  EXPECT_EQ(v->frame(), (Rect{5, 295, 20, 20}));
}

TEST_F(ViewTest, SubviewOrderAndMoves) {
  auto root = make({0, 0, 100, 100});
  auto a = make({}), b = make({}), c = make({});
  root->addSubview(a);
  root->addSubview(b);
  root->insertSubview(c, 0);
  auto order = [&] {
    std::vector<View*> o;
    for (auto& s : root->subviews()) o.push_back(s.get());
    return o;
  };
  EXPECT_EQ(order(), (std::vector<View*>{c.get(), a.get(), b.get()}));
  root->bringSubviewToFront(c.get());
  EXPECT_EQ(order(), (std::vector<View*>{a.get(), b.get(), c.get()}));
  root->sendSubviewToBack(b.get());
  EXPECT_EQ(order(), (std::vector<View*>{b.get(), a.get(), c.get()}));
  // b moves from the back to just above a: [b, a, c] becomes [a, b, c].
  root->insertSubviewAbove(b, a.get());
  EXPECT_EQ(order(), (std::vector<View*>{a.get(), b.get(), c.get()}));
  root->addSubview(a);  // re-adding moves it to the front
  EXPECT_EQ(order(), (std::vector<View*>{b.get(), c.get(), a.get()}));

  auto other = make({});
  other->addSubview(b);  // moving to another parent takes it out of the first
  EXPECT_EQ(b->superview(), other.get());
  // Order was [b, c, a] before b moved to other, so root keeps c and a.
  EXPECT_EQ(root->subviews().size(), 2u);
  a->addSubview(root);  // a cycle is refused
  EXPECT_EQ(root->superview(), nullptr);

  c->removeFromSuperview();
  EXPECT_EQ(c->superview(), nullptr);
  EXPECT_EQ(order(), (std::vector<View*>{a.get()}));
  root.reset();  // a released parent leaves no dangling back-pointer
  EXPECT_EQ(a->superview(), nullptr);
}

TEST_F(ViewTest, ViewWithTagAndIdentifierSearchDepthFirst) {
  auto root = make({});
  auto a = make({}), b = make({});
  a->setTag(7);
  b->setIdentifier("loginBtn");
  root->addSubview(a);
  a->addSubview(b);
  // The tag search finds the direct child, while the identifier search reaches the grandchild b
  // through a.
  EXPECT_EQ(root->viewWithTag(7), a.get());
  EXPECT_EQ(root->viewWithIdentifier("loginBtn"), b.get());
  EXPECT_EQ(root->viewWithTag(99), nullptr);
  EXPECT_EQ(b->className(), "View");
}

TEST_F(ViewTest, HitTestingSkipsWhatCannotTakeTouches) {
  struct Case {
    const char* what;
    std::function<void(View&, View&)> setup;  // (parent, child)
    Point point;                              // in the root
    bool hitsChild;
  } cases[] = {
      {"plain", [](View&, View&) {}, {20, 20}, true},
      {"hidden", [](View&, View& c) { c.setHidden(true); }, {20, 20}, false},
      {"alpha 0", [](View&, View& c) { c.setAlpha(0); }, {20, 20}, false},
      {"almost transparent", [](View&, View& c) { c.setAlpha(0.005f); }, {20, 20}, false},
      {"faint but visible", [](View&, View& c) { c.setAlpha(0.02f); }, {20, 20}, true},
      {"no interaction", [](View&, View& c) { c.setUserInteractionEnabled(false); }, {20, 20}, false},
      {"parent without interaction", [](View& p, View&) { p.setUserInteractionEnabled(false); }, {20, 20}, false},
      {"outside the parent, not clipped", [](View& p, View&) { p.setClipsToBounds(false); }, {90, 20}, false},
      {"outside the parent, clipped", [](View& p, View&) { p.setClipsToBounds(true); }, {90, 20}, false},
  };
  // Each case builds a fresh tree, so one case's hidden, alpha or interaction setting cannot
  // affect the next. The child spans x 10..100 but the parent ends at 60, so the point (90, 20) is
  // on the child yet outside the parent, and it misses with clipping on or off.
  for (const auto& c : cases) {
    auto root = make({0, 0, 200, 200});
    auto parent = make({0, 0, 60, 60});
    auto child = make({10, 10, 90, 30});  // sticks out of the parent on the right
    root->addSubview(parent);
    parent->addSubview(child);
    c.setup(*parent, *child);
    View* hit = root->hitTest(c.point);
    EXPECT_EQ(hit == child.get(), c.hitsChild) << c.what;
  }
}

TEST_F(ViewTest, RotatedAndScrolledViewsAreHitWhereTheyShow) {
  auto root = make({0, 0, 200, 200});
  auto bar = make({50, 90, 100, 20});  // centre (100, 100)
  bar->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
  root->addSubview(bar);
  // Turned a quarter about its centre (100, 100), the 100 × 20 bar covers x 90..110 and y 50..150,
  // so (100, 60) lies on it and (140, 100) no longer does.
  EXPECT_EQ(root->hitTest({100, 60}), bar.get());    // on the turned bar
  EXPECT_EQ(root->hitTest({140, 100}), root.get());  // where it would be unturned
  Point local = bar->convertPointFrom({100, 60}, root.get());
  EXPECT_NEAR(local.x, 10, 1e-9);  // 40 above the centre = 40 along the bar from its middle (50)
  EXPECT_NEAR(local.y, 10, 1e-9);

  // A bounds origin shifts what is under a point, as scrolling does.
  auto scroller = make({0, 0, 100, 100});
  auto content = make({0, 150, 100, 50});
  scroller->addSubview(content);
  scroller->setClipsToBounds(true);
  // Before scrolling, the content at y 150..200 lies below the scroller's visible 0..100, so the
  // point at y 10 lands on the scroller itself.
  EXPECT_EQ(scroller->hitTest({50, 10}), scroller.get());
  scroller->setBounds({0, 150, 100, 100});
  // With a bounds origin of (0, 150), hitTest points are read in the scroller's bounds space,
  // showing 150..250; y 160 falls on the content.
  EXPECT_EQ(scroller->hitTest({50, 160}), content.get());
  EXPECT_EQ(content->convertPointTo({0, 0}, nullptr), (Point{0, 150}));  // the root's bounds space
  // On screen the scrolled content sits at the scroller's top-left, so its origin maps to (0, 0),
  // while the bounds-space conversion above still gives (0, 150).
  EXPECT_EQ(content->convertToScreen({0, 0}), (Point{0, 0}));
  EXPECT_EQ(scroller->frame(), (Rect{0, 0, 100, 100}));
}

TEST_F(ViewTest, ConvertsBetweenViewsAndToTheWindow) {
  auto w = std::make_shared<Window>();
  auto a = make({10, 20, 100, 100});
  auto b = make({5, 5, 50, 50});
  w->addSubview(a);
  a->addSubview(b);
  // b's (1, 1) plus b's origin (5, 5) plus a's origin (10, 20) gives (16, 26); passing nullptr
  // converts to the window's space here.
  EXPECT_EQ(b->convertPointTo({1, 1}, nullptr), (Point{16, 26}));
  EXPECT_EQ(b->convertPointTo({1, 1}, a.get()), (Point{6, 6}));
  EXPECT_EQ(a->convertPointFrom({16, 26}, nullptr), (Point{6, 6}));
  EXPECT_EQ(b->convertRectTo({0, 0, 10, 10}, w.get()), (Rect{15, 25, 10, 10}));
  EXPECT_EQ(b->window(), w.get());
  EXPECT_EQ(b->convertFromScreen({16, 26}), (Point{1, 1}));
}

TEST_F(ViewTest, LayoutRunsForMarkedViewsOnly) {
  auto parent = std::make_shared<CountingView>(Rect{0, 0, 100, 100});
  auto child = std::make_shared<CountingView>(Rect{0, 0, 10, 10});
  parent->addSubview(child);
  // Both views are laid out on the first pass after being built and joined, and a second pass with
  // nothing marked runs no layout.
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->layouts, 1);
  EXPECT_EQ(child->layouts, 1);
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->layouts, 1);
  child->setFrame({5, 5, 10, 10});  // moving alone does not need a layout
  parent->layoutIfNeeded();
  EXPECT_EQ(child->layouts, 1);
  EXPECT_EQ(parent->layouts, 1);
  child->setFrame({5, 5, 20, 10});  // a new size lays out the view and its parent
  parent->layoutIfNeeded();
  EXPECT_EQ(child->layouts, 2);
  EXPECT_EQ(parent->layouts, 2);
  // Marking only the child lays out the child alone, unlike the size change above, which also
  // marked the parent.
  child->setNeedsLayout();
  parent->layoutIfNeeded();  // reaches the marked descendant
  EXPECT_EQ(child->layouts, 3);
  EXPECT_EQ(parent->layouts, 2);
}

TEST_F(ViewTest, AutoresizingMasksShareTheSizeChange) {
  struct Case {
    unsigned mask;
    Rect expected;
  } cases[] = {
      {AutoresizingNone, {10, 10, 30, 30}},
      {FlexibleWidth, {10, 10, 130, 30}},
      {FlexibleLeftMargin, {110, 10, 30, 30}},
      {FlexibleLeftMargin | FlexibleRightMargin, {10 + 100.0 * 10 / 70, 10, 30, 30}},
      {FlexibleTopMargin | FlexibleHeight, {10, 22.5, 30, 67.5}},
      {FlexibleWidth | FlexibleHeight, {10, 10, 130, 80}},
  };
  // The parent grows from 100 × 100 to 200 × 150, adding 100 in width and 50 in height. The child
  // keeps its left margin of 10, width 30 and right margin of 60. Flexible parts share the growth
  // in proportion to their current sizes: with both margins flexible the left one gets 100 × 10 /
  // 70 ≈ 14.3, and with top margin and height flexible the 50 splits 10 : 30, giving y 22.5 and
  // height 67.5.
  for (const auto& c : cases) {
    auto parent = make({0, 0, 100, 100});
    auto child = make({10, 10, 30, 30});
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    // Resizing the parent through setFrame applies each mask to the already added child.
    parent->setFrame({0, 0, 200, 150});
    Rect f = child->frame();
    EXPECT_NEAR(f.x(), c.expected.x(), 1e-9) << c.mask;
    EXPECT_NEAR(f.y(), c.expected.y(), 1e-9) << c.mask;
    EXPECT_NEAR(f.width(), c.expected.width(), 1e-9) << c.mask;
    EXPECT_NEAR(f.height(), c.expected.height(), 1e-9) << c.mask;
  }
}

TEST_F(ViewTest, ResponderChainGoesThroughTheControllerOfAView) {
  auto window = std::make_shared<Window>();
  auto vc = std::make_shared<RecordingController>();
  std::vector<std::string> log;
  vc->log = &log;
  window->setRootViewController(vc);
  auto inner = std::make_shared<TouchRecorder>(Rect{0, 0, 50, 50});
  inner->log = &log;
  inner->name = "inner";
  vc->view()->addSubview(inner);
  // The chain runs from a view to its superview, from a controller's root view to the controller,
  // from the controller to the window, and ends at the window.
  EXPECT_EQ(inner->nextResponder(), vc->view().get());
  EXPECT_EQ(vc->view()->nextResponder(), vc.get());
  EXPECT_EQ(vc->nextResponder(), window.get());
  EXPECT_EQ(window->nextResponder(), nullptr);
  // An unhandled touch climbs the chain: the view, then its controller.
  inner->touchesBegan({std::make_shared<Touch>()});
  // The controller's plain root view passes the touch on, so only inner and the controller log it,
  // in that order.
  EXPECT_EQ(log, (std::vector<std::string>{"inner", "controller"}));
}

TEST_F(ViewTest, FirstResponderIsResignedWhenItsViewLeaves) {
  class Field : public View {
   public:
    bool canBecomeFirstResponder() const override { return true; }
  };
  auto root = make({0, 0, 100, 100});
  auto box = make({});
  auto field = std::make_shared<Field>();
  root->addSubview(box);
  box->addSubview(field);
  EXPECT_FALSE(box->becomeFirstResponder());  // plain views cannot
  EXPECT_TRUE(field->becomeFirstResponder());
  EXPECT_EQ(Application::shared().firstResponder(), field.get());
  // endEditing on an ancestor resigns the first responder inside its subtree and reports success.
  EXPECT_TRUE(root->endEditing(false));
  EXPECT_FALSE(field->isFirstResponder());
  field->becomeFirstResponder();
  // Removing box takes the field out of the tree, which resigns it and clears the application's
  // first responder.
  box->removeFromSuperview();
  EXPECT_EQ(Application::shared().firstResponder(), nullptr);
}

TEST_F(ViewTest, OnlyRealChangesMoveTheDisplayGeneration) {
  auto v = make({0, 0, 10, 10});
  auto g = displayGeneration();
  v->setBackgroundColor(Color::red());
  EXPECT_GT(displayGeneration(), g);
  g = displayGeneration();
  // Setting values equal to the current ones leaves the generation unchanged, while
  // setNeedsDisplay below always moves it.
  v->setBackgroundColor(Color::red());
  v->setFrame({0, 0, 10, 10});
  v->setAlpha(1);
  v->setHidden(false);
  EXPECT_EQ(displayGeneration(), g);
  v->setNeedsDisplay();
  EXPECT_GT(displayGeneration(), g);
}

TEST_F(ViewTest, RoundedClippedViewHasTransparentCorners) {
  auto v = make({0, 0, 100, 100});
  v->setBackgroundColor(Color::white());
  v->setCornerRadius(20);
  auto child = make({0, 0, 100, 100});
  child->setBackgroundColor(Color::red());
  v->addSubview(child);
  auto unclipped = v->snapshotImage();
  // Without clipping, the square red child covers the rounded white corner, so the corner pixel is
  // opaque.
  EXPECT_EQ(snapshotPx(unclipped, 1, 1).a, 255);  // the child is not clipped yet
  v->setClipsToBounds(true);
  auto img = v->snapshotImage();
  EXPECT_EQ(img->size(), (Size{100, 100}));
  EXPECT_EQ(snapshotPx(img, 1, 1).a, 0);
  // Point (98.5, 1) reads pixel (197, 2), inside the top-right rounded corner.
  EXPECT_EQ(snapshotPx(img, 98.5, 1).a, 0);
  EXPECT_EQ(snapshotPx(img, 50, 50), (gfx::Pixel{255, 0, 0, 255}));
}

TEST_F(ViewTest, AlphaBorderAndRotationShowInTheSnapshot) {
  auto root = make({0, 0, 100, 100});
  auto faded = make({0, 0, 50, 50});
  faded->setBackgroundColor(Color::black());
  faded->setAlpha(0.5f);
  auto inner = make({0, 0, 50, 50});
  inner->setBackgroundColor(Color::black());
  faded->addSubview(inner);  // the group fades once: still half
  root->addSubview(faded);
  auto bordered = make({50, 50, 50, 50});
  bordered->setBorderWidth(4);
  bordered->setBorderColor(Color::blue());
  auto filler = make({0, 0, 50, 50});
  filler->setBackgroundColor(Color::green());
  bordered->addSubview(filler);  // the border is drawn above the subviews
  root->addSubview(bordered);
  auto img = root->snapshotImage();
  // The faded group composes once at 0.5, giving alpha near 128; fading each black layer
  // separately would stack to 0.75, about 191.
  EXPECT_NEAR(snapshotPx(img, 25, 25).a, 128, 2);
  // x 51 is one point into the 4-point border, which is drawn over the green filler.
  EXPECT_EQ(snapshotPx(img, 51, 75), (gfx::Pixel{0, 0, 255, 255}));
  EXPECT_EQ(snapshotPx(img, 75, 75), (gfx::Pixel{0, 255, 0, 255}));

  auto spin = make({0, 0, 100, 100});
  auto bar = make({45, 10, 10, 80});
  bar->setBackgroundColor(Color::red());
  bar->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
  spin->addSubview(bar);
  auto s = spin->snapshotImage();
  // The 10 × 80 bar turned about its centre (50, 50) spans x 10..90 and y 45..55, so (20, 50) is
  // covered and (50, 20), where it stood upright, is empty.
  EXPECT_EQ(snapshotPx(s, 20, 50).a, 255);  // now lying across
  EXPECT_EQ(snapshotPx(s, 50, 20).a, 0);
}

TEST_F(ViewTest, ShapeLayerStrokeEndDrawsHalfARing) {
  auto v = make({0, 0, 100, 100});
  auto ring = std::make_shared<ShapeLayer>(v->bounds());
  ring->setPath(BezierPath::arc({50, 50}, 40, -std::numbers::pi / 2, 3 * std::numbers::pi / 2, true));
  ring->setFillColor(Color::clear());
  ring->setStrokeColor(Color::black());
  ring->setLineWidth(8);
  ring->setLineCap(gfx::LineCap::Round);
  v->addSublayer(ring);
  auto full = v->snapshotImage();
  // The radius-40 ring centred at (50, 50) passes through (10, 50), its leftmost point.
  EXPECT_EQ(snapshotPx(full, 10, 50).a, 255);
  ring->setStrokeEnd(0.5);  // from 12 o'clock clockwise to 6 o'clock: the right half
  auto half = v->snapshotImage();
  EXPECT_EQ(snapshotPx(half, 90, 50).a, 255);
  EXPECT_EQ(snapshotPx(half, 10, 50).a, 0);
  // The top (50, 10) is the stroke's starting point, so the half ring still covers it.
  EXPECT_EQ(snapshotPx(half, 50, 10).a, 255);
  ring->removeFromSuperlayer();
  EXPECT_TRUE(v->sublayers().empty());
  // Once the ring layer is removed it no longer appears in later snapshots.
  EXPECT_EQ(snapshotPx(v->snapshotImage(), 90, 50).a, 0);
}

TEST_F(ViewTest, MaskLayerCutsTheViewToItsShape) {
  auto v = make({0, 0, 100, 100});
  v->setBackgroundColor(Color::red());
  auto mask = std::make_shared<ShapeLayer>(v->bounds());
  mask->setPath(BezierPath::oval({0, 0, 100, 100}));  // filled black by default
  v->setMaskLayer(mask);
  auto img = v->snapshotImage();
  EXPECT_EQ(snapshotPx(img, 50, 50), (gfx::Pixel{255, 0, 0, 255}));
  // Point (2, 2) lies outside the oval inscribed in the view, so the mask leaves it transparent.
  EXPECT_EQ(snapshotPx(img, 2, 2).a, 0);

  // A mask view works the same way through what it draws.
  v->setMaskLayer(nullptr);
  auto left = make({0, 0, 50, 100});
  left->setBackgroundColor(Color::black());
  v->setMaskView(left);
  auto halved = v->snapshotImage();
  // Only the left half of the mask view draws, so only that half of the red view shows.
  EXPECT_EQ(snapshotPx(halved, 25, 50).a, 255);
  EXPECT_EQ(snapshotPx(halved, 75, 50).a, 0);
}

TEST_F(ViewTest, AShapeMaskShowsWhatItStrokesBeyondTheBounds) {
  // A 40-point view in a larger parent; its child reaches 30 points past its edges and the
  // mask's thick stroke runs along the view's edge, half outside it.
  auto parent = make({0, 0, 100, 100});
  auto v = make({30, 30, 40, 40});
  parent->addSubview(v);
  auto child = make({-30, -30, 100, 100});
  child->setBackgroundColor(Color::red());
  v->addSubview(child);
  auto mask = std::make_shared<ShapeLayer>(v->bounds());
  mask->setPath(BezierPath::rect({0, 0, 40, 40}));
  mask->setFillColor(Color::clear());
  mask->setStrokeColor(Color::black());
  mask->setLineWidth(16);
  v->setMaskLayer(mask);
  // The miter-free reach of the stroke (and then some) is where the mask may leave alpha.
  ASSERT_TRUE(mask->drawnExtent());
  // A 16-point stroke along the view's edge reaches 8 points beyond it, so the extent must include
  // (-8, -8).
  EXPECT_TRUE(mask->drawnExtent()->contains(Point{-8, -8}));

  // In view coordinates the four samples sit at x -6 and 6, both within 8 of the edge on the
  // stroke, at 20, off the stroke, and at -12, past the stroke's reach. The child covers -30..70,
  // so only the mask decides the alpha at each sample.
  auto img = parent->snapshotImage();
  EXPECT_EQ(snapshotPx(img, 30 - 6, 50), (gfx::Pixel{255, 0, 0, 255}));  // outside the view, on the stroke
  EXPECT_EQ(snapshotPx(img, 30 + 6, 50), (gfx::Pixel{255, 0, 0, 255}));  // inside, on the stroke
  EXPECT_EQ(snapshotPx(img, 50, 50).a, 0);                                // inside, off the stroke
  EXPECT_EQ(snapshotPx(img, 30 - 12, 50).a, 0);                           // outside, off the stroke

  // A transformed mask cannot be bounded that way and still masks.
  mask->setTransform(AffineTransform::rotation(0.1));
  EXPECT_FALSE(mask->drawnExtent());
  // Even when the rotated mask cannot report an extent, the view's centre still stays cut out.
  EXPECT_EQ(snapshotPx(parent->snapshotImage(), 50, 50).a, 0);
}

TEST_F(ViewTest, GradientLayerAndDrawingOrderOfLayersAndSubviews) {
  auto v = make({0, 0, 100, 100});
  auto grad = std::make_shared<GradientLayer>(Rect{0, 0, 100, 100});
  grad->setColors({Color::red(), Color::blue()});
  v->addSublayer(grad);
  // The gradient runs top to bottom by default, so the top row is nearly pure red and the bottom
  // row nearly pure blue.
  auto top = snapshotPx(v->snapshotImage(), 50, 1), bottom = snapshotPx(v->snapshotImage(), 50, 99);
  EXPECT_GT(top.r, 240);
  EXPECT_GT(bottom.b, 240);

  // Added after the gradient: the subview covers it. A layer added later covers the subview,
  // and z position beats order.
  auto sub = make({0, 0, 100, 100});
  sub->setBackgroundColor(Color::green());
  v->addSubview(sub);
  EXPECT_EQ(snapshotPx(v->snapshotImage(), 50, 50), (gfx::Pixel{0, 255, 0, 255}));
  auto cover = std::make_shared<Layer>(Rect{0, 0, 100, 100});
  cover->setBackgroundColor(Color::black());
  v->addSublayer(cover);
  EXPECT_EQ(snapshotPx(v->snapshotImage(), 50, 50), (gfx::Pixel{0, 0, 0, 255}));
  // A z position of 10 lifts the subview above the black layer, even though the layer was added
  // after it.
  sub->setZPosition(10);
  EXPECT_EQ(snapshotPx(v->snapshotImage(), 50, 50), (gfx::Pixel{0, 255, 0, 255}));
}

// The view tree belongs to the main thread: a worker that makes, changes or lays out a view is a
// fault the checks stop at once.
TEST_F(ViewTest, TouchingAViewFromAnotherThreadAborts) {
  // With checks compiled away a wrong thread would not abort, so the death expectations could not
  // hold.
  if (!BEXO_CHECKS_ON) GTEST_SKIP() << "checks are compiled away in this build";
  // The threadsafe style re-runs the test binary for each death check instead of only forking,
  // which suits this test because it starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto root = make({0, 0, 100, 100});
  auto child = make({0, 0, 10, 10});
  root->addSubview(child);
  auto spare = make({0, 0, 5, 5});
  struct Case {
    const char* touched;
    std::function<void()> touch;
  };
  // Each expected name is a regular expression, so literal parentheses are escaped. setAlpha is
  // reported through ui::markCompositionChanged, not through a View method.
  const Case cases[] = {
      {"ui::View::addSubview", [&] { root->addSubview(spare); }},
      {"ui::View::View \\(making a view\\)", [&] { (void)make({0, 0, 5, 5}); }},
      {"ui::View::removeFromSuperview", [&] { child->removeFromSuperview(); }},
      {"ui::View::setFrame", [&] { child->setFrame({1, 1, 10, 10}); }},
      {"ui::View::setNeedsDisplay", [&] { child->setNeedsDisplay(); }},
      {"ui::View::setNeedsLayout", [&] { child->setNeedsLayout(); }},
      {"ui::markCompositionChanged \\(a change to the view tree\\)", [&] { child->setAlpha(0.5f); }},
  };
  // Each touch runs on a new thread that is joined at once, so the abort happens inside the death
  // check and names the operation that was touched.
  for (auto& c : cases)
    EXPECT_DEATH(std::thread(c.touch).join(), std::string(c.touched) + " touched from thread .* not the main thread")
        << c.touched;
  child->setFrame({2, 2, 10, 10});  // the main thread may
  EXPECT_EQ(child->frame(), (Rect{2, 2, 10, 10}));
}
