/*
 * Implements a two-axis chart. It has a plot space with x and y ranges, two axes, bar and scatter
 * plots that pull numbers from a data source, and a graph that maps data values to view points and
 * draws everything into a hosting view. Every setter stores its value and calls changed(), which
 * passes from plot, axis or space to the graph and then asks the host view to redraw. Plots load
 * their data lazily and cache it per field. Drawing goes grid lines, plots (optionally clipped to
 * the plot area), axes with ticks and labels, then the title.
 */
#include "widgets/XYChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/Bitmap.h"
#include "render/Painter.h"
#include "render/TextLayout.h"

namespace ui::chart {

namespace {

// Beyond this many ticks an axis is unreadable anyway; the cap keeps a tiny interval over a
// huge range from looping for ever.
constexpr long kMaxTicks = 10000;

// Tolerance for comparisons at range edges: 1e-9 of the range length, and never below 1e-9, so
// rounding in tick arithmetic does not drop an end value.
double slack(const PlotRange& r) { return 1e-9 * std::max(1.0, std::abs(r.length)); }

gfx::StrokeStyle strokeOf(const LineStyle& s) {
  gfx::StrokeStyle st;
  st.lineWidth = s.lineWidth;
  st.join = s.lineJoin;
  st.cap = s.lineCap;
  return st;
}

gfx::TextStyle textStyleOf(const ChartTextStyle& s) {
  return gfx::TextStyle{s.font, TextAlignment::Left, LineBreakMode::Clip, 1, 0};
}

// 1, 2 or 5 × 10^k, about five steps across `length`.
double niceInterval(double length) {
  // Example: length 37 gives raw 7.4, magnitude 1 and f 7.4, so the interval is 5; length 0.8
  // gives raw 0.16, magnitude 0.1 and f 1.6, so the interval is 0.2.
  const double raw = std::abs(length) / 5;
  // Zero, NaN and infinite lengths give 0, which steps() turns into no ticks.
  if (!(raw > 0) || !std::isfinite(raw)) return 0;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * mag;
}

// Multiples of `step` from `origin` that lie in the range.
std::vector<double> steps(const PlotRange& r, double origin, double step) {
  std::vector<double> out;
  if (!(step > 0) || !std::isfinite(step) || r.length == 0 || !std::isfinite(r.length)) return out;
  // The slack is converted to step units so that ceil and floor below include a value lying a hair
  // outside the range.
  const double eps = slack(r) / step;
  // Example: range 0…10, origin 0 and step 2 give k0 = 0 and k1 = 5, so the ticks are 0, 2, …, 10.
  const double k0 = std::ceil((r.minLimit() - origin) / step - eps);
  const double k1 = std::floor((r.maxLimit() - origin) / step + eps);
  // Non-finite indexes, or more than kMaxTicks steps, return no ticks at all rather than a
  // shortened list.
  if (!std::isfinite(k0) || !std::isfinite(k1) || k1 - k0 > double(kMaxTicks)) return out;
  for (double k = k0; k <= k1; ++k) out.push_back(origin + k * step);
  return out;
}

struct LaidLabel {
  PlacedLabel placed;
  std::shared_ptr<const gfx::TextLayout> layout;
};

}  // namespace

// Both limits are included, widened by the slack so values carrying rounding error still count.
bool PlotRange::contains(double v) const {
  const double e = slack(*this);
  return v >= minLimit() - e && v <= maxLimit() + e;
}

std::string plainNumber(double value) {
  // Non-finite values get an empty label.
  if (!std::isfinite(value)) return {};
  char buf[32];
  double r = std::round(value);
  // std::round keeps the sign of small negatives, so -0.4 becomes -0.0; comparing equal to 0 and
  // assigning 0 drops that sign.
  if (r == 0) r = 0;  // no "-0"
  std::snprintf(buf, sizeof buf, "%.0f", r);
  return buf;
}

// ---- plot space and axes ----

void PlotSpace::setXRange(PlotRange r) {
  x_ = r;
  // The space notifies only when attached; the graph's constructor sets this pointer.
  if (graph_) graph_->changed();
}

void PlotSpace::setYRange(PlotRange r) {
  y_ = r;
  if (graph_) graph_->changed();
}

void XYAxis::changed() {
  if (graph_) graph_->changed();
}

void XYAxis::setMajorIntervalLength(double v) { majorInterval_ = v, changed(); }
// Negative counts are clamped to 0, which means no minor ticks.
void XYAxis::setMinorTicksPerInterval(int n) { minorTicks_ = std::max(0, n), changed(); }
void XYAxis::setOrthogonalPosition(double v) { orthogonal_ = v, changed(); }
void XYAxis::setLowerOffsetConstraint(std::optional<double> offset) { lowerOffset_ = offset, changed(); }
void XYAxis::setAxisLineStyle(std::optional<LineStyle> s) { axisLine_ = s, changed(); }
void XYAxis::setMajorTickLineStyle(std::optional<LineStyle> s) { majorTickLine_ = s, changed(); }
void XYAxis::setMinorTickLineStyle(std::optional<LineStyle> s) { minorTickLine_ = s, changed(); }
void XYAxis::setMajorGridLineStyle(std::optional<LineStyle> s) { majorGridLine_ = s, changed(); }
void XYAxis::setMajorTickLength(double v) { majorTickLength_ = v, changed(); }
void XYAxis::setMinorTickLength(double v) { minorTickLength_ = v, changed(); }
void XYAxis::setLabelingPolicy(LabelingPolicy p) { policy_ = p, changed(); }
void XYAxis::setLabelOffset(double v) { labelOffset_ = v, changed(); }
void XYAxis::setLabelTextStyle(ChartTextStyle s) { labelStyle_ = std::move(s), changed(); }
void XYAxis::setAxisLabels(std::vector<AxisLabel> labels) { customLabels_ = std::move(labels), changed(); }

void XYAxis::setLabelFormatter(std::function<std::string(double)> f) {
  formatter_ = std::move(f);
  changed();
}

// A custom formatter replaces plainNumber, which rounds to whole numbers.
std::string XYAxis::formatLabel(double value) const { return formatter_ ? formatter_(value) : plainNumber(value); }

// ---- plots ----

Plot::~Plot() = default;

void Plot::setDataSource(DelegateRef<PlotDataSource> ds) {
  dataSource_ = std::move(ds);
  // Marks the cache stale so the next read asks the new source; no data is fetched here.
  loaded_ = false;
  changed();
}

void Plot::changed() {
  if (graph_) graph_->changed();
}

void Plot::load() {
  loaded_ = true;
  // Filled aside: a source that reloads from inside its answer must not pull the table away.
  std::vector<std::vector<std::optional<double>>> data(fields_.size());
  int n = 0;
  if (auto ds = dataSource_.lock()) {
    // A negative count from the source counts as zero records; without a live source there are
    // none.
    n = std::max(0, ds->numberOfRecords(*this));
    for (std::size_t f = 0; f < fields_.size(); ++f) {
      data[f].reserve(std::size_t(n));
      for (int i = 0; i < n; ++i) {
        std::optional<double> v = ds->number(*this, fields_[f], i);
        // Non-finite answers are stored as missing, so mapping later sees only finite numbers or
        // nothing.
        if (v && !std::isfinite(*v)) v.reset();
        data[f].push_back(v);
      }
    }
  }
  // Swapped in only after every field has been read, with count_ set to match.
  data_ = std::move(data);
  count_ = n;
}

void Plot::reloadData() {
  load();
  changed();
}

int Plot::numberOfRecords() {
  // Loads on first access; numberOfRecords and values share this cache.
  if (!loaded_) load();
  return count_;
}

const std::vector<std::optional<double>>& Plot::values(PlotField field) {
  if (!loaded_) load();
  const auto it = std::find(fields_.begin(), fields_.end(), field);
  static const std::vector<std::optional<double>> none;
  // A field the plot was not built with yields a static empty vector.
  return it == fields_.end() ? none : data_[std::size_t(it - fields_.begin())];
}

BarPlot::BarPlot() : Plot({PlotField::BarLocation, PlotField::BarTip, PlotField::BarBase}) {}

void BarPlot::setBarBasesVary(bool on) { basesVary_ = on, changed(); }
void BarPlot::setBaseValue(double v) { baseValue_ = v, changed(); }
void BarPlot::setBarWidth(double w) { width_ = w, changed(); }
void BarPlot::setBarOffset(double o) { offset_ = o, changed(); }
void BarPlot::setFill(std::optional<Color> c) { fill_ = c, changed(); }
void BarPlot::setLineStyle(std::optional<LineStyle> s) { line_ = s, changed(); }

ScatterPlot::ScatterPlot() : Plot({PlotField::ScatterX, PlotField::ScatterY}) {}

void ScatterPlot::setDataLineStyle(std::optional<LineStyle> s) { line_ = s, changed(); }
void ScatterPlot::setInterpolation(ScatterInterpolation i) { interpolation_ = i, changed(); }
void ScatterPlot::setAreaFill(std::optional<Gradient> g) { areaFill_ = g, changed(); }
void ScatterPlot::setAreaBaseValue(std::optional<double> v) { areaBase_ = v, changed(); }
ScatterPlot::~ScatterPlot() = default;

void ScatterPlot::setPlotSymbol(std::optional<PlotSymbol> s) {
  symbol_ = s;
  // The cached symbol bitmap shows the old symbol, so it is dropped; drawSymbols builds a new one
  // on the next draw.
  sprite_.reset();
  changed();
}

// ---- graph ----

XYGraph::XYGraph(const Rect& frame) : frame_(frame) {
  // These back pointers let the space and axes pass their changes on to this graph.
  space_.graph_ = this;
  xAxis_.graph_ = this;
  yAxis_.graph_ = this;
}

XYGraph::~XYGraph() {
  // Plots can outlive the graph through shared pointers, so their back pointers are cleared.
  for (auto& p : plots_) p->graph_ = nullptr;
}

void XYGraph::changed() {
  // Without a host view, changes are only stored.
  if (host_) host_->setNeedsDisplay();
}

void XYGraph::setFrame(const Rect& r) { frame_ = r, changed(); }
void XYGraph::setPaddings(const EdgeInsets& p) { paddings_ = p, changed(); }
void XYGraph::setPlotAreaFramePaddings(const EdgeInsets& p) { framePaddings_ = p, changed(); }
void XYGraph::setPlotAreaMasksToBorder(bool on) { masks_ = on, changed(); }
void XYGraph::setTitle(std::string t) { title_ = std::move(t), changed(); }
void XYGraph::setTitleTextStyle(ChartTextStyle s) { titleStyle_ = std::move(s), changed(); }

void XYGraph::addPlot(std::shared_ptr<Plot> plot) {
  // Null plots and plots already in this graph are ignored; a plot in another graph is removed
  // from it first.
  if (!plot || plot->graph_ == this) return;
  if (plot->graph_) plot->graph_->removePlot(*plot);
  plot->graph_ = this;
  plots_.push_back(std::move(plot));
  changed();
}

void XYGraph::removePlot(Plot& plot) {
  const auto it = std::find_if(plots_.begin(), plots_.end(), [&](const auto& p) { return p.get() == &plot; });
  if (it == plots_.end()) return;
  // Cleared before erasing, because erasing can release the last owner.
  plot.graph_ = nullptr;
  plots_.erase(it);  // may destroy `plot`
  changed();
}

std::shared_ptr<Plot> XYGraph::plotWithIdentifier(const std::string& id) const {
  for (const auto& p : plots_)
    if (p->identifier() == id) return p;
  return nullptr;
}

void XYGraph::reloadData() {
  // A data source may add or remove plots while it answers: walk a copy.
  const auto plots = plots_;
  // Every plot reloads, even if it is already loaded; changed() then asks for a single redraw.
  for (const auto& p : plots) p->load();
  changed();
}

Rect XYGraph::plotAreaFrameRect() const { return frame_.inset(paddings_); }
// The outer paddings give the frame rect, then the frame paddings give the area that data maps
// into.
Rect XYGraph::plotAreaRect() const { return plotAreaFrameRect().inset(framePaddings_); }

std::optional<double> XYGraph::viewX(double x) const {
  const PlotRange& r = space_.xRange();
  if (r.length == 0 || !std::isfinite(r.length) || !std::isfinite(x)) return std::nullopt;
  const Rect a = plotAreaRect();
  // Linear map from the range start at the left edge to location + length at the right edge.
  // Example: range 0…10 over an area at x 20 with width 200 puts 5 at 120.
  const double v = a.x() + (x - r.location) / r.length * a.width();
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<double> XYGraph::viewY(double y) const {
  const PlotRange& r = space_.yRange();
  if (r.length == 0 || !std::isfinite(r.length) || !std::isfinite(y)) return std::nullopt;
  const Rect a = plotAreaRect();
  // View y grows downwards, so the range start maps to the bottom edge. Example: range 0…100 over
  // an area 200 tall starting at 0 puts 25 at y 150.
  const double v = a.maxY() - (y - r.location) / r.length * a.height();
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<Rect> XYGraph::barRect(BarPlot& plot, int index) {
  if (index < 0 || index >= plot.numberOfRecords()) return std::nullopt;
  const auto i = std::size_t(index);
  const auto loc = plot.values(PlotField::BarLocation)[i];
  const auto tip = plot.values(PlotField::BarTip)[i];
  // With varying bases, each bar reads its own base field; otherwise all bars share baseValue_.
  const auto base = plot.basesVary_ ? plot.values(PlotField::BarBase)[i] : std::optional<double>(plot.baseValue_);
  if (!loc || !tip || !base) return std::nullopt;
  const double centre = *loc + plot.offset_;
  // The bar spans width_ in data units, centred on the location shifted by offset_.
  const auto x0 = viewX(centre - plot.width_ / 2), x1 = viewX(centre + plot.width_ / 2);
  const auto y0 = viewY(*base), y1 = viewY(*tip);
  if (!x0 || !x1 || !y0 || !y1) return std::nullopt;
  // min and abs normalise the rect, so a bar below its base still has a positive size.
  return Rect{std::min(*x0, *x1), std::min(*y0, *y1), std::abs(*x1 - *x0), std::abs(*y1 - *y0)};
}

std::optional<Point> XYGraph::pointFor(ScatterPlot& plot, int index) {
  if (index < 0 || index >= plot.numberOfRecords()) return std::nullopt;
  const auto i = std::size_t(index);
  const auto x = plot.values(PlotField::ScatterX)[i];
  const auto y = plot.values(PlotField::ScatterY)[i];
  if (!x || !y) return std::nullopt;
  const auto vx = viewX(*x), vy = viewY(*y);
  if (!vx || !vy) return std::nullopt;
  return Point{*vx, *vy};
}

std::optional<int> XYGraph::indexOfPointNear(ScatterPlot& plot, Point p) {
  // The hit box is half the symbol size plus hitMargin_ on each side; without a symbol only the
  // margin counts.
  const Size sym = plot.symbol_ ? plot.symbol_->size : Size{0, 0};
  const double hw = sym.width / 2 + plot.hitMargin_, hh = sym.height / 2 + plot.hitMargin_;
  std::optional<int> best;
  double bestDistance = 0;
  for (int i = 0, n = plot.numberOfRecords(); i < n; ++i) {
    const auto q = pointFor(plot, i);
    if (!q) continue;
    const double dx = q->x - p.x, dy = q->y - p.y;
    if (std::abs(dx) > hw || std::abs(dy) > hh) continue;
    const double d = dx * dx + dy * dy;
    // Among records inside the box, the smallest squared distance wins; ties keep the lower index.
    if (!best || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

std::optional<double> XYGraph::axisLinePosition(const XYAxis& axis) const {
  const Rect a = plotAreaRect();
  if (axis.coordinate() == AxisCoordinate::X)
    return axis.lowerOffset_ ? std::optional<double>(a.maxY() - *axis.lowerOffset_) : viewY(axis.orthogonal_);
  return axis.lowerOffset_ ? std::optional<double>(a.x() + *axis.lowerOffset_) : viewX(axis.orthogonal_);
}

std::vector<double> XYGraph::majorTickLocations(const XYAxis& axis) const {
  const PlotRange& r = axis.coordinate() == AxisCoordinate::X ? space_.xRange() : space_.yRange();
  switch (axis.policy_) {
    case LabelingPolicy::FixedInterval:
      // Fixed and automatic ticks are both counted from orthogonal_, so one always lands on the
      // crossing value when it is in range.
      return steps(r, axis.orthogonal_, axis.majorInterval_);
    case LabelingPolicy::Automatic:
      // Example: a range of length 37 gets a tick every 5.
      return steps(r, axis.orthogonal_, niceInterval(r.length));
    case LabelingPolicy::None:
      break;
  }
  // With no policy, ticks go only at custom labels inside the range, in the order they were given.
  std::vector<double> out;
  if (r.length == 0 || !std::isfinite(r.length)) return out;
  for (const auto& l : axis.customLabels_)
    if (r.contains(l.location)) out.push_back(l.location);
  return out;
}

namespace {

// How many laid-out label texts an axis keeps before it starts again.
constexpr std::size_t kLaidOutKept = 2048;

std::vector<LaidLabel> layLabels(const XYGraph& g, const XYAxis& axis, const std::vector<double>& ticks,
                                 std::unordered_map<std::string, std::shared_ptr<const gfx::TextLayout>>& laidOut,
                                 Font& laidOutFont) {
  std::vector<LaidLabel> out;
  const auto line = g.axisLinePosition(axis);
  if (!line) return out;
  const bool isX = axis.coordinate() == AxisCoordinate::X;
  // Labels clear the outer half of the major tick; with no tick line style they sit right against
  // the axis.
  const double tick = axis.majorTickLineStyle() ? axis.majorTickLength() / 2 : 0;
  const gfx::TextStyle style = textStyleOf(axis.labelTextStyle());
  // The cache is keyed by text only, so it is emptied when the font changes; once it grows past
  // kLaidOutKept it is emptied rather than trimmed.
  if (laidOutFont != style.font || laidOut.size() > kLaidOutKept) {
    laidOut.clear();
    laidOutFont = style.font;
  }

  auto place = [&](std::string text, double location, double offset) {
    const auto along = isX ? g.viewX(location) : g.viewY(location);
    if (!along) return;
    auto& kept = laidOut[text];
    // Each distinct label text is laid out once and then shared by later draws.
    if (!kept) kept = gfx::layoutText(text, style);
    std::shared_ptr<const gfx::TextLayout> layout = kept;
    const Size s = layout->size();
    const double d = tick + offset;
    // X labels are centred under their tick below the axis line; y labels end at the axis line on
    // its left and are centred on their tick.
    const Rect frame = isX ? Rect{*along - s.width / 2, *line + d, s.width, s.height}
                           : Rect{*line - d - s.width, *along - s.height / 2, s.width, s.height};
    out.push_back({PlacedLabel{std::move(text), location, frame}, std::move(layout)});
  };

  // Custom labels carry their own text and offset; the other policies use formatLabel and the
  // axis-wide labelOffset.
  if (axis.labelingPolicy() == LabelingPolicy::None) {
    const PlotRange& r = isX ? g.defaultPlotSpace().xRange() : g.defaultPlotSpace().yRange();
    out.reserve(axis.axisLabels().size());
    for (const auto& l : axis.axisLabels())
      if (r.contains(l.location)) place(l.text, l.location, l.offset);
  } else {
    for (double v : ticks) place(axis.formatLabel(v), v, axis.labelOffset());
  }
  return out;
}

}  // namespace

std::vector<PlacedLabel> XYGraph::placedLabels(const XYAxis& axis) const {
  std::vector<PlacedLabel> out;
  // Uses the same placement and cache as drawAxis, keeping only the text, location and frame.
  for (auto& l : layLabels(*this, axis, majorTickLocations(axis), axis.laidOut_, axis.laidOutFont_))
    out.push_back(std::move(l.placed));
  return out;
}

void XYGraph::drawAxis(gfx::Painter& p, const XYAxis& axis, bool gridOnly) {
  const bool isX = axis.coordinate() == AxisCoordinate::X;
  const Rect a = plotAreaRect();
  const std::vector<double> ticks = majorTickLocations(axis);

  // A line across the plot area at `along` (x axis: vertical), or a tick of `length` across the axis.
  auto across = [&](gfx::Path& path, double along, double from, double to) {
    if (isX) {
      path.moveTo({along, from});
      path.lineTo({along, to});
    } else {
      path.moveTo({from, along});
      path.lineTo({to, along});
    }
  };
  auto alongOf = [&](double v) { return isX ? viewX(v) : viewY(v); };

  if (gridOnly) {
    // Grid lines span the whole plot area at each major tick, and draw() calls this before the
    // plots so the data covers them.
    if (!axis.majorGridLine_) return;
    gfx::Path grid;
    for (double v : ticks)
      if (const auto at = alongOf(v)) isX ? across(grid, *at, a.minY(), a.maxY()) : across(grid, *at, a.minX(), a.maxX());
    p.strokePath(grid, axis.majorGridLine_->lineColor, strokeOf(*axis.majorGridLine_));
    return;
  }

  const auto line = axisLinePosition(axis);
  if (!line) return;
  if (axis.axisLine_) {
    gfx::Path path;
    if (isX) {
      path.moveTo({a.minX(), *line});
      path.lineTo({a.maxX(), *line});
    } else {
      path.moveTo({*line, a.minY()});
      path.lineTo({*line, a.maxY()});
    }
    p.strokePath(path, axis.axisLine_->lineColor, strokeOf(*axis.axisLine_));
  }
  if (axis.majorTickLine_ && axis.majorTickLength_ > 0) {
    gfx::Path path;
    const double h = axis.majorTickLength_ / 2;
    for (double v : ticks)
      if (const auto at = alongOf(v)) across(path, *at, *line - h, *line + h);
    p.strokePath(path, axis.majorTickLine_->lineColor, strokeOf(*axis.majorTickLine_));
  }
  if (axis.minorTickLine_ && axis.minorTickLength_ > 0 && axis.minorTicks_ > 0 &&
      axis.policy_ != LabelingPolicy::None && ticks.size() >= 2) {
    // Minor spacing comes from the first two major ticks. Example: majors every 10 with 4 minor
    // ticks give a step of 2.
    const double step = (ticks[1] - ticks[0]) / double(axis.minorTicks_ + 1);
    const PlotRange& r = isX ? space_.xRange() : space_.yRange();
    gfx::Path path;
    const double h = axis.minorTickLength_ / 2;
    const double eps = step * 1e-6;
    // Minor positions start from the first major tick and cover the whole range, including any
    // part before it.
    for (double v : steps(r, ticks[0], step)) {
      // k counts major intervals from ticks[0], so a whole k marks a major position.
      const double k = (v - ticks[0]) / (ticks[1] - ticks[0]);
      if (std::abs(k - std::round(k)) * (ticks[1] - ticks[0]) < eps) continue;  // a major tick
      if (const auto at = alongOf(v)) across(path, *at, *line - h, *line + h);
    }
    p.strokePath(path, axis.minorTickLine_->lineColor, strokeOf(*axis.minorTickLine_));
  }

  const Rect clip = p.clipBounds();
  const Color color = axis.labelStyle_.color;
  // Labels outside the painter's clip are skipped.
  for (const auto& l : layLabels(*this, axis, ticks, axis.laidOut_, axis.laidOutFont_))
    if (clip.intersects(l.placed.frame)) p.drawTextLayout(*l.layout, l.placed.frame.origin, color);
}

void XYGraph::drawBars(gfx::Painter& p, BarPlot& plot) {
  // There is nothing to draw without a fill or an outline.
  if (!plot.fill_ && !plot.line_) return;
  const Rect clip = p.clipBounds();
  const double w = plot.line_ ? plot.line_->lineWidth : 0;
  // An opaque square-cornered outline over an opaque fill is the same as two rects, outer and
  // inner. On whole device pixels (as the eye wants thin bars anyway) each is a plain fill;
  // hundreds of bars with fractional edges as one path cost milliseconds of scan conversion.
  const gfx::AffineTransform t = p.transform();
  // Only a scale-and-translate transform with positive scales keeps rects axis-aligned on the
  // device grid.
  const bool aligned = t.b == 0 && t.c == 0 && t.a > 0 && t.d > 0;
  const bool asRects = aligned &&
                       (!plot.line_ || (plot.line_->lineColor.a >= 1 && plot.line_->lineJoin == gfx::LineJoin::Miter)) &&
                       (!plot.fill_ || plot.fill_->a >= 1);
  auto snap = [&](const Rect& r) {
    // Edges to the nearest device pixel; anything thinner keeps the pixel its middle is in.
    double x0 = std::round(t.a * r.minX() + t.tx), x1 = std::round(t.a * r.maxX() + t.tx);
    double y0 = std::round(t.d * r.minY() + t.ty), y1 = std::round(t.d * r.maxY() + t.ty);
    // Example: at scale 2, a bar 0.2 points wide spans 0.4 device pixels and both edges round to
    // the same pixel, so it gets the pixel that holds its middle.
    if (x1 == x0 && r.width() > 0) x0 = std::floor(t.a * r.midX() + t.tx), x1 = x0 + 1;
    if (y1 == y0 && r.height() > 0) y0 = std::floor(t.d * r.midY() + t.ty), y1 = y0 + 1;
    // Converts the snapped device edges back to user space so fillRect lands on them.
    return Rect{(x0 - t.tx) / t.a, (y0 - t.ty) / t.d, (x1 - x0) / t.a, (y1 - y0) / t.d};
  };
  for (int i = 0, n = plot.numberOfRecords(); i < n; ++i) {
    const auto r = barRect(plot, i);
    // Widened by the line width so an outline reaching just into the clip still counts.
    if (!r || !clip.intersects(r->insetBy(-w, -w))) continue;
    if (asRects) {
      // The outer rect is the bar grown by half the line width and filled in the line colour; the
      // inner fill then leaves a band one line width wide.
      if (plot.line_ && w > 0) p.fillRect(snap(r->insetBy(-w / 2, -w / 2)), plot.line_->lineColor);
      const Rect inner = plot.line_ ? r->insetBy(w / 2, w / 2) : *r;
      // A line as wide as the bar, or wider, leaves no inner fill.
      if (plot.fill_ && inner.width() > 0 && inner.height() > 0) p.fillRect(snap(inner), *plot.fill_);
    } else {
      if (plot.fill_) p.fillRect(*r, *plot.fill_);
      // The fill is drawn first, then an outline stroked centred on the bar's edge.
      if (plot.line_) p.strokePath(gfx::Path::rect(*r), plot.line_->lineColor, strokeOf(*plot.line_));
    }
  }
}

void XYGraph::drawScatter(gfx::Painter& p, ScatterPlot& plot) {
  const int n = plot.numberOfRecords();
  // Runs of consecutive records that have a point; a missing one breaks the line.
  std::vector<std::vector<Point>> runs(1);
  for (int i = 0; i < n; ++i) {
    if (const auto q = pointFor(plot, i))
      runs.back().push_back(*q);
    else if (!runs.back().empty())
      runs.emplace_back();
  }
  // Drops the trailing empty run left by a missing last record or by having no points.
  if (runs.back().empty()) runs.pop_back();
  if (runs.empty()) return;

  if (plot.areaFill_ && plot.areaBase_) {
    if (const auto baseY = viewY(*plot.areaBase_)) {
      gfx::Path area;
      for (const auto& run : runs) {
        // Each run closes down to the base line at its own first and last x, so gaps in the data
        // leave gaps in the area.
        area.moveTo({run.front().x, *baseY});
        for (const Point& q : run) area.lineTo(q);
        area.lineTo({run.back().x, *baseY});
        area.close();
      }
      const Rect box = area.bounds();
      if (box.width() > 0 && box.height() > 0) {
        // The angle is in degrees: 0 runs from left (start colour) to right, and 90 from bottom
        // (start colour) to top.
        const double rad = plot.areaFill_->angle * M_PI / 180;
        const double dx = std::cos(rad), dy = -std::sin(rad);  // y grows downwards
        // Half the box's extent along the gradient direction, so the gradient ends touch the box
        // edges.
        const double half = std::abs(dx) * box.width() / 2 + std::abs(dy) * box.height() / 2;
        const Point c = box.center();
        p.save();
        // Clipping to the area path gives the rect fill its shape; save and restore keep the clip
        // off the line and symbols.
        p.clipPath(area);
        p.fillLinearGradient(box, {plot.areaFill_->start, plot.areaFill_->end}, {},
                             {c.x - dx * half, c.y - dy * half}, {c.x + dx * half, c.y + dy * half});
        p.restore();
      }
    }
  }

  if (plot.line_) {
    const Color colour = plot.line_->lineColor;
    const gfx::StrokeStyle style = strokeOf(*plot.line_);
    if (colour.a >= 1) {
      // A long zig-zag scan-converts several times faster in short pieces. Each piece runs one
      // segment into the next, so every join is drawn whole by one piece and the line's own ends
      // keep their cap; in an opaque colour the overlap does not show.
      constexpr std::size_t kPiece = 3;
      for (const auto& run : runs)
        for (std::size_t s0 = 0; s0 + 1 < run.size(); s0 += kPiece) {
          // Each piece covers up to kPiece + 1 segments from s0 while s0 advances by kPiece, so
          // neighbouring pieces share one segment. Example: 10 points give pieces over points 0–4,
          // 3–7 and 6–9.
          const std::size_t last = std::min(run.size() - 1, s0 + kPiece + 1);
          gfx::Path piece;
          piece.moveTo(run[s0]);
          for (std::size_t k = s0 + 1; k <= last; ++k) piece.lineTo(run[k]);
          p.strokePath(piece, colour, style);
          // Stops once a piece reaches the run's last point.
          if (last == run.size() - 1) break;
        }
    } else {
      // A translucent line is stroked as one path so overlapping pieces do not darken it.
      gfx::Path line;
      for (const auto& run : runs) {
        line.moveTo(run.front());
        for (std::size_t k = 1; k < run.size(); ++k) line.lineTo(run[k]);
      }
      p.strokePath(line, colour, style);
    }
  }

  // Symbols are drawn last, over the area and the line.
  if (plot.symbol_) drawSymbols(p, plot, runs);
}

namespace {

void drawSymbol(gfx::Painter& p, const PlotSymbol& s, Point centre) {
  const Rect r{centre.x - s.size.width / 2, centre.y - s.size.height / 2, s.size.width, s.size.height};
  // Ellipse gives an oval; any other type gives a rect.
  const gfx::Path shape = s.type == PlotSymbol::Type::Ellipse ? gfx::Path::oval(r) : gfx::Path::rect(r);
  if (s.fill) p.fillPath(shape, *s.fill);
  if (s.lineStyle) p.strokePath(shape, s.lineStyle->lineColor, strokeOf(*s.lineStyle));
}

}  // namespace

void XYGraph::drawSymbols(gfx::Painter& p, ScatterPlot& plot, const std::vector<std::vector<Point>>& runs) {
  const PlotSymbol& s = *plot.symbol_;
  const gfx::AffineTransform t = p.transform();
  // Bitmap copies can land on whole pixels only with a uniform scale and no rotation.
  const double scale = t.a;
  if (t.b != 0 || t.c != 0 || t.d != scale || !(scale > 0)) {
    // Rotated or mirrored: no pixel grid to copy onto.
    for (const auto& run : runs)
      for (const Point& q : run) drawSymbol(p, s, q);
    return;
  }
  // Stroking hundreds of overlapping outlines as one path is slow, and each symbol must cover
  // the ones before it: draw one and copy it, on whole device pixels, point by point.
  const double margin = (s.lineStyle ? s.lineStyle->lineWidth : 0) + 2 / scale;
  // The margin is the line width plus 2 device pixels. Example: a 10×10 symbol with a 1-point
  // outline at scale 2 gives a margin of 2 and a 24×24-pixel bitmap.
  const int w = int(std::ceil((s.size.width + margin) * scale));
  const int h = int(std::ceil((s.size.height + margin) * scale));
  // Empty sizes, or sizes over 4096 pixels, draw no symbols.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return;
  // Rebuilt after setPlotSymbol resets the bitmap, or when the scale differs.
  if (!plot.sprite_ || plot.spriteScale_ != scale) {
    plot.sprite_ = gfx::Bitmap::create(w, h);
    plot.spriteScale_ = scale;
    gfx::Painter sp(plot.sprite_, scale);
    // Drawn at the bitmap's centre in user units, which matches how each copy is centred below.
    drawSymbol(sp, s, {w / 2.0 / scale, h / 2.0 / scale});
  }
  std::vector<std::pair<int, int>> origins;
  for (const auto& run : runs)
    for (const Point& q : run) {
      // Each copy's top-left device pixel is the point in device space minus half the bitmap,
      // rounded to a whole pixel.
      const double dx = std::round(t.a * q.x + t.tx - w / 2.0), dy = std::round(t.d * q.y + t.ty - h / 2.0);
      // Points far outside any device range are dropped before the conversion to int.
      if (std::abs(dx) < 1e6 && std::abs(dy) < 1e6) origins.emplace_back(int(dx), int(dy));
    }
  p.drawBitmapAtPixels(*plot.sprite_, origins);
}

void XYGraph::draw(gfx::Painter& p) {
  // Grids go first, under the plots; axis lines, ticks and labels come after the plots.
  drawAxis(p, xAxis_, true);
  drawAxis(p, yAxis_, true);

  p.save();
  if (masks_) p.clipRect(plotAreaRect());
  // Walk a copy: a data source asked for the first time may change the plots.
  const auto plots = plots_;
  for (const auto& plot : plots) {
    if (auto* bars = dynamic_cast<BarPlot*>(plot.get()))
      drawBars(p, *bars);
    else if (auto* scatter = dynamic_cast<ScatterPlot*>(plot.get()))
      drawScatter(p, *scatter);
  }
  p.restore();

  drawAxis(p, xAxis_, false);
  drawAxis(p, yAxis_, false);

  // The title is centred across the frame and vertically in the top padding, or at the top edge
  // when it is taller than the padding.
  if (!title_.empty()) {
    const auto layout = gfx::layoutText(title_, textStyleOf(titleStyle_));
    const Size s = layout->size();
    p.drawTextLayout(*layout,
                     {frame_.x() + (frame_.width() - s.width) / 2,
                      frame_.y() + std::max(0.0, (paddings_.top - s.height) / 2)},
                     titleStyle_.color);
  }
}

// ---- host ----

GraphHostingView::GraphHostingView() = default;
GraphHostingView::GraphHostingView(const Rect& frame) : View(frame) {}

GraphHostingView::~GraphHostingView() {
  // Detaches only if the graph still points here, since another host may have taken it.
  if (graph_ && graph_->host_ == this) graph_->host_ = nullptr;
}

void GraphHostingView::setHostedGraph(std::shared_ptr<XYGraph> graph) {
  if (graph == graph_) return;
  if (graph_ && graph_->host_ == this) graph_->host_ = nullptr;
  graph_ = std::move(graph);
  if (graph_) {
    // A graph has one host, so the previous host loses its graph.
    if (graph_->host_ && graph_->host_ != this) graph_->host_->graph_.reset();
    graph_->host_ = this;
    // Assigned directly rather than through setFrame; the setNeedsDisplay below covers the redraw.
    graph_->frame_ = bounds();
  }
  setNeedsDisplay();
}

void GraphHostingView::setBounds(const Rect& b) {
  View::setBounds(b);
  // Keeps the graph's frame equal to the hosting view's bounds as they change.
  if (graph_) graph_->setFrame(bounds());
}

void GraphHostingView::drawRect(gfx::Painter& painter, const Rect&) {
  if (graph_) graph_->draw(painter);
}

}  // namespace ui::chart
