#pragma once
// QVRideBottomView: the lower part of the ride screen: the data-source line, the share, circle
// and PK buttons (no actions yet), a progress ring and, once given dates, a history strip whose
// end is in view.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Task/Home/QVQueryTaskData.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/Pages/QVStepCircleView.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/Label.h"
#include "ui/View.h"

class QVRideBottomView : public ui::View, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
 public:
  explicit QVRideBottomView(const ui::Rect& frame);
  ~QVRideBottomView() override;

  // Builds the history strip for the dates ("yyyyMMdd").
  void setRideArray(std::vector<std::string> dates);
  const std::vector<std::string>& rideArray() const { return rideArray_; }
  void setRideDict(std::map<std::string, int> dict) { rideDict = std::move(dict); }
  void setRideModel(const QVTaskUserModel& model) { rideModel = model; }
  void setRideQuerytaskmodel(const QVQueryTaskData& data) { rideQuerytaskmodel = data; }

  std::map<std::string, int> rideDict;
  QVTaskUserModel rideModel;
  QVQueryTaskData rideQuerytaskmodel;

  std::shared_ptr<ui::Label> rideDataSourceLabel;
  std::shared_ptr<ui::Button> sharedBtn, healthCircleBtn, ridePKBtn;
  std::shared_ptr<QVStepCircleView> rideCircleView;
  std::shared_ptr<ui::CollectionView> rideCollectionview;

  void sharedBtnClick() {}
  void healthCircleClickBtn() {}
  void ridePKBtnClick() {}

  void layoutSubviews() override;
  std::string className() const override { return "QVRideBottomView"; }

  int numberOfItemsInSection(ui::CollectionView*, int) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView*, const ui::IndexPath&) override;

 private:
  void createUI();
  std::vector<std::string> rideArray_;
};
