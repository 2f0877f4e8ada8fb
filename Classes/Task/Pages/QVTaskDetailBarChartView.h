#pragma once
// QVTaskDetailBarChartView: a fixed sample bar chart in a sideways-scrolling area, built when
// an interface file holding it is loaded ("QVTaskDetailBarChartView"). No screen shows one.
#include <memory>

#include "ui/Nib.h"
#include "ui/ScrollView.h"
#include "ui/View.h"
#include "widgets/BarChartView.h"

class QVTaskDetailBarChartView : public ui::View, public ui::NibAwakable {
 public:
  using ui::View::View;

  std::shared_ptr<ui::ScrollView> scrollView;
  std::shared_ptr<ui::BarChartView> barChart;

  void awakeFromNib() override;
  std::string className() const override { return "QVTaskDetailBarChartView"; }
};
