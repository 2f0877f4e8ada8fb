// SDL's functions the window host calls, bound at the first call (see foundation/LazyLibrary.h):
// a headless run never loads SDL and the two dozen display and sound libraries under it.
#include <SDL.h>
#include <SDL_syswm.h>

#include "foundation/LazyLibrary.h"

namespace {
// The library is named by its versioned runtime soname. As a constexpr object in an unnamed
// namespace, it is set up at compile time with no start-up code, and it is visible only in this
// file.
constexpr fnd::LazyLibrary sdl("libSDL2-2.0.so.0");
}  // namespace

// Each entry gives the library, the return type, SDL's name, the parameter list as SDL.h declares
// it, and the argument names passed on. The last two lists must match in count and order, and each
// signature must stay as SDL.h declares it, because the header is included above.
BEXO_LAZY_FUNCTION(sdl, int, SDL_Init, (Uint32 flags), (flags))
BEXO_LAZY_FUNCTION(sdl, void, SDL_Quit, (void), ())
BEXO_LAZY_FUNCTION(sdl, const char*, SDL_GetError, (void), ())
BEXO_LAZY_FUNCTION(sdl, SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
BEXO_LAZY_FUNCTION(sdl, int, SDL_GetDisplayUsableBounds, (int display, SDL_Rect* rect), (display, rect))
BEXO_LAZY_FUNCTION(sdl, SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
                   (title, x, y, w, h, flags))
BEXO_LAZY_FUNCTION(sdl, void, SDL_DestroyWindow, (SDL_Window* window), (window))
BEXO_LAZY_FUNCTION(sdl, SDL_bool, SDL_GetWindowWMInfo, (SDL_Window* window, SDL_SysWMinfo* info), (window, info))
BEXO_LAZY_FUNCTION(sdl, SDL_Renderer*, SDL_CreateRenderer, (SDL_Window* window, int index, Uint32 flags),
                   (window, index, flags))
BEXO_LAZY_FUNCTION(sdl, void, SDL_DestroyRenderer, (SDL_Renderer* renderer), (renderer))
BEXO_LAZY_FUNCTION(sdl, int, SDL_GetRendererInfo, (SDL_Renderer* renderer, SDL_RendererInfo* info), (renderer, info))
BEXO_LAZY_FUNCTION(sdl, void*, SDL_GL_GetProcAddress, (const char* proc), (proc))
BEXO_LAZY_FUNCTION(sdl, int, SDL_RenderSetLogicalSize, (SDL_Renderer* renderer, int w, int h), (renderer, w, h))
BEXO_LAZY_FUNCTION(sdl, int, SDL_SetRenderDrawColor, (SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
                   (renderer, r, g, b, a))
BEXO_LAZY_FUNCTION(sdl, int, SDL_RenderClear, (SDL_Renderer* renderer), (renderer))
BEXO_LAZY_FUNCTION(sdl, int, SDL_RenderCopy,
                   (SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect* dst),
                   (renderer, texture, src, dst))
BEXO_LAZY_FUNCTION(sdl, void, SDL_RenderPresent, (SDL_Renderer* renderer), (renderer))
BEXO_LAZY_FUNCTION(sdl, SDL_Texture*, SDL_CreateTexture,
                   (SDL_Renderer* renderer, Uint32 format, int access, int w, int h),
                   (renderer, format, access, w, h))
BEXO_LAZY_FUNCTION(sdl, void, SDL_DestroyTexture, (SDL_Texture* texture), (texture))
BEXO_LAZY_FUNCTION(sdl, int, SDL_UpdateTexture,
                   (SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch),
                   (texture, rect, pixels, pitch))
BEXO_LAZY_FUNCTION(sdl, int, SDL_PollEvent, (SDL_Event* event), (event))
BEXO_LAZY_FUNCTION(sdl, void, SDL_PumpEvents, (void), ())
BEXO_LAZY_FUNCTION(sdl, SDL_bool, SDL_HasEvents, (Uint32 minType, Uint32 maxType), (minType, maxType))
BEXO_LAZY_FUNCTION(sdl, void, SDL_StartTextInput, (void), ())
BEXO_LAZY_FUNCTION(sdl, void, SDL_StopTextInput, (void), ())
BEXO_LAZY_FUNCTION(sdl, void, SDL_GetWindowSize, (SDL_Window* window, int* w, int* h), (window, w, h))
BEXO_LAZY_FUNCTION(sdl, int, SDL_GetRendererOutputSize, (SDL_Renderer* renderer, int* w, int* h),
                   (renderer, w, h))
BEXO_LAZY_FUNCTION(sdl, void, SDL_GetWindowSizeInPixels, (SDL_Window* window, int* w, int* h), (window, w, h))
BEXO_LAZY_FUNCTION(sdl, SDL_Surface*, SDL_GetWindowSurface, (SDL_Window* window), (window))
BEXO_LAZY_FUNCTION(sdl, int, SDL_UpdateWindowSurface, (SDL_Window* window), (window))
BEXO_LAZY_FUNCTION(sdl, int, SDL_UpdateWindowSurfaceRects, (SDL_Window* window, const SDL_Rect* rects, int numrects),
                   (window, rects, numrects))
BEXO_LAZY_FUNCTION(sdl, int, SDL_LockSurface, (SDL_Surface* surface), (surface))
BEXO_LAZY_FUNCTION(sdl, void, SDL_UnlockSurface, (SDL_Surface* surface), (surface))
BEXO_LAZY_FUNCTION(sdl, int, SDL_FillRect, (SDL_Surface* surface, const SDL_Rect* rect, Uint32 color),
                   (surface, rect, color))
BEXO_LAZY_FUNCTION(sdl, Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b),
                   (format, r, g, b))
BEXO_LAZY_FUNCTION(sdl, int, SDL_ConvertPixels,
                   (int width, int height, Uint32 srcFormat, const void* src, int srcPitch, Uint32 dstFormat,
                    void* dst, int dstPitch),
                   (width, height, srcFormat, src, srcPitch, dstFormat, dst, dstPitch))
BEXO_LAZY_FUNCTION(sdl, SDL_bool, SDL_IntersectRect, (const SDL_Rect* a, const SDL_Rect* b, SDL_Rect* result),
                   (a, b, result))

// And Xlib's, for the window another client destroys (WindowHost.cpp).
namespace {
// Xlib is a library object of its own, bound apart from SDL, so a call to one of these functions
// does not depend on SDL's functions having been bound.
constexpr fnd::LazyLibrary xlib("libX11.so.6");
}  // namespace

// XSetErrorHandler and XSetIOErrorHandler return the handler they replace, which a caller can put
// back. XSync waits until the server has handled every request already sent, so any errors those
// requests cause are reported while the current handler is still installed.
BEXO_LAZY_FUNCTION(xlib, XErrorHandler, XSetErrorHandler, (XErrorHandler handler), (handler))
BEXO_LAZY_FUNCTION(xlib, XIOErrorHandler, XSetIOErrorHandler, (XIOErrorHandler handler), (handler))
BEXO_LAZY_FUNCTION(xlib, int, XSync, (Display* display, Bool discard), (display, discard))
BEXO_LAZY_FUNCTION(xlib, Bool, XQueryExtension,
                   (Display* display, const char* name, int* opcode, int* event, int* error),
                   (display, name, opcode, event, error))
