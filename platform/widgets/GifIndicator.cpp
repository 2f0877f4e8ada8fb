#include "widgets/GifIndicator.h"

#include "foundation/ProcessReset.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Window.h"

namespace ui {

namespace {
std::weak_ptr<GifIndicator>& shown() {
  static std::weak_ptr<GifIndicator> indicator;
  return indicator;
}

// Decoded once a process: the indicator shows around most requests, its twelve frames take a
// while to decode, and the named images' cache may have let them go in between.
ImagePtr spinner() {
  static ImagePtr decoded;
  if (decoded) return decoded;
  ImagePtr image = Image::named(GifIndicator::kImageName);
  if (image && !image->isPlaceholder()) decoded = image;
  return image;
}
}  // namespace

GifIndicator::GifIndicator() : View(Rect{0, 0, kSide, kSide}) {
  setCornerRadius(kCornerRadius);
  setClipsToBounds(true);
  setBackgroundColor(Color::white());
  // Keeps the white square apart from a white screen.
  setBorderColor(Color::hex(0xe4ddf3));
  setBorderWidth(0.5);
  setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
  imageView_ = std::make_shared<ImageView>(Rect{0, 0, kSide, kSide});
  imageView_->setContentMode(ContentMode::ScaleAspectFit);
  imageView_->setImage(spinner());
  addSubview(imageView_);
}

GifIndicator::~GifIndicator() = default;

std::shared_ptr<GifIndicator> GifIndicator::current() {
  auto g = shown().lock();
  return g && g->superview() ? g : nullptr;
}

bool GifIndicator::isShowing() { return current() != nullptr; }

void GifIndicator::show() {
  Window* window = Application::shared().keyWindow();
  if (!window) return;
  auto g = current();
  if (g && g->superview() == window) return;
  if (!g) {
    g = std::make_shared<GifIndicator>();
    shown() = g;
  }
  Rect b = window->bounds();
  g->setFrame(Rect{(b.width() - kSide) / 2, (b.height() - kSide) / 2, kSide, kSide});
  window->addSubview(g);
}

void GifIndicator::dismiss() {
  if (auto g = current()) g->removeFromSuperview();
  shown().reset();
}

}  // namespace ui

namespace ui {
namespace {
const bool gifIndicatorResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Widgets, [] {
  GifIndicator::dismiss();
});
}  // namespace
}  // namespace ui
