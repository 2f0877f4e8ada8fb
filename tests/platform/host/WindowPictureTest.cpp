// The picture a window of any size shows: its edges are the screen's, so the bars around it stay
// black and the picture's own last column and row are drawn whole.
#include <SDL.h>

#include "HostTestSupport.h"
#include "SdlEvents.h"
#include "host/WindowHost.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Compositor.h"
#include "ui/ImageView.h"

namespace {

// Fills its bounds where they fall, between pixels too, as a bar's drawing does.
class UnalignedFill : public ui::View {
 public:
  using View::View;
  void drawRect(gfx::Painter& p, const ui::Rect&) override { p.fillRect(bounds(), ui::Color::white()); }
};

using WindowPictureTest = HostTest;

// A white screen: the window's background, a drawn bar across the top and a picture across the
// bottom. Drawn at the scale each window size shows it at, every pixel of the picture is white:
// none of its edge pixels mixes in the black of the bars.
TEST_F(WindowPictureTest, TheEdgesOfThePictureAreDrawnWhole) {
  window->addSubview(std::make_shared<UnalignedFill>(ui::Rect{0, 0, 375, 64}));
  auto white = ui::Image::render({10, 10}, 1, [](gfx::Painter& p) { p.clear(ui::Color::white()); });
  auto bottom = std::make_shared<ui::ImageView>(ui::Rect{0, 618, 375, 49});
  bottom->setImage(white);
  window->addSubview(bottom);
  host::WindowHost host;
  const std::pair<int, int> sizes[] = {{1200, 1000}, {500, 900}, {600, 1000}, {553, 984}, {900, 1600}, {401, 1000}, {750, 1334}};
  for (const auto& [w, h] : sizes) {
    host.handle(windowSized(w, h));
    const ui::Rect shown = host.pictureRect();
    ui::Compositor backing(ui::Application::screenSize(), host.drawingScale());
    backing.renderNow();
    const gfx::Bitmap& b = *backing.bitmap();
    ASSERT_EQ(b.width(), shown.width());
    ASSERT_EQ(b.height(), shown.height());
    int notWhite = 0;
    for (int y = 0; y < b.height(); ++y) notWhite += b.pixel(0, y) != gfx::Pixel{255, 255, 255, 255}, notWhite += b.pixel(b.width() - 1, y) != gfx::Pixel{255, 255, 255, 255};
    for (int x = 0; x < b.width(); ++x) notWhite += b.pixel(x, 0) != gfx::Pixel{255, 255, 255, 255}, notWhite += b.pixel(x, b.height() - 1) != gfx::Pixel{255, 255, 255, 255};
    EXPECT_EQ(notWhite, 0) << w << " × " << h << ": picture " << b.width() << " × " << b.height();
  }
}

}  // namespace
