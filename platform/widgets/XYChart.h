#pragma once
// ui::chart: a small XY chart drawn with the painter. A GraphHostingView shows one XYGraph; the
// graph has one plot space (the visible x and y ranges), an x and a y axis, and bar and scatter
// plots whose values come from a PlotDataSource.
//
// Geometry (all in the hosting view's points; the graph fills the host's bounds):
//   plot-area frame = graph bounds inset by the graph's paddings
//   plot area       = plot-area frame inset by the frame's paddings
// A value v maps linearly from its range onto the plot area (y grows upwards). A range of
// length 0 maps nothing: no record, tick or label of that axis shows.
//
// Data: a plot asks its data source once when first drawn or measured, and again only on
// reloadData() (the graph's or its own); drawing never asks. A value the source does not give
// (nullopt) or that is no finite number draws nothing for that record: no bar, no point, and
// the line breaks there.
// Clipping: with the plot-area frame's masksToBorder on, plots are clipped to the plot area;
// off, values outside the ranges are drawn beyond it. Axes and labels are never clipped.
//
// Settings changes and reloads ask the host to redraw. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/Path.h"
#include "ui/Color.h"
#include "ui/DelegateRef.h"
#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/View.h"

namespace gfx {
class Bitmap;
class Painter;
class TextLayout;
}

namespace ui::chart {

class XYGraph;
class Plot;

struct PlotRange {
  double location = 0;
  double length = 0;
  double end() const { return location + length; }
  double minLimit() const { return length < 0 ? location + length : location; }
  double maxLimit() const { return length < 0 ? location : location + length; }
  // Inclusive of both ends, with a little slack for sums of fractions.
  bool contains(double v) const;
  bool operator==(const PlotRange&) const = default;
};

struct LineStyle {
  double lineWidth = 1;
  Color lineColor = Color::black();
  gfx::LineJoin lineJoin = gfx::LineJoin::Miter;
  gfx::LineCap lineCap = gfx::LineCap::Butt;
};

// An axial gradient over the filled shape's bounding box. angle in degrees, counter-clockwise
// from "left to right": 0 runs start→end left to right, 90 bottom to top, −90 top to bottom.
struct Gradient {
  Color start;
  Color end;
  double angle = 0;
};

struct ChartTextStyle {
  Font font = Font::system(12);
  Color color = Color::black();
};

// "1", "30", "-2": the value rounded to a whole number, no grouping.
std::string plainNumber(double value);

enum class PlotField { BarLocation, BarTip, BarBase, ScatterX, ScatterY };

class PlotDataSource {
 public:
  virtual ~PlotDataSource() = default;
  virtual int numberOfRecords(Plot& plot) = 0;
  virtual std::optional<double> number(Plot& plot, PlotField field, int index) = 0;
};

class PlotSpace {
 public:
  const PlotRange& xRange() const { return x_; }
  void setXRange(PlotRange r);
  const PlotRange& yRange() const { return y_; }
  void setYRange(PlotRange r);
  // The chart neither pans nor zooms; this records whether the caller would allow it.
  bool allowsUserInteraction() const { return interactive_; }
  void setAllowsUserInteraction(bool on) { interactive_ = on; }

 private:
  friend class XYGraph;
  XYGraph* graph_ = nullptr;
  PlotRange x_{0, 1}, y_{0, 1};
  bool interactive_ = false;
};

enum class AxisCoordinate { X, Y };

// Automatic: ticks and labels at a rounded interval (about five across the range).
// FixedInterval: at orthogonal position + k × majorIntervalLength.
// None: the custom labels only; major ticks and grid lines at their locations.
enum class LabelingPolicy { Automatic, FixedInterval, None };

struct AxisLabel {
  std::string text;
  double location = 0;  // in the axis's data units
  double offset = 0;    // points away from the axis line (beyond the tick)
};

// A label as laid out: its text and where it is drawn.
struct PlacedLabel {
  std::string text;
  double location = 0;
  Rect frame;
};

class XYAxis {
 public:
  explicit XYAxis(AxisCoordinate c) : coordinate_(c) {}
  AxisCoordinate coordinate() const { return coordinate_; }

  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string id) { identifier_ = std::move(id); }

  double majorIntervalLength() const { return majorInterval_; }
  void setMajorIntervalLength(double v);
  int minorTicksPerInterval() const { return minorTicks_; }
  void setMinorTicksPerInterval(int n);
  // Where the axis crosses the other one, in the other axis's units.
  double orthogonalPosition() const { return orthogonal_; }
  void setOrthogonalPosition(double v);
  // Set: the axis is held this many points inside the plot area's lower edge (the bottom for
  // x, the left for y) whatever the other range; unset: it sits at orthogonalPosition.
  std::optional<double> lowerOffsetConstraint() const { return lowerOffset_; }
  void setLowerOffsetConstraint(std::optional<double> offset);

  // Unset styles draw nothing.
  const std::optional<LineStyle>& axisLineStyle() const { return axisLine_; }
  void setAxisLineStyle(std::optional<LineStyle> s);
  const std::optional<LineStyle>& majorTickLineStyle() const { return majorTickLine_; }
  void setMajorTickLineStyle(std::optional<LineStyle> s);
  const std::optional<LineStyle>& minorTickLineStyle() const { return minorTickLine_; }
  void setMinorTickLineStyle(std::optional<LineStyle> s);
  const std::optional<LineStyle>& majorGridLineStyle() const { return majorGridLine_; }
  void setMajorGridLineStyle(std::optional<LineStyle> s);
  // Ticks are centred on the axis line.
  double majorTickLength() const { return majorTickLength_; }
  void setMajorTickLength(double v);
  double minorTickLength() const { return minorTickLength_; }
  void setMinorTickLength(double v);

  LabelingPolicy labelingPolicy() const { return policy_; }
  void setLabelingPolicy(LabelingPolicy p);
  // Text of the labels the axis makes itself (Automatic, FixedInterval); plainNumber when unset.
  void setLabelFormatter(std::function<std::string(double)> f);
  std::string formatLabel(double value) const;
  // Distance of the labels the axis makes itself from the axis line (beyond the tick).
  double labelOffset() const { return labelOffset_; }
  void setLabelOffset(double v);
  const ChartTextStyle& labelTextStyle() const { return labelStyle_; }
  void setLabelTextStyle(ChartTextStyle s);
  // Shown under LabelingPolicy::None (those whose location is in the axis's range).
  const std::vector<AxisLabel>& axisLabels() const { return customLabels_; }
  void setAxisLabels(std::vector<AxisLabel> labels);

 private:
  friend class XYGraph;
  void changed();
  XYGraph* graph_ = nullptr;
  AxisCoordinate coordinate_;
  std::string identifier_;
  double majorInterval_ = 1;
  int minorTicks_ = 0;
  double orthogonal_ = 0;
  std::optional<double> lowerOffset_;
  std::optional<LineStyle> axisLine_ = LineStyle{};
  std::optional<LineStyle> majorTickLine_ = LineStyle{};
  std::optional<LineStyle> minorTickLine_;
  std::optional<LineStyle> majorGridLine_;
  double majorTickLength_ = 5;
  double minorTickLength_ = 3;
  LabelingPolicy policy_ = LabelingPolicy::FixedInterval;
  std::function<std::string(double)> formatter_;
  double labelOffset_ = 2;
  ChartTextStyle labelStyle_;
  std::vector<AxisLabel> customLabels_;
  // Label texts laid out in labelFont_: a chart relabelled at each reload mostly shows texts it
  // has shown before.
  mutable std::unordered_map<std::string, std::shared_ptr<const gfx::TextLayout>> laidOut_;
  mutable Font laidOutFont_;
};

class Plot {
 public:
  virtual ~Plot();
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string id) { identifier_ = std::move(id); }
  const DelegateRef<PlotDataSource>& dataSource() const { return dataSource_; }
  void setDataSource(DelegateRef<PlotDataSource> ds);
  // Asks the data source again and redraws.
  void reloadData();
  // Records as last read (the source is asked first if it never was).
  int numberOfRecords();
  XYGraph* graph() const { return graph_; }

 protected:
  explicit Plot(std::vector<PlotField> fields) : fields_(std::move(fields)) {}
  void changed();
  // Values of `field` as last read, one per record.
  const std::vector<std::optional<double>>& values(PlotField field);

 private:
  friend class XYGraph;
  void load();
  XYGraph* graph_ = nullptr;
  std::string identifier_;
  DelegateRef<PlotDataSource> dataSource_;
  std::vector<PlotField> fields_;
  std::vector<std::vector<std::optional<double>>> data_;  // per field
  int count_ = 0;
  bool loaded_ = false;
};

// Vertical bars: record i stands at its BarLocation + barOffset, barWidth wide (both in x
// units), from its base (BarBase when barBasesVary, else baseValue) to its BarTip. Opaque bars
// are drawn on whole device pixels, at least one wide; barRect() gives the exact geometry.
class BarPlot : public Plot {
 public:
  BarPlot();
  bool barBasesVary() const { return basesVary_; }
  void setBarBasesVary(bool on);
  double baseValue() const { return baseValue_; }
  void setBaseValue(double v);
  double barWidth() const { return width_; }
  void setBarWidth(double w);
  double barOffset() const { return offset_; }
  void setBarOffset(double o);
  const std::optional<Color>& fill() const { return fill_; }
  void setFill(std::optional<Color> c);
  // The outline, drawn centred on the bar's edge.
  const std::optional<LineStyle>& lineStyle() const { return line_; }
  void setLineStyle(std::optional<LineStyle> s);

 private:
  friend class XYGraph;
  bool basesVary_ = false;
  double baseValue_ = 0;
  double width_ = 0.5;
  double offset_ = 0;
  std::optional<Color> fill_ = Color::black();
  std::optional<LineStyle> line_ = LineStyle{};
};

struct PlotSymbol {
  enum class Type { Ellipse, Rectangle };
  Type type = Type::Ellipse;
  Size size{5, 5};
  std::optional<Color> fill;
  std::optional<LineStyle> lineStyle;
};

enum class ScatterInterpolation { Linear };

// Points at (ScatterX, ScatterY) joined by straight segments; optionally the area between the
// line and areaBaseValue filled, and a symbol on each point.
class ScatterPlot : public Plot {
 public:
  ScatterPlot();
  const std::optional<LineStyle>& dataLineStyle() const { return line_; }
  void setDataLineStyle(std::optional<LineStyle> s);
  ScatterInterpolation interpolation() const { return interpolation_; }
  void setInterpolation(ScatterInterpolation i);
  const std::optional<Gradient>& areaFill() const { return areaFill_; }
  void setAreaFill(std::optional<Gradient> g);
  // The y value the area reaches down (or up) to; unset: no area.
  const std::optional<double>& areaBaseValue() const { return areaBase_; }
  void setAreaBaseValue(std::optional<double> v);
  const std::optional<PlotSymbol>& plotSymbol() const { return symbol_; }
  void setPlotSymbol(std::optional<PlotSymbol> s);
  ~ScatterPlot() override;
  // How far beyond its symbol a point still counts as touched (points).
  double plotSymbolMarginForHitDetection() const { return hitMargin_; }
  void setPlotSymbolMarginForHitDetection(double m) { hitMargin_ = m; }

 private:
  friend class XYGraph;
  std::optional<LineStyle> line_ = LineStyle{};
  ScatterInterpolation interpolation_ = ScatterInterpolation::Linear;
  std::optional<Gradient> areaFill_;
  std::optional<double> areaBase_;
  std::optional<PlotSymbol> symbol_;
  double hitMargin_ = 0;
  // The symbol drawn once at the painter's scale, then copied to each point.
  std::shared_ptr<gfx::Bitmap> sprite_;
  double spriteScale_ = 0;
};

class GraphHostingView;

class XYGraph {
 public:
  explicit XYGraph(const Rect& frame = {});
  ~XYGraph();
  XYGraph(const XYGraph&) = delete;
  XYGraph& operator=(const XYGraph&) = delete;

  // The host keeps this equal to its bounds.
  const Rect& frame() const { return frame_; }
  void setFrame(const Rect& r);

  const EdgeInsets& paddings() const { return paddings_; }
  void setPaddings(const EdgeInsets& p);
  const EdgeInsets& plotAreaFramePaddings() const { return framePaddings_; }
  void setPlotAreaFramePaddings(const EdgeInsets& p);
  bool plotAreaMasksToBorder() const { return masks_; }
  void setPlotAreaMasksToBorder(bool on);

  const std::string& title() const { return title_; }
  void setTitle(std::string t);
  const ChartTextStyle& titleTextStyle() const { return titleStyle_; }
  void setTitleTextStyle(ChartTextStyle s);

  PlotSpace& defaultPlotSpace() { return space_; }
  const PlotSpace& defaultPlotSpace() const { return space_; }
  XYAxis& xAxis() { return xAxis_; }
  XYAxis& yAxis() { return yAxis_; }
  const XYAxis& xAxis() const { return xAxis_; }
  const XYAxis& yAxis() const { return yAxis_; }

  // A plot belongs to one graph at a time; adding it here takes it from any other.
  void addPlot(std::shared_ptr<Plot> plot);
  void removePlot(Plot& plot);
  const std::vector<std::shared_ptr<Plot>>& allPlots() const { return plots_; }
  std::shared_ptr<Plot> plotWithIdentifier(const std::string& id) const;
  // Every plot asks its data source again; then the host redraws.
  void reloadData();

  // Geometry, in the host's points.
  Rect plotAreaFrameRect() const;
  Rect plotAreaRect() const;
  // Where a value lands (nullopt: its range has length 0 or the value is not finite).
  std::optional<double> viewX(double x) const;
  std::optional<double> viewY(double y) const;
  // Where record i is drawn (nullopt: it draws nothing). Neither is clipped to the plot area.
  std::optional<Rect> barRect(BarPlot& plot, int index);
  std::optional<Point> pointFor(ScatterPlot& plot, int index);
  // The record whose point (symbol plus hit margin) contains `p`, the nearest when several do.
  std::optional<int> indexOfPointNear(ScatterPlot& plot, Point p);
  // The labels an axis shows, in drawing order.
  std::vector<PlacedLabel> placedLabels(const XYAxis& axis) const;
  // Where the axis line is: a y for the x axis, an x for the y axis (nullopt: off the scale).
  std::optional<double> axisLinePosition(const XYAxis& axis) const;

  void draw(gfx::Painter& painter);

 private:
  friend class GraphHostingView;
  friend class Plot;
  friend class PlotSpace;
  friend class XYAxis;
  void changed();
  std::vector<double> majorTickLocations(const XYAxis& axis) const;
  void drawAxis(gfx::Painter& p, const XYAxis& axis, bool gridOnly);
  void drawBars(gfx::Painter& p, BarPlot& plot);
  void drawScatter(gfx::Painter& p, ScatterPlot& plot);
  void drawSymbols(gfx::Painter& p, ScatterPlot& plot, const std::vector<std::vector<Point>>& runs);

  GraphHostingView* host_ = nullptr;
  Rect frame_;
  EdgeInsets paddings_{20, 20, 20, 20};
  EdgeInsets framePaddings_;
  bool masks_ = true;
  std::string title_;
  ChartTextStyle titleStyle_;
  PlotSpace space_;
  XYAxis xAxis_{AxisCoordinate::X};
  XYAxis yAxis_{AxisCoordinate::Y};
  std::vector<std::shared_ptr<Plot>> plots_;
};

class GraphHostingView : public View {
 public:
  GraphHostingView();
  explicit GraphHostingView(const Rect& frame);
  ~GraphHostingView() override;

  const std::shared_ptr<XYGraph>& hostedGraph() const { return graph_; }
  void setHostedGraph(std::shared_ptr<XYGraph> graph);

  void setBounds(const Rect& bounds) override;
  void drawRect(gfx::Painter& painter, const Rect& rect) override;
  std::string className() const override { return "GraphHostingView"; }

 private:
  std::shared_ptr<XYGraph> graph_;
};

}  // namespace ui::chart
