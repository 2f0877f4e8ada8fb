#pragma once
// The no-staying-up check-in panel (target type 1006), laid out by its interface file
// ("QVMendStayUpView"). The target is an hour T; one tap during the hour before it checks the
// day in. The ring is decided when the panel is laid out, the window again at the tap.
#include <memory>
#include <optional>

#include "Task/CheckIn/QVTapPanel.h"

class QVMendStayUpView : public QVTapPanel {
 public:
  using QVTapPanel::QVTapPanel;
  // Out of line: anchors the class in the file that registers its interface file.
  ~QVMendStayUpView() override;

  static std::shared_ptr<QVMendStayUpView> CreatMendStayUpView();

  void setStayUpModel(const QVTaskUserModel& model) { storeTask(model, "setStayUpModel"); }

  // T, set on every layout pass.
  int puncardTime() const { return puncardTime_; }

  // Outlets of the interface file.
  std::weak_ptr<ui::ImageView> bgimageview;
  std::weak_ptr<ui::Label> timesLabel, targetLabelinfo, punchCardTimeLabel;

  // The check-in tap.
  void punchClick();

  void awakeFromNib() override;
  void layoutSubviews() override;

  static constexpr const char* kDisabledRing = "ic_aoye_circular_disabled";

 protected:
  std::string pkTitle() const override { return QVPkRules::kTitleSleep; }

 private:
  void showDone();
  int puncardTime_ = 0;
};
