/*
 * Draws the pulse chart from history broadcasts. On awake the cell subscribes to
 * "bloodPressHeartRate", then builds a graph through BloodPressureCell::makeGraph with one linear
 * scatter plot that uses the cell as its data source. Each broadcast rebuilds pulses_ from the
 * "hrs" list, sets the time axis and value range from it, and reloads the graph. The graph then
 * reads the points back through numberOfRecords and number.
 */
#include "Device/HeartChangeCell.h"

#include <algorithm>

#include "Core/QVPalette.h"
#include "Device/BloodPressureCell.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Label.h"

#include <nlohmann/json.hpp>

namespace {

constexpr ui::Color kHeartLine = ui::Color::hex(0x7c59c4);   // the chart's line
constexpr ui::Color kHeartArea = ui::Color::hex(0xf1eafe);   // the top of the fill under it
constexpr ui::Color kHeartPoint = ui::Color::hex(0xffff00);  // its points

}  // namespace

namespace chart = ui::chart;

namespace {

// Copies the member, or gives a null Json when fnd::member finds none, so the entry built in
// setHeartRateDic always has all three keys.
fnd::Json memberOrNull(const fnd::Json& record, const char* key) {
  const fnd::Json* v = fnd::member(record, key);
  return v ? *v : fnd::Json();
}

}  // namespace

BEXO_NIB(HeartChangeCell) {
  const double W = ui::Application::screenSize().width;
  auto cell = std::make_shared<HeartChangeCell>(ui::Rect{0, 0, W, HeartChangeCell::kHeight});
  cell->setBackgroundColor(ui::Color::white());
  auto title = std::make_shared<ui::Label>(ui::Rect{15, 10, 200, 22});
  title->setFont(ui::Font::system(15));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setText("心率趋势 (次/分)");
  cell->contentView()->addSubview(title);
  return {cell};
}

HeartChangeCell::HeartChangeCell() = default;
HeartChangeCell::HeartChangeCell(const ui::Rect& frame) : ui::TableViewCell(frame) {}
HeartChangeCell::~HeartChangeCell() = default;

std::shared_ptr<HeartChangeCell> HeartChangeCell::CreatHeartChangeCell() {
  return ui::Nib::loadAs<HeartChangeCell>("HeartChangeCell");
}

void HeartChangeCell::awakeFromNib() {
  // The handler is built with fnd::weakly on a weak pointer, so the subscription does not keep the
  // cell alive.
  std::weak_ptr<HeartChangeCell> weakSelf = sharedAs<HeartChangeCell>();
  fnd::NotificationCenter::defaultCenter().addObserver(
      weakSelf, "bloodPressHeartRate", fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification& n) {
        self->bloodHeartRateb(n.userInfo);
      }));
  // The subscription comes before the graph exists. A broadcast in between still fills pulses_,
  // and setXAxies and the reload skip because graph is null.
  setUp();
}

void HeartChangeCell::setUp() {
  const double W = ui::Application::screenSize().width;
  std::shared_ptr<chart::GraphHostingView> host;
  // makeGraph returns the graph and hands back its hosting view through host, which the cell keeps
  // only weakly.
  graph = BloodPressureCell::makeGraph(*contentView(), {10, 40, W - 20, 180}, host);
  hostingView = host;
  // No time axis until data comes.
  graph->defaultPlotSpace().setXRange({0, 0});

  auto plot = std::make_shared<chart::ScatterPlot>();
  plot->setIdentifier("heartRate");
  chart::LineStyle line{2, kHeartLine, gfx::LineJoin::Round};
  plot->setDataLineStyle(line);
  plot->setInterpolation(chart::ScatterInterpolation::Linear);
  plot->setAreaFill(chart::Gradient{kHeartArea, ui::Color::white(), -90});
  plot->setAreaBaseValue(1);
  chart::PlotSymbol symbol;
  symbol.type = chart::PlotSymbol::Type::Ellipse;
  symbol.size = {4, 4};
  symbol.fill = kHeartPoint;
  symbol.lineStyle = line;
  plot->setPlotSymbol(symbol);
  plot->setPlotSymbolMarginForHitDetection(5);
  plot->setDataSource(this);
  graph->addPlot(plot);
}

void HeartChangeCell::bloodHeartRateb(const fnd::Json& userInfo) {
  // Clearing first means a broadcast with no "hrs" array, or a non-array, empties the chart
  // instead of keeping the old points.
  pulses_.clear();
  if (const fnd::Json* list = fnd::member(userInfo, "hrs"); list && list->is_array()) {
    pulses_.reserve(list->size());
    for (const auto& record : *list)
      pulses_.push_back({BloodPressureCell::timeLabel(record), BloodPressureCell::recordValue(record, "hr")});
  }
  setXAxies();
  if (graph) graph->reloadData();
}

void HeartChangeCell::setXAxies() {
  if (!graph) return;
  // The x range is one unit per reading, so each point sits mid-slot at index + 0.5. For example,
  // three readings give a range of 0 to 3 with points at 0.5, 1.5 and 2.5.
  graph->defaultPlotSpace().setXRange({0, double(pulses_.size())});
  graph->xAxis().setMajorIntervalLength(1);
  std::vector<std::string> times;
  times.reserve(pulses_.size());
  // The highest rate starts at 0 and skips readings without a rate, so with no rates fitValueRange
  // receives 0.
  double highest = 0;
  for (const auto& pulse : pulses_) {
    times.push_back(pulse.time);
    if (pulse.rate) highest = std::max(highest, *pulse.rate);
  }
  BloodPressureCell::labelTimes(*graph, std::move(times));
  BloodPressureCell::fitValueRange(*graph, highest);
}

void HeartChangeCell::setHeartRateArr(std::vector<fnd::Json> records) { heartRateArr = std::move(records); }

void HeartChangeCell::setHeartRateDic(const fnd::Json& record) {
  // The new entry keeps only "hv", "lv" and "dt". The redraw that follows reads pulses_, which
  // this setter leaves unchanged.
  auto copy = heartRateArr;
  copy.push_back({{"hv", memberOrNull(record, "hv")}, {"lv", memberOrNull(record, "lv")}, {"dt", memberOrNull(record, "dt")}});
  heartRateArr = std::move(copy);
  setXAxies();
  if (graph) graph->reloadData();
}

int HeartChangeCell::numberOfRecords(chart::Plot& plot) {
  // Any plot with another identifier gets no records.
  return plot.identifier() == "heartRate" ? int(pulses_.size()) : 0;
}

std::optional<double> HeartChangeCell::number(chart::Plot& plot, chart::PlotField f, int index) {
  // A foreign plot or an index outside pulses_ yields no value.
  if (plot.identifier() != "heartRate" || index < 0 || std::size_t(index) >= pulses_.size())
    return std::nullopt;
  // Each point stands over its time label, in the middle of its slot.
  if (f == chart::PlotField::ScatterX) return double(index) + 0.5;
  // A reading without a rate passes std::nullopt to the plot for that point.
  if (f == chart::PlotField::ScatterY) return pulses_[std::size_t(index)].rate;
  return std::nullopt;
}
