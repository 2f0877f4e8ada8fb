/*
 * Implements the image picker as a navigation controller whose single screen is one of two things.
 * It is either a photo grid (library and album) or a simulated camera that previews the first
 * photo Photos::pickable() offers. Both screens find their picker through navigationController()
 * and finish by calling pick(file) or cancel(). pick loads the file, adds a centred square crop
 * when editing is allowed, and hands the result to the delegate, which by default dismisses the
 * picker. The source type decides the screen when the view loads, and changing it afterwards
 * replaces the screen.
 */
#include "services/ImagePicker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/Log.h"
#include "render/Bitmap.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/CollectionViewCell.h"
#include "ui/FlowLayout.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/View.h"
#include "widgets/PhotoPicker.h"

namespace svc {

namespace fs = std::filesystem;

namespace {

// These names appear only in log messages; the final return covers a value outside the listed
// cases.
const char* sourceName(Photos::Source source) {
  switch (source) {
    case Photos::Source::Camera:
      return "camera";
    case Photos::Source::PhotoLibrary:
      return "photo library";
    case Photos::Source::SavedPhotosAlbum:
      return "saved-photos album";
  }
  return "?";
}

ui::ImagePtr loadPhoto(const fs::path& file) {
  auto data = Photos::pick(file);
  // Null when Photos::pick gives nothing or the bytes do not decode as an image.
  return data ? ui::Image::fromData(data->data(), data->size()) : nullptr;
}

std::shared_ptr<ImagePickerController> pickerOf(ui::ViewController& screen) {
  // Null when the screen is not inside an ImagePickerController, so every caller checks before
  // acting.
  return std::dynamic_pointer_cast<ImagePickerController>(screen.navigationController());
}

std::shared_ptr<ui::Button> textButton(std::string_view title, const char* identifier) {
  auto b = std::make_shared<ui::Button>();
  b->setTitle(title);
  b->setTitleColor(ui::Color::white());
  b->setTitleColor(ui::Color::white(1, 0.4f), ui::ControlState::Highlighted);
  b->titleLabel()->setFont(ui::Font::system(18));
  b->setIdentifier(identifier);
  return b;
}

using PhotoCell = ui::PhotoGridCell;

// A white ring around a white disk; the disk dims while pressed or disabled.
class ShutterButton : public ui::Button {
 public:
  // For the 72-point shutter this gives a 5-point white ring and a disk inset 9 points on each
  // side, 54 points across. The disk ignores touches so they reach the button.
  explicit ShutterButton(double diameter) : ui::Button(ui::Rect{0, 0, diameter, diameter}) {
    setCornerRadius(diameter / 2);
    setBorderWidth(5);
    setBorderColor(ui::Color::white());
    disk_ = std::make_shared<ui::View>(ui::Rect{9, 9, diameter - 18, diameter - 18});
    disk_->setCornerRadius((diameter - 18) / 2);
    disk_->setBackgroundColor(ui::Color::white());
    disk_->setUserInteractionEnabled(false);
    addSubview(disk_);
  }

 protected:
  void stateDidChange() override {
    // The base handling runs first. The disk then drops to half alpha while highlighted or
    // disabled; the camera screen disables the shutter when it has no photo to show.
    ui::Button::stateDidChange();
    disk_->setAlpha(isHighlighted() || !isEnabled() ? 0.5f : 1.0f);
  }

 private:
  std::shared_ptr<ui::View> disk_;
};

}  // namespace

namespace detail {

// Library and album: every photo on offer, four to a row.
class PhotoGridController : public ui::ViewController, public ui::CollectionViewDataSource,
                            public ui::CollectionViewDelegateFlowLayout {
 public:
  static constexpr int kColumns = 4;
  static constexpr double kSpacing = ui::PhotoGridCell::kSpacing;

  PhotoGridController() {
    setTitle("照片");
    setExtendsUnderTopBar(false);
    // The pickable photos come first, then the album's photos in reverse of the order albumPhotos
    // returns. The grid cells and pick() both index this list.
    photos_ = Photos::pickable();
    auto album = Photos::albumPhotos();
    photos_.insert(photos_.end(), album.rbegin(), album.rend());
    // One thumbnail slot per photo, filled on demand and matched to photos_ by index.
    thumbnails_.resize(photos_.size());
  }

  void loadView() override {
    auto layout = std::make_shared<ui::FlowLayout>();
    layout->setMinimumLineSpacing(kSpacing);
    layout->setMinimumInteritemSpacing(kSpacing);
    layout->setSectionInset({kSpacing, 0, kSpacing, 0});
    grid_ = std::make_shared<ui::CollectionView>(ui::Application::screenBounds(), layout);
    grid_->setBackgroundColor(ui::Color::white());
    grid_->registerClass<PhotoCell>("photo");
    setView(grid_);
  }

  void viewDidLoad() override {
    grid_->setDataSource(this);
    grid_->setDelegate(this);
    auto cancel = ui::BarButtonItem::withTitle("取消");
    cancel->setTarget(this, &PhotoGridController::cancelTapped);
    cancel->barView()->setIdentifier("cancelButton");
    navigationItem().setRightBarButtonItem(cancel);
    if (photos_.empty()) {
      auto none = std::make_shared<ui::Label>(ui::Rect{0, 120, grid_->width(), 30});
      none->setText("没有照片");
      none->setTextColor(ui::Color::gray());
      none->setTextAlignment(ui::TextAlignment::Center);
      none->setAutoresizingMask(ui::FlexibleWidth);
      grid_->addSubview(none);
    }
  }

  int numberOfItemsInSection(ui::CollectionView*, int) override { return int(photos_.size()); }

  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView* cv,
                                                                 const ui::IndexPath& ip) override {
    auto cell = std::static_pointer_cast<PhotoCell>(cv->dequeueReusableCell("photo", ip));
    auto i = std::size_t(ip.item());
    // Each photo is decoded the first time its cell is asked for and kept afterwards, so scrolling
    // back reuses it.
    if (!thumbnails_[i]) thumbnails_[i] = loadPhoto(photos_[i]);
    cell->setPhoto(thumbnails_[i]);
    cell->setIdentifier("photoCell" + std::to_string(ip.item()));
    return cell;
  }

  std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView* cv, ui::CollectionViewLayout*,
                                                 const ui::IndexPath&) override {
    // Items are square, with the side worked out from the grid width for four columns.
    double side = ui::PhotoGridCell::itemSide(cv->width(), kColumns);
    return ui::Size{side, side};
  }

  void didSelectItemAtIndexPath(ui::CollectionView* cv, const ui::IndexPath& ip) override {
    // The item is deselected at once so the cell does not stay highlighted if the picker stays up,
    // for example when pick() finds the file unreadable.
    cv->deselectItemAtIndexPath(ip, false);
    if (auto picker = pickerOf(*this)) picker->pick(photos_[std::size_t(ip.item())]);
  }

 private:
  void cancelTapped() {
    if (auto picker = pickerOf(*this)) picker->cancel();
  }

  std::vector<fs::path> photos_;
  std::vector<ui::ImagePtr> thumbnails_;
  std::shared_ptr<ui::CollectionView> grid_;
};

// The camera: a viewfinder on the newest photo on offer, a shutter, then retake or use.
class CameraController : public ui::ViewController {
 public:
  static constexpr double kTopBar = 44;
  static constexpr double kBottomBar = 140;
  static constexpr double kShutter = 72;

  void viewDidLoad() override {
    auto& v = *view();
    v.setBackgroundColor(ui::Color::black());

    preview_ = std::make_shared<ui::ImageView>();
    preview_->setContentMode(ui::ContentMode::ScaleAspectFit);
    preview_->setClipsToBounds(true);
    preview_->setIdentifier("cameraPreview");
    v.addSubview(preview_);
    for (auto& d : dims_) {
      d = std::make_shared<ui::View>();
      d->setBackgroundColor(ui::Color::black().withAlpha(0.55f));
      preview_->addSubview(d);
    }
    cropFrame_ = std::make_shared<ui::View>();
    cropFrame_->setBorderWidth(1);
    cropFrame_->setBorderColor(ui::Color::white());
    preview_->addSubview(cropFrame_);

    bottomBar_ = std::make_shared<ui::View>();
    bottomBar_->setBackgroundColor(ui::Color::black());
    v.addSubview(bottomBar_);

    shutter_ = std::make_shared<ShutterButton>(kShutter);
    shutter_->setIdentifier("shutterButton");
    shutter_->addTarget(this, &CameraController::shutterTapped, ui::ControlEvents::TouchUpInside);
    bottomBar_->addSubview(shutter_);

    cancel_ = textButton("取消", "cancelButton");
    cancel_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    cancel_->addTarget(this, &CameraController::cancelTapped, ui::ControlEvents::TouchUpInside);
    bottomBar_->addSubview(cancel_);
    retake_ = textButton("重拍", "retakeButton");
    retake_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    retake_->addTarget(this, &CameraController::retakeTapped, ui::ControlEvents::TouchUpInside);
    bottomBar_->addSubview(retake_);
    use_ = textButton("使用照片", "usePhotoButton");
    use_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    use_->addTarget(this, &CameraController::useTapped, ui::ControlEvents::TouchUpInside);
    bottomBar_->addSubview(use_);

    aim();
  }

  void viewDidLayoutSubviews() override {
    ui::Rect b = view()->bounds();
    // The preview fills the space between the 44-point top band and the 140-point bottom bar. On
    // an 800-point-high view it starts at y 44 and is 616 high; on very short views the height is
    // clamped at zero.
    preview_->setFrame({0, kTopBar, b.width(), std::max(0.0, b.height() - kTopBar - kBottomBar)});
    bottomBar_->setFrame({0, b.height() - kBottomBar, b.width(), kBottomBar});
    // The bottom bar's children use its coordinates. Cancel and retake share one frame, because
    // refresh() shows only one of them at a time.
    shutter_->setCenter({b.width() / 2, kBottomBar / 2});
    cancel_->setFrame({16, kBottomBar / 2 - 22, 90, 44});
    retake_->setFrame(cancel_->frame());
    use_->setFrame({b.width() - 16 - 110, kBottomBar / 2 - 22, 110, 44});
    // The crop square is placed again here because the preview's bounds change with layout.
    placeCropFrame();
  }

 private:
  // The viewfinder shows what the camera would see: the newest photo on offer.
  void aim() {
    // Goes back to the live view with review off; the shutter works only if the first pickable
    // photo loaded.
    reviewing_ = false;
    auto photos = Photos::pickable();
    photo_ = photos.empty() ? fs::path() : photos.front();
    preview_->setImage(photo_.empty() ? nullptr : loadPhoto(photo_));
    shutter_->setEnabled(preview_->image() != nullptr);
    refresh();
  }

  void refresh() {
    shutter_->setHidden(reviewing_);
    cancel_->setHidden(reviewing_);
    retake_->setHidden(!reviewing_);
    use_->setHidden(!reviewing_);
    placeCropFrame();
  }

  // With editing, the review shows the square that the edited photo keeps.
  void placeCropFrame() {
    auto picker = pickerOf(*this);
    // The square and the four dimming views show only during review, with editing on and a picture
    // present.
    bool show = reviewing_ && picker && picker->allowsEditing() && preview_->image();
    for (auto& d : dims_) d->setHidden(!show);
    cropFrame_->setHidden(!show);
    if (!show) return;
    ui::Rect pb = preview_->bounds();
    ui::Rect fit = ui::contentModeRect(ui::ContentMode::ScaleAspectFit, preview_->image()->size(), pb);
    // Example: an image fitted to 390×292.5 at y 161.75 in a 390×616 preview gives a side of 292.5
    // and a square starting at x 48.75. The dimming views then cover the rows above 161.75, the
    // rows below 454.25, and the 48.75-wide strips left and right of the square.
    double side = std::min(fit.width(), fit.height());
    ui::Rect sq{fit.midX() - side / 2, fit.midY() - side / 2, side, side};
    dims_[0]->setFrame({0, 0, pb.width(), sq.y()});
    dims_[1]->setFrame({0, sq.maxY(), pb.width(), std::max(0.0, pb.height() - sq.maxY())});
    dims_[2]->setFrame({0, sq.y(), sq.x(), side});
    dims_[3]->setFrame({sq.maxX(), sq.y(), std::max(0.0, pb.width() - sq.maxX()), side});
    cropFrame_->setFrame(sq);
  }

  void shutterTapped() {
    // There is nothing to capture when no photo was found; the shutter is disabled in that case
    // anyway.
    if (photo_.empty()) return;
    reviewing_ = true;
    refresh();
  }
  void retakeTapped() { aim(); }
  void useTapped() {
    // The photo shown in the viewfinder is the one picked; pick() itself loads and checks it.
    if (auto picker = pickerOf(*this)) picker->pick(photo_);
  }
  void cancelTapped() {
    if (auto picker = pickerOf(*this)) picker->cancel();
  }

  fs::path photo_;
  bool reviewing_ = false;
  std::shared_ptr<ui::ImageView> preview_;
  std::shared_ptr<ui::View> dims_[4];
  std::shared_ptr<ui::View> cropFrame_;
  std::shared_ptr<ui::View> bottomBar_;
  std::shared_ptr<ShutterButton> shutter_;
  std::shared_ptr<ui::Button> cancel_, retake_, use_;
};

}  // namespace detail

void ImagePickerDelegate::didFinishPickingMedia(ImagePickerController* picker, const ImagePickerInfo&) {
  // For both outcomes the default delegate just dismisses the picker.
  if (picker) picker->dismissViewController(true);
}

void ImagePickerDelegate::didCancel(ImagePickerController* picker) {
  if (picker) picker->dismissViewController(true);
}

ImagePickerController::ImagePickerController() = default;
ImagePickerController::~ImagePickerController() = default;

void ImagePickerController::setSourceType(Source source) {
  // An unchanged source keeps the current screen. Once the view is loaded, a new source replaces
  // the whole stack without animation; before that, loadView builds the screen later.
  if (source == source_) return;
  source_ = source;
  if (isViewLoaded()) setViewControllers({makeScreen()}, false);
}

bool ImagePickerController::canBePresented() const {
  // Logs and refuses when isSourceTypeAvailable rejects the source.
  if (isSourceTypeAvailable(source_)) return true;
  fnd::logf("image picker: the %s is not available", sourceName(source_));
  return false;
}

void ImagePickerController::loadView() {
  // Builds the screen from the source chosen so far, unless controllers were already set, before
  // the navigation controller loads its own view.
  if (viewControllers().empty()) setViewControllers({makeScreen()}, false);
  NavigationController::loadView();
}

std::shared_ptr<ui::ViewController> ImagePickerController::makeScreen() {
  bool camera = source_ == Source::Camera;
  // The camera screen draws its own bars, so the navigation bar is hidden for it and shown for the
  // grid.
  setNavigationBarHidden(camera, false);
  if (camera) return std::make_shared<detail::CameraController>();
  return std::make_shared<detail::PhotoGridController>();
}

void ImagePickerController::pick(const fs::path& file) {
  ImagePickerInfo info;
  info.file = file;
  info.originalImage = loadPhoto(file);
  // An unreadable file is logged, and the picker stays open without telling the delegate.
  if (!info.originalImage) {
    fnd::logf("image picker: %s cannot be read as a picture", file.c_str());
    return;
  }
  // cropRect receives the square's pixel rectangle within the original. Without editing,
  // editedImage and cropRect keep their defaults.
  if (allowsEditing_) info.editedImage = centredSquare(info.originalImage, &info.cropRect);
  // Holding a strong reference keeps this picker alive through the delegate call even if the
  // delegate drops its own. With no live delegate, the picker dismisses itself.
  auto keep = shared();  // the delegate may let go of the picker
  if (auto d = delegate_.lock())
    d->didFinishPickingMedia(this, info);
  else
    dismissViewController(true);
}

void ImagePickerController::cancel() {
  auto keep = shared();
  if (auto d = delegate_.lock())
    d->didCancel(this);
  else
    dismissViewController(true);
}

ui::ImagePtr centredSquare(const ui::ImagePtr& image, ui::Rect* cropPixels) {
  if (!image || !image->bitmap()) return nullptr;
  const gfx::Bitmap& src = *image->bitmap();
  // Takes the largest centred square: for a 400×300 picture the side is 300 and the copy starts at
  // column 50, row 0. Each row is copied with memcpy at 4 bytes a pixel, using each bitmap's own
  // stride.
  int side = std::min(src.width(), src.height());
  // A bitmap with zero width or height gives null.
  if (side <= 0) return nullptr;
  int x0 = (src.width() - side) / 2, y0 = (src.height() - side) / 2;
  auto out = gfx::Bitmap::create(side, side);
  if (!out) return nullptr;
  const std::uint8_t* from = src.data();
  std::uint8_t* to = out->data();
  for (int y = 0; y < side; ++y)
    std::memcpy(to + std::size_t(y) * std::size_t(out->stride()),
                from + std::size_t(y + y0) * std::size_t(src.stride()) + std::size_t(x0) * 4, std::size_t(side) * 4);
  out->markDirty();
  if (cropPixels) *cropPixels = {double(x0), double(y0), double(side), double(side)};
  // The original's scale is kept, so the square has the same ratio of points to pixels.
  return ui::Image::fromBitmap(std::move(out), image->scale());
}

std::optional<fs::path> saveImageToPhotosAlbum(const ui::ImagePtr& image) {
  if (!image || !image->bitmap()) {
    fnd::log("photos: no picture to save to the album");
    return std::nullopt;
  }
  // The picture is encoded again as JPEG at quality 0.9. The result is whatever
  // Photos::saveToAlbum returns.
  auto jpeg = image->jpegData(0.9);
  return Photos::saveToAlbum(std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
}

}  // namespace svc
