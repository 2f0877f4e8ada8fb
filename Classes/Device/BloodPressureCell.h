#pragma once
// BloodPressureCell: the blood-pressure page's bar chart, from its interface file. Each reading of
// the history's "bps" is a pair of bars from 0: systolic ("Bar Plot 1") and diastolic ("Bar Plot
// 2"), labelled with the reading's time "HH:mm" under the pair. Its data comes only from the
// broadcast "bloodPressHeartRate" (the history's "result"); until then only the value axis shows.
//
// The time labels and the axes are shared with HeartChangeCell through the statics below.
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Json.h"
#include "ui/Nib.h"
#include "ui/TableViewCell.h"
#include "widgets/XYChart.h"

class BloodPressureCell : public ui::TableViewCell, public ui::NibAwakable, public ui::chart::PlotDataSource {
 public:
  static constexpr double kHeight = 250;

  BloodPressureCell();
  explicit BloodPressureCell(const ui::Rect& frame);
  ~BloodPressureCell() override;

  static std::shared_ptr<BloodPressureCell> CreatBloodPressureCell();

  std::shared_ptr<ui::chart::XYGraph> graph;
  std::weak_ptr<ui::chart::GraphHostingView> hostingView;
  std::vector<fnd::Json> bloodArray;
  fnd::Json heartRateDict;
  std::string unit;

  void awakeFromNib() override;
  void setUp();
  // The broadcast: the user info's "bps" becomes the plotted list; the redraw follows on the main
  // queue, after the broadcast has been handled.
  void bloodHeartRate(const fnd::Json& userInfo);
  void setXAxies();

  // Unused by the page; kept for callers that feed the chart by hand.
  void setBloodArray(std::vector<fnd::Json> records);
  void setBloodDict(const fnd::Json& record);
  void addObserver();
  // Appends {"hv": "high", "lv": "low", "dt": now as "yyyyMMddHHmm"} of a reading.
  void bloodData(const fnd::Json& reading);

  int numberOfRecords(ui::chart::Plot& plot) override;
  std::optional<double> number(ui::chart::Plot& plot, ui::chart::PlotField field, int index) override;

  std::string className() const override { return "BloodPressureCell"; }

  // Shared by both chart cells.
  // "HH:mm" from a record's "dt" (its 9th to 12th digits); "" when the number has fewer than twelve.
  static std::string timeLabel(const fnd::Json& record);
  // The record's number under `key` (numbers or decimal texts); none when absent.
  static std::optional<double> recordValue(const fnd::Json& record, const char* key);
  // A list member of the broadcast's user info as records (anything else: none).
  static std::vector<fnd::Json> recordsOf(const fnd::Json& userInfo, const char* key);
  // Hosting view, graph, plot space and both axes as the two charts share them.
  static std::shared_ptr<ui::chart::XYGraph> makeGraph(ui::View& content, const ui::Rect& hostFrame,
                                                       std::shared_ptr<ui::chart::GraphHostingView>& host);
  // The x range from 0 over n records, a label at i + 0.5 for each.
  static void buildLabelTitle(ui::chart::XYGraph& graph, const std::vector<fnd::Json>& records);
  // The same from the records' time labels, in order.
  static void labelTimes(ui::chart::XYGraph& graph, std::vector<std::string> times);
  // The value axis from 0 to 180, or higher to hold the largest of `keys` in `records`.
  static void fitValueRange(ui::chart::XYGraph& graph, const std::vector<fnd::Json>& records,
                            std::initializer_list<const char*> keys);
  // The same for the largest value itself.
  static void fitValueRange(ui::chart::XYGraph& graph, double highest);
};
