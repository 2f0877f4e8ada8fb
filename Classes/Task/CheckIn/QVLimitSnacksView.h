#pragma once
// The limit-snacks check-in panel (target type 1007), laid out by its interface file
// ("QVLimitSnacksView"): one tap a day, at any hour, checks the day in. Its share card, a
// picture with a "+10" badge, goes to the circle's compose page or through the share layer to
// WeChat, QQ or WeChat moments.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Task/CheckIn/QVCheckInPanel.h"
#include "ui/Image.h"
#include "ui/Nib.h"

namespace ui {
class Button;
}

class QVLimitSnacksView : public QVCheckInPanel, public ui::NibAwakable {
 public:
  using QVCheckInPanel::QVCheckInPanel;
  // Out of line: anchors the class in the file that registers its interface file.
  ~QVLimitSnacksView() override;

  static std::shared_ptr<QVLimitSnacksView> CreatLimitSnacksView();

  // Stores the record, copies what the share needs and makes the task-info record (replacing
  // the one of an earlier call).
  void setSnacksViewModel(const QVTaskUserModel& model);
  void setQuerytaskmodel(std::optional<QVQueryTaskData> today) { storeToday(std::move(today)); }
  void setTaskDict(QVDayValueMap values) { storeDayValues(std::move(values)); }
  void setTimeArray(QVHistoryDates dates) { storeHistoryDates(std::move(dates)); }
  void setBottomCollectionview(std::shared_ptr<ui::CollectionView> view) {
    storeCollectionView(std::move(view), "setBottomCollectionview");
  }
  std::shared_ptr<ui::CollectionView> bottomCollectionview() const { return stripSlot(); }
  // What the compose page is opened with: the task's circle and its task-info list.
  int limitSnacksCircleID() const { return limitSnacksCircleID_; }
  const fnd::Json& limitSnacksArrayM() const { return limitSnacksArrayM_; }

  // The check-in tap.
  void PunchCard();
  void healthCircleBtn(ui::Button*) { openHealthCircle(); }
  void pkBtn(ui::Button*) { pkOpen(); }
  // Opens the share card (after the profile gate).
  void shareBtn(ui::Button*);
  // One of the card's four platform buttons, told by its tag.
  void shareBtnClick(ui::Button* sender);
  void removeCoverView();

  // `image` with `text` drawn at `point` in the system font of size 20, colour 666666.
  static ui::ImagePtr imageWithText(const ui::ImagePtr& image, const std::string& text, ui::Point point);
  // The three cards: on the cover, for WeChat and QQ, for the circle.
  static ui::ImagePtr coverCard();
  static ui::ImagePtr thirdPartyCard();
  static ui::ImagePtr circleCard();

  void awakeFromNib() override;
  void layoutSubviews() override;

  static constexpr const char* kDisabledRing = "ic_snacks_circle_disabled";

 protected:
  std::string pkTitle() const override { return QVPkRules::kTitleDiet; }

 private:
  friend std::vector<ui::NibObject> buildLimitSnacksPanel(ui::Responder* owner);

  // What the share takes from the task record.
  std::string limitSnacksTargetValue;
  int limitSnacksCircleID_ = 0;
  int limitSnacksTaskID = 0;
  std::string limitSnacksTaskName;
  int limitSnacksTargetID = 0;
  std::string limitSnacksTargetDesc;
  fnd::Json limitSnacksDictM = fnd::Json::object();  // {"tid", "tn", "tgid", "tgd"}
  fnd::Json limitSnacksArrayM_ = fnd::Json::array();  // the task-info list for the compose page
  std::vector<ui::ImagePtr> limitSnacksSelectedPhotos;
  // The share card's full-screen cover (none before the first opening).
  std::shared_ptr<ui::View> coverView;

  std::weak_ptr<ui::ImageView> bgImageView;

  // True (after pushing the profile page) while the profile is incomplete.
  bool stopAtProfileGate();
};
