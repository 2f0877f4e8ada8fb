/*
 * Carries a photo check-in from the panel's tap to the compose page. setTask stores the hand-off
 * fields and the one-record task list. callCamera gates on the profile and camera, then stores the
 * navigation controller, editing flag and block maker that the picker callback reads later.
 * didFinishPickingMedia asks for the block, dismisses the picker, and pushes the compose page with
 * the shared photo list.
 */
#include "Task/CheckIn/QVPhotoCheckIn.h"

#include <nlohmann/json.hpp>

#include "Core/UIViewExtension.h"
#include "Mine/QVMineEntry.h"
#include "foundation/Date.h"
#include "ui/AlertController.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

// The photo list is one shared vector for the object's life; later appends reach any compose page
// that already holds it.
QVPhotoCheckIn::QVPhotoCheckIn()
    : dictM_(fnd::Json::object()),
      arrayM_(fnd::Json::array()),
      selectedPhotos_(std::make_shared<std::vector<ui::ImagePtr>>()) {}

void QVPhotoCheckIn::setTask(const QVTaskUserModel& model) {
  circleID_ = int(model.circle_id);
  taskID_ = int(model.task_id);
  targetID_ = int(model.target_id);
  taskName_ = model.task_name;
  targetDesc_ = model.target_desc;
  targetValue_ = model.target_value;
  // Each call rebuilds the record from the new fields and replaces the list, so an earlier task's
  // record never stays behind.
  dictM_ = {{"tid", taskID_}, {"tn", taskName_}, {"tgid", targetID_}, {"tgd", targetDesc_}};
  arrayM_ = fnd::Json::array({dictM_});
}

// Nothing is stored unless the camera actually opens, so a refused call leaves the previous
// navigation controller and block maker in place.
void QVPhotoCheckIn::callCamera(ui::View& panel, bool editing, BlockMaker completion) {
  auto nav = UIViewExtension::getCurrentNavController(panel);
  if (QVNeedsProfile()) {
    showProfileAlert(nav);
    return;
  }
  if (!svc::ImagePickerController::isSourceTypeAvailable(svc::Photos::Source::Camera) || !nav) return;
  nav_ = nav;
  editing_ = editing;
  completion_ = std::move(completion);
  auto picker = std::make_shared<svc::ImagePickerController>();
  picker->setSourceType(svc::Photos::Source::Camera);
  picker->setAllowsEditing(editing);
  // weak_from_this needs this object to be owned by a shared_ptr, which the panel's make_shared
  // member provides.
  picker->setDelegate(weak_from_this());
  nav->presentViewController(picker, true, [] {});
}

void QVPhotoCheckIn::showProfileAlert(const std::shared_ptr<ui::ViewController>& nav) {
  if (!nav) return;
  auto alert = std::make_shared<ui::AlertController>("", "亲，您还未完善个人资料，完善后就可以拍照了~",
                                                     ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
  std::weak_ptr<ui::ViewController> weakNav = nav;
  // The action holds the controller weakly and pushes the profile page only if the controller
  // still lives and is a navigation controller.
  alert->addAction(ui::AlertAction::make("去完善", ui::AlertActionStyle::Default, [weakNav](auto&) {
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(weakNav.lock());
    if (!nav) return;
    nav->pushViewController(QVMakeProfilePage(), true);
  }));
  nav->presentViewController(alert, true);
}

void QVPhotoCheckIn::didFinishPickingMedia(svc::ImagePickerController* picker, const svc::ImagePickerInfo& info) {
  // The editing flag saved by callCamera picks the framed image over the original.
  const ui::ImagePtr photo = editing_ ? info.editedImage : info.originalImage;
  const bool fromCamera = picker->sourceType() == svc::Photos::Source::Camera;
  // The dismissal brings the task page back into view, whose reply may replace the panel before
  // the dismissal ends: the block is made while the panel surely lives, and the compose page goes
  // on the controller the camera was opened on.
  auto block = completion_ ? completion_() : nullptr;
  // The strong reference keeps this object alive until the dismissal's completion runs
  // pushCompose.
  auto self = shared_from_this();
  picker->dismissViewController(true, [self, photo, fromCamera, block = std::move(block)] {
    self->pushCompose(photo, fromCamera, block);
  });
}

void QVPhotoCheckIn::pushCompose(const ui::ImagePtr& photo, bool fromCamera, std::function<void()> block) {
  // Only a camera photo that is not null is saved to the album and appended; the list only grows.
  if (fromCamera && photo) {
    svc::saveImageToPhotosAlbum(photo);
    selectedPhotos_->push_back(photo);
  }
  auto nav = nav_.lock();
  // If the camera's controller is gone, the photo is still saved, but no compose page is pushed.
  if (!nav) return;
  nav->pushViewController(QVMakeCompose(circleID_, arrayM_, 0, selectedPhotos_, std::move(block)), true);
}

bool QVPhotoCheckIn::isBetweenFromHour(int fromHour, int fromMin, int toHour, int toMin) {
  const fnd::Date now = fnd::now();
  const fnd::Date midnight = fnd::startOfDay(now);
  // An hour of 24 or more moves to a later day: (24, 0) becomes the next midnight and (25, 30)
  // becomes 1:30 tomorrow. If makeDate fails, that day's midnight is used.
  auto at = [&](int hour, int minute) -> fnd::Date {
    const fnd::Date day = hour >= 24 ? fnd::addDays(midnight, hour / 24) : midnight;
    const auto c = fnd::dateComponents(day);
    return fnd::makeDate(c.year, c.month, c.day, hour % 24, minute).value_or(day);
  };
  // The interval is half-open, so for 6:00–9:00 a time of 9:00 exactly is outside it.
  return at(fromHour, fromMin) <= now && now < at(toHour, toMin);
}

std::string QVPhotoCheckIn::today() { return fnd::formatDate(fnd::now(), "yyyyMMdd"); }
