#pragma once
// QVStepCircleView: the progress ring of the sport pages. An open ring with its gap at the
// bottom: a grey track and a purple-to-blue gradient arc over it, coloured from the lower left
// up to the fraction set. Layers only; no labels, no touches.
//
// The layers take their geometry when the ring is created (or loaded from an interface file):
// make the ring at its final frame, nothing rebuilds them on a resize.
#include <string>

#include "ui/Layer.h"
#include "ui/Nib.h"
#include "ui/View.h"

class QVStepCircleView : public ui::View, public ui::NibAwakable {
 public:
  QVStepCircleView();
  explicit QVStepCircleView(const ui::Rect& frame);

  // Ring constants, read each time a mask arc is built.
  static double lineWidth() { return 16; }
  static double startAngle();  // -4π/3
  static double endAngle();    // π/3
  static int clockWiseType() { return 1; }

  // Stores the value and shows it as the coloured arc's end, without animation. The ring does
  // not clamp: callers pass fraction() of their value.
  void setPersentage(double value);
  double persentage() const { return persentage_; }

  // The fraction to show for a value against a target amount text: 0 when the target is 0 or
  // not a number, else value / target clamped to 0…1.
  static double fraction(double value, const std::string& targetValue);

  const std::shared_ptr<ui::ShapeLayer>& colorLayer() const { return colorLayer_; }
  const std::shared_ptr<ui::ShapeLayer>& colorMaskLayer() const { return colorMaskLayer_; }
  const std::shared_ptr<ui::ShapeLayer>& blueMaskLayer() const { return blueMaskLayer_; }

  void awakeFromNib() override;
  std::string className() const override { return "QVStepCircleView"; }

 private:
  void buildLayers();
  void setupColorLayer();
  void setupColorMaskLayer();
  void setupBlueMaskLayer();
  std::shared_ptr<ui::ShapeLayer> generateMaskLayer() const;

  double persentage_ = 0;
  bool built_ = false;
  std::shared_ptr<ui::ShapeLayer> colorLayer_, colorMaskLayer_, blueMaskLayer_;
};
