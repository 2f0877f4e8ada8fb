#pragma once
// The no-staying-up check-in panel (target type 1006), laid out by its interface file
// ("QVMendStayUpView"). The target is an hour T; one tap during the hour before it checks the
// day in. The ring is decided when the panel is laid out, the window again at the tap.
#include <memory>
#include <optional>

#include "Task/CheckIn/QVCheckInPanel.h"

namespace ui {
class Button;
}

class QVMendStayUpView : public QVCheckInPanel, public ui::NibAwakable {
 public:
  using QVCheckInPanel::QVCheckInPanel;
  // Out of line: anchors the class in the file that registers its interface file.
  ~QVMendStayUpView() override;

  static std::shared_ptr<QVMendStayUpView> CreatMendStayUpView();

  void setStayUpModel(const QVTaskUserModel& model) { storeTask(model, "setStayUpModel"); }
  void setQuerytaskmodel(std::optional<QVQueryTaskData> today) { storeToday(std::move(today)); }
  void setTaskDict(QVDayValueMap values) { storeDayValues(std::move(values)); }
  void setTimeArray(QVHistoryDates dates) { storeHistoryDates(std::move(dates)); }
  void setBottomCollectionview(std::shared_ptr<ui::CollectionView> view) {
    storeCollectionView(std::move(view), "setBottomCollectionview");
  }
  std::shared_ptr<ui::CollectionView> bottomCollectionview() const { return stripSlot(); }

  // T, set on every layout pass.
  int puncardTime() const { return puncardTime_; }

  // Outlets of the interface file.
  std::weak_ptr<ui::ImageView> bgimageview;
  std::weak_ptr<ui::Label> timesLabel, targetLabelinfo, punchCardTimeLabel;

  // The check-in tap.
  void punchClick();
  void jumpToHealthCircle(ui::Button*) { openHealthCircle(); }
  void startPKBtn(ui::Button*) { pkOpen(); }

  void awakeFromNib() override;
  void layoutSubviews() override;

  static constexpr const char* kDisabledRing = "ic_aoye_circular_disabled";

 protected:
  std::string pkTitle() const override { return QVPkRules::kTitleSleep; }

 private:
  void showDone();
  int puncardTime_ = 0;
};
