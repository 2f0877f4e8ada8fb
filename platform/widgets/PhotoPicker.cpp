/*
 * Implements the photo picker: a navigation controller whose one screen, a grid with a bottom bar,
 * lists files from a process-wide photo source. The controller reads the source when its view
 * first loads and holds the file list and the picked indices in pick order; the grid screen reads
 * these as a friend, sends taps to toggle(), and renumbers visible cells and the done button after
 * each change. done() loads each picked file, shrinks it unless original is on, dismisses, then
 * hands the list to the delegate and the completion handle.
 */
#include "widgets/PhotoPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/Log.h"
#include "render/Painter.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/FlowLayout.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "widgets/TextHUD.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

const Color kTint = Color::hex(0x7C59C4);
constexpr double kToolbarHeight = 50;
constexpr double kBadgeSide = 24;
constexpr double kLimitTextSeconds = 1.5;

// One source for every picker in the process; an empty function means no photos.
PhotoPickerController::PhotoSource& photoSource() {
  static PhotoPickerController::PhotoSource source;
  return source;
}

// The photo scaled down so its longer side has at most `maxPixels` pixels (never enlarged).
ImagePtr displaySize(const ImagePtr& photo, int maxPixels) {
  if (!photo) return nullptr;
  int w = photo->pixelWidth(), h = photo->pixelHeight();
  int longer = std::max(w, h);
  if (longer <= maxPixels) return photo;
  // Worked case: 3024 × 4032 with maxPixels 828 gives f = 828/4032, so the result is 621 × 828;
  // the shorter side is rounded and never drops below 1.
  double f = double(maxPixels) / longer;
  Size size = w >= h ? Size{double(maxPixels), std::max(1.0, std::round(h * f))}
                     : Size{std::max(1.0, std::round(w * f)), double(maxPixels)};
  return Image::render(size, 1, [&](gfx::Painter& p) { photo->draw(p, {{0, 0}, size}); });
}

// A ring for an unpicked photo, a filled disk with the pick number for a picked one.
class PickBadge : public Label {
 public:
  PickBadge() : Label(Rect{0, 0, kBadgeSide, kBadgeSide}) {
    setCornerRadius(kBadgeSide / 2);
    setClipsToBounds(true);
    setBorderWidth(1.5);
    setBorderColor(Color::white());
    setTextColor(Color::white());
    setFont(Font::system(13));
    setTextAlignment(TextAlignment::Center);
    setUserInteractionEnabled(false);
    // Starts as the unpicked ring: empty text and a translucent black fill inside the white
    // border.
    setNumber(0);
  }
  void setNumber(int n) {
    setText(n > 0 ? std::to_string(n) : "");
    setBackgroundColor(n > 0 ? kTint : Color::black().withAlpha(0.2f));
  }
};

class PickCell : public PhotoGridCell {
 public:
  PickCell() {
    badge_ = std::make_shared<PickBadge>();
    contentView()->addSubview(badge_);
  }
  void setNumber(int n) { badge_->setNumber(n); }
  // Reads the number back from the badge text, with empty text meaning unpicked.
  int number() const { return badge_->text().empty() ? 0 : std::stoi(badge_->text()); }
  void layoutSubviews() override {
    PhotoGridCell::layoutSubviews();
    // Pinned 4 points in from the top-right corner, recomputed on each layout since cell sizes
    // follow the grid width.
    badge_->setFrame({width() - kBadgeSide - 4, 4, kBadgeSide, kBadgeSide});
  }

 private:
  std::shared_ptr<PickBadge> badge_;
};

ImagePtr circleMark(bool on) {
  return Image::render({18, 18}, 0, [on](gfx::Painter& p) {
    if (on) {
      p.fillEllipse({1, 1, 16, 16}, kTint);
      p.fillEllipse({6, 6, 6, 6}, Color::white());
    } else {
      p.fillEllipse({1, 1, 16, 16}, Color::gray());
      p.fillEllipse({2.5, 2.5, 13, 13}, Color::white());
    }
  });
}

}  // namespace

double PhotoGridCell::itemSide(double gridWidth, int columns) {
  // Splits the width left after the gaps and rounds down so a row never overflows: width 375 with
  // 4 columns gives floor(369 / 4) = 92.
  return std::floor((gridWidth - kSpacing * (columns - 1)) / columns);
}

PhotoGridCell::PhotoGridCell() {
  setClipsToBounds(true);
  setBackgroundColor(Color::hex(0xE5E5EA));
  image_ = std::make_shared<ImageView>(contentView()->bounds());
  image_->setContentMode(ContentMode::ScaleAspectFill);
  image_->setClipsToBounds(true);
  image_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  contentView()->addSubview(image_);
}

PhotoGridCell::~PhotoGridCell() = default;

void PhotoGridCell::setPhoto(ImagePtr image) { image_->setImage(std::move(image)); }

void PhotoGridCell::setHighlighted(bool h) {
  CollectionViewCell::setHighlighted(h);
  image_->setAlpha(h ? 0.6f : 1.0f);
}

void PhotoGridCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  // A reused cell is cleared and undimmed so it does not show the previous photo or pressed state
  // before setPhoto runs.
  image_->setImage(nullptr);
  image_->setAlpha(1);
}

namespace detail {

// The grid with its bottom bar ("原图" and "完成(k)").
class PhotoPickerGrid : public ViewController, public CollectionViewDataSource,
                        public CollectionViewDelegateFlowLayout {
 public:
  explicit PhotoPickerGrid(PhotoPickerController& picker) : picker_(&picker) {
    setTitle("照片");
    setExtendsUnderTopBar(false);
    // One cache slot per photo; photos_ must already be filled, which loadView does before
    // building this screen.
    thumbnails_.resize(picker.photos_.size());
  }

  void viewDidLoad() override {
    auto& v = *view();
    v.setBackgroundColor(Color::white());
    auto layout = std::make_shared<FlowLayout>();
    layout->setMinimumLineSpacing(PhotoGridCell::kSpacing);
    layout->setMinimumInteritemSpacing(PhotoGridCell::kSpacing);
    layout->setSectionInset({PhotoGridCell::kSpacing, 0, PhotoGridCell::kSpacing, 0});
    grid_ = std::make_shared<CollectionView>(v.bounds(), layout);
    grid_->setBackgroundColor(Color::white());
    grid_->registerClass<PickCell>("pick");
    grid_->setDataSource(this);
    grid_->setDelegate(this);
    v.addSubview(grid_);

    toolbar_ = std::make_shared<View>();
    toolbar_->setBackgroundColor(Color::hex(0xF7F7F7));
    auto line = std::make_shared<View>(Rect{0, 0, v.width(), 0.5});
    line->setBackgroundColor(Color::hex(0xD9D9D9));
    line->setAutoresizingMask(FlexibleWidth);
    toolbar_->addSubview(line);
    v.addSubview(toolbar_);

    original_ = std::make_shared<Button>();
    original_->setTitle("原图");
    original_->setTitleColor(Color::darkGray());
    original_->titleLabel()->setFont(Font::system(15));
    original_->setImage(circleMark(false));
    original_->setImage(circleMark(true), ControlState::Selected);
    original_->setTitleEdgeInsets({0, 6, 0, 0});
    original_->setIdentifier("photoPickerOriginal");
    original_->addTarget(this, &PhotoPickerGrid::originalTapped, ControlEvents::TouchUpInside);
    // Read once here, so changing the allowance after the screen has loaded does not show or hide
    // the toggle.
    original_->setHidden(!picker_->allowPickingOriginalPhoto());
    toolbar_->addSubview(original_);

    done_ = std::make_shared<Button>();
    done_->setBackgroundColor(kTint);
    done_->setCornerRadius(4);
    done_->setTitleColor(Color::white());
    done_->setTitleColor(Color::white(1, 0.5f), ControlState::Disabled);
    done_->titleLabel()->setFont(Font::system(15));
    done_->setIdentifier("photoPickerDone");
    done_->addTarget(this, &PhotoPickerGrid::doneTapped, ControlEvents::TouchUpInside);
    toolbar_->addSubview(done_);

    auto cancel = BarButtonItem::withTitle("取消");
    cancel->setTarget(this, &PhotoPickerGrid::cancelTapped);
    cancel->barView()->setIdentifier("photoPickerCancel");
    navigationItem().setRightBarButtonItem(cancel);

    if (picker_->photos_.empty()) {
      auto none = std::make_shared<Label>(Rect{0, 120, v.width(), 30});
      none->setText("没有照片");
      none->setTextColor(Color::gray());
      none->setTextAlignment(TextAlignment::Center);
      none->setAutoresizingMask(FlexibleWidth);
      grid_->addSubview(none);
    }
    refresh();
  }

  void viewDidLayoutSubviews() override {
    Rect b = view()->bounds();
    // The bar is 50 points tall unless the view is shorter, when the bar takes it all and the grid
    // gets zero height; buttons are centred in it, e.g. (50 - 36) / 2 = 7.
    double bar = std::min(kToolbarHeight, b.height());
    grid_->setFrame({0, 0, b.width(), b.height() - bar});
    toolbar_->setFrame({0, b.height() - bar, b.width(), bar});
    original_->setFrame({12, (bar - 36) / 2, 80, 36});
    done_->setFrame({b.width() - 12 - 76, (bar - 32) / 2, 76, 32});
  }

  // The done button's count and the cells' numbers after the picks changed.
  void refresh() {
    int k = int(picker_->picked_.size());
    done_->setTitle("完成(" + std::to_string(k) + ")");
    done_->setEnabled(k > 0);
    done_->setAlpha(k > 0 ? 1.0f : 0.5f);
    // Only visible cells are renumbered here; cells scrolled in later get their number in
    // cellForItemAtIndexPath, and unpicking one photo shifts the numbers of all later picks.
    for (auto& cell : grid_->visibleCells())
      if (auto pick = std::dynamic_pointer_cast<PickCell>(cell)) {
        auto ip = grid_->indexPathForCell(pick.get());
        if (ip) pick->setNumber(numberOf(ip->item()));
      }
  }

  int numberOfItemsInSection(CollectionView*, int) override { return int(picker_->photos_.size()); }

  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView* cv, const IndexPath& ip) override {
    auto cell = std::static_pointer_cast<PickCell>(cv->dequeueReusableCell("pick", ip));
    auto i = std::size_t(ip.item());
    // Each file is loaded on first display and kept; a file that fails to load leaves the slot
    // empty and is tried again next time.
    if (!thumbnails_[i]) thumbnails_[i] = Image::fromFile(picker_->photos_[i]);
    cell->setPhoto(thumbnails_[i]);
    cell->setNumber(numberOf(ip.item()));
    cell->setIdentifier("photoPickerCell" + std::to_string(ip.item()));
    return cell;
  }

  std::optional<Size> sizeForItemAtIndexPath(CollectionView* cv, CollectionViewLayout*, const IndexPath&) override {
    double side = PhotoGridCell::itemSide(cv->width(), PhotoPickerController::kColumns);
    return Size{side, side};
  }

  void didSelectItemAtIndexPath(CollectionView* cv, const IndexPath& ip) override {
    // The pick lives in the picker, not in the grid's selection state, so selection is cleared at
    // once.
    cv->deselectItemAtIndexPath(ip, false);
    // False means the limit was reached, so the limit text is shown instead.
    if (!picker_->toggle(ip.item())) showLimit();
    refresh();
  }

 private:
  // 1-based place of item `index` among the picks, 0 when not picked.
  int numberOf(int index) const {
    auto& picked = picker_->picked_;
    auto it = std::find(picked.begin(), picked.end(), index);
    // Picks [5, 2] give item 2 the number 2 and item 5 the number 1.
    return it == picked.end() ? 0 : int(it - picked.begin()) + 1;
  }

  void showLimit() {
    char text[64];
    // snprintf cuts text longer than the 64-byte buffer rather than writing past it.
    std::snprintf(text, sizeof text, "你最多只能选择%d张照片", picker_->maxCount());
    auto hud = TextHUD::showHUDAddedTo(*view(), true);
    hud->setMode(TextHUDMode::Text);
    hud->setLabelText(text);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, kLimitTextSeconds);
  }

  void originalTapped() {
    original_->setSelected(!original_->isSelected());
    // isOriginal() still reports false while picking originals is not allowed.
    picker_->setOriginal(original_->isSelected());
  }
  void doneTapped() { picker_->done(); }
  void cancelTapped() { picker_->cancel(); }

  // The picker owns this screen through its stack.
  PhotoPickerController* picker_;
  std::vector<ImagePtr> thumbnails_;
  std::shared_ptr<CollectionView> grid_;
  std::shared_ptr<View> toolbar_;
  std::shared_ptr<Button> original_, done_;
};

}  // namespace detail

void PhotoPickerController::setPhotoSource(PhotoSource source) { photoSource() = std::move(source); }

PhotoPickerController::PhotoPickerController(int maxCount, DelegateRef<PhotoPickerDelegate> delegate)
    : maxCount_(std::max(0, maxCount)), delegate_(std::move(delegate)) {}

PhotoPickerController::~PhotoPickerController() = default;

void PhotoPickerController::loadView() {
  // Only the first load reads the source and builds the grid, so a later view reload keeps the
  // list and the picks.
  if (viewControllers().empty()) {
    photos_ = photoSource() ? photoSource()() : std::vector<fs::path>{};
    setViewControllers({std::make_shared<detail::PhotoPickerGrid>(*this)}, false);
  }
  NavigationController::loadView();
}

bool PhotoPickerController::toggle(int index) {
  // An index outside the list is ignored but reported as success, so no limit text appears.
  if (index < 0 || std::size_t(index) >= photos_.size()) return true;
  // Unpicking is allowed even at the limit.
  if (auto it = std::find(picked_.begin(), picked_.end(), index); it != picked_.end()) {
    picked_.erase(it);
    return true;
  }
  // With maxCount 0 nothing can be picked.
  if (int(picked_.size()) >= maxCount_) return false;
  picked_.push_back(index);
  return true;
}

ImagePtr PhotoPickerController::handedOver(int index) const {
  auto photo = Image::fromFile(photos_[std::size_t(index)]);
  // An unreadable file is logged and yields null, which displaySize passes through and done()
  // drops.
  if (!photo) fnd::logf("photo picker: %s cannot be read as a picture", photos_[std::size_t(index)].c_str());
  return isOriginal() ? photo : displaySize(photo, kDisplayPixels);
}

void PhotoPickerController::done() {
  if (picked_.empty()) return;
  std::vector<ImagePtr> photos;
  for (int i : picked_)
    if (auto photo = handedOver(i)) photos.push_back(std::move(photo));
  bool original = isOriginal();
  auto keep = shared();  // the calls below may let go of the picker
  // Dismissal comes before both callbacks, so receivers see the picker already going away.
  dismissViewController(true);
  if (auto d = delegate_.lock()) d->imagePickerControllerDidFinishPickingPhotos(*this, photos);
  if (finish_) finish_(photos, original);
}

// Cancel hands nothing to the delegate or the completion handle.
void PhotoPickerController::cancel() { dismissViewController(true); }

}  // namespace ui
