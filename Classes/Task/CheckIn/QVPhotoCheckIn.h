#pragma once
// The road the meals and fruit panels share for a check-in by photo: the task's hand-off fields
// and task-info record, the profile gate, the camera, and the compose page that posts the photo
// (the post is the check-in). Each panel owns one and names its members after itself
// (mealsCircleID(), fruitSelectedPhotos(), …).
//
//   checkIn_->setTask(model);                                  // the panel's model setter
//   checkIn_->callCamera(*this, /*editing=*/true, makeBlock);  // the camera image's tap
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Circle/QVCircleEntry.h"
#include "Task/Home/QVTaskUserModel.h"
#include "foundation/Json.h"
#include "services/ImagePicker.h"

namespace ui {
class NavigationController;
class View;
}  // namespace ui

class QVPhotoCheckIn : public svc::ImagePickerDelegate, public std::enable_shared_from_this<QVPhotoCheckIn> {
 public:
  QVPhotoCheckIn();

  // Copies the hand-off fields and builds the task-info record {"tid", "tn", "tgid", "tgd"}; the
  // list handed to the compose page holds that one record, whatever was set before.
  void setTask(const QVTaskUserModel& model);

  int circleID() const { return circleID_; }
  int taskID() const { return taskID_; }
  int targetID() const { return targetID_; }
  const std::string& taskName() const { return taskName_; }
  const std::string& targetDesc() const { return targetDesc_; }
  const std::string& targetValue() const { return targetValue_; }
  const fnd::Json& dictM() const { return dictM_; }
  const fnd::Json& arrayM() const { return arrayM_; }
  // Every photo taken with this panel, never emptied; the compose page gets this list itself.
  const QVPhotoList& selectedPhotos() const { return selectedPhotos_; }

  // Makes the block the compose page runs after its post went out; asked when a photo is taken,
  // so the panel need not keep a block that holds it.
  using BlockMaker = std::function<std::function<void()>()>;

  // The camera image's tap: the profile alert while the profile is incomplete, nothing without a
  // camera, else the camera on the panel's navigation controller. `editing` frames the photo
  // and hands over the framed one.
  void callCamera(ui::View& panel, bool editing, BlockMaker completion);

  void didFinishPickingMedia(svc::ImagePickerController* picker, const svc::ImagePickerInfo& info) override;

  // Whether now lies in [from, to) of today, device calendar and zone; hour 24 is the next
  // midnight.
  static bool isBetweenFromHour(int fromHour, int fromMin, int toHour, int toMin);
  // Today "yyyyMMdd", device calendar and zone.
  static std::string today();

 private:
  void showProfileAlert(const std::shared_ptr<ui::ViewController>& nav);
  void pushCompose(const ui::ImagePtr& photo, bool fromCamera, std::function<void()> block);

  int circleID_ = 0;
  int taskID_ = 0;
  int targetID_ = 0;
  std::string taskName_, targetDesc_, targetValue_;
  fnd::Json dictM_;
  fnd::Json arrayM_;
  QVPhotoList selectedPhotos_;
  // Where the camera was opened, and so where the compose page goes.
  std::weak_ptr<ui::NavigationController> nav_;
  bool editing_ = false;
  BlockMaker completion_;
};
