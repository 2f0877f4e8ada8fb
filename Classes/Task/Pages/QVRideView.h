#pragma once
// QVRideView: the upper part of the ride screen: the task line (a tap opens the task intro),
// the target and reward halves, and a target sheet (QVTargetSheetView) that lists the groups.
// Choosing in the sheet is not wired on this screen: rows do not react and "确定" stays grey.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Task/Library/QVTargetSheetView.h"
#include "Task/Library/TargetGroupsReply.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

class QVRideView : public ui::View, public QVTargetSheetDelegate {
 public:
  explicit QVRideView(const ui::Rect& frame);
  ~QVRideView() override;

  void setRidSourceString(std::string s) { ridSourceString = std::move(s); setNeedsLayout(); }
  void setRideTargetString(std::string s) { rideTargetString = std::move(s); setNeedsLayout(); }
  void setRideViewGroupArray(std::vector<TargetGroupsReply::Group> groups) { rideViewGroupArray = std::move(groups); }

  void jumpToGetTask();
  void resetBtnClick();
  void rewardBtnClick() {}
  void close();
  void saveResetTargetCoverView();

  void layoutSubviews() override;
  std::string className() const override { return "QVRideView"; }

  void targetSheetDidConfirm(QVTargetSheetView&) override { saveResetTargetCoverView(); }

 private:
  void setUpRideTableView();
  void createRideGroupsView();

  std::string ridSourceString;
  std::string rideTargetString;
  std::vector<TargetGroupsReply::Group> rideViewGroupArray;
  std::vector<TargetGroupsReply::Target> rideTaskTargetArray;
  // Group id text → targets; never given the reply on this screen.
  std::map<std::string, std::vector<TargetGroupsReply::Target>> rideGroupDict;

  std::shared_ptr<ui::View> tipView, targetView, septalLineView;
  std::shared_ptr<ui::Label> tipLabel, resetTargetLabel, rewardLabel;
  std::shared_ptr<ui::ImageView> nextImageView, resetTargetImgView, rewardImgView;
  std::shared_ptr<ui::Button> resetBtn, rewardBtn;
  std::shared_ptr<QVTargetSheetView> resetTargetCoverView;
};
