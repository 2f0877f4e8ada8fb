#pragma once
// PhotoPickerController: the multi-photo picker, a navigation controller that a screen presents
// modally. It lists the photo files of its source, four to a row, titled "照片". The services
// layer makes svc::Photos the source (script-named photos first, newest first, then the bundle's
// samples); without one the grid is empty.
//
//   auto picker = std::make_shared<ui::PhotoPickerController>(9, this);
//   picker->setAllowPickingOriginalPhoto(false);
//   picker->setDidFinishPickingPhotosHandle([=](const std::vector<ui::ImagePtr>& photos, bool) { … });
//   presentViewController(picker, true);
//
// A tap on a photo toggles its pick; picked photos carry their number in pick order. Once
// maxCount photos are picked, taps on others pick nothing and show "你最多只能选择%d张照片".
// "完成(k)" (disabled with nothing picked) dismisses the picker, then hands the photos in pick
// order to the delegate, then to the completion handle. "取消" dismisses it and hands nothing.
// Photos are display-size (longest side at most kDisplayPixels) unless the "原图" toggle, shown
// only while picking the original photo is allowed, is on.
//
// Identifiers: "photoPickerCell0", "photoPickerCell1", … (grid order), "photoPickerDone",
// "photoPickerCancel", "photoPickerOriginal".
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/CollectionViewCell.h"
#include "ui/DelegateRef.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"

namespace ui {

class ImageView;

// A photo filling a square grid cell (cropped to fill); dimmed while pressed. The pickers' grids
// share it.
class PhotoGridCell : public CollectionViewCell {
 public:
  static constexpr double kSpacing = 2;
  // The side of a square item for `columns` to a row with kSpacing between them.
  static double itemSide(double gridWidth, int columns);

  PhotoGridCell();
  ~PhotoGridCell() override;
  void setPhoto(ImagePtr image);
  const std::shared_ptr<ImageView>& imageView() const { return image_; }
  void setHighlighted(bool highlighted) override;
  void prepareForReuse() override;

 private:
  std::shared_ptr<ImageView> image_;
};

class PhotoPickerController;

namespace detail {
class PhotoPickerGrid;
}

class PhotoPickerDelegate {
 public:
  virtual ~PhotoPickerDelegate() = default;
  virtual void imagePickerControllerDidFinishPickingPhotos(PhotoPickerController& picker,
                                                           const std::vector<ImagePtr>& photos) = 0;
};

class PhotoPickerController : public NavigationController {
 public:
  using FinishHandle = std::function<void(const std::vector<ImagePtr>& photos, bool isOriginal)>;
  using PhotoSource = std::function<std::vector<std::filesystem::path>()>;

  // Where every picker's photos come from (read when its screen loads).
  static void setPhotoSource(PhotoSource source);

  static constexpr int kDisplayPixels = 828;
  static constexpr int kColumns = 4;

  PhotoPickerController(int maxCount, DelegateRef<PhotoPickerDelegate> delegate);
  ~PhotoPickerController() override;

  int maxCount() const { return maxCount_; }
  bool allowPickingOriginalPhoto() const { return allowOriginal_; }
  // Read when the picker's screen loads.
  void setAllowPickingOriginalPhoto(bool allow) { allowOriginal_ = allow; }
  // The "原图" toggle (always false while picking the original is not allowed).
  bool isOriginal() const { return allowOriginal_ && original_; }
  void setOriginal(bool original) { original_ = original; }
  void setDidFinishPickingPhotosHandle(FinishHandle handle) { finish_ = std::move(handle); }

  // Grid indices of the picked photos, in pick order.
  const std::vector<int>& pickedIndices() const { return picked_; }

  void loadView() override;

 private:
  friend class detail::PhotoPickerGrid;
  // A tap on grid item `index`: false when it could not be picked (the limit).
  bool toggle(int index);
  void done();
  void cancel();
  ImagePtr handedOver(int index) const;

  int maxCount_;
  DelegateRef<PhotoPickerDelegate> delegate_;
  bool allowOriginal_ = true;
  bool original_ = false;
  FinishHandle finish_;
  std::vector<int> picked_;
  std::vector<std::filesystem::path> photos_;
};

}  // namespace ui
