/*
 * Builds the blood-pressure chart cell for the interface loader and feeds its two bar plots from
 * JSON records. The nib builder lays out the title and legend, and awakeFromNib then subscribes to
 * the broadcast and calls setUp, which builds the graph through makeGraph. Every change to the
 * record list goes through setXAxies, which sets the x range, the time labels and the value range.
 * The graph then reloads and pulls its values back through numberOfRecords and number.
 */
#include "Device/BloodPressureCell.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Core/QVPalette.h"
#include "foundation/Date.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Label.h"

#include <nlohmann/json.hpp>

namespace {

// Each colour is used for its bar plot's fill and outline and for its legend swatch.
constexpr ui::Color kSystolic = ui::Color::hex(0xbaabed);
constexpr ui::Color kDiastolic = ui::Color::hex(0xfebe18);

}  // namespace

namespace chart = ui::chart;

namespace {

// The cell listens under this name, and the controller posts the history result under the same
// name.
constexpr const char* kBroadcast = "bloodPressHeartRate";
// This is the smallest top of the value axis; fitValueRange can only raise it.
constexpr double kValueTop = 180;

std::shared_ptr<ui::Label> chartTitle(ui::View& content, const ui::Rect& frame, const char* text) {
  auto title = std::make_shared<ui::Label>(frame);
  title->setFont(ui::Font::system(15));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setText(text);
  content.addSubview(title);
  return title;
}

// A colour square and its name, right-aligned at `right`.
double legendEntry(ui::View& content, double right, double y, const ui::Color& colour, const char* text) {
  // On a 375-point screen right starts at 360, so the first entry spans 318–360 and returns 308 as
  // the right edge of the next entry, leaving 10 points between them.
  auto name = std::make_shared<ui::Label>(ui::Rect{right - 30, y, 30, 20});
  name->setFont(ui::Font::system(12));
  name->setTextColor(QVPalette::kTextSecondary);
  name->setText(text);
  // A flexible left margin keeps the entry at a fixed distance from the right edge when the cell
  // widens.
  name->setAutoresizingMask(ui::FlexibleLeftMargin);
  content.addSubview(name);
  auto swatch = std::make_shared<ui::View>(ui::Rect{right - 42, y + 5, 10, 10});
  swatch->setBackgroundColor(colour);
  swatch->setAutoresizingMask(ui::FlexibleLeftMargin);
  content.addSubview(swatch);
  return right - 52;
}

// Because bar bases vary, the plot asks number for each bar's BarBase, and number always answers
// 0.
std::shared_ptr<chart::BarPlot> barPlot(const char* identifier, const ui::Color& colour, double offset) {
  auto plot = std::make_shared<chart::BarPlot>();
  plot->setIdentifier(identifier);
  plot->setBarBasesVary(true);
  plot->setBarWidth(0.1);
  plot->setBarOffset(offset);
  plot->setFill(colour);
  plot->setLineStyle(chart::LineStyle{1, colour});
  return plot;
}

// The member, or null (also for a record that is no object).
fnd::Json field(const fnd::Json& record, const char* key) {
  const fnd::Json* v = fnd::member(record, key);
  return v ? *v : fnd::Json();
}

}  // namespace

// Builds the cell the way its interface file would, sized to the screen width and kHeight. The
// legend is placed from right to left, so the diastolic entry ends up rightmost.
BEXO_NIB(BloodPressureCell) {
  const double W = ui::Application::screenSize().width;
  auto cell = std::make_shared<BloodPressureCell>(ui::Rect{0, 0, W, BloodPressureCell::kHeight});
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();
  chartTitle(*content, {15, 15, 200, 22}, "血压趋势 (mmHg)");
  double right = W - 15;
  right = legendEntry(*content, right, 16, kDiastolic, "低压");
  legendEntry(*content, right, 16, kSystolic, "高压");
  return {cell};
}

BloodPressureCell::BloodPressureCell() = default;
BloodPressureCell::BloodPressureCell(const ui::Rect& frame) : ui::TableViewCell(frame) {}
BloodPressureCell::~BloodPressureCell() = default;

std::shared_ptr<BloodPressureCell> BloodPressureCell::CreatBloodPressureCell() {
  return ui::Nib::loadAs<BloodPressureCell>("BloodPressureCell");
}

void BloodPressureCell::awakeFromNib() {
  // The subscription is registered under a weak pointer, so it does not own the cell.
  std::weak_ptr<BloodPressureCell> weakSelf = sharedAs<BloodPressureCell>();
  fnd::NotificationCenter::defaultCenter().addObserver(
      weakSelf, kBroadcast,
      fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification& n) { self->bloodHeartRate(n.userInfo); }));
  // The graph is built here rather than in the constructor; until then graph is null, which
  // setXAxies and setBloodDict check for.
  setUp();
}

// Returns the graph and hands the hosting view back through `host`; the hosting view also holds
// the graph through setHostedGraph.
std::shared_ptr<chart::XYGraph> BloodPressureCell::makeGraph(ui::View& content, const ui::Rect& hostFrame,
                                                             std::shared_ptr<chart::GraphHostingView>& host) {
  host = std::make_shared<chart::GraphHostingView>(hostFrame);
  host->setBackgroundColor(ui::Color::white());
  host->setAutoresizingMask(ui::FlexibleWidth);
  content.addSubview(host);

  auto graph = std::make_shared<chart::XYGraph>(host->bounds());
  graph->setPaddings({0, 0, 0, 0});
  graph->setPlotAreaMasksToBorder(false);
  graph->setPlotAreaFramePaddings({20, 40, 10, 10});  // top, left, bottom, right

  auto& space = graph->defaultPlotSpace();
  space.setAllowsUserInteraction(false);
  // The x range is empty until records arrive, and setXAxies then replaces it with 0 to the record
  // count.
  space.setXRange({-0.5, 0});
  space.setYRange({0, kValueTop});

  auto& x = graph->xAxis();
  x.setIdentifier("x");
  x.setMajorIntervalLength(1);
  x.setMinorTicksPerInterval(0);
  x.setOrthogonalPosition(0);
  x.setLowerOffsetConstraint(0);
  x.setAxisLineStyle(std::nullopt);
  x.setMajorTickLineStyle(std::nullopt);
  x.setMinorTickLineStyle(std::nullopt);
  x.setMajorTickLength(0);
  x.setLabelFormatter(chart::plainNumber);

  auto& y = graph->yAxis();
  y.setIdentifier("y");
  y.setMajorIntervalLength(30);
  y.setMinorTicksPerInterval(0);
  y.setOrthogonalPosition(0);
  y.setLowerOffsetConstraint(0);
  y.setAxisLineStyle(std::nullopt);
  y.setMajorTickLineStyle(std::nullopt);
  y.setMinorTickLineStyle(std::nullopt);
  // The value axis draws no grid lines, only labels every 30: 0, 30, …, 180.
  y.setMajorGridLineStyle(std::nullopt);
  y.setMajorTickLength(0);
  y.setLabelingPolicy(chart::LabelingPolicy::FixedInterval);
  y.setLabelFormatter(chart::plainNumber);

  host->setHostedGraph(graph);
  return graph;
}

// The hosting view is 180 points tall and sits 50 points below the top, under the title and
// legend, inset 10 points on each side. The cell keeps it only weakly but keeps the graph
// strongly.
void BloodPressureCell::setUp() {
  const double W = ui::Application::screenSize().width;
  std::shared_ptr<chart::GraphHostingView> host;
  graph = makeGraph(*contentView(), {10, 50, W - 20, 180}, host);
  hostingView = host;
  graph->setTitle(unit);
  for (auto plot :
       {barPlot("Bar Plot 1", kSystolic, 0.5), barPlot("Bar Plot 2", kDiastolic, 0.6)}) {
    // The cell is the data source of both plots and tells them apart by identifier in number.
    plot->setDataSource(this);
    graph->addPlot(plot);
  }
}

// Copies the array's elements; a missing key or a value that is not an array gives an empty list.
std::vector<fnd::Json> BloodPressureCell::recordsOf(const fnd::Json& userInfo, const char* key) {
  const fnd::Json* list = fnd::member(userInfo, key);
  if (!list || !list->is_array()) return {};
  return std::vector<fnd::Json>(list->begin(), list->end());
}

// The axes are set up at once, but reloadData is posted to the main queue holding the graph only
// weakly.
void BloodPressureCell::bloodHeartRate(const fnd::Json& userInfo) {
  heartRateDict = userInfo;
  bloodArray = recordsOf(userInfo, "bps");
  setXAxies();
  std::weak_ptr<chart::XYGraph> weakGraph = graph;
  fnd::dispatchMain(fnd::weakly(weakGraph, &chart::XYGraph::reloadData));
}

// Works on the decimal digits of dt after intValue, so a dt with digits 123456789012 gives
// "90:12".
std::string BloodPressureCell::timeLabel(const fnd::Json& record) {
  const fnd::Json* dt = fnd::member(record, "dt");
  if (!dt) return {};
  const std::string digits = std::to_string(fnd::intValue(*dt));
  // A zero dt ("0") gives no label; a number with more than twelve digits still reads digits 8 to
  // 11.
  if (digits.size() < 12) return {};
  return digits.substr(8, 2) + ":" + digits.substr(10, 2);
}

// An explicit null counts as absent, so number returns no value for that bar instead of zero.
std::optional<double> BloodPressureCell::recordValue(const fnd::Json& record, const char* key) {
  const fnd::Json* v = fnd::member(record, key);
  if (!v || v->is_null()) return std::nullopt;
  return fnd::doubleValue(*v);
}

void BloodPressureCell::buildLabelTitle(chart::XYGraph& graph, const std::vector<fnd::Json>& records) {
  std::vector<std::string> times;
  times.reserve(records.size());
  for (const auto& record : records) times.push_back(timeLabel(record));
  labelTimes(graph, std::move(times));
}

// Label i sits at i + 0.5, the middle of record i's slot in the 0..n range; an empty list clears
// the labels.
void BloodPressureCell::labelTimes(chart::XYGraph& graph, std::vector<std::string> times) {
  std::vector<chart::AxisLabel> labels;
  labels.reserve(times.size());
  for (std::size_t i = 0; i < times.size(); ++i) labels.push_back({std::move(times[i]), double(i) + 0.5, 0});
  auto& x = graph.xAxis();
  // Ten "HH:mm" labels share about 300 points: a small face keeps them apart.
  x.setLabelTextStyle({ui::Font::system(9), QVPalette::kTextSecondary});
  // With policy None the axis shows only these custom labels.
  x.setLabelingPolicy(chart::LabelingPolicy::None);
  x.setAxisLabels(std::move(labels));
}

// Absent and null values are skipped, and a list with none leaves highest at 0, which keeps the
// top at 180.
void BloodPressureCell::fitValueRange(chart::XYGraph& graph, const std::vector<fnd::Json>& records,
                                      std::initializer_list<const char*> keys) {
  double highest = 0;
  for (const auto& record : records)
    for (const char* key : keys)
      if (auto v = recordValue(record, key)) highest = std::max(highest, *v);
  fitValueRange(graph, highest);
}

void BloodPressureCell::fitValueRange(chart::XYGraph& graph, double highest) {
  // Readings as high as the server takes (systolic 300, pulse 250) stay inside, labelled in 60s.
  const bool tall = highest > kValueTop;
  // A highest value of 215 gives ceil(3.58) × 60 = 240, labelled 0, 60, …, 240; exactly 180 keeps
  // the top at 180 with steps of 30.
  const double top = tall ? std::ceil(highest / 60) * 60 : kValueTop;
  graph.defaultPlotSpace().setYRange({0, top});
  graph.yAxis().setMajorIntervalLength(tall ? 60 : 30);
}

// Before setUp there is no graph, so the records wait for the next call. With three records the x
// range is 0 to 3 and the labels sit at 0.5, 1.5 and 2.5.
void BloodPressureCell::setXAxies() {
  if (!graph) return;
  graph->defaultPlotSpace().setXRange({0, double(bloodArray.size())});
  graph->xAxis().setMajorIntervalLength(1);
  buildLabelTitle(*graph, bloodArray);
  fitValueRange(*graph, bloodArray, {"hv", "lv"});
}

void BloodPressureCell::setBloodArray(std::vector<fnd::Json> records) {
  bloodArray = std::move(records);
  // Only stores and logs the records; the axes and graph are not refreshed.
  fnd::log(fnd::compactJson(fnd::Json(bloodArray)));
}

void BloodPressureCell::setBloodDict(const fnd::Json& record) {
  // Missing fields become null values, which number reports as absent.
  auto copy = bloodArray;
  copy.push_back({{"hv", field(record, "hv")}, {"lv", field(record, "lv")}, {"dt", field(record, "dt")}});
  bloodArray = std::move(copy);
  setXAxies();
  // This reloads at once, whereas the broadcast handlers post the reload to the main queue.
  if (graph) graph->reloadData();
}

void BloodPressureCell::addObserver() {
  // Both names are handled by bloodData, which reads single readings rather than the history list.
  std::weak_ptr<BloodPressureCell> weakSelf = sharedAs<BloodPressureCell>();
  auto& center = fnd::NotificationCenter::defaultCenter();
  center.addObserver(weakSelf, kBroadcast, fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification& n) {
    self->bloodData(n.userInfo);
  }));
  center.addObserver(weakSelf, "abc123", fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification& n) {
    self->bloodData(n.userInfo);
  }));
}

void BloodPressureCell::bloodData(const fnd::Json& reading) {
  // The reading's high and low become hv and lv, and dt is the current time in the yyyyMMddHHmm
  // form that timeLabel reads.
  bloodArray.push_back({{"hv", field(reading, "high")},
                        {"lv", field(reading, "low")},
                        {"dt", fnd::formatDate(fnd::now(), "yyyyMMddHHmm")}});
  setXAxies();
  std::weak_ptr<chart::XYGraph> weakGraph = graph;
  fnd::dispatchMain(fnd::weakly(weakGraph, &chart::XYGraph::reloadData));
}

int BloodPressureCell::numberOfRecords(chart::Plot&) { return int(bloodArray.size()); }

std::optional<double> BloodPressureCell::number(chart::Plot& plot, chart::PlotField field, int index) {
  // An index outside the current list gives no value.
  if (index < 0 || std::size_t(index) >= bloodArray.size()) return std::nullopt;
  // Each plot identifier maps to a record key, and any other plot gets no values.
  const char* key = plot.identifier() == "Bar Plot 1" ? "hv" : plot.identifier() == "Bar Plot 2" ? "lv" : nullptr;
  if (!key) return std::nullopt;
  switch (field) {
    case chart::PlotField::BarTip: return recordValue(bloodArray[std::size_t(index)], key);
    case chart::PlotField::BarLocation: return double(index);
    // Every bar stands on the axis.
    case chart::PlotField::BarBase: return 0.0;
    default: return std::nullopt;
  }
}
