// The multi-photo picker lists what the photo list offers: a photo a script named comes first.
#include "ServicesTestSupport.h"

#include "foundation/FileUtil.h"
#include "widgets/PhotoPicker.h"

#include <string>
#include <vector>

using namespace svctest;

class PhotoPickerSource : public ServicesTest {};

TEST_F(PhotoPickerSource, ListsOfferedPhotosBeforeTheSamples) {
  auto samples = svc::Photos::samplePhotos();
  ASSERT_FALSE(samples.empty());
  // The width 123 is the value the test expects first among the picked widths, which marks the
  // offered photo's place in the list.
  auto png = TempBundle::png(123, 45, gfx::Pixel{200, 0, 0, 255});
  fs::path offered = home / "offered.png";
  ASSERT_TRUE(fnd::writeFileAtomically(offered, std::string(png.begin(), png.end())));
  ASSERT_TRUE(svc::Photos::offer(offered));

  auto screen = std::make_shared<ui::ViewController>();
  showKeyWindow(screen);
  std::vector<int> widths;
  auto picker = std::make_shared<ui::PhotoPickerController>(2, nullptr);
  picker->setDidFinishPickingPhotosHandle([&](const std::vector<ui::ImagePtr>& photos, bool) {
    for (auto& p : photos) widths.push_back(p->pixelWidth());
  });
  screen->presentViewController(picker, false);
  ui::Application::shared().layoutIfNeeded();
  // Cells are numbered from 0 and the offered photo comes before the samples, so N samples fill
  // cells 0 to N. With 3 samples, for example, cell 3 must exist and cell 4 must not.
  std::string last = "photoPickerCell" + std::to_string(samples.size());
  ASSERT_TRUE(window->viewWithIdentifier(last)) << "the offered photo and every sample";
  EXPECT_FALSE(window->viewWithIdentifier("photoPickerCell" + std::to_string(samples.size() + 1)));

  // Cell 0 is tapped before cell 1, so the handler should report the offered photo's width first
  // and then the first sample's width. Each view's center is turned into window coordinates before
  // it is tapped.
  for (const char* id : {"photoPickerCell0", "photoPickerCell1", "photoPickerDone"}) {
    ui::View* v = window->viewWithIdentifier(id);
    ASSERT_TRUE(v) << id;
    ui::Application::shared().tap(v->convertPointTo(v->bounds().center(), nullptr));
  }
  auto first = ui::Image::fromFile(samples[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(widths, (std::vector<int>{123, first->pixelWidth()}));
  // Drops the picker before the screen that presented it.
  picker.reset();
  screen.reset();
}
