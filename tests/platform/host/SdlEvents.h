#pragma once
// SDL events as the window host receives them, for tests that drive WindowHost::handle.
#include <SDL.h>

inline SDL_Event windowSized(int w, int h) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.data1 = w;
  e.window.data2 = h;
  return e;
}
