#pragma once
// Label: one or more lines of text (or attributed text), drawn vertically centred in its bounds
// and clipped to them, as on the phone. Defaults: system font 17, black, left aligned, one
// line, truncating the tail, no user interaction.
//
// Setting text drops any attributed text; setting attributed text replaces the text with its
// string; U+FFFC characters carrying an attachment show their pictures. Text is set as plain
// text (never markup), ill-formed UTF-8 and NUL becoming U+FFFD. sizeThatFits(size) wraps within size.width for multi-line labels (numberOfLines 0
// or > 1) and measures one unwrapped line for single-line ones; sizeToFit() uses the current
// width, so "set width, numberOfLines 0, sizeToFit" gives the wrapped height.
// adjustsFontSizeToFitWidth shrinks a single line's font down to minimumScaleFactor × size
// until the text fits the width.
#include <optional>
#include <string>
#include <string_view>

#include "ui/AttributedString.h"
#include "ui/Font.h"
#include "ui/View.h"

namespace gfx {
class TextLayout;
}

namespace ui {

class Label : public View {
 public:
  Label();
  explicit Label(const Rect& frame);
  ~Label() override;

  const std::string& text() const { return text_; }
  void setText(std::string_view text);
  const Font& font() const { return font_; }
  void setFont(const Font& f);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& c);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a);
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int n);
  LineBreakMode lineBreakMode() const { return lineBreak_; }
  void setLineBreakMode(LineBreakMode m);
  bool adjustsFontSizeToFitWidth() const { return adjusts_; }
  void setAdjustsFontSizeToFitWidth(bool a);
  double minimumScaleFactor() const { return minScale_; }
  void setMinimumScaleFactor(double s);
  const std::optional<AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(std::optional<AttributedString> text);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);  // a disabled label draws its text greyed
  Color highlightedTextColor() const { return highlightedColor_; }
  void setHighlightedTextColor(const Color& c);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h);

  Size sizeThatFits(Size size) const override;
  // The text's box inside `bounds` for `numberOfLines` lines (the box drawTextInRect fills).
  virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
  // Draws the text in `rect`, vertically centred. Override to inset the text.
  virtual void drawTextInRect(gfx::Painter& p, const Rect& rect);
  void drawRect(gfx::Painter& p, const Rect& rect) override;

  // The font after shrink-to-fit for the current bounds.
  Font effectiveFont() const;
  // Lines the text takes in the current bounds width (after numberOfLines).
  int lineCount() const;
  // The UTF-16 index of the character drawn at a point of the label (none: no text there).
  std::optional<std::size_t> characterIndexAt(Point p) const;

  std::string visibleText() const override { return text_; }

 private:
  std::shared_ptr<const gfx::TextLayout> layoutFor(double width, const Font& font, int lines) const;
  void changed();

  std::string text_;
  std::optional<AttributedString> attributed_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  Color highlightedColor_ = Color::clear();
  TextAlignment alignment_ = TextAlignment::Natural;
  int lines_ = 1;
  LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
  bool adjusts_ = false;
  double minScale_ = 0;
  bool enabled_ = true;
  bool highlighted_ = false;
};

// The size text takes with the font, wrapping within max.width (the phone's bounding-rect
// measurement: lines are not capped by max.height). Rounded up to whole points. The attributed
// form measures the layout a multi-line label with that font draws at max.width, pictures
// included, so a row measured with it fits the label's drawn text exactly.
Size textSize(std::string_view text, const Font& font, Size max = {1e9, 1e9},
              LineBreakMode mode = LineBreakMode::WordWrap);
Size textSize(const AttributedString& text, Size max = {1e9, 1e9}, const Font& baseFont = Font::system(17));

}  // namespace ui
