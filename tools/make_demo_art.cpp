// Draws the demo world's pictures (task icons, banners, portraits, circle pictures, post photos,
// health-assistant cards, discovery and device icons, the diet partner's food and dish pictures)
// into a folder, one PNG a stored path: FOLDER/u/task/3000.png is what the server stores as
// /u/task/3000.png. Scenery is drawn with cairo; people, food and things are Noto Color Emoji
// (fonts-noto-color-emoji), headlines Noto Sans CJK (fonts-noto-cjk). Emoji are never drawn past
// the font's own bitmap size, so nothing is an enlargement.
// Usage: make_demo_art FOLDER
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The emoji font's bitmaps are 136 x 128 at 109 pixels a em: an emoji box of at most 128 pixels.
constexpr double kMaxEmoji = 128;

// The system's fonts: the emoji and CJK families are named, so other fonts never stand in.
PangoFontMap* fontMap() { return pango_cairo_font_map_get_default(); }

struct Rgb {
  double r, g, b;
};

Rgb rgb(std::uint32_t c) { return {(c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c & 0xFF) / 255.0}; }

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb lighter(Rgb c, double t) { return mix(c, {1, 1, 1}, t); }
Rgb darker(Rgb c, double t) { return mix(c, {0, 0, 0}, t); }

void setColour(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// A small fixed sequence, so every build draws the same pictures.
struct Dice {
  std::uint32_t state;
  double next() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1u << 24);
  }
};

struct NativeEmoji {
  cairo_surface_t* surface;  // just the ink
  double width, height;
};

PangoContext* sharedContext() {
  static PangoContext* context = pango_font_map_create_context(fontMap());
  return context;
}

const NativeEmoji& nativeEmoji(const std::string& text) {
  static std::map<std::string, NativeEmoji> cache;
  auto it = cache.find(text);
  if (it != cache.end()) return it->second;
  PangoLayout* layout = pango_layout_new(sharedContext());
  PangoFontDescription* font = pango_font_description_from_string("Noto Color Emoji");
  pango_font_description_set_absolute_size(font, 109 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), -1);
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  // A sequence the font lacks falls apart into several pictures, or into boxes.
  if (ink.width > 140 || pango_layout_get_unknown_glyphs_count(layout) > 0) {
    std::fprintf(stderr, "make_demo_art: the emoji font has no single picture for %s (fonts-noto-color-emoji: scripts/setup)\n",
                 text.c_str());
    std::exit(1);
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, ink.width), std::max(1, ink.height));
  cairo_t* cr = cairo_create(surface);
  cairo_move_to(cr, -ink.x, -ink.y);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  pango_font_description_free(font);
  g_object_unref(layout);
  return cache.emplace(text, NativeEmoji{surface, double(ink.width), double(ink.height)}).first->second;
}

class Canvas {
 public:
  // A rounded canvas is an icon: its corners stay transparent.
  Canvas(int w, int h, bool rounded = false) : w_(w), h_(h) {
    surface_ = cairo_image_surface_create(rounded ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    cr_ = cairo_create(surface_);
    if (rounded) {
      const double r = std::min(w, h) * 0.22;
      cairo_new_sub_path(cr_);
      cairo_arc(cr_, w - r, r, r, -M_PI / 2, 0);
      cairo_arc(cr_, w - r, h - r, r, 0, M_PI / 2);
      cairo_arc(cr_, r, h - r, r, M_PI / 2, M_PI);
      cairo_arc(cr_, r, r, r, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr_);
      cairo_clip(cr_);
    }
  }
  ~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  double w() const { return w_; }
  double h() const { return h_; }

  void verticalGradient(Rgb top, Rgb bottom, double y0 = 0, double y1 = -1) {
    if (y1 < 0) y1 = h_;
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_rectangle(cr_, 0, y0, w_, y1 - y0);
    cairo_set_source(cr_, p);
    cairo_fill(cr_);
    cairo_pattern_destroy(p);
  }

  void diagonalGradient(Rgb from, Rgb to) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w_, h_);
    cairo_pattern_add_color_stop_rgb(p, 0, from.r, from.g, from.b);
    cairo_pattern_add_color_stop_rgb(p, 1, to.r, to.g, to.b);
    cairo_set_source(cr_, p);
    cairo_paint(cr_);
    cairo_pattern_destroy(p);
  }

  void glow(double x, double y, double r, Rgb c, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr_, p);
    cairo_arc(cr_, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr_);
    cairo_pattern_destroy(p);
  }

  void disc(double x, double y, double r, Rgb c, double alpha = 1) {
    setColour(cr_, c, alpha);
    cairo_arc(cr_, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr_);
  }

  // Soft round lights of different sizes, as on a blurred photo's background.
  void bokeh(std::uint32_t seed, int count, Rgb c, double alpha) {
    Dice dice{seed};
    for (int i = 0; i < count; ++i) {
      double x = dice.next() * w_, y = dice.next() * h_;
      double r = (0.04 + dice.next() * 0.12) * std::min(w_, h_);
      disc(x, y, r, c, alpha * (0.4 + dice.next() * 0.6));
    }
  }

  // A rolling line of hills from the left edge to the right one, filled down to the bottom.
  void hills(double baseY, double height, Rgb c, double phase) {
    cairo_move_to(cr_, 0, h_);
    // Every 4 pixels, and at the right edge itself whatever the width: a ridge that stopped short
    // of it would leave a sliver of what lies behind.
    for (int x = 0;; x = std::min(x + 4, w_)) {
      double t = double(x) / w_;
      double y = baseY - height * (0.55 + 0.3 * std::sin(t * 5.1 + phase) + 0.15 * std::sin(t * 11.3 + phase * 2));
      cairo_line_to(cr_, x, y);
      if (x >= w_) break;
    }
    cairo_line_to(cr_, w_, h_);
    cairo_close_path(cr_);
    setColour(cr_, c);
    cairo_fill(cr_);
  }

  // The emoji's ink centred on (x, y) in a box `size` pixels across. The font's bitmaps do not
  // scale when drawn at a smaller size, so each emoji is drawn once at its own size and shrunk.
  void emoji(const std::string& text, double x, double y, double size, double alpha = 1) {
    if (drawFood(text, x, y, std::min(size, kMaxEmoji))) return;
    const NativeEmoji& e = nativeEmoji(text);
    double k = std::min(size, kMaxEmoji) / std::max(e.width, e.height);
    cairo_save(cr_);
    cairo_translate(cr_, x - e.width * k / 2, y - e.height * k / 2);
    cairo_scale(cr_, k, k);
    cairo_set_source_surface(cr_, e.surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BEST);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
  }

  // Foods no emoji shows (the font's pumpkin is a lantern), drawn by name in a box `size` across.
  bool drawFood(const std::string& name, double x, double y, double size) {
    cairo_t* cr = cr_;
    if (name == "南瓜") {
      const Rgb orange = rgb(0xF0922E);
      for (int k : {-2, 2, -1, 1, 0}) {
        cairo_save(cr);
        cairo_translate(cr, x + k * size * 0.12, y + size * 0.05);
        cairo_scale(cr, 1, 0.8);
        disc(0, 0, size * 0.3, k == 0 ? orange : darker(orange, 0.08 * std::abs(k)));
        cairo_restore(cr);
      }
      glow(x - size * 0.1, y - size * 0.08, size * 0.2, {1, 1, 1}, 0.35);
      cairo_rectangle(cr, x - size * 0.04, y - size * 0.36, size * 0.08, size * 0.14);
      setColour(cr, rgb(0x5C8A2E));
      cairo_fill(cr);
      return true;
    }
    if (name == "红枣") {
      for (int k = -1; k <= 1; ++k) {
        cairo_save(cr);
        cairo_translate(cr, x + k * size * 0.26, y + std::abs(k) * size * 0.08);
        cairo_rotate(cr, 0.5 * k);
        cairo_scale(cr, 0.72, 1);
        disc(0, 0, size * 0.2, rgb(0xA3221E));
        glow(-size * 0.06, -size * 0.08, size * 0.1, {1, 0.8, 0.8}, 0.5);
        cairo_restore(cr);
      }
      return true;
    }
    if (name == "豆腐") {
      const double s = size * 0.5;
      cairo_move_to(cr, x - s / 2, y - s / 4);
      cairo_line_to(cr, x, y - s / 2);
      cairo_line_to(cr, x + s / 2, y - s / 4);
      cairo_line_to(cr, x, y);
      cairo_close_path(cr);
      setColour(cr, rgb(0xFFFDF4));
      cairo_fill(cr);
      cairo_move_to(cr, x - s / 2, y - s / 4);
      cairo_line_to(cr, x, y);
      cairo_line_to(cr, x, y + s / 2);
      cairo_line_to(cr, x - s / 2, y + s / 4);
      cairo_close_path(cr);
      setColour(cr, rgb(0xEDE6D2));
      cairo_fill(cr);
      cairo_move_to(cr, x + s / 2, y - s / 4);
      cairo_line_to(cr, x, y);
      cairo_line_to(cr, x, y + s / 2);
      cairo_line_to(cr, x + s / 2, y + s / 4);
      cairo_close_path(cr);
      setColour(cr, rgb(0xDDD3B8));
      cairo_fill(cr);
      return true;
    }
    return false;
  }

  // Text with its top left at (x, y); returns the height it took.
  double text(const std::string& s, double x, double y, double px, bool bold, Rgb c, double shadow = 0) {
    PangoLayout* layout = pango_layout_new(context());
    PangoFontDescription* font = pango_font_description_from_string(bold ? "Noto Sans CJK SC Bold" : "Noto Sans CJK SC");
    pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, s.c_str(), -1);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    if (shadow > 0) {
      cairo_move_to(cr_, x + 1, y + 2);
      cairo_set_source_rgba(cr_, 0, 0, 0, shadow);
      pango_cairo_show_layout(cr_, layout);
    }
    cairo_move_to(cr_, x, y);
    setColour(cr_, c);
    pango_cairo_show_layout(cr_, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    return logical.height;
  }

  bool write(const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, file.c_str()) == CAIRO_STATUS_SUCCESS;
  }

 private:
  PangoContext* context() {
    if (!context_) {
      context_ = pango_font_map_create_context(fontMap());
      pango_cairo_update_context(cr_, context_);
    }
    return context_;
  }

  int w_, h_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  PangoContext* context_ = nullptr;
};

// ---- Backdrops ----

enum class Backdrop {
  Day,      // blue sky, sun, green hills
  Morning,  // pale dawn, a low sun, misty hills
  Sunset,   // orange to violet, a setting sun, dark hills
  Night,    // navy, stars, a crescent moon
  Rain,     // grey sky, slanting rain, wet ground
  Snow,     // pale sky, snow on the ground, flakes
  Field,    // sky over rows of yellow flowers
  Table,    // a wooden table with a white plate
  Cloth,    // a checked tablecloth
  Room,     // a warm wall and a wooden floor
  NightRoom,
  Desk,     // a desk top, seen from above
  Soft,     // a plain colour with soft lights
};

void drawMoon(Canvas& c, double x, double y, double r, Rgb sky) {
  c.glow(x, y, r * 2.4, {1, 0.97, 0.8}, 0.25);
  c.disc(x, y, r, {1, 0.95, 0.72});
  c.disc(x + r * 0.45, y - r * 0.25, r * 0.9, sky);
}

void drawStars(Canvas& c, std::uint32_t seed, double bottom) {
  Dice dice{seed};
  for (int i = 0; i < 60; ++i) {
    double x = dice.next() * c.w(), y = dice.next() * bottom, r = 0.6 + dice.next() * 1.8;
    c.disc(x, y, r * c.w() / 400, {1, 1, 0.9}, 0.5 + dice.next() * 0.5);
  }
}

void drawPlate(Canvas& c, double x, double y, double r) {
  c.disc(x + r * 0.04, y + r * 0.08, r * 1.02, {0, 0, 0}, 0.18);
  c.disc(x, y, r, {0.98, 0.98, 0.97});
  c.disc(x, y, r * 0.78, {0.93, 0.93, 0.92});
  c.disc(x, y, r * 0.74, {0.99, 0.99, 0.98});
}

// Returns the ground line (where things stand) as a share of the height.
double drawBackdrop(Canvas& c, Backdrop b, Rgb accent, std::uint32_t seed) {
  const double w = c.w(), h = c.h();
  cairo_t* cr = c.cr();
  switch (b) {
    case Backdrop::Day:
      c.verticalGradient(rgb(0x6EC6FF), rgb(0xD8F1FF), 0, h * 0.7);
      c.glow(w * 0.82, h * 0.16, h * 0.22, {1, 1, 0.85}, 0.9);
      c.disc(w * 0.82, h * 0.16, h * 0.07, {1, 0.93, 0.55});
      for (int i = 0; i < 3; ++i) {
        double cx = w * (0.15 + 0.3 * i), cy = h * (0.14 + 0.05 * (i % 2));
        for (int k = 0; k < 3; ++k) c.disc(cx + (k - 1) * h * 0.045, cy - (k == 1) * h * 0.02, h * 0.04, {1, 1, 1}, 0.9);
      }
      c.hills(h * 0.62, h * 0.14, rgb(0x9BD77A), 0.7 + seed % 5);
      c.hills(h * 0.74, h * 0.1, rgb(0x6DBF59), 2.1 + seed % 3);
      c.verticalGradient(rgb(0x6DBF59), rgb(0x4FA445), h * 0.74, h);
      return 0.8;
    case Backdrop::Morning:
      c.verticalGradient(rgb(0xFFD9A8), rgb(0xFFF4E0), 0, h * 0.7);
      c.glow(w * 0.3, h * 0.45, h * 0.35, {1, 0.85, 0.5}, 0.8);
      c.disc(w * 0.3, h * 0.45, h * 0.09, {1, 0.75, 0.35});
      c.hills(h * 0.6, h * 0.12, rgb(0xB9D8A6), 1.3 + seed % 4);
      c.hills(h * 0.75, h * 0.1, rgb(0x8CC47A), 3.2);
      c.verticalGradient(rgb(0x8CC47A), rgb(0x74AE64), h * 0.75, h);
      return 0.82;
    case Backdrop::Sunset:
      c.verticalGradient(rgb(0x5B4A9E), rgb(0xFFA65C), 0, h * 0.72);
      c.glow(w * 0.62, h * 0.6, h * 0.4, {1, 0.75, 0.4}, 0.9);
      c.disc(w * 0.62, h * 0.6, h * 0.1, {1, 0.85, 0.5});
      c.hills(h * 0.66, h * 0.1, rgb(0x7A4D7E), 0.4 + seed % 3);
      c.hills(h * 0.78, h * 0.08, rgb(0x4E3560), 2.5);
      c.verticalGradient(rgb(0x4E3560), rgb(0x3A2748), h * 0.78, h);
      return 0.84;
    case Backdrop::Night:
      c.verticalGradient(rgb(0x141E46), rgb(0x34407A));
      drawStars(c, seed, h * 0.7);
      drawMoon(c, w * 0.8, h * 0.2, h * 0.08, mix(rgb(0x141E46), rgb(0x34407A), 0.2));
      c.hills(h * 0.76, h * 0.08, rgb(0x1F2A55), 1.1 + seed % 3);
      return 0.8;
    case Backdrop::Rain: {
      c.verticalGradient(rgb(0x8A9BB0), rgb(0xC9D3DE), 0, h * 0.72);
      c.hills(h * 0.72, h * 0.08, rgb(0x7E9A86), 1.7);
      c.verticalGradient(rgb(0x8E9CA8), rgb(0x6F7E8A), h * 0.72, h);
      Dice dice{seed};
      cairo_set_line_width(cr, std::max(1.0, w / 400));
      cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
      for (int i = 0; i < 140; ++i) {
        double x = dice.next() * w, y = dice.next() * h;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x - h * 0.015, y + h * 0.05);
      }
      cairo_stroke(cr);
      for (int i = 0; i < 4; ++i) {
        cairo_save(cr);
        cairo_translate(cr, w * (0.15 + 0.23 * i), h * (0.86 + 0.04 * (i % 2)));
        cairo_scale(cr, 1, 0.22);
        c.disc(0, 0, w * 0.07, {0.75, 0.85, 0.95}, 0.6);
        cairo_restore(cr);
      }
      return 0.82;
    }
    case Backdrop::Snow: {
      c.verticalGradient(rgb(0xB9CCE0), rgb(0xEAF1F8), 0, h * 0.7);
      c.hills(h * 0.7, h * 0.1, rgb(0xF4F8FC), 0.9);
      c.verticalGradient(rgb(0xF4F8FC), rgb(0xE2EAF3), h * 0.72, h);
      Dice dice{seed};
      for (int i = 0; i < 90; ++i) c.disc(dice.next() * w, dice.next() * h, (1 + dice.next() * 3) * w / 400, {1, 1, 1}, 0.9);
      return 0.82;
    }
    case Backdrop::Field:
      c.verticalGradient(rgb(0x7CC8F8), rgb(0xE6F6FF), 0, h * 0.6);
      c.hills(h * 0.58, h * 0.08, rgb(0x9CCB7E), 0.3);
      c.verticalGradient(rgb(0xF6D743), rgb(0xE9B91E), h * 0.6, h);
      {
        Dice dice{seed};
        for (int i = 0; i < 220; ++i) {
          double y = h * 0.6 + dice.next() * h * 0.4;
          c.disc(dice.next() * w, y, (1 + (y - h * 0.6) / h * 14) * w / 400, {1, 0.93, 0.35}, 0.9);
        }
      }
      return 0.8;
    case Backdrop::Table: {
      c.verticalGradient(rgb(0xC98D5A), rgb(0xA86F42));
      cairo_set_line_width(cr, std::max(1.0, h / 300));
      cairo_set_source_rgba(cr, 0.4, 0.22, 0.1, 0.25);
      for (int i = 1; i < 6; ++i) {
        cairo_move_to(cr, 0, h * i / 6.0);
        cairo_line_to(cr, w, h * i / 6.0);
      }
      cairo_stroke(cr);
      drawPlate(c, w * 0.5, h * 0.54, std::min(w, h) * 0.4);
      return 0.54;
    }
    case Backdrop::Cloth: {
      c.verticalGradient(lighter(accent, 0.85), lighter(accent, 0.75));
      double step = std::min(w, h) / 8;
      for (int i = 0; i * step < w; i += 2) {
        cairo_rectangle(cr, i * step, 0, step, h);
      }
      for (int j = 0; j * step < h; j += 2) {
        cairo_rectangle(cr, 0, j * step, w, step);
      }
      setColour(cr, lighter(accent, 0.45), 0.35);
      cairo_fill(cr);
      drawPlate(c, w * 0.5, h * 0.54, std::min(w, h) * 0.4);
      return 0.54;
    }
    case Backdrop::Room:
    case Backdrop::NightRoom: {
      bool night = b == Backdrop::NightRoom;
      c.verticalGradient(night ? rgb(0x2B2F55) : rgb(0xFBEEDC), night ? rgb(0x3C4170) : rgb(0xF3DCC0), 0, h * 0.7);
      // A window on the wall.
      double wx = w * 0.62, wy = h * 0.12, ww = w * 0.28, wh = h * 0.32;
      cairo_rectangle(cr, wx - 6, wy - 6, ww + 12, wh + 12);
      setColour(cr, night ? rgb(0x4A4F80) : rgb(0xFFFFFF));
      cairo_fill(cr);
      cairo_rectangle(cr, wx, wy, ww, wh);
      setColour(cr, night ? rgb(0x16204A) : rgb(0xA9DCFA));
      cairo_fill(cr);
      if (night) {
        drawMoon(c, wx + ww * 0.7, wy + wh * 0.35, wh * 0.16, rgb(0x16204A));
      } else {
        cairo_save(cr);
        cairo_rectangle(cr, wx, wy, ww, wh);
        cairo_clip(cr);
        c.hills(wy + wh, wh * 0.25, rgb(0x8DCB74), 1.0);
        cairo_restore(cr);
      }
      // The wall again below the window, then the floor.
      c.verticalGradient(night ? rgb(0x353A68) : rgb(0xF6E3CA), night ? rgb(0x3C4170) : rgb(0xF3DCC0), wy + wh + 6,
                         h * 0.7);
      cairo_set_line_width(cr, 6);
      setColour(cr, night ? rgb(0x4A4F80) : rgb(0xFFFFFF));
      cairo_move_to(cr, wx + ww / 2, wy);
      cairo_line_to(cr, wx + ww / 2, wy + wh);
      cairo_stroke(cr);
      c.verticalGradient(night ? rgb(0x5A4A4A) : rgb(0xD9A874), night ? rgb(0x463838) : rgb(0xC08D5B), h * 0.7, h);
      return 0.78;
    }
    case Backdrop::Desk: {
      c.verticalGradient(rgb(0xE9E2D6), rgb(0xD8CDBD));
      Dice dice{seed};
      for (int i = 0; i < 3; ++i) {
        cairo_save(cr);
        cairo_translate(cr, w * (0.2 + 0.3 * i), h * (0.2 + dice.next() * 0.6));
        cairo_rotate(cr, dice.next() - 0.5);
        cairo_rectangle(cr, -w * 0.12, -h * 0.16, w * 0.24, h * 0.32);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
        cairo_fill(cr);
        cairo_restore(cr);
      }
      return 0.55;
    }
    case Backdrop::Soft:
      c.diagonalGradient(lighter(accent, 0.55), lighter(accent, 0.15));
      c.bokeh(seed, 14, {1, 1, 1}, 0.18);
      return 0.55;
  }
  return 0.6;
}

// Things drawn in vector where no emoji shows them: a bowl filled with porridge, soup or salad.
void drawBowl(Canvas& c, double x, double y, double r, Rgb fill, const std::vector<std::string>& toppings,
              std::uint32_t seed) {
  cairo_t* cr = c.cr();
  // Body: the lower half of an ellipse, white with a blue band.
  cairo_save(cr);
  cairo_move_to(cr, x - r, y);
  cairo_curve_to(cr, x - r, y + r * 1.05, x + r, y + r * 1.05, x + r, y);
  cairo_close_path(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(x - r, 0, x + r, 0);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.86, 0.88, 0.92);
  cairo_pattern_add_color_stop_rgb(p, 0.4, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.8, 0.82, 0.87);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_clip(cr);
  cairo_set_line_width(cr, r * 0.07);
  cairo_set_source_rgb(cr, 0.35, 0.55, 0.85);
  cairo_move_to(cr, x - r, y + r * 0.3);
  cairo_curve_to(cr, x - r * 0.5, y + r * 0.42, x + r * 0.5, y + r * 0.42, x + r, y + r * 0.3);
  cairo_stroke(cr);
  cairo_restore(cr);
  // The rim and what is in the bowl.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, 1, 0.32);
  c.disc(0, 0, r, {0.95, 0.96, 0.98});
  c.disc(0, 0, r * 0.92, fill);
  cairo_restore(cr);
  Dice dice{seed};
  for (int i = 0; i < 40; ++i) {
    double a = dice.next() * 2 * M_PI, d = std::sqrt(dice.next()) * r * 0.85;
    double px = x + std::cos(a) * d, py = y + std::sin(a) * d * 0.3;
    c.disc(px, py, r * (0.02 + dice.next() * 0.03), lighter(fill, 0.35), 0.8);
  }
  for (std::size_t i = 0; i < toppings.size(); ++i) {
    double t = toppings.size() == 1 ? 0.5 : double(i) / double(toppings.size() - 1);
    c.emoji(toppings[i], x + (t - 0.5) * r * 1.1, y - r * 0.04 + (i % 2) * r * 0.08, std::min(kMaxEmoji, r * 0.55));
  }
}

// Emoji laid out on the ground line: the first large in the middle, the others beside it,
// smaller and a little behind, in turn left and right.
void placeItems(Canvas& c, const std::vector<std::string>& items, double ground, double scale = 1) {
  const double w = c.w(), h = c.h();
  double big = std::min({kMaxEmoji, h * 0.42 * scale, w * 0.6 / std::max<double>(1, double(items.size()) * 0.7)});
  double small = big * 0.78;
  struct Placed {
    std::size_t index;
    double x, y, size;
  };
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i == 0) {
      placed.push_back({i, w * 0.5, h * ground - big / 2, big});
      continue;
    }
    double side = (i % 2 == 1) ? -1 : 1;
    double step = double((i + 1) / 2);
    placed.push_back({i, w * 0.5 + side * step * (big * 0.55 + small * 0.55), h * ground - small / 2 - h * 0.02, small});
  }
  // Behind first: the farther ones (smaller) are drawn before the main one.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.size < b.size; });
  for (const Placed& p : placed) {
    cairo_save(c.cr());
    cairo_translate(c.cr(), p.x, p.y + p.size * 0.5);
    cairo_scale(c.cr(), 1, 0.18);
    c.disc(0, 0, p.size * 0.38, {0, 0, 0}, 0.16);
    cairo_restore(c.cr());
    c.emoji(items[p.index], p.x, p.y, p.size);
  }
}

// A photo the browser shows screen wide: the same things, but many, so the picture is full. Things
// on a plate or a desk lie in a ring round the first one; outdoors a row stands on the horizon
// behind the first ones; indoors they stand on a rug.
void placeMany(Canvas& c, Backdrop b, const std::vector<std::string>& items, double ground) {
  if (items.empty()) return;
  const double w = c.w(), h = c.h();
  auto item = [&](std::size_t i) -> const std::string& { return items[i % items.size()]; };
  auto shadowed = [&](const std::string& e, double x, double y, double size) {
    cairo_save(c.cr());
    cairo_translate(c.cr(), x, y + size * 0.5);
    cairo_scale(c.cr(), 1, 0.18);
    c.disc(0, 0, size * 0.4, {0, 0, 0}, 0.16);
    cairo_restore(c.cr());
    c.emoji(e, x, y, size);
  };
  switch (b) {
    case Backdrop::Table:
    case Backdrop::Cloth:
    case Backdrop::Desk:
    case Backdrop::Soft: {
      const double cx = w * 0.5, cy = b == Backdrop::Soft ? h * 0.5 : h * ground;
      const double side = std::min(w, h), r = side * 0.23;
      for (int k = 0; k < 6; ++k) {
        double a = -M_PI / 2 + k * M_PI / 3;
        shadowed(item(std::size_t(k) + 1), cx + std::cos(a) * r, cy + std::sin(a) * r, std::min(kMaxEmoji * 0.9, side * 0.22));
      }
      shadowed(item(0), cx, cy, std::min(kMaxEmoji, side * 0.3));
      return;
    }
    case Backdrop::Room:
    case Backdrop::NightRoom: {
      cairo_save(c.cr());
      cairo_translate(c.cr(), w * 0.5, h * 0.86);
      cairo_scale(c.cr(), 1, 0.25);
      c.disc(0, 0, w * 0.36, b == Backdrop::Room ? rgb(0xE8795A) : rgb(0x7A6FB0), 0.9);
      c.disc(0, 0, w * 0.3, b == Backdrop::Room ? rgb(0xF2A37E) : rgb(0x9A8FD0), 0.9);
      cairo_restore(c.cr());
      // A framed picture on the wall.
      cairo_rectangle(c.cr(), w * 0.1, h * 0.16, w * 0.22, h * 0.2);
      setColour(c.cr(), rgb(0x8A5A3C));
      cairo_fill(c.cr());
      cairo_rectangle(c.cr(), w * 0.115, h * 0.175, w * 0.19, h * 0.17);
      setColour(c.cr(), rgb(0xFFF6E8));
      cairo_fill(c.cr());
      c.emoji(b == Backdrop::Room ? "🌻" : "🌙", w * 0.21, h * 0.26, h * 0.13);
      if (items.size() > 1) shadowed(items[1], w * 0.24, h * 0.74, kMaxEmoji * 0.85);
      if (items.size() > 2) shadowed(items[2], w * 0.76, h * 0.74, kMaxEmoji * 0.85);
      shadowed(items[0], w * 0.5, h * 0.8, kMaxEmoji);
      return;
    }
    default: {
      // Trees (or what grows there) on the horizon, then the things in front.
      std::vector<std::string> row = {"🌳", "🌲"};
      if (b == Backdrop::Field) row = {"🌻", "🌼"};
      if (b == Backdrop::Morning) row = {"🌳", "🌾"};
      if (b == Backdrop::Snow || b == Backdrop::Night) row = {"🌲"};
      const double horizon = h * ground - h * 0.2;
      for (int k = 0; k < 6; ++k) {
        shadowed(row[std::size_t(k) % row.size()], w * (0.08 + 0.168 * k), horizon + (k % 2) * h * 0.03, 64);
      }
      if (items.size() > 2) shadowed(items[2], w * 0.78, h * ground - h * 0.02, kMaxEmoji * 0.85);
      if (items.size() > 1) shadowed(items[1], w * 0.22, h * ground - h * 0.01, kMaxEmoji * 0.9);
      shadowed(items[0], w * 0.5, h * ground + h * 0.04, kMaxEmoji);
      return;
    }
  }
}

// ---- The kinds of picture ----

struct Scene {
  std::string path;
  int w, h;
  Backdrop backdrop;
  std::uint32_t accent;
  std::vector<std::string> items;
  // A bowl in the middle instead of a plate's first item: its fill (0: none) and toppings.
  std::uint32_t bowl = 0;
  std::vector<std::string> toppings = {};
};

bool drawScene(const fs::path& root, const Scene& s) {
  Canvas c(s.w, s.h);
  std::uint32_t seed = std::uint32_t(std::hash<std::string>{}(s.path));
  double ground = drawBackdrop(c, s.backdrop, rgb(s.accent), seed);
  if (s.bowl) {
    double r = std::min(s.w, s.h) * 0.3;
    double y = s.h * ground - r * 0.15;
    drawBowl(c, s.w * 0.5, y, r, rgb(s.bowl), s.toppings, seed);
    // Beside the bowl: the other things, on the table's edge.
    for (std::size_t i = 0; i < s.items.size(); ++i) {
      double side = i % 2 ? 1 : -1;
      double size = std::min(kMaxEmoji, s.h * 0.3);
      c.emoji(s.items[i], s.w * 0.5 + side * (r + size * 0.45), s.h * ground + r * 0.55 - (i / 2) * size, size);
    }
  } else if (std::min(s.w, s.h) >= 600 ||
             (s.w >= 600 && (s.backdrop == Backdrop::Table || s.backdrop == Backdrop::Cloth))) {
    placeMany(c, s.backdrop, s.items, ground);
  } else {
    bool onPlate = s.backdrop == Backdrop::Table || s.backdrop == Backdrop::Cloth;
    placeItems(c, s.items, onPlate ? ground + 0.12 : ground, onPlate ? 1.1 : 1);
  }
  return c.write(root / s.path.substr(1));
}

// A square tile of the colour, lighter at the top, with one emoji in the middle.
bool drawIcon(const fs::path& root, const std::string& path, int size, std::uint32_t colour, const std::string& emoji,
              bool rope = false) {
  Canvas c(size, size, true);
  Rgb base = rgb(colour);
  c.verticalGradient(lighter(base, 0.35), base);
  c.glow(size * 0.5, size * 0.45, size * 0.46, {1, 1, 1}, 0.3);
  if (rope) {
    // A skipping rope swung over the jumper's head, its handles at the hands.
    cairo_t* cr = c.cr();
    cairo_set_line_width(cr, size * 0.035);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, size * 0.27, size * 0.62);
    cairo_curve_to(cr, size * 0.1, size * 0.0, size * 0.9, size * 0.0, size * 0.73, size * 0.62);
    cairo_stroke(cr);
    c.emoji(emoji, size * 0.5, size * 0.58, size * 0.56);
    for (double hx : {0.27, 0.73}) {
      cairo_save(cr);
      cairo_translate(cr, size * hx, size * 0.66);
      cairo_rectangle(cr, -size * 0.03, -size * 0.07, size * 0.06, size * 0.14);
      cairo_set_source_rgb(cr, 0.95, 0.3, 0.3);
      cairo_fill(cr);
      cairo_restore(cr);
    }
  } else {
    c.emoji(emoji, size * 0.5, size * 0.5, size * 0.74);
  }
  return c.write(root / path.substr(1));
}

// A person on a coloured ground, with a small sign of what they like in a white badge.
bool drawPortrait(const fs::path& root, const std::string& path, std::uint32_t colour, const std::string& person,
                  const std::string& badge) {
  const int size = 132;
  Canvas c(size, size);
  Rgb base = rgb(colour);
  c.diagonalGradient(lighter(base, 0.55), lighter(base, 0.1));
  c.bokeh(std::uint32_t(colour), 6, {1, 1, 1}, 0.2);
  c.glow(size * 0.5, size * 0.55, size * 0.5, {1, 1, 1}, 0.35);
  c.emoji(person, size * 0.47, size * 0.52, 92);
  c.disc(size * 0.76, size * 0.74, 19, {1, 1, 1}, 0.95);
  c.emoji(badge, size * 0.76, size * 0.74, 28);
  return c.write(root / path.substr(1));
}

// A banner: headline and a line of text on the left, an illustration on the right.
struct Banner {
  std::string path;
  std::uint32_t from, to;
  Backdrop backdrop;  // Soft or Night
  std::string headline, line;
  std::vector<std::string> items;
  bool darkText = false;
};

bool drawBanner(const fs::path& root, const Banner& b) {
  Canvas c(750, 278);
  if (b.backdrop == Backdrop::Night) {
    c.diagonalGradient(rgb(b.from), rgb(b.to));
    drawStars(c, 7, c.h());
    drawMoon(c, 640, 62, 34, mix(rgb(b.from), rgb(b.to), 0.8));
  } else {
    c.diagonalGradient(rgb(b.from), rgb(b.to));
    c.bokeh(std::uint32_t(b.from), 10, {1, 1, 1}, 0.16);
    c.hills(c.h() + 10, 60, lighter(rgb(b.to), 0.25), 0.5);
  }
  Rgb ink = b.darkText ? rgb(0x5A3200) : Rgb{1, 1, 1};
  double y = 58;
  y += c.text(b.headline, 44, y, 54, true, ink, b.darkText ? 0 : 0.25);
  c.text(b.line, 46, y + 10, 26, false, ink, b.darkText ? 0 : 0.2);
  // The illustration: one large emoji and the rest around it.
  const double cx = 560, cy = 150;
  for (std::size_t i = 1; i < b.items.size(); ++i) {
    double a = -2.4 + double(i - 1) * 1.6;
    c.emoji(b.items[i], cx + std::cos(a) * 120, cy + std::sin(a) * 70 + 20, 76);
  }
  c.glow(cx, cy + 10, 110, {1, 1, 1}, b.backdrop == Backdrop::Night ? 0.12 : 0.25);
  c.emoji(b.items[0], cx, cy + 10, 128);
  return c.write(root / b.path.substr(1));
}

// A circle's tab picture: its colour, its things faded at the sides, and a deep band across the
// middle where the tab writes the circle's name, white or, when selected, amber: both read on it.
bool drawCircle(const fs::path& root, const std::string& path, std::uint32_t colour,
                const std::vector<std::string>& items) {
  Canvas c(200, 120);
  Rgb base = rgb(colour);
  c.diagonalGradient(lighter(base, 0.2), darker(base, 0.15));
  for (std::size_t i = 0; i < items.size(); ++i) {
    double x = i % 2 ? 168 : 30, y = 30 + double(i / 2) * 56;
    c.emoji(items[i], x, y, 48, 0.55);
  }
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 120);
  Rgb d = darker(base, 0.6);
  cairo_pattern_add_color_stop_rgba(p, 0, d.r, d.g, d.b, 0.1);
  cairo_pattern_add_color_stop_rgba(p, 0.3, d.r, d.g, d.b, 0.85);
  cairo_pattern_add_color_stop_rgba(p, 0.7, d.r, d.g, d.b, 0.85);
  cairo_pattern_add_color_stop_rgba(p, 1, d.r, d.g, d.b, 0.1);
  cairo_set_source(c.cr(), p);
  cairo_paint(c.cr());
  cairo_pattern_destroy(p);
  return c.write(root / path.substr(1));
}

// ---- The demo world's pictures ----

constexpr int kPhoto = 750;                       // a post's photo: the photo browser shows it screen wide
constexpr int kCardW = 660, kCardH = 300;         // health-assistant card, 330 x 150 points
constexpr int kDietW = 750, kDietH = 400;         // a food page's 200-point header
constexpr int kDishH = 300;                       // a dish page's 150-point header
constexpr int kSceneW = 750, kSceneH = 300;       // a diet list's header

struct Named {
  int id;
  const char* emoji;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_art FOLDER\n");
    return 2;
  }
  const fs::path root = argv[1];
  int failures = 0;
  auto check = [&](bool ok, const std::string& path) {
    if (!ok) {
      std::fprintf(stderr, "make_demo_art: cannot write %s\n", path.c_str());
      ++failures;
    }
  };

  // Task icons: the home's 50-point round icon (the library's 35 points is smaller).
  const struct {
    int id;
    std::uint32_t colour;
    const char* emoji;
  } tasks[] = {
      {3000, 0x7C59C4, "🚶"},   {3002, 0x3DA87C, "🪜"}, {3001, 0xF08A24, "🏃"}, {3004, 0x2D9CDB, "🚴"},
      {3003, 0xEB5757, "🧍"},   {3005, 0xF2C94C, "🍱"}, {3006, 0x27AE60, "🍎"}, {3007, 0x56CCF2, "💧"},
      {3009, 0x2F80ED, "⏰"},   {3010, 0x5B4A9E, "🛌"}, {3008, 0x6FCF97, "👀"}, {3011, 0x219653, "🔭"},
      {3012, 0xBB6BD9, "🧘"},   {3013, 0xF2994A, "🤸"}, {3014, 0x828282, "🌬️"}, {3015, 0xEB9F24, "🍊"},
      {3016, 0x4A5BD6, "😴"},   {3017, 0x3B3F8F, "🦉"}, {3018, 0xF26B6B, "🍪"}, {3019, 0x2EA3A3, "🦴"},
  };
  for (const auto& t : tasks) {
    std::string path = "/u/task/" + std::to_string(t.id) + ".png";
    check(drawIcon(root, path, 100, t.colour, t.emoji, t.id == 3003), path);
  }

  // The walking month's banner names its month: one for each, the server shows this month's.
  const char* const months[] = {"一月", "二月", "三月", "四月",   "五月",   "六月",
                                "七月", "八月", "九月", "十月", "十一月", "十二月"};
  for (int m = 1; m <= 12; ++m) {
    const Banner walking{"/u/banner/walk-" + std::to_string(m) + ".png", 0x8E6BDA, 0x5B3FA8, Backdrop::Soft,
                         "健走挑战赛", std::string(months[m - 1]) + "健走月 · 每天一万步",
                         {"🚶‍♀️", "👟", "🏅", "🌳"}};
    check(drawBanner(root, walking), walking.path);
  }
  const Banner banners[] = {
      {"/u/banner/2.png", 0x1B2659, 0x3F4C93, Backdrop::Night, "早睡早起挑战", "23点前入睡 · 连续打卡21天",
       {"🛌", "⏰", "⭐", "💤"}},
      {"/u/banner/3.png", 0xFFE08A, 0xF7B23B, Backdrop::Soft, "邀请好友得金币", "好友填你的邀请码，你得100金币",
       {"🎁", "🪙", "🤝", "🪙"}, true},
  };
  for (const Banner& b : banners) check(drawBanner(root, b), b.path);

  const struct {
    const char* path;
    std::uint32_t colour;
    const char* person;
    const char* badge;
  } people[] = {
      {"/u/demo/portrait.png", 0x7C59C4, "👨", "👟"},  {"/u/demo/friend.png", 0x3DA87C, "👩", "🏃‍♀️"},
      {"/u/demo/user2.png", 0x2F80ED, "👨‍🦱", "🌙"},  {"/u/demo/user3.png", 0xEB5757, "👧", "🍓"},
      {"/u/demo/user4.png", 0xF2994A, "🧔", "💪"},     {"/u/demo/user5.png", 0x27AE60, "👩‍🦱", "👓"},
      {"/u/demo/user6.png", 0x56CCF2, "👱‍♂️", "🚲"},  {"/u/demo/user7.png", 0xBB6BD9, "👱‍♀️", "☀️"},
      {"/u/demo/user8.png", 0x2D9CDB, "👩‍🦰", "💧"},  {"/u/demo/user9.png", 0xF2C94C, "👦", "🐦"},
      {"/u/demo/user10.png", 0xEB9F24, "👩🏻", "🪷"},  {"/u/demo/user11.png", 0x219653, "🧑‍🍳", "🍜"},
      {"/u/demo/user12.png", 0x828282, "🙋‍♀️", "🐠"},
  };
  for (const auto& p : people) check(drawPortrait(root, p.path, p.colour, p.person, p.badge), p.path);

  const struct {
    const char* path;
    std::uint32_t colour;
    std::vector<std::string> items;
  } circles[] = {
      {"/u/demo/circle.png", 0xF08A24, {"🚶", "👟", "🌳", "🏃"}},
      {"/u/circle/2.png", 0x27AE60, {"🥗", "🍎", "🥦", "💧"}},
      {"/u/circle/3.png", 0x2F80ED, {"🌙", "⏰", "⭐", "🛌"}},
      {"/u/circle/4.png", 0x3FAF77, {"👀", "🦴", "🌿", "🔭"}},
      {"/u/circle/5.png", 0xBB6BD9, {"🧘", "🍃", "🤸", "🌬️"}},
  };
  for (const auto& c : circles) check(drawCircle(root, c.path, c.colour, c.items), c.path);

  using B = Backdrop;
  std::vector<Scene> scenes;
  auto photo = [&](int n, Backdrop b, std::vector<std::string> items, std::uint32_t accent = 0x7C59C4,
                   std::uint32_t bowl = 0, std::vector<std::string> toppings = {}) {
    scenes.push_back({"/u/demo/photo/" + std::to_string(n) + ".png", kPhoto, kPhoto, b, accent, std::move(items), bowl,
                      std::move(toppings)});
  };
  // Walking and riding.
  photo(1, B::Sunset, {"🚶‍♀️", "🌳", "🚶"});
  photo(2, B::Sunset, {"👫", "🌲", "🌳"});
  photo(3, B::Day, {"🚶‍♂️", "🌳", "🌲"});
  photo(4, B::Morning, {"🚶‍♀️", "🌾", "🌳"});
  photo(5, B::Day, {"🌳", "🚶", "🐦"});
  photo(6, B::Soft, {"👟", "⌚", "🧢"}, 0x56CCF2);
  photo(7, B::Rain, {"🚶", "☂️"});
  photo(8, B::Day, {"🌈", "🚶‍♀️", "🌳"});
  photo(9, B::Rain, {"👟", "💦"});
  photo(10, B::Day, {"🚴", "🌳", "🚴‍♀️"});
  photo(11, B::Field, {"🚲", "🌼", "🌻"});
  photo(12, B::Day, {"🚵", "⛰️", "🌲"});
  photo(13, B::Night, {"🚶", "🏮", "🌳"});
  photo(14, B::Soft, {"⌚", "📱"}, 0x7C59C4);
  photo(15, B::Day, {"🌷", "🌸", "🌼"});
  photo(16, B::Day, {"🌸", "🐝", "🌷"});
  photo(17, B::Field, {"🚴", "🌼", "🌻"});
  photo(18, B::Snow, {"☃️", "🚶", "🌲"});
  // Meals and fruit.
  photo(19, B::Cloth, {"🥚", "🥛"}, 0xF2C94C, 0xEFDDB6, {"🍓", "🍌", "🫐"});  // oat porridge
  photo(20, B::Table, {"🥚", "🍳"});
  photo(21, B::Cloth, {"🥛", "🍞"}, 0x56CCF2);
  photo(22, B::Table, {"🍎", "🍇"});
  photo(23, B::Cloth, {"🍓", "🥝", "🍊"}, 0xEB5757);
  photo(24, B::Table, {"🍉", "🍉"});
  photo(25, B::Cloth, {"🍌", "🍌"}, 0xF2C94C);
  photo(26, B::Cloth, {"🍟", "🥤"}, 0xEB5757);
  photo(27, B::Table, {}, 0, 0x8CC152, {"🥬", "🍅", "🥒"});  // vegetable salad
  photo(28, B::Table, {"🐟", "🍋"});
  photo(29, B::Cloth, {"🥦", "🥕", "🧄"}, 0x27AE60);
  photo(30, B::Table, {"🍚", "🥢", "🥬"});
  photo(31, B::Cloth, {}, 0xF2994A, 0xE8743B, {"🍅", "🥚"});  // tomato and egg soup
  photo(32, B::Table, {"🍓", "🍓"});
  photo(33, B::Cloth, {"🍊", "🍐"}, 0x27AE60);
  photo(34, B::Table, {"🥝", "🥝"});
  // Sleep.
  photo(35, B::NightRoom, {"📖", "🕯️"});
  photo(36, B::NightRoom, {"🛏️", "🧸"});
  photo(37, B::Room, {"⏰", "☀️"});
  photo(38, B::Night, {"😴", "💤"});
  photo(39, B::Desk, {"📅", "📝"});
  photo(40, B::Desk, {"🗒️", "⏰"});
  // Eyes and spine.
  photo(41, B::Room, {"🙆‍♀️", "🪴"});
  photo(42, B::Day, {"🌳", "🌲", "🏡"});
  photo(43, B::Morning, {"⛰️", "🌲", "🌳"});
  photo(44, B::Room, {"🙆‍♂️", "🪴"});
  photo(45, B::Room, {"🧘‍♀️", "🪴"});
  photo(46, B::Room, {"🤸", "🪴"});
  photo(47, B::Room, {"🧍‍♀️", "🪑"});
  photo(48, B::NightRoom, {"💡", "📚"});
  // Stretching and yoga.
  photo(49, B::Room, {"🤸‍♀️", "🧘"});
  photo(50, B::Room, {"🧘‍♀️", "🪷"});
  photo(51, B::Morning, {"🤸‍♂️", "🌳"});
  photo(52, B::Soft, {"🪷", "🧘"}, 0xBB6BD9);
  photo(53, B::Day, {"🧘‍♂️", "🌿", "🌳"});

  // Health-assistant cards, one for each notice, showing what it speaks of.
  auto card = [&](const std::string& name, Backdrop b, std::vector<std::string> items, std::uint32_t accent = 0x3DA87C,
                  std::uint32_t bowl = 0, std::vector<std::string> toppings = {}) {
    scenes.push_back({"/u/notice/" + name + ".png", kCardW, kCardH, b, accent, std::move(items), bowl,
                      std::move(toppings)});
  };
  // The season's tip, one picture a season.
  card("tip-spring", B::Day, {"🌸", "🥬", "🚶"});
  card("tip-summer", B::Day, {"🍉", "💧", "🚶"}, 0x56CCF2);
  card("tip-autumn", B::Sunset, {"🍐", "🍂", "🧥"});
  card("tip-winter", B::Snow, {"🧣", "🚶", "🌲"});
  card("2", B::Sunset, {"🚶", "🍚", "🌳"});
  card("3", B::Soft, {"🥛", "💧", "⏰"}, 0x56CCF2);
  card("4", B::Day, {"👀", "🌳", "⏱️"});
  card("5", B::NightRoom, {"📖", "📱", "🛏️"});
  card("6", B::Table, {"🥜", "🌰"});
  card("7", B::Room, {"🧍", "🪑", "🤸"});
  card("8", B::Cloth, {"🥚", "🍎"}, 0xF2C94C, 0xEFDDB6, {"🍓", "🫐"});
  card("9", B::Table, {"🧂", "🧄", "🍋"});
  card("10", B::Day, {"🤸", "🏃"});
  card("11", B::Room, {"😴", "⏰"});
  card("12", B::Cloth, {"🥬", "🥦", "🥕"}, 0x27AE60);
  card("13", B::Soft, {"🩺", "❤️", "⏰"}, 0xE0609B);
  card("14", B::Day, {"🧍‍♀️", "🚏"});
  card("15", B::Soft, {"🥤", "💧", "🍬"}, 0xF2994A);
  card("16", B::Morning, {"🚶‍♀️", "👟"});
  card("17", B::Table, {"🍚", "🥢", "🥬"});
  card("18", B::Soft, {"🧣", "🧥", "🍂"}, 0xEB9F24);
  card("19", B::Soft, {"⚖️", "📈"}, 0x2D9CDB);
  card("20", B::Soft, {"🪥", "🦷"}, 0x56CCF2);
  card("21", B::Night, {"🦉", "🌙"});
  card("22", B::Table, {"🍎", "🍌", "🍇"});
  card("23", B::Soft, {"🧘", "🍃", "🌬️"}, 0xBB6BD9);
  card("24", B::Day, {"🚶", "🏢"});
  card("25", B::Soft, {"🩺", "📋", "🏥"}, 0x2F80ED);
  card("coin", B::Soft, {"🪙", "🎁", "🪙"}, 0xF2C94C);
  card("201", B::Soft, {"🪙", "📅", "🪙"}, 0xF08A24);
  card("202", B::Day, {"🚶‍♀️", "🏅", "👟"});
  card("203", B::Night, {"🛌", "⏰"});
  card("204", B::Cloth, {"🥚", "🥛"}, 0xF2C94C, 0xEFDDB6, {"🍓", "🍌"});
  card("system", B::Soft, {"📢", "🔔"}, 0x7C59C4);

  // The diet partner: a list's header picture and each food and dish.
  auto diet = [&](const std::string& path, int w, int h, Backdrop b, std::vector<std::string> items,
                  std::uint32_t bowl = 0, std::vector<std::string> toppings = {}) {
    scenes.push_back({path, w, h, b, 0x27AE60, std::move(items), bowl, std::move(toppings)});
  };
  diet("/u/partner/scene/recipe.png", kSceneW, kSceneH, B::Cloth, {"🍳", "🥦", "🍅"});
  diet("/u/partner/scene/soup.png", kSceneW, kSceneH, B::Table, {}, 0xE8A35B, {"🥕", "🍄"});
  diet("/u/partner/scene/shuiguo.png", kSceneW, kSceneH, B::Cloth, {"🍉", "🍓", "🍇", "🍊", "🥝"});
  diet("/u/partner/scene/rou.png", kSceneW, kSceneH, B::Table, {"🍖", "🍗", "🥩"});
  const Named foods[] = {
      {1, "🍠"},  {2, "🍄"}, {3, "🥕"},  {4, "🥬"},  {5, "🧄"},  {6, "🍅"},  {7, "🥚"},  {8, "🍗"},  {9, "🍄"},
      {10, "🥩"}, {11, "🌿"},   {12, "🐟"}, {13, "🫚"}, {14, "🥒"}, {15, "🥦"}, {16, "🍈"}, {17, "🦐"}, {18, "🥔"},
      {19, "🍖"}, {20, "🌾"},   {21, "🫘"}, {22, "🍚"}, {23, "南瓜"}, {24, "红枣"}, {25, "🌱"}, {26, "🍊"}, {27, "🐠"},
      {28, "豆腐"}, {29, "🌾"},   {30, "🥓"}, {31, "🍎"}, {32, "🍌"}, {33, "🍓"}, {34, "🍒"}, {35, "🍊"}, {36, "🥝"},
      {37, "🍐"}, {38, "🍋"},   {39, "🍇"}, {40, "🍑"}, {41, "🐑"}, {42, "🦆"},
  };
  for (const Named& f : foods) {
    diet("/u/partner/food/" + std::to_string(f.id) + ".png", kDietW, kDietH, f.id % 2 ? B::Table : B::Cloth,
         {f.emoji});
  }
  // Dishes: stir-fries and steamed dishes on a plate, soups and porridges in a bowl.
  const struct {
    int id;
    std::vector<std::string> items;
    std::uint32_t bowl;
  } dishes[] = {
      {1, {"🍠", "🍄"}, 0}, {2, {"🥬", "🧄"}, 0},  {3, {"🍅", "🍳"}, 0},  {4, {"🍗", "🍄"}, 0},
      {5, {"🥩", "🌿"}, 0},    {6, {"🐟", "🫚"}, 0},  {7, {"🥒", "🧄"}, 0},  {8, {"🥦", "🧄"}, 0},
      {9, {"🦐", "🍈"}, 0},    {10, {"🍖", "🥔"}, 0}, {11, {"🍚", "🫘"}, 0}, {12, {"南瓜", "红枣"}, 0},
      {13, {"🍗", "🌱"}, 0},   {14, {"🍈", "🍊"}, 0}, {21, {"🍖", "🍠"}, 0xF1E3C8},
      {22, {"🍈", "🌾"}, 0xEAF0DC}, {23, {"🍅", "🥚"}, 0xE8743B}, {24, {"🐟", "豆腐"}, 0xF4EEE2},
      {25, {"南瓜", "🌾"}, 0xF2B33D}, {26, {"🍠", "红枣"}, 0xF3E7CF}, {27, {"🥚", "🥓"}, 0xEFE5D2},
      {28, {"🫘", "🌾"}, 0xB5685F}, {29, {"🍗", "🌱"}, 0xE9C68B}, {30, {"🥔", "🍊"}, 0xF0E6D0},
  };
  for (const auto& d : dishes) {
    std::string path = "/u/partner/dish/" + std::to_string(d.id) + ".png";
    if (d.bowl) {
      diet(path, kDietW, kDishH, B::Table, {}, d.bowl, d.items);
    } else {
      diet(path, kDietW, kDishH, d.id % 2 ? B::Cloth : B::Table, d.items);
    }
  }

  // Discovery: the header's questionnaire tiles (66 x 59 points) and the services' icons (36 points).
  const struct {
    const char* path;
    int w, h;
    std::uint32_t colour;
    const char* emoji;
  } tiles[] = {
      {"/u/discovery/q1001.png", 134, 120, 0xF08A24, "🥗"}, {"/u/discovery/q1000.png", 134, 120, 0x3DA87C, "📝"},
      {"/u/discovery/q1002.png", 134, 120, 0x5B4A9E, "😴"}, {"/u/discovery/s201.png", 72, 72, 0xFE4C4C, "🩺"},
      {"/u/discovery/s202.png", 72, 72, 0x5B4A9E, "🛌"},   {"/u/discovery/s203.png", 72, 72, 0x3DA87C, "🥗"},
      {"/u/discovery/s204.png", 72, 72, 0x3D8AFF, "🧑‍⚕️"}, {"/u/discovery/s205.png", 72, 72, 0x2BB5C4, "🏥"},
      {"/u/discovery/s206.png", 72, 72, 0xF08A24, "📋"},   {"/u/discovery/s207.png", 72, 72, 0x7C59C4, "🗂️"},
      {"/u/discovery/s208.png", 72, 72, 0xE0609B, "🦵"},   {"/u/discovery/s209.png", 72, 72, 0x27AE60, "🌿"},
      {"/u/discovery/s210.png", 72, 72, 0xFFB300, "💬"},
  };
  for (const auto& t : tiles) {
    if (t.w == t.h) {
      check(drawIcon(root, t.path, t.w, t.colour, t.emoji), t.path);
      continue;
    }
    Canvas c(t.w, t.h);
    Rgb base = rgb(t.colour);
    c.diagonalGradient(lighter(base, 0.6), lighter(base, 0.25));
    c.bokeh(t.colour, 5, {1, 1, 1}, 0.25);
    c.emoji(t.emoji, t.w * 0.5, t.h * 0.5, 80);
    check(c.write(root / std::string(t.path).substr(1)), t.path);
  }

  // Partners' logos (the device page's 72 points) and the message list's icons (40 points).
  const Named devices[] = {{1000000, "📱"}, {1203001, "😴"}, {1101001, "🏃"}, {1101002, "🏃‍♀️"}, {1102001, "👣"},
                           {1102002, "⌚"},  {1203002, "🌙"}, {1301001, "🩺"}, {1301002, "📔"}};
  const std::uint32_t deviceColours[] = {0x7C59C4, 0x2F80ED, 0xF08A24, 0xEB5757, 0x27AE60,
                                         0x00A0E9, 0x5B6ABF, 0xE0609B, 0xFE4C4C};
  for (std::size_t i = 0; i < std::size(devices); ++i) {
    std::string path = "/u/device/" + std::to_string(devices[i].id) + ".png";
    check(drawIcon(root, path, 144, deviceColours[i], devices[i].emoji), path);
  }
  const Named messages[] = {{11, "🪙"}, {12, "🌿"}, {13, "🎉"}, {14, "🔔"}};
  const std::uint32_t messageColours[] = {0xF2C94C, 0x3DA87C, 0xF08A24, 0x7C59C4};
  for (std::size_t i = 0; i < std::size(messages); ++i) {
    std::string path = "/u/message/" + std::to_string(messages[i].id) + ".png";
    check(drawIcon(root, path, 80, messageColours[i], messages[i].emoji), path);
  }

  for (const Scene& s : scenes) check(drawScene(root, s), s.path);
  return failures ? 1 : 0;
}
