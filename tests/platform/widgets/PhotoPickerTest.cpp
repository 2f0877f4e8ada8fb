/*
 * Tests for a photo picker presented from a screen. The fixture writes six PNGs into a temporary
 * home, each 100 + k pixels wide, and points the picker's static photo source at them. A Screen
 * root controller logs when it starts to reappear; a Recorder delegate logs each delegate call
 * with the widths it got. present() adds a completion handle that logs the count. Views are found
 * by identifier and tapped at their centre in window coordinates.
 */
#include "WidgetTestSupport.h"

#include "TempHome.h"
#include "foundation/FileUtil.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "widgets/PhotoPicker.h"
#include "widgets/TextHUD.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ui::PhotoPickerController;

namespace {

// Photo k is (100 + k) pixels wide, so a handed-over photo tells which one it was.
std::vector<fs::path> writePhotos(const fs::path& dir, int count, int height = 80) {
  // Each file is 100 + k pixels wide and of the given height, filled with one colour.
  std::vector<fs::path> files;
  for (int k = 0; k < count; ++k) {
    auto png = TempBundle::png(100 + k, height, gfx::Pixel{0, 0, 200, 255});
    files.push_back(dir / ("photo" + std::to_string(k) + ".png"));
    EXPECT_TRUE(fnd::writeFileAtomically(files.back(), std::string(png.begin(), png.end())));
  }
  return files;
}

struct Log {
  std::vector<std::string> events;
  // A null photo is logged as width 0.
  std::vector<int> widths;  // of the photos the delegate got
  bool isOriginal = false;
};

// The presenting screen notes when it starts to come back, i.e. the picker's dismissal began.
struct Screen : ui::ViewController {
  Log* log = nullptr;
  void viewWillAppear(bool) override {
    // Only logs once log is set, which present() does after the presentation has finished.
    if (log) log->events.push_back("dismissal");
  }
};

struct Recorder : ui::PhotoPickerDelegate {
  Log* log;
  explicit Recorder(Log* l) : log(l) {}
  void imagePickerControllerDidFinishPickingPhotos(PhotoPickerController&,
                                                   const std::vector<ui::ImagePtr>& photos) override {
    log->events.push_back("delegate");
    for (auto& p : photos) log->widths.push_back(p ? p->pixelWidth() : 0);
  }
};

class PhotoPickerTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    home = std::make_unique<TempHome>();
    photos = writePhotos(home->path(), 6);
    // The source captures this, so TearDown resets it to an empty function before the fixture goes
    // away.
    PhotoPickerController::setPhotoSource([this] { return photos; });
    screen = std::make_shared<Screen>();
    window->setRootViewController(screen);
    recorder = std::make_shared<Recorder>(&log);
  }
  void TearDown() override {
    PhotoPickerController::setPhotoSource({});
    picker.reset();
    screen.reset();
    home.reset();
    WidgetTest::TearDown();
  }

  void present(int maxCount, bool allowOriginal = false) {
    picker = std::make_shared<PhotoPickerController>(maxCount, recorder);
    picker->setAllowPickingOriginalPhoto(allowOriginal);
    picker->setDidFinishPickingPhotosHandle([this](const std::vector<ui::ImagePtr>& got, bool original) {
      log.events.push_back("completion " + std::to_string(got.size()));
      log.isOriginal = original;
    });
    screen->presentViewController(picker, true);
    runFor(ui::ViewController::kPresentationDuration);
    screen->log = &log;
  }

  ui::View* find(const std::string& identifier) {
    // Layout is forced first so that cells and buttons exist with current frames.
    ui::Application::shared().layoutIfNeeded();
    return window->viewWithIdentifier(identifier);
  }
  bool shows(const std::string& identifier) {
    ui::View* found = find(identifier);
    // A view counts as shown only when it exists and neither it nor any ancestor is hidden.
    for (ui::View* v = found; v; v = v->superview()) {
      if (v->isHidden()) return false;
    }
    return found != nullptr;
  }
  bool tap(const std::string& identifier) {
    ui::View* v = find(identifier);
    if (!v) return false;
    ui::Application::shared().tap(v->convertPointTo(v->bounds().center(), nullptr));
    return true;
  }
  bool tapCell(int k) { return tap("photoPickerCell" + std::to_string(k)); }
  // The number on cell k's badge ("" when not picked).
  std::string badge(int k) {
    ui::View* cell = find("photoPickerCell" + std::to_string(k));
    if (!cell) return "?";
    std::vector<ui::View*> todo{cell};
    while (!todo.empty()) {
      ui::View* v = todo.back();
      todo.pop_back();
      // Searches depth first and takes the first Label reached inside the cell as its badge.
      if (auto* label = dynamic_cast<ui::Label*>(v)) return label->text();
      for (auto& s : v->subviews()) todo.push_back(s.get());
    }
    return "?";
  }
  ui::Button* doneButton() { return dynamic_cast<ui::Button*>(find("photoPickerDone")); }
  std::vector<std::string> hudTexts() {
    std::vector<std::string> out;
    // Only HUDs attached to the picker's top screen that are still showing are collected.
    for (auto& hud : ui::TextHUD::allHUDsForView(*picker->topViewController()->view()))
      if (hud->isShowing()) out.push_back(hud->labelText());
    return out;
  }

  std::unique_ptr<TempHome> home;
  std::vector<fs::path> photos;
  std::shared_ptr<Screen> screen;
  Log log;
  std::shared_ptr<Recorder> recorder;
  std::shared_ptr<PhotoPickerController> picker;
};

TEST_F(PhotoPickerTest, ListsTheSourceFourToARowUnderItsTitle) {
  present(9);
  EXPECT_EQ(picker->topViewController()->navigationItem().title(), "照片");
  // Exactly the six source photos get cells, numbered 0 to 5.
  ASSERT_TRUE(find("photoPickerCell5"));
  EXPECT_FALSE(find("photoPickerCell6"));
  ui::View* first = find("photoPickerCell0");
  ui::View* fifth = find("photoPickerCell4");
  // Three 2-point gaps between four columns: floor((375 − 6) / 4) = floor(92.25) = 92.
  EXPECT_DOUBLE_EQ(first->frame().width(), std::floor((375 - 3 * 2) / 4.0));
  EXPECT_DOUBLE_EQ(fifth->frame().x(), first->frame().x()) << "the fifth photo starts the second row";
  EXPECT_GT(fifth->frame().y(), first->frame().y());
  EXPECT_TRUE(shows("photoPickerCancel"));
}

TEST_F(PhotoPickerTest, TapsPickInOrderUpToTheLimit) {
  present(3);
  ui::Button* done = doneButton();
  ASSERT_TRUE(done);
  // With nothing picked, the done button shows a count of 0 and is disabled.
  EXPECT_EQ(done->titleLabel()->text(), "完成(0)");
  EXPECT_FALSE(done->isEnabled());

  for (int k : {2, 0, 4}) ASSERT_TRUE(tapCell(k));
  // Picks keep tap order, and each badge is the photo's place in that order.
  EXPECT_EQ(picker->pickedIndices(), (std::vector<int>{2, 0, 4}));
  EXPECT_EQ(badge(2), "1");
  EXPECT_EQ(badge(0), "2");
  EXPECT_EQ(badge(4), "3");
  EXPECT_EQ(badge(1), "");
  EXPECT_EQ(done->titleLabel()->text(), "完成(3)");
  EXPECT_TRUE(done->isEnabled());
  EXPECT_TRUE(hudTexts().empty());

  // At the limit a further photo is refused with the text.
  ASSERT_TRUE(tapCell(1));
  EXPECT_EQ(picker->pickedIndices(), (std::vector<int>{2, 0, 4}));
  EXPECT_EQ(badge(1), "");
  // The fourth tap is refused, the picks stay as they were, and a HUD shows the limit text.
  EXPECT_EQ(hudTexts(), (std::vector<std::string>{"你最多只能选择3张照片"}));
  runFor(2);
  EXPECT_TRUE(hudTexts().empty()) << "the text goes by itself";

  // Unpicking renumbers the later picks and frees a place.
  ASSERT_TRUE(tapCell(0));
  EXPECT_EQ(badge(2), "1");
  EXPECT_EQ(badge(4), "2");
  EXPECT_EQ(badge(0), "");
  EXPECT_EQ(done->titleLabel()->text(), "完成(2)");
  ASSERT_TRUE(tapCell(1));
  EXPECT_EQ(badge(1), "3");

  ASSERT_TRUE(tap("photoPickerDone"));
  // The handed-over widths 102, 104, 101 are photos 2, 4 and 1 in pick order.
  EXPECT_EQ(log.widths, (std::vector<int>{102, 104, 101})) << "photos come in pick order";
}

TEST_F(PhotoPickerTest, DoneDismissesThenCallsTheDelegateThenTheCompletion) {
  present(9);
  ASSERT_TRUE(tap("photoPickerDone"));
  // With nothing picked, done leaves the picker presented and calls nothing.
  EXPECT_TRUE(log.events.empty()) << "nothing picked: done does nothing";
  EXPECT_EQ(screen->presentedViewController(), picker);

  ASSERT_TRUE(tapCell(3));
  ASSERT_TRUE(tap("photoPickerDone"));
  // All three happen during the tap: the presenting screen starts to reappear, then the delegate
  // is called, then the completion.
  EXPECT_EQ(log.events, (std::vector<std::string>{"dismissal", "delegate", "completion 1"}));
  EXPECT_EQ(log.widths, (std::vector<int>{103}));
  runFor(ui::ViewController::kPresentationDuration);
  EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(PhotoPickerTest, DoneWithoutADelegateStillCallsTheCompletion) {
  // The picker is then built with no delegate.
  recorder.reset();
  present(9);
  ASSERT_TRUE(tapCell(0));
  ASSERT_TRUE(tap("photoPickerDone"));
  EXPECT_EQ(log.events, (std::vector<std::string>{"dismissal", "completion 1"}));
}

TEST_F(PhotoPickerTest, CancelDismissesAndHandsOverNothing) {
  present(9);
  ASSERT_TRUE(tapCell(0));
  ASSERT_TRUE(tap("photoPickerCancel"));
  runFor(ui::ViewController::kPresentationDuration);
  EXPECT_FALSE(screen->presentedViewController());
  // Cancel only dismisses: even with a photo picked, neither the delegate nor the completion is
  // called.
  EXPECT_EQ(log.events, (std::vector<std::string>{"dismissal"})) << "no delegate call, no completion";
}

TEST_F(PhotoPickerTest, FullSizeOptionDecidesPhotoSizeAndFlag) {
  // One 100 × 1000 photo. Without the original option it comes back scaled to 828 high, and its
  // width, 100 × 0.828 = 82.8, becomes 83. With the option toggled on, it comes back at full size
  // and the flag is set.
  photos = writePhotos(home->path(), 1, 1000);  // 100 × 1000 pixels, taller than the display size
  struct Case {
    bool allow, toggle;
    bool shown, original;
    int width, height;
  } cases[] = {
      {false, false, false, false, 83, 828},
      {true, false, true, false, 83, 828},
      {true, true, true, true, 100, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.allow) + std::to_string(c.toggle));
    // log is reset per case, since each case presents a new picker.
    log = {};
    present(9, c.allow);
    EXPECT_EQ(shows("photoPickerOriginal"), c.shown);
    if (c.toggle) {
      ASSERT_TRUE(tap("photoPickerOriginal"));
    }
    ASSERT_TRUE(tapCell(0));
    std::vector<ui::ImagePtr> got;
    // Replaces present()'s handle so this case can keep the photos it receives.
    picker->setDidFinishPickingPhotosHandle([&](const std::vector<ui::ImagePtr>& p, bool original) {
      got = p;
      log.isOriginal = original;
    });
    ASSERT_TRUE(tap("photoPickerDone"));
    runFor(ui::ViewController::kPresentationDuration);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(log.isOriginal, c.original);
    EXPECT_EQ(got[0]->pixelWidth(), c.width);
    EXPECT_EQ(got[0]->pixelHeight(), c.height);
  }
}

}  // namespace
