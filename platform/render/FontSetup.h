#pragma once
// Fonts made ready for Pango: the bundle's fontconfig configuration, the font thread that opens
// the system font as the process starts, each thread's Pango context, and a Font's Pango
// description (its family list with the fallbacks). Text layout (TextLayout.h) and SVG rendering
// use them; hosts start and finish the font thread.
#include <vector>

#include "render/Font.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace gfx {

// Makes the bundle's font configuration fontconfig's, once a process; text layout and SVG
// rendering (whose text Pango draws) call it before their first use of fonts.
void prepareFonts();
// Starts opening the system font (configuration, font map, Regular and Bold faces) on a thread
// of its own, where the fonts the first screen shows are also opened and a sample of each drawn at
// `scale`; the first text laid out takes what it prepared, waiting for it if need be. Hosts call
// it as the process starts, before any text is laid out.
void prepareFontsInBackground(std::vector<Font> firstScreenFonts = {}, double scale = 1);
// Waits until that thread is done. Hosts call it before the process ends: the font libraries'
// exit handlers free what the thread may still be using.
void finishFontsInBackground();

// A new Pango context for the calling thread (owned by the caller), measuring as every other:
// on the main thread the one the font thread prepared, whose font map becomes the thread's
// default, if it was started; otherwise one over the thread's default font map. Pango's objects
// are not shared between threads.
PangoContext* newThreadFontContext();
// The font's description (owned by the caller): its family, then the system font and the
// fallback for what that cannot show.
PangoFontDescription* describeFont(const Font& font);

}  // namespace gfx
