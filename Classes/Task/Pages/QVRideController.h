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

  void setRideTaskUserModel(const QVTaskUserModel& model) { rideTaskUserModel = model; }

  QVTaskUserModel rideTaskUserModel;
  std::vector<TargetGroupsReply::Group> rideGroupArray;
  std::map<std::string, std::vector<TargetGroupsReply::Target>> rideGroupDict;
  std::shared_ptr<ui::ScrollView> rideScrollView;
  std::shared_ptr<QVRideView> rideTipView;
  std::shared_ptr<QVRideBottomView> rideBottomView;
  std::shared_ptr<ui::Button> setRemindBtn;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void resetTargetRequestOfRiding();

 private:
  void setUpRideUI();
};
