#pragma once
// Switch: an on/off control of the phone's size (51 × 31 points, whatever frame it is given).
// A tap toggles it (animated) and sends ValueChanged; setOn in code sends nothing. The track
// is onTintColor when on (green by default), outlined in tintColor when off; the thumb is white.
#include <optional>

#include "ui/Control.h"

namespace ui {

class Switch : public Control {
 public:
  static constexpr double kWidth = 51;
  static constexpr double kHeight = 31;
  static constexpr double kAnimationDuration = 0.2;

  Switch();
  explicit Switch(const Rect& frame);
  ~Switch() override;

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);

  Color onTintColor() const { return onTint_; }
  void setOnTintColor(const Color& c);
  // Outline of the off track (default light grey).
  Color offTintColor() const { return offTint_; }
  void setOffTintColor(const Color& c);
  Color thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(const Color& c);

  Size sizeThatFits(Size) const override { return {kWidth, kHeight}; }
  void layoutSubviews() override;
  void drawRect(gfx::Painter& p, const Rect& rect) override;
  void touchesEnded(const TouchSet& touches) override;
  std::string visibleText() const override { return {}; }

 private:
  Rect thumbFrame(bool on) const;
  void keepSize();

  bool on_ = false;
  Color onTint_ = Color::rgb255(76, 217, 100);
  Color offTint_ = Color::white(0.9f);
  Color thumbTint_ = Color::white();
  std::shared_ptr<View> thumb_;
};

}  // namespace ui
