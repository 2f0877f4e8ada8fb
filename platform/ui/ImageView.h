#pragma once
// ImageView: shows an image by content mode (default scale-to-fill), a resizable image with its
// caps. No user interaction by default. An animated image (GIF) plays by itself once the
// view has it; animationImages + animationDuration + startAnimating() play a list of frames.
// Out of a window a view keeps a large picture only at the size it shows it (Image::reducedTo),
// and takes the whole picture back on its return while something else still holds it.
// Frames advance on the fnd::Clock (currentFrameIndex() follows the clock; a timer marks the
// screen for redrawing at each frame change). animationRepeatCount 0 repeats for ever.
#include <memory>
#include <vector>

#include "ui/Image.h"
#include "ui/View.h"

namespace fnd {
class Timer;
}

namespace ui {

class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(const Rect& frame);
  explicit ImageView(ImagePtr image);
  ~ImageView() override;

  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image);
  const ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h);

  const std::vector<ImagePtr>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<ImagePtr> images);
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double d) { animationDuration_ = d; }
  int animationRepeatCount() const { return repeatCount_; }
  void setAnimationRepeatCount(int n) { repeatCount_ = n; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // Frame shown now (0 when not animating).
  std::size_t currentFrameIndex() const;
  // The image drawn now (a frame when animating).
  ImagePtr displayedImage() const;

  // A colour laid over the image's opaque parts (buttons darken highlighted images with it).
  void setOverlayColor(const Color& c);

  Size sizeThatFits(Size size) const override;
  void drawRect(gfx::Painter& p, const Rect& rect) override;
  void didMoveToWindow() override;

 private:
  struct Frames {
    std::vector<ImagePtr> images;
    std::vector<double> durations;
    double total = 0;
  };
  Frames frames() const;
  void scheduleTick();
  bool finished(double now) const;

  void keepOnlyWhatItShows();

  ImagePtr image_, highlightedImage_;
  std::weak_ptr<const Image> whole_;  // what image_ was reduced from
  bool highlighted_ = false;
  std::vector<ImagePtr> animationImages_;
  double animationDuration_ = 0;
  int repeatCount_ = 0;
  bool animating_ = false;
  double animationStart_ = 0;
  Color overlay_;
  std::shared_ptr<fnd::Timer> timer_;
};

}  // namespace ui
