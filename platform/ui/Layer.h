#pragma once
// Layers: light drawing objects placed in a view (View::addSublayer) or in another layer.
// A layer's frame is in its parent's coordinates (the view's bounds, or the parent layer's own
// box). Drawn in order: background, own content, sublayers (by zPosition, then order added),
// border; opacity and mask apply to the whole. A layer takes no touches.
//
// ShapeLayer strokes and fills a path (in the layer's coordinates) and can stroke just a part
// of it (strokeStart…strokeEnd, fractions of the path's length); a fresh shape layer fills
// black and does not stroke, as on the phone. GradientLayer fills its box with an axial
// gradient; start and end points are unit coordinates of the box (default top to bottom).
// A layer used as a mask lets its host show where the mask draws with alpha.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/Path.h"
#include "ui/Color.h"
#include "ui/Geometry.h"

namespace gfx {
class Painter;
}  // namespace gfx

namespace ui {

class View;
using BezierPath = gfx::Path;

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  Layer();
  explicit Layer(const Rect& frame);
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  Rect frame() const { return frame_; }
  void setFrame(const Rect& r);
  Rect bounds() const { return {0, 0, frame_.width(), frame_.height()}; }
  // Applied about the centre of the frame.
  AffineTransform transform() const { return transform_; }
  void setTransform(const AffineTransform& t);
  float opacity() const { return opacity_; }
  void setOpacity(float o);
  bool isHidden() const { return hidden_; }
  void setHidden(bool h);
  Color backgroundColor() const { return background_; }
  void setBackgroundColor(const Color& c);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool m);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w);
  Color borderColor() const { return borderColor_; }
  void setBorderColor(const Color& c);
  double zPosition() const { return zPosition_; }
  void setZPosition(double z);
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }

  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  void addSublayer(std::shared_ptr<Layer> layer);
  void insertSublayer(std::shared_ptr<Layer> layer, std::size_t index);
  void removeFromSuperlayer();
  Layer* superlayer() const { return superlayer_; }
  View* hostView() const { return hostView_; }

  const std::shared_ptr<Layer>& mask() const { return mask_; }
  void setMask(std::shared_ptr<Layer> mask);

  // Marks the screen for redrawing.
  void setNeedsDisplay();

  // Where this layer can leave any alpha, in its parent's coordinates (its own drawing, its
  // border and its sublayers'); none when that cannot be told (a transform). A host clips its
  // masking work to it, so a small mask does not cost a screen-sized buffer.
  std::optional<Rect> drawnExtent() const;

  // Draws the layer at its frame in the parent's coordinates (`now`: fnd::Clock time for
  // animated values).
  void render(gfx::Painter& p, double now) const;
  // Draws the layer in its own coordinates (origin at the frame's top-left).
  void renderLocal(gfx::Painter& p, double now) const;

 protected:
  // Own content, in the layer's coordinates, between background and sublayers.
  virtual void drawContent(gfx::Painter&, double /*now*/) const {}
  // The part of the layer's coordinates drawContent can reach (default: the bounds).
  virtual Rect contentExtent() const { return bounds(); }
  // When what drawContent shows stops moving on the clock (none by default).
  virtual double contentAnimationEnd() const { return -1e300; }
  // Marks the view the layer is in as changed (the screen is drawn again where it is).
  void changed();

 private:
  friend class View;
  friend class Compositor;
  Rect frame_;
  AffineTransform transform_;
  float opacity_ = 1;
  bool hidden_ = false;
  Color background_;
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  double zPosition_ = 0;
  std::string name_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::shared_ptr<Layer> mask_;
  Layer* superlayer_ = nullptr;
  View* hostView_ = nullptr;
  double orderKey_ = 0;  // position among the host view's subviews and sublayers
};

class ShapeLayer : public Layer {
 public:
  using Layer::Layer;

  const BezierPath& path() const { return path_; }
  void setPath(BezierPath p);
  Color fillColor() const { return fill_; }
  void setFillColor(const Color& c);
  Color strokeColor() const { return stroke_; }
  void setStrokeColor(const Color& c);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w);
  gfx::LineCap lineCap() const { return cap_; }
  void setLineCap(gfx::LineCap c);
  gfx::LineJoin lineJoin() const { return join_; }
  void setLineJoin(gfx::LineJoin j);
  const std::vector<double>& lineDashPattern() const { return dash_; }
  void setLineDashPattern(std::vector<double> d);
  double lineDashPhase() const { return dashPhase_; }
  void setLineDashPhase(double p);
  bool fillRuleEvenOdd() const { return evenOdd_; }
  void setFillRuleEvenOdd(bool e);

  double strokeStart() const { return strokeStart_; }
  void setStrokeStart(double s);
  double strokeEnd() const { return strokeEnd_; }
  void setStrokeEnd(double e);
  // Sets the model value at once and shows it moving from `from` over `duration` seconds on
  // the clock (ease in-out, or a spring when damping > 0).
  void animateStrokeEnd(double from, double to, double duration, double springDamping = 0);
  double presentationStrokeEnd(double now) const;

 protected:
  void drawContent(gfx::Painter& p, double now) const override;
  Rect contentExtent() const override;
  double contentAnimationEnd() const override;

 private:
  BezierPath path_;
  Color fill_ = Color::black();
  Color stroke_ = Color::clear();
  double lineWidth_ = 1;
  gfx::LineCap cap_{};
  gfx::LineJoin join_{};
  std::vector<double> dash_;
  double dashPhase_ = 0;
  bool evenOdd_ = false;
  double strokeStart_ = 0, strokeEnd_ = 1;
  struct Anim {
    double from, to, begin, duration, damping;
  };
  std::unique_ptr<Anim> strokeEndAnim_;
};

class GradientLayer : public Layer {
 public:
  using Layer::Layer;

  const std::vector<Color>& colors() const { return colors_; }
  void setColors(std::vector<Color> c);
  // Stops 0…1 paired with the colours in order; empty (or fewer than the colours): even.
  const std::vector<double>& locations() const { return locations_; }
  void setLocations(std::vector<double> l);
  Point startPoint() const { return start_; }
  void setStartPoint(Point p);
  Point endPoint() const { return end_; }
  void setEndPoint(Point p);

 protected:
  void drawContent(gfx::Painter& p, double now) const override;

 private:
  std::vector<Color> colors_;
  std::vector<double> locations_;
  Point start_{0.5, 0}, end_{0.5, 1};
};

}  // namespace ui
