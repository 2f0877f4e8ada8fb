/*
 * Builds the camera and replacement pictures and opens the camera through the panel's
 * QVPhotoCheckIn, handing it a block maker that asks the live panel for its posted block.
 */
#include "Task/CheckIn/QVPhotoPanel.h"

void QVPhotoPanel::addPictures(const Pictures& pictures, std::weak_ptr<ui::ImageView>& camera,
                               std::weak_ptr<ui::ImageView>& other) {
  // The first pass makes the shown camera picture and the second the hidden one, both 72×72 at x =
  // 375/2 − 36 = 151.5. The flexible side margins keep them centred when the width changes.
  for (bool hidden : {false, true}) {
    auto picture = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{kNibWidth / 2 - 36, 44, 72, 72}),
                                   hidden ? pictures.otherOutlet : pictures.cameraOutlet);
    picture->setImage(ui::Image::named(hidden ? pictures.otherImage : pictures.cameraImage));
    picture->setHidden(hidden);
    picture->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    addSubview(picture);
    (hidden ? other : camera) = picture;
  }
}

void QVPhotoPanel::openCamera(bool editing) {
  // The maker holds the panel weakly; if the panel is gone when a photo is taken, the compose page
  // gets no block.
  std::weak_ptr<QVPhotoPanel> weakSelf = std::static_pointer_cast<QVPhotoPanel>(shared_from_this());
  checkIn_->callCamera(*this, editing, [weakSelf]() -> std::function<void()> {
    auto self = weakSelf.lock();
    return self ? self->photoPostedBlock() : nullptr;
  });
}
