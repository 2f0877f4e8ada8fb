/*
 * Builds and runs the fruit-photo panel. The builder lays out the labels, the camera picture, the
 * done picture and the corner buttons. setTimeArray swaps in a new day strip, and applyTodayState
 * picks the camera or the done state. It decides from the target value, the first history count,
 * the time of day, todayDone and the stored afternoon-photo day. photoPostedBlock updates the
 * panel or that stored day after a post.
 */
#include "Task/CheckIn/QVTakephotosFruitView.h"

#include "Core/QVLineFlowLayout.h"
#include "Core/QVPalette.h"
#include "Task/CheckIn/QVCheckInColors.h"
#include "Task/CheckIn/QVCheckInPanelParts.h"
#include "foundation/UserDefaults.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

// Wraps the shared label builder and adds a flexible width, so the label stretches with the panel.
std::shared_ptr<ui::Label> fruitLabel(const ui::Rect& frame, const char* outlet, const char* text, double size,
                                      ui::Color colour) {
  auto label = QVCheckInPanelParts::label(frame, size, colour, outlet, text);
  label->setAutoresizingMask(ui::FlexibleWidth);
  return label;
}

}  // namespace

BEXO_NIB(QVTakephotosFruitView) {
  const double W = 375;
  auto v = std::make_shared<QVTakephotosFruitView>(ui::Rect{0, 0, W, QVTakephotosFruitView::kHeight});
  v->setBackgroundColor(ui::Color::white());
  v->setAutoresizingMask(ui::FlexibleWidth);

  auto days = fruitLabel({0, 14, W, 20}, "daysLabel", "今日水果", 15, QVPalette::kTextPrimary);
  v->addSubview(days);
  v->daysLabel = days;

  // The camera shows and the done picture waits in its place until a rule says otherwise.
  v->addPictures({"fruitYellowImgView", "ic_fruit_camera", "fruitGreyImgView", "ic_fruit_done"}, v->fruitYellowImgView,
                 v->fruitGreyImgView);

  auto take = fruitLabel({0, 124, W, 20}, "takePhotoLable", "拍水果", 15, QVPalette::kAccent);
  v->addSubview(take);
  v->takePhotoLable = take;
  auto note = fruitLabel({0, 150, W, 16}, "bottomIdentifyLabel", "上午、下午各拍一次", 12, QVPalette::kTextHint);
  v->addSubview(note);
  v->bottomIdentifyLabel = note;

  // The circle and PK buttons are bound by name to the panel's own member actions.
  v->addCornerButtons<QVTakephotosFruitView>("fruitCircleBtnClick", &QVTakephotosFruitView::fruitCircleBtnClick,
                                             "fruitPKBtnClick", &QVTakephotosFruitView::fruitPKBtnClick);

  // The record label is added but kept in no outlet.
  auto record = fruitLabel({0, 246, W, 18}, "fruitRecordLabel", "打卡记录", 12, QVPalette::kTextHint);
  v->addSubview(record);
  return {v};
}

QVTakephotosFruitView::~QVTakephotosFruitView() = default;

std::shared_ptr<QVTakephotosFruitView> QVTakephotosFruitView::createTakePhotosFruitView() {
  return ui::Nib::loadAs<QVTakephotosFruitView>("QVTakephotosFruitView");
}

void QVTakephotosFruitView::awakeFromNib() {
  // Only the camera picture opens the camera; the done picture takes no tap.
  attachCameraTap(fruitYellowImgView, &QVTakephotosFruitView::fruitCallCamera);
}

void QVTakephotosFruitView::setFruitTaskUserModel(const QVTaskUserModel& model) {
  storeTask(model, "setFruitTaskUserModel");
  checkIn_->setTask(model);
  // The morning-and-afternoon note shows only for target "2".
  if (auto note = bottomIdentifyLabel.lock()) note->setHidden(model.target_value != "2");
}

void QVTakephotosFruitView::setTimeArray(QVHistoryDates dates) {
  storeHistoryDates(std::move(dates));
  // Each call removes the previous strip first, so repeated calls do not stack strips. The new
  // strip uses the screen width at y 273.
  if (auto old = ownDayStrip()) old->removeFromSuperview();
  const double W = ui::Application::screenSize().width;
  auto layout = std::make_shared<QVLineFlowLayout>();
  layout->setItemSize({50, 50});
  auto strip = ui::Nib::outlet(std::make_shared<ui::CollectionView>(ui::Rect{0, 273, W, 90}, layout),
                               "bottomCollectionview");
  strip->setBackgroundColor(QVCheckInColors::kPhotoStrip);
  setUpDayStrip(strip, QVDayCellKind::Count, "fruitCell", std::nullopt);
  addSubview(strip);
  layoutDayStrip();
  // The flag is set before the state is computed; until then setQuerytaskmodel only stores today's
  // record.
  datesArrived_ = true;
  applyTodayState();
}

void QVTakephotosFruitView::setQuerytaskmodel(std::optional<QVQueryTaskData> today) {
  storeToday(std::move(today));
  if (datesArrived_) applyTodayState();
}

void QVTakephotosFruitView::layoutSubviews() {
  layoutDayStrip();
  QVCheckInPanel::layoutSubviews();
  // The frame is reset to the screen width and kHeight on every pass, whatever the superview's
  // size.
  setFrame({0, 0, ui::Application::screenSize().width, kHeight});
}

void QVTakephotosFruitView::showDone(bool done) {
  // When done, the camera is hidden and cannot be tapped, and the done picture shows in its place.
  if (auto camera = fruitYellowImgView.lock()) {
    camera->setHidden(done);
    camera->setUserInteractionEnabled(!done);
  }
  if (auto picture = fruitGreyImgView.lock()) picture->setHidden(!done);
}

void QVTakephotosFruitView::applyTodayState() {
  const std::string& target = fruitTargetValue();
  const int64_t count = historyDates().empty() ? 0 : dayValue(historyDates().front());
  // A null text leaves that label unchanged.
  auto setTexts = [this](const char* take, const char* days) {
    if (auto l = takePhotoLable.lock(); l && take) l->setText(take);
    if (auto l = daysLabel.lock(); l && days) l->setText(days);
  };
  auto done = [&] {
    showDone(true);
    setTexts("已拍", "今日");
  };
  auto due = [&] {
    showDone(false);
    setTexts("拍水果", nullptr);
  };

  // For target "1", a count of 1 or more shows done. Otherwise the built state stays, and the note
  // remains hidden.
  if (target == "1") {
    if (count >= 1) done();
    return;
  }
  // Other targets change nothing.
  if (target != "2") return;
  // Before noon, a count of 0 shows the camera. Any photo shows the done picture with "come back
  // in the afternoon" and "morning taken".
  if (isBetweenFromHour(0, 0, 12, 0)) {
    if (count == 0) due();
    else if (count > 0) {
      showDone(true);
      setTexts("下午再来", "上午已拍");
    }
  } else if (const int64_t met = todayDone(); met == 1) {
    done();
  } else if (met == 0) {
    // One photo counted after noon is the afternoon's only when it was posted after noon today.
    const bool afternoonPosted =
        fnd::UserDefaults::standard().stringForKey(kAfternoonPhotoKey) == calculationCurrentTime();
    // For example, a count of 1 from the morning, with the key holding another day, shows the
    // camera again. A count of 2 shows done.
    if (count == 0 || (count == 1 && !afternoonPosted)) due();
    else done();
  }
  // The note is shown after any target "2" branch.
  if (auto note = bottomIdentifyLabel.lock()) note->setHidden(false);
}

void QVTakephotosFruitView::changeStatusOfTakePhotos() {
  // A new label is added on each call. It is sized to fit and centered 10 points left of the
  // middle, at y 71.
  auto label = std::make_shared<ui::Label>(ui::Rect{0, 0, 0, 0});
  label->setIdentifier("todayLabel");
  label->setText("今日");
  label->setFont(ui::Font::system(11));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->sizeToFit();
  label->setCenter({ui::Application::screenSize().width / 2 - 10, 71});
  addSubview(label);
}

void QVTakephotosFruitView::fruitCallCamera() { openCamera(false); }

std::function<void()> QVTakephotosFruitView::photoPostedBlock() {
  auto self = std::static_pointer_cast<QVTakephotosFruitView>(shared_from_this());
  std::weak_ptr<QVTakephotosFruitView> weakSelf = self;
  // Target "1" shows done at once and adds the "今日" label. Target "2" stores today's "yyyyMMdd"
  // only for a post between 12:00 and 24:00; a morning post changes nothing here.
  return [self, weakSelf] {
    if (self->fruitTargetValue() == "1") {
      auto panel = weakSelf.lock();
      if (!panel) return;
      panel->showDone(true);
      if (auto l = panel->takePhotoLable.lock()) l->setText("已拍");
      panel->changeStatusOfTakePhotos();
    } else if (isBetweenFromHour(12, 0, 24, 0)) {
      auto& defaults = fnd::UserDefaults::standard();
      defaults.setString(kAfternoonPhotoKey, calculationCurrentTime());
      defaults.synchronize();
    }
  };
}

void QVTakephotosFruitView::fruitCircleBtnClick() { openHealthCircle(); }

void QVTakephotosFruitView::fruitPKBtnClick() { pkOpen(); }
