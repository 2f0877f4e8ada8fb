#pragma once
// The scrolling part of the ruler: draws ticks 10 points apart (a long one with its label at
// every tenth index) and holds the value the ruler last took over. See QVRuler.
#include <cstdint>
#include <memory>

#include "ui/ScrollView.h"

namespace ui {
class ShapeLayer;
}

class QVRulerScrollView : public ui::ScrollView {
 public:
  QVRulerScrollView();
  ~QVRulerScrollView() override;

  static constexpr double kStep = 10;    // points between ticks
  static constexpr double kMargin = 8;   // before the first and after the last tick
  static constexpr double kShortTick = 30;
  static constexpr double kLongTick = 50;
  static constexpr double kLabelTop = 65;

  std::uint64_t rulerCount = 0;  // the highest tick index
  float rulerAverage = 1;        // the value of one tick step
  std::uint64_t rulerHeight = 0, rulerWidth = 0;
  double rulerValue = 0;
  bool mode = false;       // small mode; cleared by the first position taken over
  bool accending = false;  // labels count down as the index grows
  std::int64_t minValue = 0;

  void setAccending(bool v) { accending = v; }
  void setRulerAverage(float v) { rulerAverage = v; }
  void setRulerCount(std::uint64_t v) { rulerCount = v; }
  void setRulerValue(double v) { rulerValue = v; }
  void setMode(bool v) { mode = v; }
  void setMinValue(std::int64_t v) { minValue = v; }

  // The label of tick index i.
  double labelNumber(std::int64_t i) const;
  // Lays out ticks, labels, insets, offset and size once.
  void drawRuler();

  // The drawn tick layers (null before drawRuler).
  const std::shared_ptr<ui::ShapeLayer>& shortTicks() const { return short_; }
  const std::shared_ptr<ui::ShapeLayer>& longTicks() const { return long_; }

 private:
  std::shared_ptr<ui::ShapeLayer> short_, long_;
};
