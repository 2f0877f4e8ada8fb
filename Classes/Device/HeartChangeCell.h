#pragma once
// HeartChangeCell: the blood-pressure page's pulse chart, from its interface file: the history's
// "hrs" as a line with a point per reading over a shaded area, labelled like the bar chart. Its
// data comes only from the broadcast "bloodPressHeartRate"; the redraw happens within it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Json.h"
#include "ui/Nib.h"
#include "ui/TableViewCell.h"
#include "widgets/XYChart.h"

class HeartChangeCell : public ui::TableViewCell, public ui::NibAwakable, public ui::chart::PlotDataSource {
 public:
  static constexpr double kHeight = 240;

  HeartChangeCell();
  explicit HeartChangeCell(const ui::Rect& frame);
  ~HeartChangeCell() override;

  static std::shared_ptr<HeartChangeCell> CreatHeartChangeCell();

  std::shared_ptr<ui::chart::XYGraph> graph;
  std::weak_ptr<ui::chart::GraphHostingView> hostingView;
  // What the chart shows of a reading, read once from the history it is handed.
  struct Pulse {
    std::string time;  // "HH:mm"
    std::optional<double> rate;
  };
  const std::vector<Pulse>& pulses() const { return pulses_; }
  // Filled only by the two setters below; not plotted.
  std::vector<fnd::Json> heartRateArr;

  void awakeFromNib() override;
  void setUp();
  void bloodHeartRateb(const fnd::Json& userInfo);
  void setXAxies();

  void setHeartRateArr(std::vector<fnd::Json> records);
  void setHeartRateDic(const fnd::Json& record);

  int numberOfRecords(ui::chart::Plot& plot) override;
  std::optional<double> number(ui::chart::Plot& plot, ui::chart::PlotField field, int index) override;

  std::string className() const override { return "HeartChangeCell"; }

 private:
  std::vector<Pulse> pulses_;
};
