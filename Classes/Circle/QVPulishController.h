#pragma once
// The circle's compose page ("发动态"). For now the least its openers need: it takes the circle,
// the task-info records (shown as the tag line), where it was opened from, the pictures and a
// completion block, and "发布" uploads the pictures to the image storage and posts the message.
// The emoticons, the photo grid's editing and the coin pop-up come with the circle.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Json.h"
#include "ui/Image.h"
#include "ui/ViewController.h"

namespace svc {
class Uploader;
}
namespace ui {
class TextField;
}

// A list of pictures shared between an opener and the page: what one adds the other sees.
using QVPhotoList = std::shared_ptr<std::vector<ui::ImagePtr>>;

class QVPulishController : public ui::ViewController {
 public:
  static constexpr const char* kMessagePath = "/rest/3.0/message/";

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
  // Run once after a post the server took, before "发布成功".
  void detailVCMethod(std::function<void()> block) { detailVCBlock_ = std::move(block); }

  // "#tn - tgd" of every record, in order.
  static std::string tagText(const fnd::Json& ti);
  // Where a picture is stored: "/u/<md5 prefix>/<user id>/m/<yyyyMM>/<yyyyMMddHHmmssSSS>.png".
  static std::string getSaveKeyWith(int64_t userID, double date);

  std::shared_ptr<ui::TextField> textView;

  void viewDidLoad() override;
  // "发布": the pictures first, then the post.
  void publishDynamic();

 private:
  void photoUploaded(const fnd::Json& reply);
  void publishImage();
  void finish(bool published);

  int64_t circle_id_ = 0;
  std::unique_ptr<fnd::Json> ti_;
  int publishFrom_ = 1;
  QVPhotoList selectedPhotos_;
  std::function<void()> detailVCBlock_;
  std::vector<std::string> urlStrMArr_;
  std::size_t expectedUploads_ = 0;
  std::shared_ptr<svc::Uploader> uploader_;
};
