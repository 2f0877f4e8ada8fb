#include "render/TextLayout.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>
#include <list>
#include <set>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "foundation/Paths.h"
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

// The bundle's font configuration (Resources/fonts.conf) becomes fontconfig's current one before
// Pango first asks for it, so no process parses the system's rules or loads every font folder's
// cache. Without the file the system configuration is used.
void useBundleFontConfiguration() {
  std::filesystem::path file = fnd::Paths::resources() / "fonts.conf";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  FcConfig* config = FcConfigCreate();
  if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) &&
      FcConfigBuildFonts(config))
    FcConfigSetCurrent(config);
  FcConfigDestroy(config);  // the current configuration holds its own reference
}

PangoContext* newContext(PangoFontMap* map) {
  PangoContext* context = pango_font_map_create_context(map);
  cairo_font_options_t* fo = cairo_font_options_create();
  // Unhinted metrics make a text measure the same at every scale and on every surface.
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, fo);
  cairo_font_options_destroy(fo);
  pango_cairo_context_set_resolution(context, 72);
  pango_context_set_round_glyph_positions(context, FALSE);
  return context;
}

PangoFontDescription* describe(const Font& f);

// Opening the system font's faces and their shaping tables is most of the cost of the first text
// a process lays out (Noto's CJK collections are large), so hosts start it on a thread of its
// own as the process starts. The font map and context it made are handed to the main thread by
// the first layout, which waits for them if they are not ready yet; until then only this thread
// touches them.
struct BackgroundFonts {
  std::mutex mutex;
  std::thread thread;
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;
  bool taken = false;  // text has been laid out: too late to start

  void start() {
    std::lock_guard lock(mutex);
    if (taken || thread.joinable()) return;
    thread = std::thread([this] {
      prepareFonts();
      PangoFontMap* fonts = pango_cairo_font_map_new();
      PangoContext* ctx = newContext(fonts);
      for (FontWeight weight : {FontWeight::Regular, FontWeight::Bold}) {
        PangoLayout* l = pango_layout_new(ctx);
        PangoFontDescription* d = describe(Font::system(17, weight));
        pango_layout_set_font_description(l, d);
        pango_font_description_free(d);
        pango_layout_set_text(l, "登录 Bexo", -1);
        int w = 0, h = 0;
        pango_layout_get_size(l, &w, &h);  // shapes the text and measures its glyphs
        g_object_unref(l);
      }
      map = fonts;
      context = ctx;
    });
  }
  // The prepared font map and context (owned by the caller), or nulls when none was started.
  std::pair<PangoFontMap*, PangoContext*> take() {
    std::lock_guard lock(mutex);
    taken = true;
    if (thread.joinable()) thread.join();
    return {std::exchange(map, nullptr), std::exchange(context, nullptr)};
  }
  ~BackgroundFonts() {
    auto [m, c] = take();
    if (c) g_object_unref(c);
    if (m) g_object_unref(m);
  }
};

BackgroundFonts& backgroundFonts() {
  static BackgroundFonts b;
  return b;
}

void drawShape(cairo_t* cr, PangoAttrShape* attr, gboolean doPath, gpointer);

struct State {
  PangoContext* context = nullptr;
  std::list<CacheEntry> lru;  // most recent first
  std::unordered_map<std::string_view, std::list<CacheEntry>::iterator> index;
  std::size_t capacity = 2048, hits = 0, misses = 0;

  State() {
    auto [map, ready] = backgroundFonts().take();
    if (ready) {
      // The main thread's default font map from now on, for anything else that draws text.
      pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
      g_object_unref(map);
      context = ready;
    } else {
      prepareFonts();
      context = newContext(pango_cairo_font_map_get_default());
    }
    pango_cairo_context_set_shape_renderer(context, drawShape, nullptr, nullptr);
  }
  ~State() {
    index.clear();
    lru.clear();
    g_object_unref(context);
  }
  void trim() {
    while (lru.size() > capacity) {
      index.erase(lru.back().key);
      lru.pop_back();
    }
  }
};

State& state() {
  static State s;
  return s;
}

PangoFontDescription* describe(const Font& f) {
  PangoFontDescription* d = pango_font_description_new();
  // A family list: what the named family cannot show comes from the system font, and where Noto
  // is missing, from the fallback.
  std::string families = f.familyName.empty() ? std::string() : f.familyName + ",";
  families += Font::kSystemFamily;
  families += ',';
  families += Font::kFallbackFamily;
  pango_font_description_set_family(d, families.c_str());
  pango_font_description_set_absolute_size(d, std::max(0.5, f.pointSize) * PANGO_SCALE);
  PangoWeight w = PANGO_WEIGHT_NORMAL;
  switch (f.weight) {
    case FontWeight::Light: w = PANGO_WEIGHT_LIGHT; break;
    case FontWeight::Regular: w = PANGO_WEIGHT_NORMAL; break;
    case FontWeight::Medium: w = PANGO_WEIGHT_MEDIUM; break;
    case FontWeight::Semibold: w = PANGO_WEIGHT_SEMIBOLD; break;
    case FontWeight::Bold: w = PANGO_WEIGHT_BOLD; break;
  }
  pango_font_description_set_weight(d, w);
  return d;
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

// Byte offset in `s` of every UTF-16 index 0…length.
std::vector<std::size_t> utf16ToByte(const std::string& s) {
  std::vector<std::size_t> map;
  map.reserve(s.size() + 1);
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    map.push_back(i);
    if (n == 4) map.push_back(i);  // second half of a surrogate pair points at the same character
    i += n;
  }
  map.push_back(s.size());
  return map;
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
  auto map = utf16ToByte(str);
  std::size_t len = map.size() - 1;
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
  std::sort(starts.begin(), starts.end());
  std::sort(ends.begin(), ends.end());
  PangoAttrList* list = pango_attr_list_new();
  std::set<std::size_t> active;
  std::size_t si = 0, ei = 0;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    std::size_t a = cuts[k], b = cuts[k + 1];
    for (; ei < ends.size() && ends[ei].first <= a; ++ei) active.erase(ends[ei].second);
    for (; si < starts.size() && starts[si].first <= a; ++si) active.insert(starts[si].second);
    if (active.empty()) continue;
    TextAttributes eff;
    for (std::size_t i : active) eff = eff.overlaid(runs[i].attributes);
    std::size_t s = map[a], e = map[b];
    if (eff.font) {
      PangoFontDescription* d = describe(*eff.font);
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

void prepareFonts() {
  static const bool done = (useBundleFontConfiguration(), true);
  (void)done;
}

void prepareFontsInBackground() { backgroundFonts().start(); }

std::shared_ptr<const TextLayout> TextLayoutAccess::build(const std::string& text, PangoAttrList* attrs,
                                                          const TextStyle& st, double width, double lineSpacing,
                                                          std::vector<std::shared_ptr<const InlineObject>> objects) {
  auto out = std::shared_ptr<TextLayout>(new TextLayout());
  TextLayout& tl = *out;
  tl.objects_ = std::move(objects);
  PangoLayout* l = pango_layout_new(state().context);
  pango_layout_set_text(l, text.data(), int(text.size()));
  PangoFontDescription* d = describe(st.font);
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);
  if (attrs) {
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
  }
  bool unlimited = isUnlimited(width);
  bool singleClip = st.maxLines == 1 && st.lineBreak == LineBreakMode::Clip;
  if (!unlimited && !singleClip) pango_layout_set_width(l, int(std::floor(width * PANGO_SCALE)));
  bool byChar = st.lineBreak == LineBreakMode::CharWrap || (!unlimited && hasRunTooLongToWrapByWord(text));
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
  tl.width_ = unlimited ? kUnlimited : width;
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
  Painter* outer = std::exchange(drawingPainter, &painter);
  pango_cairo_show_layout(cr, layout_);
  drawingPainter = outer;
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
  PangoFontDescription* d = describe(font);
  PangoFontMetrics* m = pango_context_get_metrics(state().context, d, nullptr);
  FontMetrics out;
  out.ascent = double(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
  out.descent = double(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
  out.lineHeight = double(pango_font_metrics_get_height(m)) / PANGO_SCALE;
  if (out.lineHeight <= 0) out.lineHeight = out.ascent + out.descent;
  pango_font_metrics_unref(m);
  pango_font_description_free(d);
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
  s.hits = s.misses = 0;
}

void setTextLayoutCacheCapacity(std::size_t capacity) {
  State& s = state();
  s.capacity = std::max<std::size_t>(1, capacity);
  s.trim();
}

}  // namespace gfx
