#pragma once
// Text with per-range attributes (font, colour, underline, …). Header-only. Here in render because
// text layout takes it; ui/AttributedString.h gives the view tree the same types under ui::.
//
// Ranges count UTF-16 code units, as the app's range arithmetic does (a CJK character is one
// unit, an emoji two). A range running past the end is cut at the end. Where ranges overlap,
// the attribute set later wins for the fields it sets; fields it leaves unset show through.
//
// Inline objects (pictures such as emoticons) are one U+FFFC each, carrying the object in its
// `attachment` attribute; layout gives that character the object's box and the layout draws the
// object there. string() keeps the U+FFFC.
//
// Text comes in through sanitizedText(): ill-formed UTF-8 becomes U+FFFD and NUL becomes U+FFFD
// (Pango reads NUL as the end), one UTF-16 unit each, so ranges counted on the caller's text
// keep pointing at the same characters.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Text.h"
#include "render/Color.h"
#include "render/Font.h"
#include "render/Geometry.h"

namespace gfx {

class Painter;

// Something laid out inside a line of text as a box of its own.
class InlineObject {
 public:
  virtual ~InlineObject() = default;
  // The box the line makes room for, in points.
  virtual Size inlineSize() const = 0;
  // Height of the box's bottom above the baseline (negative: below it).
  virtual double baselineOffset() const { return 0; }
  // Draws the object in its box (points, in the painter's coordinates).
  virtual void drawInline(Painter& painter, const Rect& box) const = 0;
};

inline constexpr const char* kObjectReplacementCharacter = "\xEF\xBF\xBC";  // U+FFFC

// The text with ill-formed UTF-8 and NUL characters replaced by U+FFFD. Valid text without NUL
// comes back as it is.
inline std::string sanitizedText(std::string_view text) {
  std::string valid = fnd::isValidUtf8(text) ? std::string(text) : fnd::sanitizeUtf8(text);
  if (valid.find('\0') == std::string::npos) return valid;
  std::string out;
  out.reserve(valid.size() + 16);
  for (char c : valid) {
    if (c == '\0')
      out += "\xEF\xBF\xBD";
    else
      out.push_back(c);
  }
  return out;
}
inline bool needsSanitizing(std::string_view text) {
  return text.find('\0') != std::string_view::npos || !fnd::isValidUtf8(text);
}

struct TextAttributes {
  std::optional<Font> font{};
  std::optional<Color> color{};
  std::optional<Color> backgroundColor{};
  std::optional<bool> underline{};
  std::optional<bool> strikethrough{};
  std::optional<double> kern{};  // extra space after each character, in points
  // Laid out and drawn in place of a U+FFFC character (on other characters: ignored).
  std::shared_ptr<const InlineObject> attachment{};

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
    if (over.attachment) r.attachment = over.attachment;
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
  explicit AttributedString(std::string text, TextAttributes attrs = {})
      : text_(needsSanitizing(text) ? sanitizedText(text) : std::move(text)) {
    if (!attrsEmpty(attrs)) runs_.push_back({{0, length()}, std::move(attrs)});
  }

  const std::string& string() const { return text_; }  // UTF-8
  const std::vector<Run>& runs() const { return runs_; }
  bool empty() const { return text_.empty(); }
  // Length in UTF-16 code units.
  std::size_t length() const { return utf16Length(text_); }

  void append(const std::string& text, TextAttributes attrs = {}) {
    std::size_t at = length();
    if (needsSanitizing(text)) {
      std::string clean = sanitizedText(text);
      text_ += clean;
      if (!attrsEmpty(attrs)) runs_.push_back({{at, utf16Length(clean)}, std::move(attrs)});
      return;
    }
    text_ += text;
    if (!attrsEmpty(attrs)) runs_.push_back({{at, utf16Length(text)}, std::move(attrs)});
  }
  // Appends one U+FFFC carrying `object` (with `attrs` over it too, a font for instance).
  void appendAttachment(std::shared_ptr<const InlineObject> object, TextAttributes attrs = {}) {
    std::size_t at = length();
    text_ += kObjectReplacementCharacter;
    attrs.attachment = std::move(object);
    runs_.push_back({{at, 1}, std::move(attrs)});
  }
  // The object shown at a UTF-16 location: the U+FFFC there carries one (else null).
  std::shared_ptr<const InlineObject> attachmentAt(std::size_t location) const {
    std::shared_ptr<const InlineObject> found;
    for (const auto& run : runs_)
      if (run.attributes.attachment && location >= run.range.location &&
          location - run.range.location < run.range.length)
        found = run.attributes.attachment;
    if (!found || !isObjectCharacterAt(location)) return nullptr;
    return found;
  }
  // Every shown object with its UTF-16 location, in text order.
  std::vector<std::pair<std::size_t, std::shared_ptr<const InlineObject>>> attachments() const {
    std::vector<std::pair<std::size_t, std::shared_ptr<const InlineObject>>> out;
    std::map<std::size_t, const std::shared_ptr<const InlineObject>*> at;  // later runs win
    std::size_t n = length();
    for (const auto& run : runs_)
      if (run.attributes.attachment)
        for (std::size_t u = run.range.location; u < n && u - run.range.location < run.range.length; ++u)
          at[u] = &run.attributes.attachment;
    if (at.empty()) return out;
    std::size_t u = 0;
    for (std::size_t b = 0; b < text_.size(); ++b) {
      unsigned char c = static_cast<unsigned char>(text_[b]);
      if ((c & 0xC0) == 0x80) continue;
      if (text_.compare(b, 3, kObjectReplacementCharacter) == 0)
        if (auto it = at.find(u); it != at.end()) out.emplace_back(u, *it->second);
      u += c >= 0xF0 ? 2 : 1;
    }
    return out;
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
  bool isObjectCharacterAt(std::size_t location) const {
    std::size_t u = 0;
    for (std::size_t b = 0; b < text_.size(); ++b) {
      unsigned char c = static_cast<unsigned char>(text_[b]);
      if ((c & 0xC0) == 0x80) continue;
      if (u == location) return text_.compare(b, 3, kObjectReplacementCharacter) == 0;
      if (u > location) return false;
      u += c >= 0xF0 ? 2 : 1;
    }
    return false;
  }
  std::string text_;
  std::vector<Run> runs_;
  double lineSpacing_ = 0;
};

}  // namespace gfx
