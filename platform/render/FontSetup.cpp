#include "render/FontSetup.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "foundation/Paths.h"
#include "foundation/RunLoop.h"

namespace gfx {

namespace {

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

  void start(std::vector<Font> fonts, double scale) {
    std::lock_guard lock(mutex);
    if (taken || thread.joinable()) return;
    fonts.insert(fonts.begin(), {Font::system(17), Font::boldSystem(17)});
    thread = std::thread([this, warm = std::move(fonts), scale] {
      prepareFonts();
      PangoFontMap* fonts = pango_cairo_font_map_new();
      PangoContext* ctx = newContext(fonts);
      // Drawn too: the glyphs rendered at the screen's scale go into Cairo's shared font cache.
      cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
      cairo_t* cr = cairo_create(target);
      cairo_scale(cr, scale, scale);
      for (const Font& font : warm) {
        PangoLayout* l = pango_layout_new(ctx);
        PangoFontDescription* d = describeFont(font);
        pango_layout_set_font_description(l, d);
        pango_font_description_free(d);
        pango_layout_set_text(l, "登录 Bexo", -1);
        int w = 0, h = 0;
        pango_layout_get_size(l, &w, &h);  // shapes the text and measures its glyphs
        pango_cairo_show_layout(cr, l);
        g_object_unref(l);
      }
      cairo_destroy(cr);
      cairo_surface_destroy(target);
      map = fonts;
      context = ctx;
    });
  }
  // Waits for the thread to end, leaving what it prepared to take().
  void finish() {
    std::lock_guard lock(mutex);
    if (thread.joinable()) thread.join();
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

}  // namespace

void prepareFonts() {
  static const bool done = (useBundleFontConfiguration(), true);
  (void)done;
}

void prepareFontsInBackground(std::vector<Font> firstScreenFonts, double scale) {
  backgroundFonts().start(std::move(firstScreenFonts), scale);
}

void finishFontsInBackground() { backgroundFonts().finish(); }

PangoContext* newThreadFontContext() {
  // Another thread's fonts are its own: the prepared ones are the main thread's.
  auto [map, ready] = fnd::isMainThread() ? backgroundFonts().take() : std::pair<PangoFontMap*, PangoContext*>{};
  if (ready) {
    // The main thread's default font map from now on, for anything else that draws text.
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
    g_object_unref(map);
    return ready;
  }
  prepareFonts();
  // Pango's default font map is the calling thread's.
  return newContext(pango_cairo_font_map_get_default());
}

PangoFontDescription* describeFont(const Font& f) {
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

}  // namespace gfx
