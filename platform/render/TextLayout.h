#pragma once
// Text shaping and measurement over Pango, with a cache of layouts.
//
// layoutText() returns a shared, immutable layout for (text or attributed text, style, width);
// the same arguments give back the cached object, so redrawing an unchanged label costs a
// lookup and the glyph drawing, no shaping. Sizes are in points and rounded up to whole
// points, as label measurement is on the phone. Each thread has its own fonts and cache
// (the functions below act on the calling thread's); only the main thread draws.
//
// Text is laid out as plain text, never markup; ill-formed UTF-8 and NUL show as U+FFFD. An
// attributed text's inline objects (AttributedString.h) are boxes in their lines, and draw()
// draws them in their boxes.
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/AttributedString.h"
#include "render/Color.h"
#include "render/Font.h"
#include "render/FontSetup.h"  // the fonts text is laid out in, which hosts start early
#include "render/Geometry.h"

typedef struct _PangoLayout PangoLayout;

namespace gfx {

class Painter;
struct GlyphRuns;  // a drawn layout's glyphs as they go to cairo (TextLayout.cpp)

struct TextStyle {
  Font font = Font::system(17);
  TextAlignment alignment = TextAlignment::Left;
  LineBreakMode lineBreak = LineBreakMode::WordWrap;
  int maxLines = 0;  // 0: as many as the text needs
  double lineSpacing = 0;
};

constexpr double kUnlimited = std::numeric_limits<double>::infinity();

class TextLayout {
 public:
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // Size of the shown lines (at most maxLines), rounded up to whole points.
  Size size() const { return size_; }
  // Lines shown (after maxLines) and lines the text would need.
  int lineCount() const { return shownLines_; }
  int totalLineCount() const { return totalLines_; }
  // Whether some text was cut off (ellipsis, or lines beyond maxLines).
  bool isTruncated() const { return truncated_; }
  // Distance from the top to the first line's baseline.
  double firstBaseline() const { return baseline_; }
  double width() const { return width_; }  // the width laid out in (kUnlimited: none)

  // Draws with the top-left of the layout box at `origin`. Text without a colour of its own
  // uses `color`. Lines beyond maxLines are not drawn.
  void draw(Painter& painter, Point origin, const Color& color) const;

  // The whole text's Pango layout. A long text (isLazy()) has none until this is first asked
  // for, when the whole text is laid out at once.
  PangoLayout* pangoLayout() const;

  // A long text (over 16 KB wrapped in a width, all its lines shown) is measured line by line
  // from the widths of its words, each shaped once, and only the lines that are drawn are laid
  // out, a block of lines at a time.
  bool isLazy() const { return lazy_ != nullptr; }
  struct Lazy;  // a long text's lines (TextLayout.cpp)

 private:
  friend struct TextLayoutAccess;
  TextLayout() = default;
  mutable PangoLayout* layout_ = nullptr;
  mutable std::unique_ptr<GlyphRuns> glyphs_;  // taken from the layout when first drawn
  std::unique_ptr<Lazy> lazy_;
  Size size_;
  int shownLines_ = 0, totalLines_ = 0;
  bool truncated_ = false;
  double baseline_ = 0;
  double width_ = kUnlimited;
  double shownHeight_ = 0;  // exact height of the shown lines, for the clip
  double alignShift_ = 0;   // single-line clip mode: offset of the line inside the width
  std::vector<std::shared_ptr<const InlineObject>> objects_;  // the shape attributes point at them
};

// `width` is the box width the text wraps, truncates and aligns in (kUnlimited or <= 0: none).
std::shared_ptr<const TextLayout> layoutText(std::string_view text, const TextStyle& style,
                                             double width = kUnlimited);
std::shared_ptr<const TextLayout> layoutText(const AttributedString& text, const TextStyle& style,
                                             double width = kUnlimited);

inline Size measureText(std::string_view text, const TextStyle& style, double width = kUnlimited) {
  return layoutText(text, style, width)->size();
}
inline Size measureText(const AttributedString& text, const TextStyle& style,
                            double width = kUnlimited) {
  return layoutText(text, style, width)->size();
}

struct FontMetrics {
  double ascent = 0, descent = 0, lineHeight = 0;
};
FontMetrics fontMetrics(const Font& font);

struct TextLayoutCacheStats {
  std::size_t entries = 0, hits = 0, misses = 0;
};
TextLayoutCacheStats textLayoutCacheStats();
void clearTextLayoutCache();
// Most layouts kept (least recently used go first). Default 2048.
void setTextLayoutCacheCapacity(std::size_t capacity);

}  // namespace gfx
