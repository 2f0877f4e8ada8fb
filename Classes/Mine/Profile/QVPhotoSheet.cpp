/*
 * Builds the photo sheet as a veil the size of the screen, with three 50-point buttons stacked up
 * from its bottom edge. All three buttons call the one shared action, which can tell them apart
 * only by their tags.
 */
#include "Mine/Profile/QVPhotoSheet.h"

#include "Core/QVPalette.h"
#include "ui/Application.h"
#include "ui/Button.h"

std::shared_ptr<ui::View> QVMakePhotoSheet(QVPhotoSheetTags tags, std::function<void(ui::Button*)> action) {
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  auto sheet = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  sheet->setBackgroundColor(ui::Color::black().withAlpha(0.6));
  struct Row {
    const char* title;
    int tag;
    double y;
    bool accent;
    const char* name;
  };
  // The rows sit at H - 150, H - 100 and H - 50, so on a screen 667 points high the cancel row
  // spans 617 to 667, flush with the bottom; only the cancel row is accented, with a white title
  // on the accent colour.
  const Row rows[] = {{"拍照", tags.camera, H - 150, false, "takePhotoBtn"},
                      {"手机相册选择", tags.album, H - 100, false, "albumBtn"},
                      {"取消", tags.cancel, H - 50, true, "cancelBtn"}};
  for (const Row& r : rows) {
    auto b = std::make_shared<ui::Button>(ui::Rect{0, r.y, W, 50});
    b->setIdentifier(r.name);
    b->setTitle(r.title);
    b->setTag(r.tag);
    b->setTitleColor(r.accent ? ui::Color::white() : QVPalette::kTextPrimary);
    b->setBackgroundColor(r.accent ? QVPalette::kAccent : ui::Color::white());
    b->setBorderWidth(0.5);
    b->setBorderColor(QVPalette::kSeparator);
    // Each button keeps its own copy of action; the dynamic_cast hands it null if the sender is
    // not a Button.
    b->addAction([action](ui::Control& sender) { action(dynamic_cast<ui::Button*>(&sender)); },
                 ui::ControlEvents::TouchUpInside);
    sheet->addSubview(b);
  }
  return sheet;
}
