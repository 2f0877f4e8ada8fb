#include "render/TextLayout.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>
#include <list>
#include <map>
#include <set>
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "render/FontSetup.h"
#include "render/Painter.h"

namespace gfx {

struct TextLayoutAccess {
  static std::shared_ptr<const TextLayout> build(const std::string& text, PangoAttrList* attrs,
                                                 const TextStyle& st, double width, double lineSpacing,
                                                 std::vector<std::shared_ptr<const InlineObject>> objects = {});
};

namespace {

struct CacheEntry {
  std::string key;
  std::shared_ptr<const TextLayout> layout;
};

void drawShape(cairo_t* cr, PangoAttrShape* attr, gboolean doPath, gpointer);

// A word's measures in Pango units: its width, the width it needs to fit (without one trailing
// space, which may hang past the edge), and its extent above and below the baseline.
struct Piece {
  int width = 0, fit = 0, ascent = 0, descent = 0;
};

struct State {
  PangoContext* context = nullptr;
  std::list<CacheEntry> lru;  // most recent first
  std::unordered_map<std::string_view, std::list<CacheEntry>::iterator> index;
  std::size_t capacity = 2048, hits = 0, misses = 0;
  // Long texts' measures: each distinct word (with its attributes) shaped once, and the
  // attributes that change a word's size, by their description.
  std::unordered_map<std::string, struct Piece> pieces;
  std::unordered_map<std::string, int> measureStyleIds;
  std::vector<std::vector<PangoAttribute*>> measureStyles;
  // Asking Pango for a font's metrics loads the font for every script it covers: a rich text's
  // inline pictures are sized by them each time one is built.
  std::map<std::tuple<std::string, double, FontWeight>, FontMetrics> metrics;
  std::vector<cairo_glyph_t> glyphBuffer;  // a run's glyphs on their way to cairo

  State() : context(newThreadFontContext()) {
    pango_cairo_context_set_shape_renderer(context, drawShape, nullptr, nullptr);
  }
  ~State() {
    index.clear();
    lru.clear();
    clearMeasures();
    g_object_unref(context);
  }
  void clearMeasures() {
    pieces.clear();
    measureStyleIds.clear();
    for (auto& attrs : measureStyles)
      for (PangoAttribute* a : attrs) pango_attribute_destroy(a);
    measureStyles.clear();
  }
  void trim() {
    while (lru.size() > capacity) {
      index.erase(lru.back().key);
      lru.pop_back();
    }
  }
};

// Pango's objects are not shared between threads: each thread that lays out text has its own.
State& state() {
  thread_local State s;
  return s;
}

void appendNum(std::string& s, double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
  s.push_back(',');
}

void appendFont(std::string& s, const Font& f) {
  s += f.resolvedFamily();
  s.push_back(',');
  appendNum(s, f.pointSize);
  appendNum(s, int(f.weight));
}

void appendColor(std::string& s, const Color& c) {
  appendNum(s, c.r), appendNum(s, c.g), appendNum(s, c.b), appendNum(s, c.a);
}

bool isUnlimited(double width) { return !(width > 0) || std::isinf(width); }

std::string styleKey(const TextStyle& st, double width) {
  std::string k;
  k.reserve(64);
  appendFont(k, st.font);
  appendNum(k, int(st.alignment));
  appendNum(k, int(st.lineBreak));
  appendNum(k, st.maxLines);
  appendNum(k, st.lineSpacing);
  appendNum(k, isUnlimited(width) ? -1.0 : width);
  return k;
}

std::string attributesKey(const AttributedString& a) {
  std::string k;
  appendNum(k, a.lineSpacing());
  for (const auto& run : a.runs()) {
    k.push_back('[');
    appendNum(k, double(run.range.location));
    appendNum(k, double(run.range.length));
    const auto& at = run.attributes;
    if (at.font) k.push_back('f'), appendFont(k, *at.font);
    if (at.color) k.push_back('c'), appendColor(k, *at.color);
    if (at.backgroundColor) k.push_back('b'), appendColor(k, *at.backgroundColor);
    if (at.underline) k.push_back(*at.underline ? 'U' : 'u');
    if (at.strikethrough) k.push_back(*at.strikethrough ? 'S' : 's');
    if (at.kern) k.push_back('k'), appendNum(k, *at.kern);
    if (at.attachment) {
      // The object's identity and its box: a resized picture is a new layout.
      Size box = at.attachment->inlineSize();
      k.push_back('o');
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, reinterpret_cast<std::uintptr_t>(at.attachment.get()), 16);
      k.append(buf, r.ptr);
      k.push_back(',');
      appendNum(k, box.width), appendNum(k, box.height), appendNum(k, at.attachment->baselineOffset());
    }
  }
  return k;
}

// The text's length in UTF-16 units, and the byte offset of each of `sorted` (UTF-16 indices in
// ascending order, none past the length) in one pass.
std::size_t utf16Length(const std::string& s) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    units += n == 4 ? 2 : 1;
    i += n;
  }
  return units;
}

std::vector<std::size_t> bytesAt(const std::string& s, const std::vector<std::size_t>& sorted) {
  std::vector<std::size_t> out;
  out.reserve(sorted.size());
  std::size_t unit = 0, i = 0;
  bool half = false;  // `unit` is the second half of the pair at i
  for (std::size_t want : sorted) {
    while (unit < want && i < s.size()) {
      unsigned char c = s[i];
      std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
      // The second half of a surrogate pair points at the same character.
      if (n == 4 && !half && unit + 1 == want) {
        ++unit;
        half = true;
        break;
      }
      unit += n == 4 && !half ? 2 : 1;
      half = false;
      i += n;
    }
    out.push_back(std::min(i, s.size()));
  }
  return out;
}

// Pango wraps a word longer than a line by retrying the whole word on every line, which grows
// with the square of its length (100,000 "[" took seconds). Real words are short; a run of more
// than this many characters without a space or an ideograph is wrapped by character instead.
constexpr std::size_t kLongestWordWrappedByWord = 256;

bool hasRunTooLongToWrapByWord(const std::string& text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = b;
    if (len == 3 && i + 2 < text.size())
      cp = char32_t(b & 0x0F) << 12 | char32_t(text[i + 1] & 0x3F) << 6 | char32_t(text[i + 2] & 0x3F);
    bool breaks = b == ' ' || b == '\n' || b == '\t' || (len == 3 && cp >= 0x2E80 && cp <= 0xD7AF) ||
                  (len == 3 && cp >= 0xF900 && cp <= 0xFFEF);
    run = breaks ? 0 : run + 1;
    if (run > kLongestWordWrappedByWord) return true;
    i += len;
  }
  return false;
}

// A wrapped Chinese paragraph does not end with one character alone on its last line: there is no
// break between its last two characters when both are full width, so they go down together. Lines
// too narrow for a few characters keep every break.
PangoAttrList* keepLastTwoTogether(const std::string& text, PangoAttrList* attrs) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t stop = std::min(text.find('\n', start), text.size());
    const char* begin = text.data() + start;
    const char* last = g_utf8_find_prev_char(begin, text.data() + stop);
    const char* before = last ? g_utf8_find_prev_char(begin, last) : nullptr;
    if (before && g_unichar_iswide(g_utf8_get_char(before)) && g_unichar_iswide(g_utf8_get_char(last))) {
      if (!attrs) attrs = pango_attr_list_new();
      PangoAttribute* a = pango_attr_allow_breaks_new(FALSE);
      a->start_index = guint(before - text.data());
      a->end_index = guint(stop);
      pango_attr_list_insert(attrs, a);
    }
    start = stop + 1;
  }
  return attrs;
}

// A slash between two full-width characters writes one unit ("次/分"), which a reader does not
// split; Pango would break after the slash. No break inside it, on either side of the slash.
PangoAttrList* keepSlashedUnitsWhole(const std::string& text, PangoAttrList* attrs) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  for (std::size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 1)) {
    if (at == 0 || at + 1 >= text.size()) continue;
    const char* before = g_utf8_find_prev_char(begin, begin + at);
    const char* after = begin + at + 1;
    if (!before || !g_unichar_iswide(g_utf8_get_char(before)) || !g_unichar_iswide(g_utf8_get_char(after))) continue;
    if (!attrs) attrs = pango_attr_list_new();
    PangoAttribute* a = pango_attr_allow_breaks_new(FALSE);
    a->start_index = guint(before - begin);
    a->end_index = guint(std::min<const char*>(g_utf8_next_char(after), end) - begin);
    pango_attr_list_insert(attrs, a);
  }
  return attrs;
}

guint16 channel(float v) { return guint16(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f); }

void insert(PangoAttrList* list, PangoAttribute* a, std::size_t start, std::size_t end) {
  a->start_index = guint(start);
  a->end_index = guint(end);
  pango_attr_list_insert(list, a);
}

// A U+FFFC carrying an object gets a box of the object's size whose bottom sits baselineOffset
// above the baseline; the shape attribute points at the object, which the layout keeps alive.
void insertObject(PangoAttrList* list, const std::shared_ptr<const InlineObject>& object, std::size_t start,
                  std::size_t end) {
  Size box = object->inlineSize();
  int w = int(std::lround(std::max(0.0, box.width) * PANGO_SCALE));
  int h = int(std::lround(std::max(0.0, box.height) * PANGO_SCALE));
  int bottom = int(std::lround(object->baselineOffset() * PANGO_SCALE));
  PangoRectangle rect{0, -bottom - h, w, h};
  PangoAttribute* a =
      pango_attr_shape_new_with_data(&rect, &rect, const_cast<InlineObject*>(object.get()), nullptr, nullptr);
  insert(list, a, start, end);
}

PangoAttrList* buildAttributes(const AttributedString& text, std::vector<std::shared_ptr<const InlineObject>>& objects) {
  const auto& runs = text.runs();
  if (runs.empty()) return nullptr;
  const std::string& str = text.string();
  std::size_t len = utf16Length(str);
  // Runs begin and end at cuts; a sweep keeps the runs over each segment, in the order they
  // were set, so a later range overrides an earlier one field by field without rescanning them all.
  std::vector<std::pair<std::size_t, std::size_t>> starts, ends;  // (cut, run index)
  std::vector<std::size_t> cuts{0, len};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::size_t a = std::min(runs[i].range.location, len);
    std::size_t b = std::min(runs[i].range.location + std::min(runs[i].range.length, len), len);
    if (a >= b) continue;
    starts.emplace_back(a, i);
    ends.emplace_back(b, i);
    cuts.push_back(a);
    cuts.push_back(b);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  const auto cutBytes = bytesAt(str, cuts);
  std::sort(starts.begin(), starts.end());
  std::sort(ends.begin(), ends.end());
  PangoAttrList* list = pango_attr_list_new();
  std::set<std::size_t> active;
  std::size_t si = 0, ei = 0;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    std::size_t a = cuts[k];
    for (; ei < ends.size() && ends[ei].first <= a; ++ei) active.erase(ends[ei].second);
    for (; si < starts.size() && starts[si].first <= a; ++si) active.insert(starts[si].second);
    if (active.empty()) continue;
    TextAttributes eff;
    for (std::size_t i : active) eff = eff.overlaid(runs[i].attributes);
    std::size_t s = cutBytes[k], e = cutBytes[k + 1];
    if (eff.font) {
      PangoFontDescription* d = describeFont(*eff.font);
      insert(list, pango_attr_font_desc_new(d), s, e);
      pango_font_description_free(d);
    }
    if (eff.color) {
      const auto& c = *eff.color;
      insert(list, pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b)), s, e);
      insert(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(c.a))), s, e);
    }
    if (eff.backgroundColor && !eff.backgroundColor->isClear()) {
      const auto& c = *eff.backgroundColor;
      insert(list, pango_attr_background_new(channel(c.r), channel(c.g), channel(c.b)), s, e);
      insert(list, pango_attr_background_alpha_new(std::max<guint16>(1, channel(c.a))), s, e);
    }
    if (eff.underline && *eff.underline) insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), s, e);
    if (eff.strikethrough && *eff.strikethrough) insert(list, pango_attr_strikethrough_new(TRUE), s, e);
    if (eff.kern) insert(list, pango_attr_letter_spacing_new(int(*eff.kern * PANGO_SCALE)), s, e);
    if (eff.attachment) {
      bool kept = false;
      std::string_view upTo = std::string_view(str).substr(0, e);
      for (std::size_t at = upTo.find(kObjectReplacementCharacter, s); at != std::string_view::npos;
           at = upTo.find(kObjectReplacementCharacter, at + 3)) {
        insertObject(list, eff.attachment, at, at + 3);
        kept = true;
      }
      if (kept) objects.push_back(eff.attachment);
    }
  }
  return list;
}

// Draws the objects of shape attributes where Pango's renderer puts them: the current point is
// the box's origin on the baseline. Set while a layout draws.
Painter* drawingPainter = nullptr;

void drawShape(cairo_t* cr, PangoAttrShape* attr, gboolean doPath, gpointer) {
  if (doPath || !drawingPainter || !attr->data || !cairo_has_current_point(cr)) return;
  double x = 0, y = 0;
  cairo_get_current_point(cr, &x, &y);
  const PangoRectangle& r = attr->logical_rect;
  Rect box{x + double(r.x) / PANGO_SCALE, y + double(r.y) / PANGO_SCALE, double(r.width) / PANGO_SCALE,
           double(r.height) / PANGO_SCALE};
  cairo_save(cr);
  cairo_new_path(cr);
  static_cast<const InlineObject*>(attr->data)->drawInline(*drawingPainter, box);
  cairo_restore(cr);
}

}  // namespace

// ---- glyph runs ----

// A short layout's glyphs as Pango's cairo renderer hands them to cairo: per run its font and
// start, per glyph its offset from that start, all in Pango units. Drawing them again makes the
// same cairo calls with the same numbers, so the same pixels, without walking the layout, its
// attributes and the renderer's state on every draw (a chart draws hundreds of labels a frame).
// Text Pango draws more than glyphs for (colours or lines from attributes, inline objects,
// boxes for missing glyphs) is not kept, and Pango draws it.
struct GlyphRuns {
  struct Glyph {
    unsigned long index;
    int x, y;  // advance plus offset; the glyph's own vertical offset
  };
  struct Run {
    cairo_scaled_font_t* font;
    int x, y;
    std::size_t begin, end;  // into glyphs
  };
  std::vector<Glyph> glyphs;
  std::vector<Run> runs;
  bool replayable = true;

  GlyphRuns() = default;
  GlyphRuns(const GlyphRuns&) = delete;
  GlyphRuns& operator=(const GlyphRuns&) = delete;
  ~GlyphRuns() {
    for (const Run& r : runs) cairo_scaled_font_destroy(r.font);
  }
};

namespace {

// A Pango renderer that draws nothing and keeps what a cairo renderer would draw.
struct GlyphRecorder {
  PangoRenderer parent;
  GlyphRuns* out;
};
struct GlyphRecorderClass {
  PangoRendererClass parent;
};

GType glyphRecorderType();

GlyphRuns& recorded(PangoRenderer* r) { return *reinterpret_cast<GlyphRecorder*>(r)->out; }

void recordGlyphs(PangoRenderer* r, PangoFont* font, PangoGlyphString* glyphs, int x, int y) {
  GlyphRuns& out = recorded(r);
  if (!out.replayable) return;
  cairo_scaled_font_t* scaled =
      font && PANGO_IS_CAIRO_FONT(font) ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)) : nullptr;
  if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS ||
      pango_renderer_get_color(r, PANGO_RENDER_PART_FOREGROUND) ||
      pango_renderer_get_alpha(r, PANGO_RENDER_PART_FOREGROUND)) {
    out.replayable = false;
    return;
  }
  const std::size_t begin = out.glyphs.size();
  int advance = 0;
  for (int i = 0; i < glyphs->num_glyphs; ++i) {
    const PangoGlyphInfo& g = glyphs->glyphs[i];
    if (g.glyph != PANGO_GLYPH_EMPTY) {
      if (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
        out.replayable = false;
        return;
      }
      out.glyphs.push_back({g.glyph, advance + g.geometry.x_offset, g.geometry.y_offset});
    }
    advance += g.geometry.width;
  }
  out.runs.push_back({cairo_scaled_font_reference(scaled), x, y, begin, out.glyphs.size()});
}

void recordGlyphItem(PangoRenderer* r, const char*, PangoGlyphItem* item, int x, int y) {
  recordGlyphs(r, item->item->analysis.font, item->glyphs, x, y);
}

void refuse(PangoRenderer* r) { recorded(r).replayable = false; }

void glyphRecorderClassInit(gpointer klass, gpointer) {
  auto* c = static_cast<PangoRendererClass*>(klass);
  c->draw_glyphs = recordGlyphs;
  c->draw_glyph_item = recordGlyphItem;
  c->draw_rectangle = [](PangoRenderer* r, PangoRenderPart, int, int, int, int) { refuse(r); };
  c->draw_error_underline = [](PangoRenderer* r, int, int, int, int) { refuse(r); };
  c->draw_shape = [](PangoRenderer* r, PangoAttrShape*, int, int) { refuse(r); };
  c->draw_trapezoid = [](PangoRenderer* r, PangoRenderPart, double, double, double, double, double, double) {
    refuse(r);
  };
  c->draw_glyph = [](PangoRenderer* r, PangoFont*, PangoGlyph, double, double) { refuse(r); };
}

GType glyphRecorderType() {
  static const GType type = g_type_register_static_simple(
      PANGO_TYPE_RENDERER, "BexoGlyphRecorder", sizeof(GlyphRecorderClass), glyphRecorderClassInit,
      sizeof(GlyphRecorder), nullptr, GTypeFlags(0));
  return type;
}

std::unique_ptr<GlyphRuns> recordGlyphRuns(PangoLayout* layout) {
  auto runs = std::make_unique<GlyphRuns>();
  auto* recorder = static_cast<GlyphRecorder*>(g_object_new(glyphRecorderType(), nullptr));
  recorder->out = runs.get();
  pango_renderer_draw_layout(&recorder->parent, layout, 0, 0);
  g_object_unref(recorder);
  return runs;
}

// Draws the runs with the current point as the layout's origin, as pango_cairo_show_layout does.
void showGlyphRuns(cairo_t* cr, const GlyphRuns& runs) {
  double ox = 0, oy = 0;
  cairo_get_current_point(cr, &ox, &oy);
  std::vector<cairo_glyph_t>& buffer = state().glyphBuffer;
  cairo_scaled_font_t* current = nullptr;
  for (const GlyphRuns::Run& run : runs.runs) {
    const double baseX = ox + double(run.x) / PANGO_SCALE, baseY = oy + double(run.y) / PANGO_SCALE;
    buffer.clear();
    for (std::size_t i = run.begin; i < run.end; ++i) {
      const GlyphRuns::Glyph& g = runs.glyphs[i];
      buffer.push_back({g.index, baseX + double(g.x) / PANGO_SCALE,
                        g.y == 0 ? baseY : baseY + double(g.y) / PANGO_SCALE});
    }
    if (run.font != current) cairo_set_scaled_font(cr, current = run.font);
    cairo_show_glyphs(cr, buffer.data(), int(buffer.size()));
  }
}

}  // namespace

// ---- long texts ----

// Texts longer than this, wrapped and with all their lines shown, are measured by their words and
// laid out only where drawn; shorter ones are one Pango layout.
constexpr std::size_t kLazyTextBytes = 16 * 1024;
// Lines laid out together when a long text is drawn, and how many such blocks are kept.
constexpr std::size_t kBlockLines = 64;
constexpr std::size_t kBlocksKept = 4;

struct TextLayout::Lazy {
  std::string text;
  PangoAttrList* attrs = nullptr;
  TextStyle style;
  double width = 0, spacing = 0;
  bool byChar = false;
  std::vector<std::size_t> starts;  // each line's first byte, then the text's length
  std::vector<double> tops;         // each line's top, then the bottom of the last
  int widest = 0, firstAscent = 0;  // Pango units
  struct Block {
    std::size_t first = 0;
    PangoLayout* layout = nullptr;
  };
  mutable std::list<Block> blocks;  // most recently drawn first

  ~Lazy() {
    for (auto& b : blocks) g_object_unref(b.layout);
    if (attrs) pango_attr_list_unref(attrs);
  }
};

namespace {

// What of an attribute changes the size of the text it covers; the rest (colours, lines) does not.
bool changesSize(const PangoAttribute* a) {
  switch (a->klass->type) {
    case PANGO_ATTR_SHAPE:
    case PANGO_ATTR_LETTER_SPACING:
    case PANGO_ATTR_RISE:
    case PANGO_ATTR_SCALE:
    case PANGO_ATTR_FONT_FEATURES:
    case PANGO_ATTR_ABSOLUTE_LINE_HEIGHT:
    case PANGO_ATTR_LINE_HEIGHT:
    case PANGO_ATTR_BASELINE_SHIFT:
    case PANGO_ATTR_FONT_SCALE:
      return true;
    default:
      return false;
  }
}

// The text's spans of one measuring style each: (first byte, style id).
std::vector<std::pair<std::size_t, int>> measureStyleSpans(PangoAttrList* attrs, const PangoFontDescription* base) {
  State& st = state();
  std::vector<std::pair<std::size_t, int>> spans;
  if (!attrs) return {{0, -1}};
  PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
  do {
    int start = 0, end = 0;
    pango_attr_iterator_range(it, &start, &end);
    PangoFontDescription* desc = pango_font_description_copy(base);
    GSList* extra = nullptr;
    pango_attr_iterator_get_font(it, desc, nullptr, &extra);
    char* name = pango_font_description_to_string(desc);
    std::string key = name;
    g_free(name);
    std::vector<PangoAttribute*> kept{pango_attr_font_desc_new(desc)};
    pango_font_description_free(desc);
    for (GSList* e = extra; e; e = e->next) {
      auto* a = static_cast<PangoAttribute*>(e->data);
      if (changesSize(a)) {
        char buf[80];
        if (a->klass->type == PANGO_ATTR_SHAPE) {
          const PangoRectangle& r = reinterpret_cast<PangoAttrShape*>(a)->logical_rect;
          std::snprintf(buf, sizeof buf, "|s%d,%d,%d,%d", r.x, r.y, r.width, r.height);
        } else if (a->klass->type == PANGO_ATTR_SCALE || a->klass->type == PANGO_ATTR_LINE_HEIGHT) {
          std::snprintf(buf, sizeof buf, "|%d:%g", int(a->klass->type), reinterpret_cast<PangoAttrFloat*>(a)->value);
        } else if (a->klass->type == PANGO_ATTR_FONT_FEATURES) {
          std::snprintf(buf, sizeof buf, "|f%.60s", reinterpret_cast<PangoAttrFontFeatures*>(a)->features);
        } else {
          std::snprintf(buf, sizeof buf, "|%d:%d", int(a->klass->type), reinterpret_cast<PangoAttrInt*>(a)->value);
        }
        key += buf;
        kept.push_back(pango_attribute_copy(a));
      }
      pango_attribute_destroy(a);
    }
    g_slist_free(extra);
    auto [found, added] = st.measureStyleIds.emplace(key, int(st.measureStyles.size()));
    if (added) {
      st.measureStyles.push_back(std::move(kept));
    } else {
      for (PangoAttribute* a : kept) pango_attribute_destroy(a);
    }
    if (spans.empty() || spans.back().second != found->second) spans.emplace_back(std::size_t(start), found->second);
  } while (pango_attr_iterator_next(it));
  pango_attr_iterator_destroy(it);
  return spans;
}

// A one-line layout of `text` (bytes [from, to) of the whole) in the measuring styles of `spans`.
PangoLayout* pieceLayout(std::string_view text, std::size_t from, const PangoFontDescription* base,
                         const std::vector<std::pair<std::size_t, int>>& spans, std::size_t span) {
  State& st = state();
  PangoLayout* l = pango_layout_new(st.context);
  pango_layout_set_font_description(l, base);
  pango_layout_set_text(l, text.data(), int(text.size()));
  if (spans[span].second < 0) return l;
  PangoAttrList* list = pango_attr_list_new();
  const std::size_t to = from + text.size();
  for (std::size_t k = span; k < spans.size() && spans[k].first < std::max(to, from + 1); ++k) {
    const std::size_t a = std::max(spans[k].first, from) - from;
    const std::size_t b = (k + 1 < spans.size() ? std::min(spans[k + 1].first, to) : to) - from;
    for (const PangoAttribute* t : st.measureStyles[std::size_t(spans[k].second)]) {
      PangoAttribute* c = pango_attribute_copy(t);
      c->start_index = guint(a);
      c->end_index = text.empty() ? PANGO_ATTR_INDEX_TO_TEXT_END : guint(b);
      pango_attr_list_insert(list, c);
    }
  }
  pango_layout_set_attributes(l, list);
  pango_attr_list_unref(list);
  return l;
}

Piece measurePiece(PangoLayout* l, bool endsInSpace, std::size_t lastChar) {
  Piece p;
  PangoLayoutLine* line = pango_layout_get_line_readonly(l, 0);
  PangoRectangle logical;
  pango_layout_line_get_extents(line, nullptr, &logical);
  p.width = logical.width;
  p.ascent = -logical.y;
  p.descent = logical.y + logical.height;
  p.fit = p.width;
  if (endsInSpace) {
    PangoRectangle pos;
    pango_layout_index_to_pos(l, int(lastChar), &pos);
    p.fit = std::min(p.width, pos.x);
  }
  return p;
}

// Where each line of `text` starts and how tall it is, as one Pango layout of it would break it.
// Words are shaped alone, each distinct one once; a word too wide for a line of its own is
// broken between characters.
void measureLines(TextLayout::Lazy& lz, const PangoFontDescription* base) {
  State& st = state();
  const std::string& text = lz.text;
  const int chars = int(g_utf8_strlen(text.data(), gssize(text.size())));
  std::vector<PangoLogAttr> logAttrs(std::size_t(chars) + 1);
  pango_get_log_attrs(text.data(), int(text.size()), -1, pango_language_get_default(), logAttrs.data(), chars + 1);
  // The breaks the attributes take away (a unit kept whole), as the whole layout takes them away.
  if (lz.attrs) pango_attr_break(text.data(), int(text.size()), lz.attrs, 0, logAttrs.data(), chars + 1);
  const auto spans = measureStyleSpans(lz.attrs, base);
  const int limit = int(std::floor(lz.width * PANGO_SCALE));
  const int spacing = int(lz.spacing * PANGO_SCALE);

  std::size_t span = 0;
  auto spanAt = [&](std::size_t byte) {
    while (span + 1 < spans.size() && spans[span + 1].first <= byte) ++span;
    while (span > 0 && spans[span].first > byte) --span;
    return span;
  };
  std::string key;
  auto piece = [&](std::size_t from, std::size_t to, bool endsInSpace, std::size_t lastChar) -> Piece {
    const std::size_t k = spanAt(from);
    key.assign(text, from, to - from);
    key.push_back('\x1f');
    for (std::size_t j = k; j < spans.size() && spans[j].first < std::max(to, from + 1); ++j) {
      key += std::to_string(j == k ? 0 : spans[j].first - from);
      key.push_back(':');
      key += std::to_string(spans[j].second);
      key.push_back(',');
    }
    auto found = st.pieces.find(key);
    if (found != st.pieces.end()) return found->second;
    PangoLayout* l = pieceLayout(std::string_view(text).substr(from, to - from), from, base, spans, k);
    Piece p = measurePiece(l, endsInSpace, lastChar);
    g_object_unref(l);
    if (st.pieces.size() > 100000) st.pieces.clear();
    st.pieces.emplace(key, p);
    return p;
  };

  double y = 0;
  int lineWidth = 0, ascent = 0, descent = 0;
  bool open = false;  // the current line holds something
  std::size_t lineStart = 0;
  auto endLine = [&](std::size_t nextStart, bool empty) {
    if (empty) {
      Piece p = piece(lineStart, lineStart, false, 0);
      ascent = p.ascent, descent = p.descent;
    }
    if (!lz.tops.empty()) y += double(spacing) / PANGO_SCALE;
    else lz.firstAscent = ascent;
    lz.widest = std::max(lz.widest, lineWidth);
    lz.starts.push_back(lineStart);
    lz.tops.push_back(y);
    y += double(ascent + descent) / PANGO_SCALE;
    lineStart = nextStart;
    lineWidth = ascent = descent = 0;
    open = false;
  };
  auto isSeparator = [](gunichar c) { return c == '\n' || c == '\r' || c == 0x2029; };
  auto isBreak = [&](int i) {
    const PangoLogAttr& a = logAttrs[std::size_t(i)];
    return lz.byChar ? a.is_char_break || a.is_mandatory_break : a.is_line_break;
  };

  std::size_t byte = 0;
  int i = 0;
  bool lastWasSeparator = false;
  while (i < chars) {
    // One word: from here to the next place a line may break.
    const std::size_t from = byte;
    std::size_t wordEnd = byte, lastChar = byte;
    bool white = false, separator = false;
    int j = i;
    do {
      const gunichar c = g_utf8_get_char(text.data() + byte);
      const std::size_t next = std::size_t(g_utf8_next_char(text.data() + byte) - text.data());
      if (isSeparator(c)) {
        separator = true;
      } else if (!separator) {
        lastChar = byte;
        wordEnd = next;
        white = logAttrs[std::size_t(j)].is_white;
      }
      byte = next;
      ++j;
    } while (j < chars && !isBreak(j));
    const bool wordHasText = wordEnd > from;
    if (wordHasText) {
      // A paragraph's last word is measured with its separator, which Pango keeps in the line.
      Piece p = piece(from, separator ? byte : wordEnd, white, lastChar - from);
      if (open && lineWidth + p.fit > limit) endLine(from, false);
      if (!open && p.fit > limit && !lz.byChar) {
        // Alone and still too wide: between characters, as many as fit on each line.
        PangoLayout* l = pieceLayout(std::string_view(text).substr(from, wordEnd - from), from, base, spans, spanAt(from));
        PangoLayoutLine* line = pango_layout_get_line_readonly(l, 0);
        std::vector<int> widths(std::size_t(j - i), 0);
        for (GSList* r = line->runs; r; r = r->next) {
          auto* run = static_cast<PangoGlyphItem*>(r->data);
          const int first = int(g_utf8_pointer_to_offset(pango_layout_get_text(l), pango_layout_get_text(l) + run->item->offset));
          pango_glyph_item_get_logical_widths(run, pango_layout_get_text(l), widths.data() + first);
        }
        g_object_unref(l);
        std::size_t at = from;
        for (int c = i; c < j && at < wordEnd; ++c) {
          const int w = widths[std::size_t(c - i)];
          if (open && lineWidth + w > limit && logAttrs[std::size_t(c)].is_char_break) endLine(at, false);
          open = true;
          lineWidth += w;
          ascent = std::max(ascent, p.ascent), descent = std::max(descent, p.descent);
          at = std::size_t(g_utf8_next_char(text.data() + at) - text.data());
        }
      } else {
        open = true;
        lineWidth += p.width;
        ascent = std::max(ascent, p.ascent), descent = std::max(descent, p.descent);
      }
    }
    if (separator) endLine(byte, !open);
    lastWasSeparator = separator;
    i = j;
  }
  if (open || lastWasSeparator || lz.starts.empty()) endLine(text.size(), !open);
  lz.starts.push_back(text.size());
  lz.tops.push_back(y);
}

// Bytes [from, to) of a long text laid out as the whole text would lay them out from a line start.
PangoLayout* wrappedLayout(const TextLayout::Lazy& lz, std::size_t from, std::size_t to) {
  PangoLayout* l = pango_layout_new(state().context);
  pango_layout_set_text(l, lz.text.data() + from, int(to - from));
  PangoFontDescription* d = describeFont(lz.style.font);
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);
  if (lz.attrs) {
    PangoAttrList* shifted = pango_attr_list_copy(lz.attrs);
    if (from > 0) pango_attr_list_update(shifted, 0, int(from), 0);
    pango_layout_set_attributes(l, shifted);
    pango_attr_list_unref(shifted);
  }
  pango_layout_set_width(l, int(std::floor(lz.width * PANGO_SCALE)));
  pango_layout_set_wrap(l, lz.byChar ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  switch (lz.style.alignment) {
    case TextAlignment::Center: pango_layout_set_alignment(l, PANGO_ALIGN_CENTER); break;
    case TextAlignment::Right: pango_layout_set_alignment(l, PANGO_ALIGN_RIGHT); break;
    default: pango_layout_set_alignment(l, PANGO_ALIGN_LEFT); break;
  }
  if (lz.spacing != 0) pango_layout_set_spacing(l, int(lz.spacing * PANGO_SCALE));
  return l;
}

}  // namespace

PangoLayout* TextLayout::pangoLayout() const {
  if (!layout_ && lazy_) layout_ = wrappedLayout(*lazy_, 0, lazy_->text.size());
  return layout_;
}

std::shared_ptr<const TextLayout> TextLayoutAccess::build(const std::string& text, PangoAttrList* attrs,
                                                          const TextStyle& st, double width, double lineSpacing,
                                                          std::vector<std::shared_ptr<const InlineObject>> objects) {
  auto out = std::shared_ptr<TextLayout>(new TextLayout());
  TextLayout& tl = *out;
  tl.objects_ = std::move(objects);
  bool unlimited = isUnlimited(width);
  bool singleClip = st.maxLines == 1 && st.lineBreak == LineBreakMode::Clip;
  bool byChar = st.lineBreak == LineBreakMode::CharWrap || (!unlimited && hasRunTooLongToWrapByWord(text));
  tl.width_ = unlimited ? kUnlimited : width;
  if (!unlimited && !singleClip) attrs = keepSlashedUnitsWhole(text, attrs);
  if (text.size() > kLazyTextBytes && !unlimited && st.maxLines == 0 && st.alignment != TextAlignment::Justified) {
    auto lz = std::make_unique<TextLayout::Lazy>();
    lz->text = text;
    lz->attrs = attrs;
    lz->style = st;
    lz->width = width;
    lz->spacing = lineSpacing;
    lz->byChar = byChar;
    PangoFontDescription* d = describeFont(st.font);
    measureLines(*lz, d);
    pango_font_description_free(d);
    const int lines = int(lz->starts.size()) - 1;
    tl.totalLines_ = tl.shownLines_ = lines;
    tl.baseline_ = double(lz->firstAscent) / PANGO_SCALE;
    tl.shownHeight_ = lz->tops.back();
    auto up = [](double v) { return std::ceil(v - 1e-4); };
    tl.size_ = {up(double(lz->widest) / PANGO_SCALE), up(lz->tops.back())};
    tl.lazy_ = std::move(lz);
    return out;
  }
  PangoLayout* l = pango_layout_new(state().context);
  pango_layout_set_text(l, text.data(), int(text.size()));
  if (!unlimited && !singleClip && !byChar && width >= 4 * st.font.pointSize) attrs = keepLastTwoTogether(text, attrs);
  PangoFontDescription* d = describeFont(st.font);
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);
  if (attrs) {
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
  }
  if (!unlimited && !singleClip) pango_layout_set_width(l, int(std::floor(width * PANGO_SCALE)));
  pango_layout_set_wrap(l, byChar ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  PangoEllipsizeMode ell = PANGO_ELLIPSIZE_NONE;
  if (!unlimited && st.maxLines > 0) {
    if (st.lineBreak == LineBreakMode::TruncateHead) ell = PANGO_ELLIPSIZE_START;
    if (st.lineBreak == LineBreakMode::TruncateTail) ell = PANGO_ELLIPSIZE_END;
    if (st.lineBreak == LineBreakMode::TruncateMiddle) ell = PANGO_ELLIPSIZE_MIDDLE;
  }
  if (ell != PANGO_ELLIPSIZE_NONE) {
    pango_layout_set_ellipsize(l, ell);
    pango_layout_set_height(l, -st.maxLines);
  }
  switch (st.alignment) {
    case TextAlignment::Center: pango_layout_set_alignment(l, PANGO_ALIGN_CENTER); break;
    case TextAlignment::Right: pango_layout_set_alignment(l, PANGO_ALIGN_RIGHT); break;
    case TextAlignment::Justified: pango_layout_set_justify(l, TRUE); break;
    default: pango_layout_set_alignment(l, PANGO_ALIGN_LEFT); break;
  }
  if (lineSpacing != 0) pango_layout_set_spacing(l, int(lineSpacing * PANGO_SCALE));

  tl.layout_ = l;
  if (text.empty()) return out;

  int total = pango_layout_get_line_count(l);
  int shown = st.maxLines > 0 ? std::min(total, st.maxLines) : total;
  double maxWidth = 0, bottom = 0;
  PangoLayoutIter* it = pango_layout_get_iter(l);
  int i = 0;
  do {
    if (i >= shown) break;
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    maxWidth = std::max(maxWidth, double(logical.width) / PANGO_SCALE);
    bottom = double(logical.y + logical.height) / PANGO_SCALE;
    if (i == 0) tl.baseline_ = double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
    ++i;
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);

  tl.totalLines_ = total;
  tl.shownLines_ = shown;
  tl.shownHeight_ = bottom;
  tl.truncated_ = total > shown || pango_layout_is_ellipsized(l);
  auto up = [](double v) { return std::ceil(v - 1e-4); };
  tl.size_ = {up(maxWidth), up(bottom)};
  if (singleClip && !unlimited && maxWidth < width) {
    if (st.alignment == TextAlignment::Center) tl.alignShift_ = (width - maxWidth) / 2;
    if (st.alignment == TextAlignment::Right) tl.alignShift_ = width - maxWidth;
  }
  if (singleClip && !unlimited && maxWidth > width) tl.truncated_ = true;
  return out;
}

namespace {

std::shared_ptr<const TextLayout> lookup(std::string&& key, const std::function<std::shared_ptr<const TextLayout>()>& make) {
  State& s = state();
  auto found = s.index.find(key);
  if (found != s.index.end()) {
    ++s.hits;
    s.lru.splice(s.lru.begin(), s.lru, found->second);
    return found->second->layout;
  }
  ++s.misses;
  auto layout = make();
  s.lru.push_front({std::move(key), layout});
  s.index.emplace(s.lru.front().key, s.lru.begin());
  s.trim();
  return layout;
}

}  // namespace

TextLayout::~TextLayout() {
  if (layout_) g_object_unref(layout_);
}

void TextLayout::draw(Painter& painter, Point origin, const Color& color) const {
  if (lazy_) {
    // The blocks of lines inside the clip, each laid out the first time it shows.
    cairo_t* cr = painter.cairo();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const auto& tops = lazy_->tops;
    const std::size_t lines = tops.size() - 1;
    auto at = [&](double y) {
      const auto it = std::upper_bound(tops.begin(), tops.end() - 1, y - origin.y);
      return it == tops.begin() ? std::size_t(0) : std::size_t(it - tops.begin()) - 1;
    };
    if (lines == 0 || y2 <= origin.y || y1 >= origin.y + tops.back()) return;
    const std::size_t firstBlock = at(y1) / kBlockLines, lastBlock = at(y2) / kBlockLines;
    cairo_save(cr);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    Painter* outer = std::exchange(drawingPainter, &painter);
    for (std::size_t b = firstBlock; b <= lastBlock; ++b) {
      const std::size_t first = b * kBlockLines, last = std::min(lines, first + kBlockLines);
      auto& blocks = lazy_->blocks;
      auto found = std::find_if(blocks.begin(), blocks.end(), [&](const Lazy::Block& k) { return k.first == first; });
      if (found == blocks.end()) {
        blocks.push_front({first, wrappedLayout(*lazy_, lazy_->starts[first], lazy_->starts[last])});
        while (blocks.size() > kBlocksKept) {
          g_object_unref(blocks.back().layout);
          blocks.pop_back();
        }
      } else {
        blocks.splice(blocks.begin(), blocks, found);
      }
      cairo_move_to(cr, origin.x, origin.y + tops[first]);
      pango_cairo_show_layout(cr, blocks.front().layout);
    }
    drawingPainter = outer;
    cairo_restore(cr);
    return;
  }
  if (!layout_ || totalLines_ == 0) return;
  cairo_t* cr = painter.cairo();
  cairo_save(cr);
  if (totalLines_ > shownLines_) {
    // Only the first maxLines lines show.
    cairo_rectangle(cr, origin.x - 1e5, origin.y, 2e5 + (std::isinf(width_) ? 0 : width_), shownHeight_);
    cairo_clip(cr);
  }
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  cairo_move_to(cr, origin.x + alignShift_, origin.y);
  if (!glyphs_) glyphs_ = recordGlyphRuns(layout_);
  // Surfaces that keep the text with its glyphs (PDF) get it from Pango.
  if (glyphs_->replayable && !cairo_surface_has_show_text_glyphs(cairo_get_target(cr))) {
    showGlyphRuns(cr, *glyphs_);
  } else {
    Painter* outer = std::exchange(drawingPainter, &painter);
    pango_cairo_show_layout(cr, layout_);
    drawingPainter = outer;
  }
  cairo_restore(cr);
}

std::shared_ptr<const TextLayout> layoutText(std::string_view text, const TextStyle& style, double width) {
  std::string key;
  key.reserve(text.size() + 64);
  key.push_back('p');
  key.append(text);
  key.push_back('\x1f');
  key += styleKey(style, width);
  return lookup(std::move(key), [&] {
    std::string shown = needsSanitizing(text) ? sanitizedText(text) : std::string(text);
    return TextLayoutAccess::build(shown, nullptr, style, width, style.lineSpacing);
  });
}

std::shared_ptr<const TextLayout> layoutText(const AttributedString& text, const TextStyle& style,
                                             double width) {
  std::string key;
  key.reserve(text.string().size() + 96);
  key.push_back('a');
  key += text.string();
  key.push_back('\x1f');
  key += styleKey(style, width);
  key.push_back('\x1f');
  key += attributesKey(text);
  return lookup(std::move(key), [&] {
    double spacing = text.lineSpacing() != 0 ? text.lineSpacing() : style.lineSpacing;
    std::vector<std::shared_ptr<const InlineObject>> objects;
    PangoAttrList* attrs = buildAttributes(text, objects);
    return TextLayoutAccess::build(text.string(), attrs, style, width, spacing, std::move(objects));
  });
}

FontMetrics fontMetrics(const Font& font) {
  auto& kept = state().metrics;
  const auto key = std::tuple(font.familyName, font.pointSize, font.weight);
  if (auto found = kept.find(key); found != kept.end()) return found->second;
  PangoFontDescription* d = describeFont(font);
  PangoFontMetrics* m = pango_context_get_metrics(state().context, d, nullptr);
  FontMetrics out;
  out.ascent = double(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
  out.descent = double(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
  out.lineHeight = double(pango_font_metrics_get_height(m)) / PANGO_SCALE;
  if (out.lineHeight <= 0) out.lineHeight = out.ascent + out.descent;
  pango_font_metrics_unref(m);
  pango_font_description_free(d);
  kept.emplace(key, out);
  return out;
}

TextLayoutCacheStats textLayoutCacheStats() {
  State& s = state();
  return {s.lru.size(), s.hits, s.misses};
}

void clearTextLayoutCache() {
  State& s = state();
  s.index.clear();
  s.lru.clear();
  s.clearMeasures();
  s.hits = s.misses = 0;
}

void setTextLayoutCacheCapacity(std::size_t capacity) {
  State& s = state();
  s.capacity = std::max<std::size_t>(1, capacity);
  s.trim();
}

}  // namespace gfx
