/*
 * Drives the image picker through the real window and tap path. The fixture presents each picker
 * animated from a screen in the key window and waits out the slide, then finds views by identifier
 * and taps their centres. The tests cover the library and album grids (the offered photo, the
 * samples and the saved album picture), the editing crop to a centred square, the camera's
 * shutter, use and retake flow, cancel with and without a delegate that handles it, dismissal left
 * to the delegate, and the refusal to present an unavailable source. Pictures come from
 * writeStripes, whose known colours let the crop be checked pixel by pixel.
 */
#include "ServicesTestSupport.h"

#include "foundation/FileUtil.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "services/ImagePicker.h"
#include "ui/Application.h"
#include "ui/NavigationItem.h"
#include "ui/Window.h"

#include <string>
#include <vector>

using namespace svctest;
using svc::ImagePickerController;
using svc::ImagePickerInfo;
using Source = svc::Photos::Source;

namespace {

// These are the expected stripe pixels. The green is not full intensity, to match the rgb255(0,
// 160, 0) fill in writeStripes.
constexpr gfx::Pixel kRed{255, 0, 0, 255}, kGreen{0, 160, 0, 255}, kBlue{0, 0, 255, 255};

// A picture of three upright stripes, red, green and blue, each a third of the width.
fs::path writeStripes(const fs::path& file, int w, int h) {
  auto bmp = gfx::Bitmap::create(w, h);
  {
    // The painter's block ends before encodePNG, so the painter is destroyed before the bitmap is
    // encoded.
    gfx::Painter p(bmp, 1);
    // Each stripe is a third of the width: for w = 300 they span 0–100, 100–200 and 200–300.
    p.fillRect({0, 0, w / 3.0, double(h)}, ui::Color::red());
    p.fillRect({w / 3.0, 0, w / 3.0, double(h)}, ui::Color::rgb255(0, 160, 0));
    p.fillRect({2 * w / 3.0, 0, w / 3.0, double(h)}, ui::Color::blue());
  }
  auto png = bmp->encodePNG();
  EXPECT_TRUE(fnd::writeFileAtomically(file, std::string(png.begin(), png.end())));
  return file;
}

// Takes what the picker hands over and leaves the dismissal to the test.
struct PickRecorder : svc::ImagePickerDelegate {
  // Every pick is kept in order, so a test can assert that there was exactly one.
  std::vector<ImagePickerInfo> picked;
  int cancels = 0;
  void didFinishPickingMedia(ImagePickerController*, const ImagePickerInfo& info) override { picked.push_back(info); }
  // Only counts cancels and never dismisses, so the picker stays presented until the test
  // dismisses it.
  void didCancel(ImagePickerController*) override { ++cancels; }
};

// Handles the pick only, as the photo check-in panels do.
struct PickOnly : svc::ImagePickerDelegate {
  int picks = 0;
  // There is no didCancel override here, so a cancel goes to the delegate's default, which the
  // cancel test expects to dismiss the picker.
  void didFinishPickingMedia(ImagePickerController* picker, const ImagePickerInfo&) override {
    ++picks;
    picker->dismissViewController(true);
  }
};

}  // namespace

class ImagePickerTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Each test gets its own presenting screen, shown in the key window so that taps reach it.
    screen = std::make_shared<ui::ViewController>();
    showKeyWindow(screen);
  }
  void TearDown() override {
    // The screen is released before the base class tears down its own state.
    screen.reset();
    ServicesTest::TearDown();
  }

  // Presents a picker the way the app's screens do, animated, and lets the slide end.
  std::shared_ptr<ImagePickerController> present(Source source, bool editing,
                                                 ui::DelegateRef<svc::ImagePickerDelegate> delegate) {
    auto picker = std::make_shared<ImagePickerController>();
    picker->setSourceType(source);
    picker->setAllowsEditing(editing);
    picker->setDelegate(std::move(delegate));
    screen->presentViewController(picker, true);
    // Advancing by the presentation duration lets the animated slide finish, so the picker's views
    // are in place and tappable when this returns.
    runFor(ui::ViewController::kPresentationDuration);
    return picker;
  }

  ui::View* find(const std::string& identifier) {
    // Layout runs first so that views made by the last tap or presentation are placed and can be
    // found by identifier.
    ui::Application::shared().layoutIfNeeded();
    return window->viewWithIdentifier(identifier);
  }
  bool shows(const std::string& identifier) {
    // Walks from the view up through its superviews, and a hidden ancestor hides it. When no view
    // is found the loop does nothing and the final find returns false.
    for (ui::View* v = find(identifier); v; v = v->superview())
      if (v->isHidden()) return false;
    return find(identifier) != nullptr;
  }
  // A finger on the view's centre; false when there is no such view.
  bool tap(const std::string& identifier) {
    ui::View* v = find(identifier);
    if (!v) return false;
    // The bounds centre is converted out of the view's own coordinates with a null target, and
    // that point is what Application::tap receives.
    ui::Application::shared().tap(v->convertPointTo(v->bounds().center(), nullptr));
    return true;
  }

  std::shared_ptr<ui::ViewController> screen;
};

TEST_F(ImagePickerTest, LibraryAndAlbumOfferEveryPhotoAndHandOverTheTappedOne) {
  auto samples = svc::Photos::samplePhotos();
  ASSERT_FALSE(samples.empty());
  fs::path offered = writeStripes(home / "stripes.png", 300, 200);
  ASSERT_TRUE(svc::Photos::offer(offered));
  auto saved = svc::saveImageToPhotosAlbum(ui::Image::fromFile(writeStripes(home / "small.png", 120, 90)));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->parent_path(), home / "Pictures");

  // Cells count from 0. The offered photo is cell 0, the samples follow from cell 1, and the saved
  // picture comes last, so with N samples the last index is N + 1.
  const int last = int(samples.size()) + 1;
  struct Case {
    Source source;
    int cell;
    fs::path file;
    int width, height;
  } cases[] = {
      {Source::PhotoLibrary, 0, offered, 300, 200},
      {Source::PhotoLibrary, 1, samples[0], 640, 480},
      {Source::SavedPhotosAlbum, last, *saved, 120, 90},
  };
  // Each case opens a new picker with a new recorder, so picked holds only that case's tap.
  for (const auto& c : cases) {
    SCOPED_TRACE("cell " + std::to_string(c.cell));
    auto recorder = std::make_shared<PickRecorder>();
    auto picker = present(c.source, false, recorder);
    ASSERT_EQ(screen->presentedViewController(), picker);
    EXPECT_EQ(picker->topViewController()->navigationItem().title(), "照片");
    EXPECT_FALSE(picker->isNavigationBarHidden());
    // Both sources list the same N + 2 pictures: cell `last` exists and cell last + 1 does not.
    EXPECT_TRUE(find("photoCell" + std::to_string(last))) << "offered, samples and the album's picture";
    EXPECT_FALSE(find("photoCell" + std::to_string(last + 1)));

    ASSERT_TRUE(tap("photoCell" + std::to_string(c.cell)));
    ASSERT_EQ(recorder->picked.size(), 1u);
    const ImagePickerInfo& info = recorder->picked[0];
    EXPECT_EQ(info.file, c.file);
    EXPECT_EQ(info.mediaType, "public.image");
    ASSERT_TRUE(info.originalImage);
    EXPECT_EQ(info.originalImage->pixelWidth(), c.width);
    EXPECT_EQ(info.originalImage->pixelHeight(), c.height);
    EXPECT_FALSE(info.editedImage) << "editing is off";
    // PickRecorder never dismisses, so the test dismisses without animation to free the screen for
    // the next case.
    picker->dismissViewController(false);
    EXPECT_FALSE(screen->presentedViewController());
  }
}

// For a 300 × 200 picture the square side is min(300, 200) = 200, centred at x = (300 − 200) / 2 =
// 50, which gives cropRect {50, 0, 200, 200}.
TEST_F(ImagePickerTest, EditingHandsOverTheCentredSquareBesideTheOriginal) {
  fs::path offered = writeStripes(home / "stripes.png", 300, 200);
  ASSERT_TRUE(svc::Photos::offer(offered));
  for (Source source : {Source::PhotoLibrary, Source::Camera}) {
    auto recorder = std::make_shared<PickRecorder>();
    auto picker = present(source, true, recorder);
    // The camera sees the newest offered photo, so the same stripes are cropped whether they are
    // shot or picked.
    if (source == Source::Camera) {
      ASSERT_TRUE(tap("shutterButton"));
      ASSERT_TRUE(tap("usePhotoButton"));
    } else {
      ASSERT_TRUE(tap("photoCell0"));
    }
    ASSERT_EQ(recorder->picked.size(), 1u);
    const ImagePickerInfo& info = recorder->picked[0];
    ASSERT_TRUE(info.originalImage && info.editedImage);
    EXPECT_EQ(info.originalImage->pixelWidth(), 300);
    EXPECT_EQ(info.originalImage->pixelHeight(), 200);
    // The edited image is read through its bitmap so its pixels can be compared with the stripe
    // colours.
    const auto& edited = *info.editedImage->bitmap();
    EXPECT_EQ(edited.width(), 200);
    EXPECT_EQ(edited.height(), 200);
    EXPECT_EQ(info.cropRect, (ui::Rect{50, 0, 200, 200}));
    // Columns 50…249 of the original: 50 red columns, 100 green, 50 blue.
    EXPECT_EQ(edited.pixel(0, 100), kRed);
    // The boundary columns 49/50 and 149/150 pin the crop offset exactly. A crop shifted by one
    // column would move a stripe edge across one of these checks.
    EXPECT_EQ(edited.pixel(49, 199), kRed);
    EXPECT_EQ(edited.pixel(50, 0), kGreen);
    EXPECT_EQ(edited.pixel(149, 100), kGreen);
    EXPECT_EQ(edited.pixel(150, 100), kBlue);
    EXPECT_EQ(edited.pixel(199, 0), kBlue);
    picker->dismissViewController(false);
  }
}

// Before a shot the camera screen hides the navigation bar and shows shutter and cancel. After the
// shot they are swapped for use and retake.
TEST_F(ImagePickerTest, CameraTakesTheNewestOfferedPhotoAndCanRetake) {
  auto recorder = std::make_shared<PickRecorder>();
  auto picker = present(Source::Camera, false, recorder);
  EXPECT_TRUE(picker->isNavigationBarHidden());
  EXPECT_TRUE(shows("shutterButton"));
  EXPECT_TRUE(shows("cancelButton"));
  EXPECT_FALSE(shows("usePhotoButton"));
  EXPECT_FALSE(shows("retakeButton"));

  ASSERT_TRUE(tap("shutterButton"));
  EXPECT_FALSE(shows("shutterButton"));
  EXPECT_FALSE(shows("cancelButton"));
  EXPECT_TRUE(shows("usePhotoButton"));
  EXPECT_TRUE(shows("retakeButton"));
  EXPECT_TRUE(recorder->picked.empty()) << "nothing is handed over before the photo is used";

  // A photo offered meanwhile is what the camera sees after a retake.
  fs::path offered = writeStripes(home / "meal.png", 240, 320);
  ASSERT_TRUE(svc::Photos::offer(offered));
  // Retake returns to the shutter state, and the next shot picks up the photo offered after the
  // first one.
  ASSERT_TRUE(tap("retakeButton"));
  EXPECT_TRUE(shows("shutterButton"));
  EXPECT_FALSE(shows("usePhotoButton"));
  ASSERT_TRUE(tap("shutterButton"));
  ASSERT_TRUE(tap("usePhotoButton"));
  ASSERT_EQ(recorder->picked.size(), 1u);
  EXPECT_EQ(recorder->picked[0].file, offered);
  ASSERT_TRUE(recorder->picked[0].originalImage);
  EXPECT_EQ(recorder->picked[0].originalImage->pixelWidth(), 240);
  EXPECT_EQ(recorder->picked[0].originalImage->pixelHeight(), 320);
  picker->dismissViewController(false);

  // Without an offered photo the camera sees the first sample.
  svc::Photos::reset();
  auto again = std::make_shared<PickRecorder>();
  // After Photos::reset no offered photo remains, so the shot falls back to the first sample.
  picker = present(Source::Camera, false, again);
  ASSERT_TRUE(tap("shutterButton"));
  ASSERT_TRUE(tap("usePhotoButton"));
  ASSERT_EQ(again->picked.size(), 1u);
  EXPECT_EQ(again->picked[0].file, svc::Photos::samplePhotos().front());
}

TEST_F(ImagePickerTest, CancelGoesToTheDelegateWhichDismissesUnlessItLeavesCancelOut) {
  // Every source is tried with both kinds of delegate, because each source's screen has its own
  // cancel button.
  for (Source source : {Source::PhotoLibrary, Source::SavedPhotosAlbum, Source::Camera}) {
    SCOPED_TRACE(int(source));
    auto recorder = std::make_shared<PickRecorder>();
    auto picker = present(source, false, recorder);
    ASSERT_TRUE(tap("cancelButton"));
    EXPECT_EQ(recorder->cancels, 1);
    EXPECT_TRUE(recorder->picked.empty());
    // Even after time passes the picker stays, because the recorder's didCancel does not dismiss
    // it.
    runFor(1);
    EXPECT_EQ(screen->presentedViewController(), picker) << "a delegate that handles the cancel dismisses";
    picker->dismissViewController(false);

    auto panel = std::make_shared<PickOnly>();
    picker = present(source, false, panel);
    ASSERT_TRUE(tap("cancelButton"));
    // PickOnly leaves didCancel out, so the default handling dismisses the picker animated.
    // Waiting out the presentation duration lets that slide finish.
    runFor(ui::ViewController::kPresentationDuration);
    EXPECT_FALSE(screen->presentedViewController()) << "the default cancel dismisses the picker";
    EXPECT_EQ(panel->picks, 0);
  }
}

TEST_F(ImagePickerTest, ThePickerStaysUntilItsDelegateDismissesIt) {
  auto recorder = std::make_shared<PickRecorder>();
  auto picker = present(Source::PhotoLibrary, false, recorder);
  ASSERT_TRUE(tap("photoCell0"));
  // A pick alone does not dismiss: a second later the picker is still presented and fully
  // appeared.
  runFor(1);
  EXPECT_EQ(screen->presentedViewController(), picker);
  EXPECT_EQ(picker->appearanceState(), ui::AppearanceState::Appeared);

  bool dismissed = false;
  // The completion runs only once the animated slide ends, not during the call.
  picker->dismissViewController(true, [&] { dismissed = true; });
  EXPECT_FALSE(dismissed) << "the slide takes its time";
  runFor(ui::ViewController::kPresentationDuration);
  EXPECT_TRUE(dismissed);
  EXPECT_FALSE(screen->presentedViewController());

  // A picker whose delegate is gone has nobody to dismiss it, so it goes by itself.
  recorder.reset();
  // The delegate is passed as a temporary that nothing else keeps. With no delegate left to call,
  // using a photo makes the picker dismiss itself.
  picker = present(Source::Camera, false, std::make_shared<PickRecorder>());  // released at once
  ASSERT_TRUE(tap("shutterButton"));
  ASSERT_TRUE(tap("usePhotoButton"));
  runFor(ui::ViewController::kPresentationDuration);
  EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(ImagePickerTest, AnUnavailableSourcePresentsNothing) {
  // With the camera marked unavailable, presenting a camera picker is refused outright.
  svc::Photos::setCameraAvailable(false);
  EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(Source::Camera));
  auto recorder = std::make_shared<PickRecorder>();
  auto camera = std::make_shared<ImagePickerController>();
  camera->setSourceType(Source::Camera);
  camera->setDelegate(recorder);
  bool completed = false;
  // The completion must not run and the view must not load, so nothing of the camera screen exists
  // to find.
  screen->presentViewController(camera, true, [&] { completed = true; });
  runFor(1);
  EXPECT_FALSE(screen->presentedViewController());
  EXPECT_FALSE(completed);
  EXPECT_FALSE(camera->isViewLoaded());
  EXPECT_FALSE(find("shutterButton"));

  // The library still opens, and the same picker turned to it presents.
  camera->setSourceType(Source::PhotoLibrary);
  screen->presentViewController(camera, true, [&] { completed = true; });
  runFor(ui::ViewController::kPresentationDuration);
  EXPECT_TRUE(completed);
  EXPECT_EQ(screen->presentedViewController(), camera);
  EXPECT_TRUE(find("photoCell0"));
}
