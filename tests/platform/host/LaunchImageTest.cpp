#include <gtest/gtest.h>

#include <cstdlib>

#include "HostTestSupport.h"
#include "foundation/ProcessReset.h"
#include "host/LaunchImage.h"

namespace {

// Places on the launch image (screen points) and the colour the bundle art has there.
struct Probe {
  ui::Point at;
  gfx::Pixel color;
};
const Probe kProbes[] = {
    {{187.5, 250}, {0x7c, 0x59, 0xc4, 255}},  // the purple badge
    {{187.5, 186}, {0xec, 0xe5, 0xf8, 255}},  // the outer ring
    {{112, 446}, {0x7c, 0x59, 0xc4, 255}},    // the stem of the wordmark's "B"
    {{30, 640}, {0xfe, 0xfe, 0xff, 255}},     // the background, near white at the bottom
};

bool near(const gfx::Pixel& a, const gfx::Pixel& b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

gfx::Pixel at(const gfx::Bitmap& b, ui::Point p) { return b.pixel(int(p.x * 2), int(p.y * 2)); }

class GreenScreen : public ui::ViewController {
  void viewDidLoad() override { view()->setBackgroundColor(ui::Color::hex(0x00ff00)); }
};

}  // namespace

class LaunchImageTest : public UiTest {};

TEST_F(LaunchImageTest, ShowsFromTheStartUntilTheFirstRootScreenIsDrawn) {
  auto art = ui::Image::named("LaunchImage");
  ASSERT_TRUE(art && !art->isPlaceholder()) << "the bundle has the art";
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "decoded ahead on a worker" : "decoded when drawn");
    fnd::resetProcess();
    host::showLaunchImage();
    if (ahead) host::decodeLaunchImageAhead();
    auto headless = std::make_unique<host::Headless>();  // a window of its own: the app has no screen yet

    auto before = headless->renderScreen()->copy();
    EXPECT_TRUE(host::isLaunchImageShowing());
    for (const auto& probe : kProbes) {
      SCOPED_TRACE(testing::Message() << probe.at.x << "," << probe.at.y);
      auto seen = at(*before, probe.at);
      EXPECT_TRUE(near(seen, at(*art->bitmap(), probe.at), 1)) << "the bundle's art, full screen at scale 2";
      EXPECT_TRUE(near(seen, probe.color)) << int(seen.r) << " " << int(seen.g) << " " << int(seen.b);
    }
    headless->wait(5);
    EXPECT_TRUE(near(at(*headless->renderScreen(), kProbes[0].at), kProbes[0].color)) << "it waits for a root screen";

    showKeyWindow(std::make_shared<GreenScreen>());
    auto after = headless->renderScreen();
    EXPECT_FALSE(host::isLaunchImageShowing());
    EXPECT_FALSE(headless->findIdentifier("launchImage"));
    for (const auto& probe : kProbes) EXPECT_TRUE(near(at(*after, probe.at), {0, 255, 0, 255})) << "the root screen";

    // Once per process: a new root later, or another call, does not bring it back.
    window->setHidden(true);
    host::showLaunchImage();
    EXPECT_FALSE(host::isLaunchImageShowing());
    headless.reset();
  }
}

TEST_F(LaunchImageTest, TheFirstFrameIsTheRootWhenTheRootCameFirst) {
  // As in a headless run, whose app sets its root during setup, before the script's first step.
  host::showLaunchImage();
  showKeyWindow(std::make_shared<GreenScreen>());
  host::Headless headless;
  headless.settle();
  EXPECT_FALSE(host::isLaunchImageShowing());
  auto shot = headless.renderScreen();
  EXPECT_TRUE(near(at(*shot, kProbes[0].at), {0, 255, 0, 255}));
}
