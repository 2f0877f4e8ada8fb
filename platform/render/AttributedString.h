#pragma once
// Text with per-range attributes (font, colour, underline, …). Header-only. Here in render because
// text layout takes it; ui/AttributedString.h gives the view tree the same types under ui::.
//
// Ranges count UTF-16 code units, as the app's range arithmetic does (a CJK character is one
// unit, an emoji two). A range running past the end is cut at the end. Where ranges overlap,
// the attribute set later wins for the fields it sets; fields it leaves unset show through.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "render/Color.h"
#include "render/Font.h"

namespace gfx {

struct TextAttributes {
  std::optional<Font> font{};
  std::optional<Color> color{};
  std::optional<Color> backgroundColor{};
  std::optional<bool> underline{};
  std::optional<bool> strikethrough{};
  std::optional<double> kern{};  // extra space after each character, in points

  bool operator==(const TextAttributes&) const = default;
  // Fields set in `over` replace ours.
  TextAttributes overlaid(const TextAttributes& over) const {
    TextAttributes r = *this;
    if (over.font) r.font = over.font;
    if (over.color) r.color = over.color;
    if (over.backgroundColor) r.backgroundColor = over.backgroundColor;
    if (over.underline) r.underline = over.underline;
    if (over.strikethrough) r.strikethrough = over.strikethrough;
    if (over.kern) r.kern = over.kern;
    return r;
  }
};

struct TextRange {
  std::size_t location = 0, length = 0;  // UTF-16 code units
  bool operator==(const TextRange&) const = default;
};

class AttributedString {
 public:
  struct Run {
    TextRange range;
    TextAttributes attributes;
    bool operator==(const Run&) const = default;
  };

  AttributedString() = default;
  explicit AttributedString(std::string text, TextAttributes attrs = {}) : text_(std::move(text)) {
    if (!attrsEmpty(attrs)) runs_.push_back({{0, length()}, std::move(attrs)});
  }

  const std::string& string() const { return text_; }  // UTF-8
  const std::vector<Run>& runs() const { return runs_; }
  bool empty() const { return text_.empty(); }
  // Length in UTF-16 code units.
  std::size_t length() const { return utf16Length(text_); }

  void append(const std::string& text, TextAttributes attrs = {}) {
    std::size_t at = length();
    text_ += text;
    if (!attrsEmpty(attrs)) runs_.push_back({{at, utf16Length(text)}, std::move(attrs)});
  }
  void append(const AttributedString& other) {
    std::size_t at = length();
    text_ += other.text_;
    for (auto run : other.runs_) {
      run.range.location += at;
      runs_.push_back(std::move(run));
    }
  }
  void addAttributes(TextRange range, TextAttributes attrs) { runs_.push_back({range, std::move(attrs)}); }
  void setFont(TextRange range, const Font& f) { addAttributes(range, {.font = f}); }
  void setColor(TextRange range, const Color& c) { addAttributes(range, {.color = c}); }

  // Paragraph settings for the whole text.
  double lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(double spacing) { lineSpacing_ = spacing; }

  bool operator==(const AttributedString&) const = default;

  static std::size_t utf16Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
      if ((c & 0xC0) == 0x80) continue;  // continuation byte
      n += (c >= 0xF0) ? 2 : 1;          // 4-byte sequences are surrogate pairs
    }
    return n;
  }

 private:
  static bool attrsEmpty(const TextAttributes& a) { return a == TextAttributes{}; }
  std::string text_;
  std::vector<Run> runs_;
  double lineSpacing_ = 0;
};

}  // namespace gfx
