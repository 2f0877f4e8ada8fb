#pragma once
// RollingNumberView: a whole number drawn in one line (system font 17, black, centred by
// default). Set with animation, the digits roll from the number shown at that moment to the
// new one over `duration` seconds on the fnd::Clock, easing out: the model value changes at
// once, what is drawn counts through the numbers in between. visibleText() is the number shown
// at the clock's now, so dumps and tests see the roll. Takes no touches unless enabled.
#include <cstdint>
#include <string>

#include "ui/Animation.h"
#include "ui/Font.h"
#include "ui/View.h"

namespace ui {

class RollingNumberView : public View {
 public:
  static constexpr double kDefaultDuration = 1.0;

  RollingNumberView();
  explicit RollingNumberView(const Rect& frame);

  std::int64_t value() const { return value_; }
  // Without animation (or with a duration of 0) the new number shows at once.
  void setValue(std::int64_t value, bool animated = false);
  double duration() const { return duration_; }
  void setDuration(double seconds);

  const Font& font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);

  // The number drawn at clock time `now`.
  std::int64_t displayedValue(double now) const;
  bool isRolling(double now) const { return rolling_ && now < timing_.end(); }

  std::string visibleText() const override;
  Size sizeThatFits(Size size) const override;
  void drawRect(gfx::Painter& painter, const Rect& rect) override;

 private:
  std::int64_t value_ = 0;
  std::int64_t from_ = 0;
  bool rolling_ = false;
  AnimationTiming timing_;
  double duration_ = kDefaultDuration;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Center;
};

}  // namespace ui
