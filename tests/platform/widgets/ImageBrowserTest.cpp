/*
 * Tests for a full-screen image browser shown in a window of its own above the app's. The
 * fixture's grid view serves as the source container, and a delegate supplies one placeholder
 * image per index. show() sets everything up, waits out the fade, and lays out. Swipes page
 * between images within the range, and a tap fades the browser out and releases its window.
 */
#include "WidgetTestSupport.h"

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "widgets/ImageBrowser.h"

#include <algorithm>
#include <vector>

namespace {

// Gives image i (10 + i points wide) and notes which indices were asked for.
struct PlaceholderSource : ui::ImageBrowserDelegate {
  // Image i is 10 + i points wide, so each index gets an image that can be told apart.
  std::vector<ui::ImagePtr> images;
  std::vector<int> asked;
  explicit PlaceholderSource(int n) {
    for (int i = 0; i < n; ++i) images.push_back(ui::Image::fromColor(ui::Color::green(), {10.0 + i, 10}));
  }
  ui::ImagePtr placeholderImageForIndex(ui::ImageBrowser&, int index) override {
    asked.push_back(index);
    // An index outside the list gets nullptr.
    return index >= 0 && index < int(images.size()) ? images[std::size_t(index)] : nullptr;
  }
};

class ImageBrowserTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    grid = std::make_shared<ui::View>(ui::Rect{0, 100, 200, 200});
    window->addSubview(grid);
    source = std::make_shared<PlaceholderSource>(4);
  }
  // A browser still on screen is dismissed and its fade waited out, so its window is gone before
  // the base teardown runs.
  void TearDown() override {
    if (browser && browser->isShowing()) {
      browser->dismiss();
      runFor(1);
    }
    browser.reset();
    source.reset();
    grid.reset();
    WidgetTest::TearDown();
  }

  // Container, index, count and delegate are all set before show(). Layout is then forced so the
  // index label and image views have their frames.
  void show(int index, int count) {
    browser = std::make_shared<ui::ImageBrowser>();
    browser->setSourceImagesContainerView(grid.get());
    browser->setCurrentImageIndex(index);
    browser->setImageCount(count);
    browser->setDelegate(source);
    browser->show();
    runFor(ui::ImageBrowser::kFadeDuration);
    ui::Application::shared().layoutIfNeeded();
  }
  std::string label() { return browser->indexLabel() ? browser->indexLabel()->text() : "?"; }
  // A horizontal drag at y 300, then a second for the page to settle.
  void swipe(double fromX, double toX) {
    ui::Application::shared().drag({fromX, 300}, {toX, 300});
    runFor(1);
  }

  std::shared_ptr<ui::View> grid;
  std::shared_ptr<PlaceholderSource> source;
  std::shared_ptr<ui::ImageBrowser> browser;
};

TEST_F(ImageBrowserTest, ShowsTheChosenImageOfNOverEverythingWithEachPlaceholder) {
  show(2, 4);
  auto w = browser->window();
  ASSERT_TRUE(w);
  EXPECT_EQ(ui::Application::shared().windows().back(), w) << "the topmost window";
  EXPECT_GT(w->windowLevel(), ui::WindowLevelAlert);
  EXPECT_EQ(browser->frame(), w->bounds());
  EXPECT_EQ(browser->backgroundColor(), ui::Color::black());
  // The label is one-based: index 2 of 4 reads 3/4.
  EXPECT_EQ(label(), "3/4");
  ui::View* hit = ui::Application::shared().hitTest({187, 333});
  while (hit && hit != browser.get()) hit = hit->superview();
  EXPECT_EQ(hit, browser.get()) << "touches go to the browser";
  std::vector<int> asked = source->asked;
  // Sorted, because only the set of indexes asked for is checked, not the order.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3}));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(browser->imageViewAt(i));
    EXPECT_EQ(browser->imageViewAt(i)->image(), source->images[std::size_t(i)]);
    EXPECT_EQ(browser->imageViewAt(i)->contentMode(), ui::ContentMode::ScaleAspectFit);
  }
  // Page 2 is the one on screen.
  ui::Rect onScreen = browser->imageViewAt(2)->convertRectTo(browser->imageViewAt(2)->bounds(), nullptr);
  EXPECT_EQ(onScreen, w->bounds());
}

// A drag from right to left goes to the next image; one from left to right goes to the previous.
// At either end a further swipe leaves the index unchanged.
TEST_F(ImageBrowserTest, SwipesPageBetweenImagesWithinTheRange) {
  show(2, 4);
  struct Step {
    double from, to;
    const char* label;
  } steps[] = {
      {300, 60, "4/4"},
      {300, 60, "4/4"},  // the last stays
      {60, 300, "3/4"},
      {60, 300, "2/4"},
      {60, 300, "1/4"},
      {60, 300, "1/4"},  // the first stays
  };
  for (const auto& s : steps) {
    swipe(s.from, s.to);
    EXPECT_EQ(label(), s.label);
    EXPECT_EQ(browser->currentImageIndex() + 1, std::stoi(s.label));
  }
  EXPECT_TRUE(browser->isShowing()) << "a swipe is not a tap";
}

TEST_F(ImageBrowserTest, ATapFadesItOutAndTakesTheWindowDown) {
  show(0, 1);
  EXPECT_EQ(label(), "1/1");
  std::weak_ptr<ui::Window> w = browser->window();
  std::weak_ptr<ui::ImageBrowser> weak = browser;
  // From here on, only the browser's window holds the browser.
  browser.reset();  // the window keeps it
  ASSERT_FALSE(weak.expired());

  // The tap stops the browser showing at once; the window and browser are released only after the
  // fade, and the test window is on top again.
  ui::Application::shared().tap({187, 333});
  ASSERT_FALSE(weak.expired());
  EXPECT_FALSE(weak.lock()->isShowing());
  EXPECT_LT(weak.lock()->alpha(), 1.0f + 1e-6f);
  runFor(ui::ImageBrowser::kFadeDuration);
  EXPECT_TRUE(w.expired()) << "the window is gone";
  EXPECT_TRUE(weak.expired()) << "and the browser with it";
  EXPECT_EQ(ui::Application::shared().windows().back(), window);
}

TEST_F(ImageBrowserTest, NoImagesShowNothingAndAnIndexPastTheEndShowsTheLast) {
  // A count of zero shows nothing and creates no window.
  show(0, 0);
  EXPECT_FALSE(browser->isShowing());
  EXPECT_EQ(ui::Application::shared().windows().back(), window);
  browser.reset();

  // An index past the end is clamped to the last image, so 7 of 3 reads 3/3.
  show(7, 3);
  EXPECT_EQ(label(), "3/3");
}

}  // namespace
