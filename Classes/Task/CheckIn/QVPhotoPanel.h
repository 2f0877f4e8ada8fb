#pragma once
// What the meals and fruit panels share around their check-in by photo: the camera picture over
// a second picture that takes its place, the circle and PK buttons beside them, the camera's tap
// and the block the compose page runs after the post went out.
#include <functional>
#include <memory>

#include "Task/CheckIn/QVCheckInPanel.h"
#include "Task/CheckIn/QVPhotoCheckIn.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"

class QVPhotoPanel : public QVCheckInPanel, public ui::NibAwakable {
 public:
  using QVCheckInPanel::QVCheckInPanel;

  // Whether now lies in [from, to) today.
  static bool isBetweenFromHour(int fromHour, int fromMin, int toHour, int toMin) {
    return QVPhotoCheckIn::isBetweenFromHour(fromHour, fromMin, toHour, toMin);
  }

  // What the compose page runs after the post went out.
  virtual std::function<void()> photoPostedBlock() = 0;

  // For the interface files' builders: the camera picture at the top, shown, and `other` in its
  // place, hidden.
  struct Pictures {
    const char* cameraOutlet;
    const char* cameraImage;
    const char* otherOutlet;
    const char* otherImage;
  };
  void addPictures(const Pictures& pictures, std::weak_ptr<ui::ImageView>& camera, std::weak_ptr<ui::ImageView>& other);
  // The circle button at the left of the camera and the PK button at its right.
  template <class Panel, class CircleAction, class PkAction>
  void addCornerButtons(const char* circleOutlet, CircleAction circleAction, const char* pkOutlet, PkAction pkAction) {
    auto* self = static_cast<Panel*>(this);
    auto circle = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{24, 62, 36, 36}), circleOutlet);
    circle->setImage(ui::Image::named("ic_taskdetails_circle"), ui::ControlState::Normal);
    circle->addTarget(self, circleAction, ui::ControlEvents::TouchUpInside);
    addSubview(circle);
    auto pk = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{kNibWidth - 60, 62, 36, 36}), pkOutlet);
    pk->setImage(ui::Image::named("ic_taskdetails_pk"), ui::ControlState::Normal);
    pk->setAutoresizingMask(ui::FlexibleLeftMargin);
    pk->addTarget(self, pkAction, ui::ControlEvents::TouchUpInside);
    addSubview(pk);
  }

  static constexpr double kNibWidth = 375;

 protected:
  // Makes the camera picture take taps, which call `action`.
  template <class Panel>
  void attachCameraTap(const std::weak_ptr<ui::ImageView>& camera, void (Panel::*action)()) {
    auto picture = camera.lock();
    if (!picture) return;
    picture->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(static_cast<Panel*>(this), action);
    picture->addGestureRecognizer(tap);
  }
  // The camera, or the profile gate; `editing` frames the photo.
  void openCamera(bool editing);

  std::shared_ptr<QVPhotoCheckIn> checkIn_ = std::make_shared<QVPhotoCheckIn>();
};
