#pragma once
// The compose page ("发动态"): a text of at most 500 characters with inline emoticons, up to 9
// photos and the tags of the user's tasks, posted to a circle. "发布" checks the text first,
// then uploads the photos to the image storage (all at once, one uploader each, so their paths
// keep the grid's order) and posts the message; only a status-0 reply counts as published.
// A failed upload or post stays on the page with the text and photos; its retry with the same
// photos uploads only those not stored yet, each under the key chosen for it first. Laid out by its
// interface file ("QVPulishController").
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Circle/Compose/QVPhotoList.h"
#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "services/ImagePicker.h"
#include "ui/CollectionView.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"
#include "widgets/PhotoPicker.h"

namespace svc {
class Uploader;
}
namespace ui {
class Button;
class Label;
class LayoutConstraint;
class TextView;
}  // namespace ui
class QVEmotionKeyboard;
class QVEmotionTextView;

class QVPulishController : public ui::ViewController,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegateFlowLayout,
                           public svc::ImagePickerDelegate,
                           public ui::PhotoPickerDelegate {
 public:
  static constexpr const char* kMessagePath = "/rest/3.0/message/";
  static constexpr std::size_t kMaxLength = 500;
  static constexpr int kMaxPhotos = 9;
  static constexpr const char* kCellID = "PhotoPickerCell";

  QVPulishController();
  ~QVPulishController() override;

  void setCircle_id(int64_t circleID) { circle_id_ = circleID; }
  int64_t circle_id() const { return circle_id_; }
  // The array of task-info records {"tid", "tn", "tgid", "tgd"}.
  void setTi(const fnd::Json& ti);
  const fnd::Json& ti() const;
  // 0: a photo check-in (the post then counts for the tasks of `ti`); any other value: another entry.
  void setPublishFrom(int from) { publishFrom_ = from; }
  int publishFrom() const { return publishFrom_; }
  // The opener's list itself, not a copy.
  void setSelectedPhotos(QVPhotoList photos);
  // A list of the page's own.
  void setSelectedPhotos(std::vector<ui::ImagePtr> photos);
  const std::vector<ui::ImagePtr>& selectedPhotos() const { return *selectedPhotos_; }
  const QVPhotoList& selectedPhotoList() const { return selectedPhotos_; }
  // Run once after a post the server took, before the coin popup or "发布成功".
  void detailVCMethod(std::function<void()> block) { detailVCBlock_ = std::move(block); }

  // "#tn - tgd" of every record, in order.
  static std::string tagText(const fnd::Json& ti);
  // One "#tn - tgd" a record: the label wraps between them.
  static std::vector<std::string> tagPieces(const fnd::Json& ti);
  // The grid's height for `photos` picked photos (nullopt above 9: left as it is).
  static std::optional<double> gridHeight(std::size_t photos, double screenWidth);

  int leftCount() const { return leftCount_; }
  bool isPublishing() const { return publishing_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // "发布".
  void publishDynamic();
  void back();
  void emoticonBtn(ui::Button* sender);
  void portraitBtnClick(ui::Button* sender);

  // Grid.
  int numberOfItemsInSection(ui::CollectionView*, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView*, const ui::IndexPath&) override;
  void didSelectItemAtIndexPath(ui::CollectionView*, const ui::IndexPath&) override;
  std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView*, ui::CollectionViewLayout*,
                                                 const ui::IndexPath&) override;
  void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;
  // Text.
  void textViewDidChange(ui::TextView& textView);
  // Camera and album.
  void didFinishPickingMedia(svc::ImagePickerController* picker, const svc::ImagePickerInfo& info) override;
  void didCancel(svc::ImagePickerController* picker) override;
  void imagePickerControllerDidFinishPickingPhotos(ui::PhotoPickerController& picker,
                                                   const std::vector<ui::ImagePtr>& photos) override;

 private:
  friend std::vector<ui::NibObject> buildPulishPage(ui::Responder* owner);

  // Outlets of the interface file.
  std::weak_ptr<QVEmotionTextView> textView;
  std::weak_ptr<ui::Label> userTaskInfolabel;
  std::weak_ptr<ui::CollectionView> photosCollectionView;
  std::weak_ptr<ui::Button> emoticonButton;
  std::shared_ptr<ui::LayoutConstraint> collectionViewHeight;
  std::shared_ptr<ui::LayoutConstraint> bottomConstraint;
  // The text's count, and the photo source sheet on the key window while it shows.
  std::shared_ptr<ui::Label> lenthLabel;
  std::shared_ptr<ui::View> customCoverView;

  void setupdefault();
  void setuptextView();
  void setupPhotoPickerCollectionView();
  void applyGridHeight();
  void addCoverViewOfPublishController();
  void pickPhotoButtonClick();
  void keyboardWillChangeFrame(const fnd::Json& userInfo);
  std::size_t textLength() const;
  std::string plainText() const;
  void photoUploaded(std::size_t photoSet, std::size_t index, const fnd::Json& reply);
  bool allPhotosStored() const;
  void uploadFailed(std::size_t attempt, std::size_t photoSet, std::size_t index);
  void publishImage(std::size_t attempt);
  void postPublished(std::size_t attempt, const fnd::Json& reply);
  void publishFailed(std::size_t attempt, const std::string& message);
  void showCoinPopup(const std::string& coin);

  int64_t circle_id_ = 0;
  std::unique_ptr<fnd::Json> ti_;
  int publishFrom_ = 1;
  QVPhotoList selectedPhotos_;
  std::function<void()> detailVCBlock_;
  int leftCount_ = kMaxPhotos;
  bool swapping_ = false;
  std::shared_ptr<QVEmotionKeyboard> emoticonKeyboard_;
  std::vector<fnd::NotificationCenter::Token> observers_;
  // The text view's delegate, passing its calls on (the page already is a scroll delegate).
  class TextDelegate;
  std::shared_ptr<TextDelegate> textDelegate_;

  // One publish attempt at a time; a new attempt's number drops the failures and the post's replies
  // of earlier ones (their stored photos still count).
  bool publishing_ = false;
  std::size_t attempt_ = 0;
  std::vector<std::string> compressArray_;
  std::vector<std::optional<std::string>> urlStrMArr_;
  std::vector<ui::ImagePtr> uploadingPhotos_;  // the photos compressArray_ and saveKeys_ are of
  std::vector<std::string> saveKeys_;          // each photo's key, kept for the retries
  std::size_t photoSet_ = 0;  // counts the photo sets compressArray_ has held
  std::vector<std::shared_ptr<svc::Uploader>> uploaders_;
};
