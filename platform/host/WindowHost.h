#pragma once
// WindowHost: the app in an SDL2 window, for people. The 375 × 667 point screen opens at scale 2
// (750 × 1334 pixels), smaller when the display is not tall enough; the logical size never
// changes. A resized window shows the screen as large as fits, centred, with black bars around
// it, and draws it at the scale it shows at (fractional too: 500 wide is 4/3 pixels a point)
// into a backing of the picture's own size, copied 1:1 at a whole pixel, so text and lines stay
// sharp at any size. The mouse is the finger (down, drag, up; a press on the bars touches nothing),
// the wheel scrolls the scroll view under the pointer as a drag would, typed text goes to the
// first responder (Backspace deletes, Return is the return key), F2 opens a menu of demo pushes,
// F4 a menu of the simulated devices (meter, Bluetooth, pictures for the camera); Escape closes
// them.
//
// The window is redrawn only when ui::displayGeneration() moved or an animation is showing, and
// then only what changed (ui::Compositor::drawnArea()) goes on: without a GPU into the window's own
// surface, which keeps the last frame, and only that part on to the display; with GL into the
// texture, which is drawn whole (a GPU's buffers keep nothing). Otherwise the host
// sleeps on the main run loop until its next timer, a posted block or input (on X11 a small
// thread watches the display connection and wakes the loop, for sleeps longer than a frame: input
// during an animation waits for its next frame; elsewhere the sleep is cut into 10 ms slices).
//
// A window destroyed by another client is closed as by its close button: the X errors that
// SDL's calls on it draw are taken as that close rather than ending the process. A display
// connection that another client cut (xkill) ends the app as a close does too (endForLostDisplay).
//
// With a script the window shows while the script drives the app (the screen follows each
// step); the run ends with the script's result. The host draws the status bar over the top 20
// points (StatusBar.h) and the launch image until the app's first screen (LaunchImage.h).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "ui/Geometry.h"

union SDL_Event;

namespace host {

class Headless;

// The renderer goes by what the machine offers. Where GL runs on the CPU (Mesa's llvmpipe,
// softpipe or swrast) the window's own surface (SDL's software path) presents a frame sooner and
// holds a fraction of the memory and threads; GL stays where a GPU draws.
// Whether GL_RENDERER names a rasteriser that runs on the CPU.
bool isSoftwareGL(std::string_view glRenderer);
// Whether an X display may give GL a GPU, by the extensions it offers: Mesa reaches one through
// DRI3 or DRI2, NVIDIA's driver through NV-GLX; without them GL could only draw on the CPU, and
// is not loaded at all.
bool displayMayOfferGPU(const std::function<bool(const char* extension)>& offers);

// The window's size in pixels when it opens, on a display whose usable area (without panels) is
// `usable` pixels: the screen at scale 2 (750 × 1334), or as large as fits there with its
// same aspect once room is left for the window manager's frame, as a window placed in the
// middle of the area has it above and below.
ui::Size defaultWindowSize(ui::Size usable);

// The display connection is gone (another client killed it: `xdotool windowkill`, xkill): Xlib
// cannot go on and its handler must not return. Writes what is pending as a normal end does and
// ends the process with 0.
[[noreturn]] void endForLostDisplay();

class WindowHost {
 public:
  WindowHost();
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window and shows what is on screen now (before the app's setup: the launch
  // image); false, with the reason on the error stream, when no window can be opened.
  bool open();
  // Runs the window (opening it when open() was not called) with `driver` for the demo-push
  // menu and the script. 0 when the window was closed (or the script succeeded); 1 when no
  // window could be opened or a step failed; 2 for a script that cannot be read.
  int run(Headless& driver, const std::optional<std::filesystem::path>& script = std::nullopt);

  // One turn of run()'s loop without its sleep: SDL's events, what the run loop holds, and what
  // changed drawn and shown. Tests step an open window with it.
  void frame();
  // What the window does with one of SDL's events; tests drive the window's input through it
  // without opening a window (the window's size comes with its SIZE_CHANGED event).
  void handle(const SDL_Event& event);
  // Pixels a point the screen is drawn at: the scale at which it shows in the window.
  double drawingScale() const;
  // Where the picture shows, in the renderer's pixels: its size is that of the backing drawn at
  // drawingScale(), which is copied there without scaling.
  ui::Rect pictureRect() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
