// A frame after a change draws again only where the change shows, and the screen is then what
// drawing all of it anew gives.
#include <gtest/gtest.h>

#include "PixelCompare.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Animation.h"
#include "ui/Compositor.h"
#include "ui/Control.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/ScrollView.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace {

// Draws a disc and a stroke in its ink.
class DiscView : public ui::View {
 public:
  using View::View;
  // Fill colour of the disc. It is a plain field, so assigning it marks nothing for redraw; a case
  // that changes it must call setNeedsDisplay or mark the display itself.
  ui::Color ink = ui::Color::red();
  void drawRect(gfx::Painter& p, const ui::Rect&) override {
    // At 2 pixels per point the 3.3 inset puts the ellipse edge between pixels, so antialiased
    // edges are part of every comparison.
    p.fillEllipse(bounds().insetBy(3.3, 3.3), ink);
    p.drawLine({1, bounds().height() - 1.5}, {bounds().width() - 1, 1.5}, ui::Color::black().withAlpha(0.6f), 1.5);
  }
};

// Draws its state: pressed, selected, enabled.
class StateControl : public ui::Control {
 public:
  using Control::Control;
  void drawRect(gfx::Painter& p, const ui::Rect&) override {
    // Highlight swaps the fill colour, selection adds a black square at the top left, and
    // disabling adds a red one at the top right, so each state changes pixels only inside the
    // control.
    p.fillEllipse(bounds().insetBy(2.5, 2.5), isHighlighted() ? ui::Color::blue() : ui::Color::green());
    if (isSelected()) p.fillRect({4, 4, 10, 10}, ui::Color::black());
    if (!isEnabled()) p.fillRect({bounds().width() - 14, 4, 10, 10}, ui::Color::red());
  }
};

// Draws the current window tree from scratch on a compositor with no earlier frame. The copy of
// its pixels is the reference each incremental frame must match.
std::shared_ptr<gfx::Bitmap> drawnWhole() {
  ui::Compositor fresh;
  fresh.renderNow();
  return fresh.bitmap()->copy();
}

// Keeps one compositor for the fixture, so each render is tracked against the frame before it.
// SetUp shows the key window on white.
class CompositorDamageTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    showKeyWindow();
    window->setBackgroundColor(ui::Color::white());
  }

  // A screen of a few kinds of views, at places that fall between pixels.
  void buildScene() {
    // auto deduces a value here, so the loop walks a copy of the list, and removing each view does
    // not change the sequence being walked. This lets buildScene run again for every case.
    for (auto subviews = window->subviews(); auto& s : subviews) s->removeFromSuperview();
    // holder starts at y 60.5, so each child's window position gains 60.5; the label's 30.3, for
    // example, becomes 90.8 in the window.
    holder = std::make_shared<ui::View>(ui::Rect{0, 60.5, 375, 400});
    holder->setBackgroundColor(ui::Color::rgb255(230, 240, 250));
    window->addSubview(holder);
    disc = std::make_shared<DiscView>(ui::Rect{20.25, 30, 60, 40});
    holder->addSubview(disc);
    label = std::make_shared<ui::Label>(ui::Rect{100, 30.3, 200, 24});
    label->setText("今日任务 3/5");
    holder->addSubview(label);
    scroll = std::make_shared<ui::ScrollView>(ui::Rect{10, 120, 300, 100});
    scroll->setClipsToBounds(true);
    for (int i = 0; i < 6; ++i) {
      // Six 300-point pages sit side by side to match the 1800-point content size, so an offset of
      // 137.5 shows parts of the first two.
      auto page = std::make_shared<DiscView>(ui::Rect{i * 300.0 + 8, 8, 284, 84});
      page->ink = ui::Color::rgb255(40 * i, 200 - 30 * i, 128);
      scroll->addSubview(page);
    }
    scroll->setContentSize({1800, 100});
    holder->addSubview(scroll);
    beneath = std::make_shared<DiscView>(ui::Rect{40, 260, 80, 60});
    beneath->ink = ui::Color::blue();
    holder->addSubview(beneath);
    // Translucent black over the lower part of beneath. Redrawing under it, or changing its alpha,
    // has to blend with what is below rather than overwrite it.
    veil = std::make_shared<ui::View>(ui::Rect{20, 250, 200, 50});
    veil->setBackgroundColor(ui::Color::black().withAlpha(0.3f));
    holder->addSubview(veil);
    // A layer rather than a view, added straight to holder's sublayers.
    ring = std::make_shared<ui::ShapeLayer>(ui::Rect{250, 250, 80, 80});
    ring->setPath(gfx::Path::oval({10, 10, 60, 60}));
    ring->setFillColor(ui::Color::clear());
    ring->setStrokeColor(ui::Color::green());
    ring->setLineWidth(6);
    holder->addSublayer(ring);
    // Added to the window instead of holder and placed far below the rest, so turning it overlaps
    // nothing the other cases touch.
    lone = std::make_shared<DiscView>(ui::Rect{300, 600, 50, 40});
    window->addSubview(lone);
  }

  // Pixels of the bitmap for a rect of window points, with the compositor's margin.
  static ui::Rect pixelsOf(const ui::Rect& points) {
    // Doubles each coordinate for the 2 pixels per point the default compositor uses, rounds out
    // to whole pixels, then grows the rect two pixels on each side. For example, 100, 90.8, 200,
    // 24 becomes 200, 181.6, 400, 48 before rounding.
    return ui::Rect{points.x() * 2, points.y() * 2, points.width() * 2, points.height() * 2}.integral().insetBy(-2, -2);
  }


 public:  // the cases' changes reach them
  ui::Compositor comp;
  std::shared_ptr<ui::View> holder, veil;
  std::shared_ptr<DiscView> disc, beneath, lone;
  std::shared_ptr<ui::Label> label;
  std::shared_ptr<ui::ScrollView> scroll;
  std::shared_ptr<ui::ShapeLayer> ring;
};

TEST_F(CompositorDamageTest, AFrameDrawsOnlyWhereTheChangeShowsAndMatchesAWholeDrawing) {
  struct Case {
    const char* name;
    std::function<void(CompositorDamageTest&)> change;
    ui::Rect within;  // window points the frame may draw again
  };
  // Each within rect is the change's place in window points, found by adding holder's 60.5 to y. A
  // moved disc at 20.25, 90.5, 60 by 40, shifted by 7.3 and 2, spans 67.3 by 42, which fits in 68
  // by 42. The lone view centred at 325, 620 and turned 0.6 radians spans about 64 by 61, which
  // fits in 70 by 70. The ring's case allows all of holder.
  const Case cases[] = {
      {"a label's text", [](auto& t) { t.label->setText("今日任务 4/5"); }, {100, 90.8, 200, 24}},
      {"a view moved", [](auto& t) { t.disc->setCenter({t.disc->center().x + 7.3, t.disc->center().y + 2}); },
       {20.25, 90.5, 68, 42}},
      {"a view removed", [](auto& t) { t.disc->removeFromSuperview(); }, {20.25, 90.5, 60, 40}},
      {"a view added", [](auto& t) { t.holder->addSubview(std::make_shared<DiscView>(ui::Rect{150, 330, 30, 30})); },
       {150, 390.5, 30, 30}},
      {"a scroll offset", [](auto& t) { t.scroll->setContentOffset({137.5, 0}); }, {10, 180.5, 300, 100}},
      {"an alpha", [](auto& t) { t.disc->setAlpha(0.45f); }, {20.25, 90.5, 60, 40}},
      {"hidden", [](auto& t) { t.label->setHidden(true); }, {100, 90.8, 200, 24}},
      {"a background", [](auto& t) { t.disc->setBackgroundColor(ui::Color::yellow()); }, {20.25, 90.5, 60, 40}},
      {"a view under a translucent one", [](auto& t) {
         t.beneath->ink = ui::Color::rgb255(200, 0, 200);
         // Assigning ink marks nothing, so the view is marked for redraw by hand.
         t.beneath->setNeedsDisplay();
       },
       {40, 320.5, 80, 60}},
      {"the translucent one's alpha", [](auto& t) { t.veil->setAlpha(0.8f); }, {20, 310.5, 200, 50}},
      {"a layer's colour", [](auto& t) { t.ring->setStrokeColor(ui::Color::orange()); }, {0, 60.5, 375, 400}},
      {"a view turned", [](auto& t) { t.lone->setTransform(ui::AffineTransform::rotation(0.6)); }, {290, 585, 70, 70}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    buildScene();
    // The first render draws the freshly built scene. The second must report nothing drawn, so the
    // next frame holds only this case's change.
    comp.render();
    ASSERT_FALSE(comp.render()) << "nothing changed";
    // A pixel far from the change, which the frame must leave as it is.
    std::uint32_t& farPixel = *reinterpret_cast<std::uint32_t*>(comp.bitmap()->data() + 1330 * comp.bitmap()->stride() + 2 * 4);
    const std::uint32_t kept = farPixel;
    // If the frame redraws this pixel, the value written here is overwritten and the pixel check
    // after the render fails.
    farPixel = 0xff123456u;
    c.change(*this);
    ASSERT_TRUE(comp.render());
    const ui::Rect area = comp.drawnArea();
    EXPECT_TRUE(pixelsOf(c.within).contains(area)) << area.x() << "," << area.y() << " " << area.width() << "×" << area.height();
    EXPECT_EQ(comp.bitmap()->pixel(2, 1330), (gfx::Pixel{0x12, 0x34, 0x56, 0xff}));
    // The real value is restored before comparing with a whole drawing, which would otherwise
    // differ at this pixel.
    farPixel = kept;
    EXPECT_EQ(pixelsApartByMoreThanALevel(*comp.bitmap(), *drawnWhole()), 0);
  }
}

// Animates a move and an alpha over one second, plus the ring's stroke end from 0 to 1, then
// renders five frames 0.25 seconds apart. Nothing animated lies in the top 60 points above holder,
// so those are never redrawn.
TEST_F(CompositorDamageTest, EveryFrameOfAnAnimationMatchesAWholeDrawing) {
  buildScene();
  comp.render();
  ui::animate(1.0, 0, ui::AnimationCurveLinear, [&] {
    disc->setCenter({200.4, 330});
    veil->setAlpha(0.1f);
  });
  ring->animateStrokeEnd(0, 1, 1.0);
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(comp.render());
    EXPECT_FALSE(comp.drawnArea().contains(pixelsOf({0, 0, 375, 60}))) << "the top is not drawn again";
    EXPECT_EQ(pixelsApartByMoreThanALevel(*comp.bitmap(), *drawnWhole()), 0);
    comp.render();  // after the whole drawing: the compositor draws all of it once
    // After the fifth step the clock stands at 1.25, past the end of every animation, so the final
    // render must find nothing to draw.
    clock->advance(0.25);
  }
  EXPECT_FALSE(comp.render()) << "at rest after the last frame";
}

// A window host and the screenshots each keep a compositor, at their own scales.
TEST_F(CompositorDamageTest, AfterAnotherCompositorAtALargerScaleTheFrameStaysInItsBitmap) {
  buildScene();
  // At 1.4752 pixels per point, view edges fall between pixels, unlike at the screenshot's scale
  // of 2.
  ui::Compositor window({375, 667}, 1.4752);
  window.render();
  ui::Compositor shot({375, 667}, 2);
  shot.renderNow();
  label->setText("今日任务 4/5");
  // After the scale-2 compositor renders, the window compositor's next frame is expected to redraw
  // its whole bitmap, measured in its own pixel size.
  ASSERT_TRUE(window.render());
  const ui::Rect bitmap{0, 0, double(window.bitmap()->width()), double(window.bitmap()->height())};
  EXPECT_EQ(window.drawnArea(), bitmap) << "drawn whole, in its own pixels";

  disc->setAlpha(0.5f);
  ASSERT_TRUE(window.render());
  EXPECT_TRUE(bitmap.contains(window.drawnArea()));
  // The alpha change after that is expected to redraw under a tenth of the bitmap's area.
  EXPECT_LT(window.drawnArea().width() * window.drawnArea().height(), bitmap.width() * bitmap.height() / 10);
  ui::Compositor fresh({375, 667}, 1.4752);
  fresh.renderNow();
  EXPECT_EQ(pixelsApartByMoreThanALevel(*window.bitmap(), *fresh.bitmap()), 0);
}

// A control's new state is drawn where the control is, and nowhere else.
TEST_F(CompositorDamageTest, AControlsStateRedrawsOnlyTheControl) {
  struct Case {
    const char* name;
    std::function<void(ui::Control&)> change;
  } cases[] = {
      {"highlighted", [](ui::Control& c) { c.setHighlighted(true); }},
      {"selected", [](ui::Control& c) { c.setSelected(true); }},
      {"disabled", [](ui::Control& c) { c.setEnabled(false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    buildScene();
    // At 200.5, 20 inside holder the control sits at 200.5, 80.5 in the window, which is the rect
    // the frame must stay within.
    auto control = std::make_shared<StateControl>(ui::Rect{200.5, 20, 60.25, 30});
    holder->addSubview(control);
    comp.render();
    c.change(*control);
    ASSERT_TRUE(comp.render());
    const ui::Rect area = comp.drawnArea();
    EXPECT_TRUE(pixelsOf({200.5, 80.5, 60.25, 30}).contains(area)) << area.x() << "," << area.y() << " " << area.width() << "×" << area.height();
    EXPECT_EQ(pixelsApartByMoreThanALevel(*comp.bitmap(), *drawnWhole()), 0);
  }
}

// Under an opaque window that fills the screen a frame draws straight over the last one; under a
// see-through one what left must be cleared first.
TEST_F(CompositorDamageTest, UnderASeeThroughWindowWhatLeftIsCleared) {
  // With a half-transparent window, anything a removed view left in the bitmap would blend through
  // unless that area is cleared first.
  window->setBackgroundColor(ui::Color::white().withAlpha(0.5f));
  buildScene();
  comp.render();
  lone->removeFromSuperview();
  ASSERT_TRUE(comp.render());
  EXPECT_EQ(pixelsApartByMoreThanALevel(*comp.bitmap(), *drawnWhole()), 0);
}

TEST_F(CompositorDamageTest, AChangeNoViewIsNamedForDrawsTheWholeScreen) {
  buildScene();
  comp.render();
  ASSERT_FALSE(comp.render());
  disc->ink = ui::Color::black();
  // No view is marked for redraw, so this global mark makes the whole screen redraw: 375 by 667
  // points, or 750 by 1334 pixels at scale 2.
  ui::markDisplayChanged();
  ASSERT_TRUE(comp.render());
  EXPECT_EQ(comp.drawnArea(), (ui::Rect{0, 0, 750, 1334}));
  EXPECT_EQ(pixelsApartByMoreThanALevel(*comp.bitmap(), *drawnWhole()), 0);
}

// Where the first window's own opaque background covers the frame, nothing of the clear can show,
// and the frame is the same whatever the bitmap held before; anywhere else the clear comes first.
TEST_F(CompositorDamageTest, WhatTheWindowLeavesUncoveredIsClearedFirst) {
  struct Case {
    const char* name;
    std::function<void(ui::Window&)> look;
  };
  const Case cases[] = {
      {"opaque and whole", [](ui::Window&) {}},
      {"a translucent background", [](ui::Window& w) { w.setBackgroundColor(ui::Color::white().withAlpha(0.5f)); }},
      {"no background", [](ui::Window& w) { w.setBackgroundColor(ui::Color::clear()); }},
      {"faded", [](ui::Window& w) { w.setAlpha(0.6f); }},
      {"hidden", [](ui::Window& w) { w.setHidden(true); }},
      {"rounded corners", [](ui::Window& w) { w.setCornerRadius(12); }},
      {"short of the bottom", [](ui::Window& w) { w.setFrame({0, 0, 375, 600}); }},
      {"a quarter pixel right", [](ui::Window& w) { w.setFrame({0.25, 0, 375, 667}); }},
      {"scaled down", [](ui::Window& w) { w.setTransform(ui::AffineTransform::scale(0.9, 0.9)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The window is shared across cases, so every property a look can change is reset before the
    // next case.
    window->setBackgroundColor(ui::Color::white());
    window->setAlpha(1);
    window->setHidden(false);
    window->setCornerRadius(0);
    window->setTransform({});
    window->setFrame({0, 0, 375, 667});
    buildScene();
    c.look(*window);
    ui::Compositor fresh;
    fresh.renderNow();
    // Fills the bitmap with a colour the scene does not use, so any pixel the frame fails to clear
    // or cover shows up in the exact comparison.
    comp.bitmap()->fill({200, 10, 10, 255});  // what an earlier frame left
    comp.renderNow();
    // Both compositors draw the same scene at the same scale, so the match here must be exact
    // rather than within a level.
    EXPECT_EQ(pixelsThatDiffer(*comp.bitmap(), *fresh.bitmap()), 0);
  }
}

}  // namespace
