#pragma once
// The camera and photo-library picker, a navigation controller that a screen presents modally.
//
//   if (!svc::ImagePickerController::isSourceTypeAvailable(svc::Photos::Source::Camera)) return;
//   auto picker = std::make_shared<svc::ImagePickerController>();
//   picker->setSourceType(svc::Photos::Source::Camera);
//   picker->setAllowsEditing(true);
//   picker->setDelegate(this);
//   nav->presentViewController(picker, true);
//   …
//   void didFinishPickingMedia(svc::ImagePickerController* picker, const svc::ImagePickerInfo& info) override {
//     picker->dismissViewController(true, [=] { use(info.editedImage); });
//   }
//
// Photo library and saved-photos album: a grid of four columns titled "照片" with "取消" on the
// right of the bar; it lists what svc::Photos offers (script-named files, newest first, then the
// bundle's samples) followed by the album's pictures, newest first. A tap on a cell picks it.
// Camera: a viewfinder showing the newest script-named photo (else the first sample) with a
// round shutter and "取消"; after the shutter, "重拍" goes back and "使用照片" picks the photo.
//
// Dismissal, as on the phone: the picker never dismisses itself while it has a delegate. The
// delegate's calls dismiss it; the default implementations of both calls dismiss it animated,
// so a delegate that leaves out the cancel (as the check-in panels do) still sees the picker
// go. A picker whose delegate is gone dismisses itself.
//
// Presenting a picker whose source is not available presents nothing and logs; callers ask
// isSourceTypeAvailable first, as on the phone. Identifiers for scripts and tests:
// "cancelButton", "photoCell0", "photoCell1", … (library and album); "shutterButton",
// "retakeButton", "usePhotoButton", "cancelButton" (camera).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "services/Photos.h"
#include "ui/DelegateRef.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"

namespace svc {

class ImagePickerController;

namespace detail {
class PhotoGridController;
class CameraController;
}  // namespace detail

// What a pick hands over.
struct ImagePickerInfo {
  std::string mediaType = "public.image";
  ui::ImagePtr originalImage;
  // With editing: the centred square of the original (its shorter side), else null.
  ui::ImagePtr editedImage;
  // With editing: that square in the original's pixels.
  ui::Rect cropRect;
  // The photo's file.
  std::filesystem::path file;
};

class ImagePickerDelegate {
 public:
  virtual ~ImagePickerDelegate() = default;
  // Default: dismisses the picker, animated.
  virtual void didFinishPickingMedia(ImagePickerController* picker, const ImagePickerInfo& info);
  // Default: dismisses the picker, animated.
  virtual void didCancel(ImagePickerController* picker);
};

class ImagePickerController : public ui::NavigationController {
 public:
  using Source = Photos::Source;

  ImagePickerController();
  ~ImagePickerController() override;

  static bool isSourceTypeAvailable(Source source) { return Photos::isSourceTypeAvailable(source); }

  // Default: the photo library. Changing it on a loaded picker starts its screen anew.
  Source sourceType() const { return source_; }
  void setSourceType(Source source);
  // Read when the photo is picked (and, for the camera, when the shutter is pressed).
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }

  const ui::DelegateRef<ImagePickerDelegate>& delegate() const { return delegate_; }
  void setDelegate(ui::DelegateRef<ImagePickerDelegate> delegate) { delegate_ = std::move(delegate); }

  // False (with a log line) when the source is not available.
  bool canBePresented() const override;
  void loadView() override;

 private:
  friend class detail::PhotoGridController;
  friend class detail::CameraController;
  std::shared_ptr<ui::ViewController> makeScreen();
  // The screens' end: the photo in `file` picked, or the user gave up.
  void pick(const std::filesystem::path& file);
  void cancel();

  Source source_ = Source::PhotoLibrary;
  bool allowsEditing_ = false;
  ui::DelegateRef<ImagePickerDelegate> delegate_;
};

// The centred square of an image, its side the shorter side (pixels copied, not resampled).
ui::ImagePtr centredSquare(const ui::ImagePtr& image, ui::Rect* cropPixels = nullptr);

// Writes the image to the photo album as JPEG; the new file, or none when it cannot be written.
std::optional<std::filesystem::path> saveImageToPhotosAlbum(const ui::ImagePtr& image);

}  // namespace svc
