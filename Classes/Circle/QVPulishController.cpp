/*
 * The page for composing and publishing a post: a text view with an emoticon keyboard and a
 * 500-character counter, a grid of photos picked from the album or camera, and a bar of task tags
 * that rides above the keyboard. buildPulishPage builds the view and fills the page's outlets,
 * which viewDidLoad's setup steps then use. Publishing checks the content, compresses each photo
 * to JPEG, and uploads each one under a key chosen once, then posts the text, tags, circle id and
 * the joined photo URLs. attempt_ and photoSet_ stamp every callback so that results from a
 * dropped attempt or an older photo list are ignored. selectedPhotos_ is a shared list that the
 * preview page edits in place.
 */
#include "Circle/QVPulishController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Circle/Compose/QVDelePickerPhotoController.h"
#include "Circle/Compose/QVPhotoPickerCell.h"
#include "Circle/Emotion/QVEmotionKeyboard.h"
#include "Circle/Emotion/QVEmotionTextView.h"
#include "Core/QVAccount.h"
#include "Core/QVCategory.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/QVUploadStorage.h"
#include "Core/UIImageTLCategory.h"
#include "foundation/Date.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "foundation/Weakly.h"
#include "services/Photos.h"
#include "services/Upload.h"
#include "ui/AlertController.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/FlowLayout.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Nib.h"
#include "ui/Window.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

namespace {

constexpr ui::Color kCountWithinLimit = ui::Color::gray();  // the post's character count within the limit
constexpr ui::Color kCountOverLimit = ui::Color::red();     // that count once past the limit

constexpr double kTextHeight = 150;
constexpr double kToolBarHeight = 44;
// The tag label starts 50 points in from the left, clear of the 26-point emoticon button at x 12,
// and is inset 12 from the right and top; one line is 20 high.
constexpr double kTagsLeft = 50, kTagsRight = 12, kTagsTop = 12, kTagsLineHeight = 20;

// The page's view: the text on top, the photo grid below it, and a bar with the emoticon button
// and the task tags that rides on the keyboard (bottomConstraint).
class QVPulishView : public ui::View {
 public:
  using ui::View::View;
  // Only the constants of these constraints are used: layoutSubviews reads them directly.
  // gridHeight is the photo grid's height, and bottom is how far the keyboard covers the view.
  std::shared_ptr<ui::LayoutConstraint> gridHeight, bottom;
  std::weak_ptr<ui::View> text, grid, bar;
  std::weak_ptr<ui::Label> tags;
  std::vector<std::string> tagPieces;  // "#tn - tgd" each

  // Frames are placed by hand, top to bottom. The bar is the tag label's height plus 12 above and
  // below, never less than 44. One 20-point line gives exactly 44; three lines of 52 give 76.
  void layoutSubviews() override {
    ui::View::layoutSubviews();
    const ui::Rect b = bounds();
    if (auto t = text.lock()) t->setFrame({0, 0, b.width(), kTextHeight});
    if (auto g = grid.lock()) g->setFrame({0, kTextHeight, b.width(), gridHeight ? gridHeight->constant() : 0});
    // Many task tags wrap, and the bar grows upwards to show them all.
    double barHeight = kToolBarHeight;
    if (auto l = tags.lock()) {
      const double w = b.width() - kTagsLeft - kTagsRight;
      // With no pieces, the label keeps the text it was given in setupdefault.
      if (!tagPieces.empty()) l->setText(wrapTags(*l, w));
      // Rounded up and never below one line, so an empty label still holds one line's room.
      const double h = std::max(kTagsLineHeight, std::ceil(l->sizeThatFits({w, 1e9}).height));
      l->setFrame({kTagsLeft, kTagsTop, w, h});
      barHeight = std::max(kToolBarHeight, h + 2 * kTagsTop);
    }
    // The bar's bottom sits at the keyboard's top. With a view height of 667, a keyboard overlap
    // of 260 and a bar of 44, the bar's y is 363.
    if (auto r = bar.lock()) r->setFrame({0, b.height() - (bottom ? bottom->constant() : 0) - barHeight, b.width(), barHeight});
  }

 private:
  // The tags in a row, a line starting anew before a tag that does not fit on the current one:
  // a tag breaks only when it is wider than a whole line.
  std::string wrapTags(const ui::Label& label, double width) const {
    // Measured with unbounded width, so only the given width decides whether a line fits.
    const auto fits = [&](const std::string& line) {
      return ui::textSize(line, label.font(), {1e9, 1e9}).width <= width;
    };
    std::string wrapped, line;
    for (const auto& piece : tagPieces) {
      // The non-empty check puts a tag that is wider than a whole line alone on its own line, and
      // the label's word wrap then breaks it.
      if (!line.empty() && !fits(line + piece)) {
        wrapped += line + "\n";
        line.clear();
      }
      line += piece;
    }
    // The last line gets no trailing newline.
    return wrapped + line;
  }
};

}  // namespace

// Forwards the text view's change and drag callbacks to the page. A plain pointer is enough
// because the page holds this delegate in textDelegate_.
class QVPulishController::TextDelegate : public ui::TextViewDelegate {
 public:
  explicit TextDelegate(QVPulishController* page) : page_(page) {}
  void textViewDidChange(ui::TextView& textView) override { page_->textViewDidChange(textView); }
  void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override { page_->scrollViewWillBeginDragging(scrollView); }

 private:
  QVPulishController* page_;  // owns this delegate
};

// Built at a 375×667 design size. Autoresizing and QVPulishView's layoutSubviews fit it to the
// real screen. If the owner is not a QVPulishController, the view is still built but no outlets or
// button target are set.
std::vector<ui::NibObject> buildPulishPage(ui::Responder* owner) {
  auto* page = dynamic_cast<QVPulishController*>(owner);
  const double W = 375, H = 667;
  auto root = std::make_shared<QVPulishView>(ui::Rect{0, 0, W, H});
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto text = ui::Nib::outlet(std::make_shared<QVEmotionTextView>(ui::Rect{0, 0, W, kTextHeight}), "textView");
  text->setBackgroundColor(ui::Color::white());
  text->setFont(ui::Font::system(15));
  // Text starts where the placeholder is drawn (5, 8); the bottom keeps clear of the counter.
  text->setTextContainerInset({8, 0, 24, 0});
  root->addSubview(text);

  auto layout = std::make_shared<ui::FlowLayout>();
  // The grid starts with no height; applyGridHeight later sets gridHeight's constant from the
  // photo count.
  auto grid = ui::Nib::outlet(std::make_shared<ui::CollectionView>(ui::Rect{0, kTextHeight, W, 0}, layout),
                              "photosCollectionView");
  grid->setBackgroundColor(ui::Color::white());
  root->addSubview(grid);

  auto bar = std::make_shared<ui::View>(ui::Rect{0, H - kToolBarHeight, W, kToolBarHeight});
  bar->setBackgroundColor(QVPalette::kInputBar);
  bar->setAutoresizingMask(ui::FlexibleWidth);
  auto emoticon = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{12, 9, 26, 26}), "emoticonBtn");
  emoticon->setBackgroundImage(ui::Image::named("ic_details_expression"));
  bar->addSubview(emoticon);
  auto tags = ui::Nib::outlet(
      std::make_shared<ui::Label>(ui::Rect{kTagsLeft, kTagsTop, W - kTagsLeft - kTagsRight, kTagsLineHeight}),
      "userTaskInfolabel");
  tags->setFont(ui::Font::system(13));
  // Any number of lines with word wrap, so layoutSubviews can measure the label's full height for
  // the bar.
  tags->setNumberOfLines(0);
  tags->setLineBreakMode(ui::LineBreakMode::WordWrap);
  tags->setTextColor(QVPalette::kAccent);
  bar->addSubview(tags);
  root->addSubview(bar);

  root->text = text;
  root->grid = grid;
  root->bar = bar;
  root->tags = tags;
  // Both constraints start at zero: no grid height and no keyboard overlap.
  root->gridHeight = std::make_shared<ui::LayoutConstraint>(0);
  root->bottom = std::make_shared<ui::LayoutConstraint>(0);
  root->gridHeight->setView(root);
  root->bottom->setView(root);
  if (page) {
    page->textView = text;
    page->photosCollectionView = grid;
    page->userTaskInfolabel = tags;
    page->emoticonButton = emoticon;
    page->collectionViewHeight = root->gridHeight;
    page->bottomConstraint = root->bottom;
    emoticon->addTarget(page, &QVPulishController::emoticonBtn, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

BEXO_NIB(QVPulishController) { return buildPulishPage(owner); }

// ti_ starts as an empty array and selectedPhotos_ as an empty list, so both can be dereferenced
// before any setter runs.
QVPulishController::QVPulishController()
    : ti_(std::make_unique<fnd::Json>(fnd::Json::array())),
      selectedPhotos_(std::make_shared<std::vector<ui::ImagePtr>>()) {
  setTitle("发动态");
}
QVPulishController::~QVPulishController() = default;

// setupdefault reads the tags only once, so they must be set before the view loads for the bar to
// show them.
void QVPulishController::setTi(const fnd::Json& ti) { *ti_ = ti; }
const fnd::Json& QVPulishController::ti() const { return *ti_; }

void QVPulishController::setSelectedPhotos(QVPhotoList photos) {
  // A null list becomes an empty one, so selectedPhotos_ is never null. A list passed in is
  // shared, not copied, so later changes by its other holder show up here.
  selectedPhotos_ = photos ? std::move(photos) : std::make_shared<std::vector<ui::ImagePtr>>();
}

// This overload copies the photos into a new list that nothing else holds.
void QVPulishController::setSelectedPhotos(std::vector<ui::ImagePtr> photos) {
  selectedPhotos_ = std::make_shared<std::vector<ui::ImagePtr>>(std::move(photos));
}

// A non-array gives no pieces. A record with "tn" A and "tgd" B becomes "#A - B".
std::vector<std::string> QVPulishController::tagPieces(const fnd::Json& ti) {
  std::vector<std::string> pieces;
  if (!ti.is_array()) return pieces;
  for (const auto& record : ti) pieces.push_back("#" + fnd::textValue(record, "tn") + " - " + fnd::textValue(record, "tgd"));
  return pieces;
}

// Pieces are joined with no separator; QVPulishView::wrapTags puts the line breaks in during
// layout.
std::string QVPulishController::tagText(const fnd::Json& ti) {
  std::string text;
  for (const auto& piece : tagPieces(ti)) text += piece;
  return text;
}

// Rows are counted with the add cell included, at four cells a row: 3 photos plus the add cell
// fill one row, and 7 fill two. On a 375-point screen, 2 rows give (375−30)/4×2+13 = 185.5.
std::optional<double> QVPulishController::gridHeight(std::size_t photos, double screenWidth) {
  // Past kMaxPhotos there is no height, and applyGridHeight leaves the constant as it is.
  if (photos > std::size_t(kMaxPhotos)) return std::nullopt;
  const int rows = photos <= 3 ? 1 : photos <= 7 ? 2 : 3;
  return (screenWidth - 30) / 4 * rows + 13;
}

void QVPulishController::loadView() { ui::Nib::loadView(*this, "QVPulishController"); }

// The order matters: setupdefault needs the nib outlets, the counter label is placed from the text
// view's frame, and the grid is set up last.
void QVPulishController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setupdefault();
  setuptextView();
  setupPhotoPickerCollectionView();
}

void QVPulishController::setupdefault() {
  auto backButton = std::make_shared<ui::Button>(ui::Rect{0, 0, 9, 18});
  backButton->setIdentifier("backBtn");
  backButton->setImage(ui::Image::named("ic_top_return"), ui::ControlState::Normal);
  backButton->setImage(ui::Image::named("ic_top_return"), ui::ControlState::Highlighted);
  backButton->addTarget(this, &QVPulishController::back, ui::ControlEvents::TouchUpInside);
  navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(backButton));
  // The page must already be held by a shared_ptr when this runs; the publish button captures only
  // a weak pointer to it.
  std::weak_ptr<QVPulishController> weakSelf = std::static_pointer_cast<QVPulishController>(shared_from_this());
  navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
      "发布", ui::BarButtonItemStyle::Plain,
      fnd::weakly(weakSelf, [](const auto& self, ui::BarButtonItem&) { self->publishDynamic(); })));
  view()->setBackgroundColor(QVPalette::kBackground);
  // The label gets the flat text and the view gets the pieces to wrap. setNeedsLayout then lets
  // the bar resize to fit the tags.
  if (auto label = userTaskInfolabel.lock()) label->setText(tagText(*ti_));
  if (auto root = std::dynamic_pointer_cast<QVPulishView>(view())) root->tagPieces = tagPieces(*ti_);
  view()->setNeedsLayout();
  // Applies a height for any photos that were handed in before the view loaded.
  applyGridHeight();
}

void QVPulishController::setuptextView() {
  const double W = ui::Application::screenSize().width;
  auto text = textView.lock();
  if (text) {
    // The delegate is kept in textDelegate_ so that it lives as long as the page.
    textDelegate_ = std::make_shared<TextDelegate>(this);
    text->setDelegate(textDelegate_);
    text->setAlwaysBounceVertical(true);
    text->setPlaceholder("记录改变的点滴、感悟，Bexo陪你一起努力 ~");
  }
  // Falls back to the design height when there is no text view.
  const double textBottom = text ? text->frame().maxY() : kTextHeight;
  // The counter sits in the bottom 20 points of the text area, over the 24-point bottom inset. On
  // a 375-point screen it lands at x 305, y 130.
  lenthLabel = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{W - 70, textBottom - 20, 65, 20}), "lenthLabel");
  lenthLabel->setFont(ui::Font::system(13));
  lenthLabel->setTextColor(kCountWithinLimit);
  lenthLabel->setText("500/500");
  view()->addSubview(lenthLabel);

  std::weak_ptr<QVPulishController> weakSelf = std::static_pointer_cast<QVPulishController>(shared_from_this());
  auto& centre = fnd::NotificationCenter::defaultCenter();
  // The observer tokens are kept in observers_. The keyboard handler captures only a weak pointer
  // to the page.
  observers_.push_back(centre.addObserver(ui::Keyboard::WillChangeFrameNotification,
                                          fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification& n) {
                                            self->keyboardWillChangeFrame(n.userInfo);
                                          })));
  // Keys act only while our text view is the input (another page's input keeps its draft).
  observers_.push_back(centre.addObserver(QVEmotionKeyboard::kDidSelectNotification, [weakSelf](const fnd::Notification& n) {
    auto self = weakSelf.lock();
    auto text = self ? self->textView.lock() : nullptr;
    if (!text || !text->isFirstResponder()) return;
    // An emotion is inserted only if the notice carries one, but the counter is refreshed either
    // way.
    if (const fnd::Json* emotion = fnd::member(n.userInfo, QVEmotionKeyboard::kSelectEmotionKey))
      text->insertEmotion(QVEmotions::fromJson(*emotion));
    self->textViewDidChange(*text);
  }));
  observers_.push_back(centre.addObserver(QVEmotionKeyboard::kDidDeleteNotification, [weakSelf](const fnd::Notification&) {
    auto self = weakSelf.lock();
    auto text = self ? self->textView.lock() : nullptr;
    if (!text || !text->isFirstResponder()) return;
    text->deleteBackward();
    self->textViewDidChange(*text);
  }));
}

void QVPulishController::setupPhotoPickerCollectionView() {
  // Reset to the full allowance; didSelectItemAtIndexPath recomputes it from the photo count
  // before any picker opens.
  leftCount_ = kMaxPhotos;
  auto grid = photosCollectionView.lock();
  if (!grid) return;
  const double W = ui::Application::screenSize().width;
  if (auto flow = std::dynamic_pointer_cast<ui::FlowLayout>(grid->collectionViewLayout())) {
    // Four cells a row with 10-point gaps: on a 375-point screen the side is 76.25, and four cells
    // plus three gaps take 335 of the 341 inside the insets.
    const double side = (W - 30) / 4 - 10;
    flow->setItemSize({side, side});
    flow->setMinimumInteritemSpacing(10);
    flow->setMinimumLineSpacing(10);
    // The add cell stands where the next photo will go, even alone on its row.
    flow->setLineAlignment(ui::FlowLineAlignment::Leading);
  }
  grid->setContentInset({13, 17, 13, 17});
  // Start inside the inset, so the first cell keeps its margin from the page's left edge.
  grid->setContentOffset({-17, -13});
  grid->setDataSource(this);
  grid->setDelegate(this);
  grid->registerClass<QVPhotoPickerCell>(kCellID);
}

void QVPulishController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The navigation bar is made opaque while this page shows, and viewWillDisappear makes it
  // translucent again.
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(false);
  // Re-applies the height and reloads the grid for changes the preview page made to the shared
  // list.
  applyGridHeight();
  if (auto grid = photosCollectionView.lock()) grid->reloadData();
}

void QVPulishController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(true);
}

void QVPulishController::applyGridHeight() {
  const auto height = gridHeight(selectedPhotos_->size(), ui::Application::screenSize().width);
  // Leaves the height as it is when the count is past the limit or the constraint is missing.
  if (height && collectionViewHeight) collectionViewHeight->setConstant(*height);
}

// ---- grid

int QVPulishController::numberOfItemsInSection(ui::CollectionView*, int) {
  const int photos = int(selectedPhotos_->size());
  // The extra cell is the add cell, and it is dropped once the list holds kMaxPhotos.
  return photos == kMaxPhotos ? photos : photos + 1;
}

std::shared_ptr<ui::CollectionViewCell> QVPulishController::cellForItemAtIndexPath(ui::CollectionView* cv,
                                                                                 const ui::IndexPath& ip) {
  auto cell = cv->dequeueReusableCellAs<QVPhotoPickerCell>(kCellID, ip);
  if (!cell) return nullptr;
  const auto& photos = *selectedPhotos_;
  // Rows below the photo count show photos; the row after them shows the album image as the add
  // cell.
  if (std::size_t(ip.row) < photos.size()) {
    cell->imageView()->setImage(photos[std::size_t(ip.row)]);
    cell->setIdentifier("photoCell" + std::to_string(ip.row));
  } else {
    cell->imageView()->setImage(ui::Image::named("ic_fadongtai_album"));
    cell->setIdentifier("addPhotoCell");
  }
  return cell;
}

std::optional<ui::Size> QVPulishController::sizeForItemAtIndexPath(ui::CollectionView*, ui::CollectionViewLayout*,
                                                                   const ui::IndexPath&) {
  // The same side as the flow layout's item size, so both paths give the same cell size.
  const double side = (ui::Application::screenSize().width - 30) / 4 - 10;
  return ui::Size{side, side};
}

void QVPulishController::didSelectItemAtIndexPath(ui::CollectionView* cv, const ui::IndexPath& ip) {
  cv->deselectItemAtIndexPath(ip, false);
  if (auto text = textView.lock()) text->resignFirstResponder();
  const auto picked = selectedPhotos_->size();
  // leftCount_ caps how many photos the album picker may add.
  leftCount_ = kMaxPhotos - int(picked);
  if (picked > std::size_t(kMaxPhotos)) return;
  // A row at or past the photo count is the add cell, which opens the photo-source sheet.
  if (std::size_t(ip.row) >= picked) {
    addCoverViewOfPublishController();
    return;
  }
  auto preview = std::make_shared<QVDelePickerPhotoController>();
  // The preview gets the same shared list. Its block hands back a list that replaces this one,
  // then the grid reloads; the flag is ignored.
  preview->setPhotoArr(selectedPhotos_);
  preview->setCurrentIndex(ip.row);
  std::weak_ptr<QVPulishController> weakSelf = std::static_pointer_cast<QVPulishController>(shared_from_this());
  preview->setReturnNewSelectedPhotoArrBlock(fnd::weakly(weakSelf, [](const auto& self, QVPhotoList photos, bool) {
    self->setSelectedPhotos(std::move(photos));
    if (auto grid = self->photosCollectionView.lock()) grid->reloadData();
  }));
  if (auto nav = navigationController()) nav->pushViewController(preview, true);
}

void QVPulishController::scrollViewWillBeginDragging(ui::ScrollView* scrollView) {
  auto text = textView.lock();
  // Dragging either the text or the grid hides the keyboard.
  if (text && (scrollView == text.get() || scrollView == photosCollectionView.lock().get())) text->resignFirstResponder();
}

// ---- photo sources

void QVPulishController::addCoverViewOfPublishController() {
  // Dims the whole window and stacks 50-point buttons up from the bottom by tag. On a 667-point
  // screen, Cancel is at y 617, the album at 567 and the camera at 517.
  auto* window = ui::Application::shared().keyWindow();
  if (!window) return;
  const ui::Size screen = ui::Application::screenSize();
  customCoverView = std::make_shared<ui::View>(ui::Rect{0, 0, screen.width, screen.height});
  customCoverView->setIdentifier("customCoverView");
  customCoverView->setBackgroundColor(ui::Color::black().withAlpha(0.6f));
  struct Choice {
    int tag;
    const char* title;
  };
  std::vector<Choice> choices = {{0, "取消"}, {1, "手机相册选择"}};
  // Without a camera there is nothing to take a photo with.
  if (svc::Photos::isSourceTypeAvailable(svc::Photos::Source::Camera)) choices.push_back({2, "拍照"});
  for (const Choice& c : choices) {
    auto button = std::make_shared<ui::Button>(ui::Rect{0, screen.height - 50.0 * (c.tag + 1), screen.width, 50});
    button->setTag(c.tag);
    button->setTitle(c.title);
    button->setTitleColor(c.tag == 0 ? ui::Color::white() : QVPalette::kTextPrimary);
    button->setBackgroundColor(c.tag == 0 ? QVPalette::kAccent : ui::Color::white());
    button->setBorderWidth(0.5);
    button->setBorderColor(QVPalette::kSeparator);
    button->addTarget(this, &QVPulishController::portraitBtnClick, ui::ControlEvents::TouchUpInside);
    customCoverView->addSubview(button);
  }
  window->addSubview(customCoverView);
}

void QVPulishController::portraitBtnClick(ui::Button* sender) {
  // The sheet is removed on every tap, Cancel included; only tags 1 and 2 do anything further.
  if (customCoverView) customCoverView->removeFromSuperview();
  customCoverView.reset();
  if (!sender) return;
  const int tag = sender->tag();
  std::weak_ptr<QVPulishController> weakSelf = std::static_pointer_cast<QVPulishController>(shared_from_this());
  // The chosen source opens on the main queue after this tap returns.
  fnd::dispatchMain(fnd::weakly(weakSelf, [tag](const auto& self) {
    if (tag == 2) {
      // The camera is checked again before the picker is made.
      if (!svc::ImagePickerController::isSourceTypeAvailable(svc::Photos::Source::Camera)) return;
      auto picker = std::make_shared<svc::ImagePickerController>();
      picker->setSourceType(svc::Photos::Source::Camera);
      picker->setAllowsEditing(true);
      // This page becomes the delegate, so didFinishPickingMedia and didCancel receive the result.
      picker->setDelegate(self);
      self->presentViewController(picker, true);
    } else if (tag == 1) {
      self->pickPhotoButtonClick();
    }
  }));
}

void QVPulishController::pickPhotoButtonClick() {
  // Limited to leftCount_. The picked photos are appended by
  // imagePickerControllerDidFinishPickingPhotos; this handle only re-applies the grid height.
  auto picker = std::make_shared<ui::PhotoPickerController>(leftCount_, this);
  picker->setAllowPickingOriginalPhoto(false);
  std::weak_ptr<QVPulishController> weakSelf = std::static_pointer_cast<QVPulishController>(shared_from_this());
  picker->setDidFinishPickingPhotosHandle(
      fnd::weakly(weakSelf, [](const auto& self, const std::vector<ui::ImagePtr>&, bool) { self->applyGridHeight(); }));
  presentViewController(picker, true);
}

void QVPulishController::imagePickerControllerDidFinishPickingPhotos(ui::PhotoPickerController&,
                                                                     const std::vector<ui::ImagePtr>& photos) {
  // Appends to the shared list, so a preview page holding it sees the new photos too.
  selectedPhotos_->insert(selectedPhotos_->end(), photos.begin(), photos.end());
  if (auto grid = photosCollectionView.lock()) grid->reloadData();
}

void QVPulishController::didFinishPickingMedia(svc::ImagePickerController* picker, const svc::ImagePickerInfo& info) {
  if (!picker) return;
  const bool fromCamera = picker->sourceType() == svc::Photos::Source::Camera;
  // The edited image is used if there is one, otherwise the original.
  const ui::ImagePtr photo = info.editedImage ? info.editedImage : info.originalImage;
  std::weak_ptr<QVPulishController> weakSelf = std::static_pointer_cast<QVPulishController>(shared_from_this());
  picker->dismissViewController(true, fnd::weakly(weakSelf, [fromCamera, photo](const auto& self) {
    // Only camera photos are added here, after the picker closes. They are also saved to the photo
    // album.
    if (!fromCamera || !photo) return;
    svc::saveImageToPhotosAlbum(photo);
    self->selectedPhotos_->push_back(photo);
    if (auto grid = self->photosCollectionView.lock()) grid->reloadData();
    self->applyGridHeight();
  }));
}

void QVPulishController::didCancel(svc::ImagePickerController* picker) {
  if (picker) picker->dismissViewController(true);
}

// ---- text, emoticons, keyboard

std::string QVPulishController::plainText() const {
  auto text = textView.lock();
  return text ? text->text() : std::string();
}

// Counted in UTF-16 units, so a character outside the Basic Multilingual Plane counts as 2.
std::size_t QVPulishController::textLength() const { return fnd::utf16Length(plainText()); }

void QVPulishController::textViewDidChange(ui::TextView&) {
  const std::size_t length = textLength();
  if (!lenthLabel) return;
  // The counter shows what is left: 120 units give "380/500". Past the limit only its colour
  // changes to red.
  if (length <= kMaxLength) {
    lenthLabel->setTextColor(kCountWithinLimit);
    lenthLabel->setText(std::to_string(kMaxLength - length) + "/500");
  } else {
    lenthLabel->setTextColor(kCountOverLimit);
  }
}

void QVPulishController::emoticonBtn(ui::Button* sender) {
  auto text = textView.lock();
  if (!text) return;
  // Switches between the system keyboard and the emoticon keyboard, which is made once and reused.
  if (text->inputView()) {
    text->setInputView(nullptr);
    if (sender) sender->setBackgroundImage(ui::Image::named("ic_details_expression"));
  } else {
    if (!emoticonKeyboard_)
      emoticonKeyboard_ = std::make_shared<QVEmotionKeyboard>(
          ui::Rect{0, 0, ui::Application::screenSize().width, QVEmotionKeyboard::kHeight});
    text->setInputView(emoticonKeyboard_);
    if (sender) sender->setBackgroundImage(ui::Image::named("ic_details_keyboard"));
  }
  // swapping_ makes keyboardWillChangeFrame ignore the hide that this resign causes, so the bar
  // does not drop.
  swapping_ = true;
  text->resignFirstResponder();
  swapping_ = false;
  std::weak_ptr<QVEmotionTextView> weakText = text;
  // After 0.1 s the text view takes focus again, which shows the new input view.
  fnd::dispatchAfter(0.1, fnd::weakly(weakText, [](const auto& t) { t->becomeFirstResponder(); }));
}

void QVPulishController::keyboardWillChangeFrame(const fnd::Json& userInfo) {
  // The overlap is the screen height minus the keyboard's top, never less than 0. With H 667 and a
  // keyboard top at 407 it is 260; a keyboard top at 667 gives 0.
  if (swapping_ || !bottomConstraint) return;
  const double H = ui::Application::screenSize().height;
  const ui::Rect end = ui::Keyboard::frameFromUserInfo(userInfo, ui::Keyboard::kFrameEndKey);
  bottomConstraint->setConstant(std::max(0.0, H - end.y()));
  double duration = 0;
  // A missing or non-numeric duration moves the bar without animation.
  if (const fnd::Json* d = fnd::member(userInfo, ui::Keyboard::kDurationKey); d && d->is_number())
    duration = d->get<double>();
  std::weak_ptr<ui::View> weakView = view();
  // layoutIfNeeded runs QVPulishView::layoutSubviews, which reads bottom's new constant.
  ui::animate(duration, fnd::weakly(weakView, &ui::View::layoutIfNeeded));
}

// ---- leaving

void QVPulishController::back() {
  // Nothing written, nothing to lose: no question.
  if (plainText().empty() && selectedPhotos_->empty()) {
    if (auto nav = navigationController()) nav->popViewController(true);
    return;
  }
  // The page is popped only when the user confirms.
  auto alert = std::make_shared<ui::AlertController>("", "确定要退出编辑吗？");
  alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
  std::weak_ptr<QVPulishController> weakSelf = std::static_pointer_cast<QVPulishController>(shared_from_this());
  alert->addAction(ui::AlertAction::make("确定", ui::AlertActionStyle::Default, [weakSelf](ui::AlertAction&) {
    auto self = weakSelf.lock();
    if (auto nav = self ? self->navigationController() : nullptr) nav->popViewController(true);
  }));
  presentViewController(alert, true);
}

// ---- publishing

void QVPulishController::publishDynamic() {
  // publishing_ blocks repeat taps until an attempt fails.
  if (publishing_) return;
  if (auto text = textView.lock()) text->resignFirstResponder();
  const auto& photos = *selectedPhotos_;
  // Both checks come before any upload: a refused text costs no traffic.
  if (plainText().empty() && photos.empty()) {
    ui::ProgressHUD::showInfo("发布内容不能为空！", ui::ProgressHUDMaskType::Black);
    return;
  }
  if (textLength() > kMaxLength) {
    ui::ProgressHUD::showInfo("最多可输入500字", ui::ProgressHUDMaskType::Black);
    return;
  }
  publishing_ = true;
  // Every callback is tagged with this number; a callback whose number no longer matches is
  // ignored.
  const std::size_t attempt = ++attempt_;
  // Drops the uploaders of any earlier attempt.
  uploaders_.clear();
  // A post with text only clears all upload state and posts with an empty images string.
  if (photos.empty()) {
    uploadingPhotos_.clear();
    compressArray_.clear();
    urlStrMArr_.clear();
    saveKeys_.clear();
    publishImage(attempt);
    return;
  }
  ui::GifIndicator::show();
  // The photos of a failed attempt keep their keys: those stored already are not sent again, the
  // others go again under the key chosen for them (a lost reply may have stored one there), so
  // the retry is the same submission as the post the server may have kept.
  if (photos != uploadingPhotos_ || compressArray_.empty()) {
    uploadingPhotos_ = photos;
    compressArray_.clear();
    urlStrMArr_.clear();
    saveKeys_.clear();
    for (const auto& photo : photos) {
      // Each photo is scaled to at most 1080 on its longer side and saved as JPEG at quality 0.5.
      // Photos that fail are skipped, so the indexes below refer to compressArray_, not to photos.
      auto scaled = UIImageTLCategory::scaleImageToMaxWidthOrHeight(photo, 1080);
      if (!scaled) continue;
      const auto jpeg = scaled->jpegData(0.5);
      if (!jpeg.empty()) compressArray_.emplace_back(jpeg.begin(), jpeg.end());
    }
    // If nothing compressed, the attempt fails; clearing uploadingPhotos_ makes the next attempt
    // compress again.
    if (compressArray_.empty()) {
      uploadingPhotos_.clear();
      publishFailed(attempt, "发布失败");
      return;
    }
    // One empty URL slot for each compressed photo.
    urlStrMArr_.resize(compressArray_.size());
    auto account = QVAccount::accountFromSandBox();
    // A user id of 0 is used when no account is saved.
    const int64_t userID = account ? account->user_id : 0;
    for (std::size_t i = 0; i < compressArray_.size(); ++i)
      saveKeys_.push_back(QVUploadSaveKey(userID, fnd::now(), "jpg"));  // the photos go as JPEG
    // A new photo set: uploads from the previous set are dropped in photoUploaded.
    ++photoSet_;
  }
  const std::size_t photoSet = photoSet_;
  // Every photo was stored by an earlier attempt, so the post goes out straight away.
  if (allPhotosStored()) {
    publishImage(attempt);
    return;
  }
  std::weak_ptr<QVPulishController> weakSelf = std::static_pointer_cast<QVPulishController>(shared_from_this());
  for (std::size_t i = 0; i < compressArray_.size(); ++i) {
    // Photos that are already stored are skipped.
    if (urlStrMArr_[i]) continue;
    svc::UploadConfig::setBucket(kQVUploadBucket);
    svc::UploadConfig::setFormSecret(kQVUploadFormSecret);
    svc::UploadConfig::setToken(QVAccount::currentToken());  // the service stores for signed-in users only
    // One uploader a photo: its callbacks then know which grid place the path belongs to.
    auto uploader = svc::Uploader::create();
    uploader->setSuccessBlock(fnd::weakly(
        weakSelf, [photoSet, i](const auto& self, const svc::UploadResponse&, const fnd::Json& reply) {
          self->photoUploaded(photoSet, i, reply);
        }));
    // The failure handler logs and passes on the session status even after the page has gone.
    uploader->setFailureBlock([weakSelf, attempt, photoSet, i](const svc::UploadError& error) {
      fnd::log("error -- 上传失败回调 " + error.message);
      if (auto self = weakSelf.lock()) self->uploadFailed(attempt, photoSet, i);
      QVHTTPSessionManager::handleSessionStatus(error.status);
    });
    // Kept in uploaders_ so the uploader stays alive until the upload ends or the attempt fails.
    uploaders_.push_back(uploader);
    uploader->upload(compressArray_[i], saveKeys_[i]);
  }
}

// A photo stored by an earlier attempt of the same photos counts too: it lies under the same key.
// Whichever reply stores the last photo starts the running attempt's post, an earlier attempt's
// included: the retry's own upload of that photo then finds it stored and stops there.
void QVPulishController::photoUploaded(std::size_t photoSet, std::size_t index, const fnd::Json& reply) {
  // Replies from another photo set, with an out-of-range index, or for a photo already stored are
  // ignored.
  if (photoSet != photoSet_ || index >= urlStrMArr_.size() || urlStrMArr_[index]) return;
  urlStrMArr_[index] = fnd::textValue(reply, "url");
  // After a failure publishing_ is false, so a late reply only records its URL for the next
  // attempt.
  if (publishing_ && allPhotosStored()) publishImage(attempt_);
}

bool QVPulishController::allPhotosStored() const {
  // True for an empty list; the photo path only reaches this with at least one compressed photo.
  return std::all_of(urlStrMArr_.begin(), urlStrMArr_.end(), [](const auto& url) { return url.has_value(); });
}

// A photo an earlier attempt's upload has stored meanwhile needs this upload no more.
void QVPulishController::uploadFailed(std::size_t attempt, std::size_t photoSet, std::size_t index) {
  // Failures from an attempt that is no longer current are ignored.
  if (attempt != attempt_) return;
  if (photoSet == photoSet_ && index < urlStrMArr_.size() && urlStrMArr_[index]) return;
  publishFailed(attempt, "发布失败");
}

void QVPulishController::publishImage(std::size_t attempt) {
  if (attempt != attempt_) return;
  auto text = textView.lock();
  if (text) text->resignFirstResponder();
  std::string images;
  // The URLs are joined in grid order with commas: a and b give "a,b".
  for (const auto& url : urlStrMArr_) images += (images.empty() ? "" : ",") + url.value_or("");
  // Tags that are not an array are sent as an empty array.
  const fnd::Json taskInfo = ti_->is_array() ? *ti_ : fnd::Json::array();
  fnd::Json params = {{"token", QVAccount::currentToken()},
                      {"circle_id", circle_id_},
                      {"task_info", QVCategory::objectTojsonString(taskInfo).value_or("[]")},
                      {"message", text ? text->fullTextView() : std::string()},
                      {"images", images}};
  // "from" is sent only when publishFrom_ is 0.
  if (publishFrom_ == 0) params["from"] = "1";
  ui::GifIndicator::dismiss();

  std::weak_ptr<QVPulishController> weakSelf = std::static_pointer_cast<QVPulishController>(shared_from_this());
  QVHTTPSessionManager::POSTWithPath(
      kMessagePath, params, true, true, true,
      fnd::weakly(weakSelf, [attempt](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->postPublished(attempt, reply);
      }),
      fnd::weakly(weakSelf, [attempt](const auto& self, const net::TaskPtr&, const net::Error&) {
        self->publishFailed(attempt, "发布失败");
      }));
}

void QVPulishController::postPublished(std::size_t attempt, const fnd::Json& reply) {
  if (attempt != attempt_) return;
  // A non-zero status fails the attempt with the server's message, or "发布失败" if the message is
  // empty.
  if (QVReplyStatus::status(reply) != 0) {
    const std::string msg = QVReplyStatus::message(reply);
    publishFailed(attempt, msg.empty() ? "发布失败" : msg);
    return;
  }
  ui::GifIndicator::dismiss();
  if (detailVCBlock_) detailVCBlock_();
  const fnd::Json* coin = fnd::member(QVReplyStatus::result(reply), "coin");
  // A non-zero coin reward shows the coin popup, which pops the page itself; otherwise a success
  // notice shows and the page pops.
  if (coin && fnd::intValue(*coin) != 0) {
    showCoinPopup(fnd::textValue(*coin));
    return;
  }
  ui::ProgressHUD::showSuccess("发布成功", ui::ProgressHUDMaskType::Black);
  if (auto nav = navigationController()) nav->popViewController(true);
}

void QVPulishController::showCoinPopup(const std::string& coin) {
  auto* window = ui::Application::shared().keyWindow();
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  auto cover = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  cover->setIdentifier("coinCoverView");
  cover->setBackgroundColor(ui::Color::black().withAlpha(0.6f));
  // Sizes are fractions of the screen. On a 375×667 screen the image sits at y 160.08 and the
  // label about 180 points down inside it.
  auto image = std::make_shared<ui::ImageView>(ui::Rect{0.15 * W, 0.24 * H, 0.7 * W, 0.35 * H});
  image->setImage(ui::Image::named("ic_popup "));
  auto label = std::make_shared<ui::Label>(ui::Rect{0, 0.27 * H, 0.7 * W, 40});
  label->setText("每日首次发布动态 +" + coin + " 金币");
  label->setFont(ui::Font::system(16));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTextColor(QVPalette::kTextOnFill);
  image->addSubview(label);
  cover->addSubview(image);
  if (window) window->addSubview(cover);
  std::weak_ptr<ui::NavigationController> weakNav = navigationController();
  // The cover is held strongly, so it is removed even if the page has gone. The pop follows 0.25 s
  // later.
  fnd::dispatchAfter(1.5, [cover, weakNav] {
    cover->removeFromSuperview();
    fnd::dispatchAfter(0.25, fnd::weakly(weakNav, [](const auto& nav) { nav->popViewController(true); }));
  });
}

void QVPulishController::publishFailed(std::size_t attempt, const std::string& message) {
  // Only the current attempt can fail, so a run of failing uploads shows one error.
  if (attempt != attempt_) return;
  // Later callbacks of this attempt (other uploads) are dropped.
  ++attempt_;
  // Dropping the uploaders and clearing publishing_ lets the user try again; stored URLs and keys
  // are kept for that retry.
  uploaders_.clear();
  publishing_ = false;
  ui::GifIndicator::dismiss();
  ui::ProgressHUD::showError(message, ui::ProgressHUDMaskType::Black);
}
