#pragma once
// BarChartView: a plain bar chart. Bars stand on the plot's base, one per y value, equally
// spaced across the plot; the scale runs from 0 to the largest value (negative values draw no
// bar). X labels go under their bars, y labels (0 and the largest value) in a column on the
// left. Nothing shows until strokeChart() takes the settings (the chart is drawn on request).
//
// Geometry: the plot is the bounds inset by the chart margins and, below, by the x labels'
// band (labelTopMargin + the label font's line height); the y labels' column lies in the left
// margin. Each bar takes barWidthRatio of its slot, centred in it.
#include <optional>
#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/View.h"

namespace ui {

class BarChartView : public View {
 public:
  BarChartView();
  explicit BarChartView(const Rect& frame);

  void setXLabels(std::vector<std::string> labels) { s_.xLabels = std::move(labels); }
  const std::vector<std::string>& xLabels() const { return s_.xLabels; }
  void setYValues(std::vector<double> values) { s_.yValues = std::move(values); }
  const std::vector<double>& yValues() const { return s_.yValues; }

  void setYChartLabelWidth(double w) { s_.yLabelWidth = w; }
  double yChartLabelWidth() const { return s_.yLabelWidth; }
  void setChartMarginLeft(double m) { s_.marginLeft = m; }
  void setChartMarginRight(double m) { s_.marginRight = m; }
  void setChartMarginTop(double m) { s_.marginTop = m; }
  void setChartMarginBottom(double m) { s_.marginBottom = m; }
  void setLabelMarginTop(double m) { s_.labelMarginTop = m; }
  void setBarRadius(double r) { s_.barRadius = r; }
  void setBarWidthRatio(double r) { s_.barWidthRatio = r; }
  void setStrokeColor(const Color& c) { s_.strokeColor = c; }
  Color strokeColor() const { return s_.strokeColor; }
  // Top-to-bottom gradient of each bar from the stroke colour to this one; none: flat.
  void setBarColorGradientStart(std::optional<Color> c) { s_.gradientEnd = c; }
  // The value written above each bar.
  void setShowNumbers(bool s) { s_.showNumbers = s; }
  void setLabelFont(const Font& f) { s_.labelFont = f; }
  void setLabelTextColor(const Color& c) { s_.labelColor = c; }

  // Takes the settings made so far and redraws.
  void strokeChart();
  bool isStroked() const { return drawn_.has_value(); }

  // Geometry of the last stroke, in the view's coordinates (tests, hosts).
  Rect plotRect() const;
  std::vector<Rect> barRects() const;

  void drawRect(gfx::Painter& painter, const Rect& rect) override;
  std::string className() const override { return "BarChartView"; }

 private:
  struct Settings {
    std::vector<std::string> xLabels;
    std::vector<double> yValues;
    double yLabelWidth = 0;
    double marginLeft = 25, marginRight = 25, marginTop = 25, marginBottom = 25;
    double labelMarginTop = 0;
    double barRadius = 2;
    double barWidthRatio = 0.5;
    Color strokeColor = Color::rgb255(77, 186, 122);
    std::optional<Color> gradientEnd;
    bool showNumbers = true;
    Font labelFont = Font::system(11);
    Color labelColor = Color::rgb255(128, 128, 128);
  };
  Settings s_;                     // being set
  std::optional<Settings> drawn_;  // taken by the last strokeChart()
};

}  // namespace ui
