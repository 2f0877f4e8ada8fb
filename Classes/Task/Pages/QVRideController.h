#pragma once
// QVRideController: a page for the riding task: the ride view over the ride strip in a scroll
// area and a reminder bar along the bottom of the key window, which leaves with the page.
// Nothing opens it yet.
#include <map>
#include <memory>
#include <vector>

#include "Task/Home/QVTaskUserModel.h"
#include "Task/Library/TargetGroupsReply.h"
#include "Task/Pages/QVRideBottomView.h"
#include "Task/Pages/QVRideView.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"
#include "ui/ViewController.h"

class QVRideController : public ui::ViewController {
 public:
  QVRideController();
  ~QVRideController() override;

  void setRideTaskUserModel(const QVTaskUserModel& model) { rideTaskUserModel_ = model; }

  // The ride view, the strip below it and the reminder bar on the key window.
  const std::shared_ptr<QVRideView>& rideTipView() const { return rideTipView_; }
  const std::shared_ptr<QVRideBottomView>& rideBottomView() const { return rideBottomView_; }
  const std::shared_ptr<ui::Button>& setRemindBtn() const { return setRemindBtn_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void resetTargetRequestOfRiding();

 private:
  void setUpRideUI();

  QVTaskUserModel rideTaskUserModel_;
  std::vector<TargetGroupsReply::Group> rideGroupArray_;
  std::map<std::string, std::vector<TargetGroupsReply::Target>> rideGroupDict_;
  std::shared_ptr<ui::ScrollView> rideScrollView_;
  std::shared_ptr<QVRideView> rideTipView_;
  std::shared_ptr<QVRideBottomView> rideBottomView_;
  std::shared_ptr<ui::Button> setRemindBtn_;
};
