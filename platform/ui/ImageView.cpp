#include "ui/ImageView.h"

#include <algorithm>
#include <cmath>

#include "foundation/RunLoop.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Application.h"

namespace ui {

namespace {
double clockNow() { return fnd::Clock::current().now(); }
}  // namespace

// Drawing is one copy of a picture already scaled for its size (Image::draw); keeping that copy
// again would only double the memory.
ImageView::ImageView() {
  setUserInteractionEnabled(false);
  setRetainsContent(false);
}

ImageView::ImageView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setRetainsContent(false);
}

ImageView::ImageView(ImagePtr image) {
  setUserInteractionEnabled(false);
  setRetainsContent(false);
  if (image) setFrame({{0, 0}, image->size()});
  setImage(std::move(image));
}

ImageView::~ImageView() {
  if (timer_) timer_->invalidate();
}

void ImageView::setImage(ImagePtr image) {
  if (image == image_) return;
  bool wasAnimatedImage = image_ && image_->isAnimated();
  image_ = std::move(image);
  whole_.reset();
  if (image_ && image_->isAnimated() && animationImages_.empty())
    startAnimating();
  else if (wasAnimatedImage && animationImages_.empty())
    stopAnimating();
  setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImagePtr image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool h) {
  if (h == highlighted_) return;
  highlighted_ = h;
  setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<ImagePtr> images) {
  images.erase(std::remove(images.begin(), images.end(), nullptr), images.end());
  animationImages_ = std::move(images);
  if (animationImages_.empty() && animating_ && !(image_ && image_->isAnimated())) stopAnimating();
  setNeedsDisplay();
}

ImageView::Frames ImageView::frames() const {
  Frames f;
  if (!animationImages_.empty()) {
    f.images = animationImages_;
    double total = animationDuration_ > 0 ? animationDuration_ : animationImages_.size() / 30.0;
    f.durations.assign(f.images.size(), total / double(f.images.size()));
  } else if (image_ && image_->isAnimated()) {
    f.images = image_->frames();
    f.durations = image_->frameDurations();
  }
  for (double d : f.durations) f.total += d;
  return f;
}

void ImageView::startAnimating() {
  if (frames().images.empty()) return;
  animating_ = true;
  animationStart_ = clockNow();
  scheduleTick();
  setNeedsDisplay();
}

void ImageView::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  if (timer_) timer_->invalidate(), timer_.reset();
  setNeedsDisplay();
}

bool ImageView::finished(double now) const {
  if (!animating_ || repeatCount_ <= 0) return false;
  double total = frames().total;
  return total > 0 && now - animationStart_ >= total * repeatCount_;
}

std::size_t ImageView::currentFrameIndex() const {
  if (!animating_) return 0;
  Frames f = frames();
  double now = clockNow();
  if (f.images.empty() || f.total <= 0 || finished(now)) return 0;
  double pos = std::fmod(std::max(0.0, now - animationStart_), f.total);
  for (std::size_t i = 0; i < f.durations.size(); ++i) {
    if (pos < f.durations[i]) return i;
    pos -= f.durations[i];
  }
  return f.images.size() - 1;
}

ImagePtr ImageView::displayedImage() const {
  if (animating_ && !finished(clockNow())) {
    Frames f = frames();
    if (!f.images.empty()) return f.images[std::min(currentFrameIndex(), f.images.size() - 1)];
  }
  if (highlighted_ && highlightedImage_) return highlightedImage_;
  return image_;
}

// One timer at a time, set for the next frame change, only while the view is on screen: a
// playing picture off screen costs nothing and does not keep the screen redrawing.
void ImageView::scheduleTick() {
  if (timer_) timer_->invalidate(), timer_.reset();
  if (!animating_ || !window()) return;
  Frames f = frames();
  double now = clockNow();
  if (f.total <= 0 || finished(now)) return;
  double pos = std::fmod(std::max(0.0, now - animationStart_), f.total);
  double wait = f.durations.back();
  for (double d : f.durations) {
    if (pos < d) {
      wait = d - pos;
      break;
    }
    pos -= d;
  }
  std::weak_ptr<Responder> weak = weak_from_this();
  timer_ = fnd::Timer::scheduled(
      std::max(wait, 1e-3), false,
      [weak](fnd::Timer&) {
        if (auto v = std::static_pointer_cast<ImageView>(weak.lock())) {
          v->timer_.reset();
          v->setNeedsDisplay();
          v->scheduleTick();
        }
      },
      fnd::RunLoopMode::Common);
}

void ImageView::didMoveToWindow() {
  if (animating_) scheduleTick();
  if (!window()) {
    keepOnlyWhatItShows();
  } else if (auto whole = whole_.lock()) {
    image_ = std::move(whole);
    whole_.reset();
    setNeedsDisplay();
  }
}

// A view out of the window shows nothing: a picture far larger than it shows (a photo in a grid
// of a page left for another, or in a cell waiting for reuse) would hold its pixels for no one.
// The loader's memory cache keeps the whole picture as long as its limit allows.
void ImageView::keepOnlyWhatItShows() {
  if (!image_ || image_->isResizable()) return;
  const double scale = Application::screenScale();
  const Rect r = contentModeRect(contentMode(), image_->size(), bounds());
  auto reduced = image_->reducedTo({r.width() * scale, r.height() * scale});
  if (!reduced) return;
  whole_ = image_;
  image_ = std::move(reduced);
}

void ImageView::setOverlayColor(const Color& c) {
  if (c == overlay_) return;
  overlay_ = c;
  setNeedsDisplay();
}

Size ImageView::sizeThatFits(Size) const {
  if (image_) return image_->size();
  if (!animationImages_.empty()) return animationImages_.front()->size();
  return {0, 0};
}

void ImageView::drawRect(gfx::Painter& p, const Rect&) {
  ImagePtr img = displayedImage();
  if (!img) return;
  Rect b = bounds();
  Rect r = img->isResizable() ? b : contentModeRect(contentMode(), img->size(), b);
  img->draw(p, r);
  if (!overlay_.isClear() && img->bitmap() && !img->isResizable()) p.maskBitmapWithColor(*img->bitmap(), r, overlay_);
}

}  // namespace ui
