#pragma once
// The app's entry: host::run(argc, argv, setup) parses the command line, prepares the process
// (home folder, real clock, main run loop), lets `setup` build the app (its windows and
// screens, as the app delegate does at launch) and then runs a host:
//
//   bexo-app [--home DIR] [--headless --script FILE] [--script FILE] [--demo]
//            [--clock "YYYY-MM-DD HH:MM[:SS]"] [--help] [--version]
//
//   --home DIR        Documents, Caches and the user defaults live in DIR
//   --headless        no window: needs --script
//   --script FILE     run the script's commands (see host/Script.h); with a window the window
//                     shows while they run; the process ends with the script's result
//   --demo            the platform's demo screen (DemoScreen.h) instead of the app
//   --clock TIME      the clock starts at TIME, a local time in the process's TZ. Headless it is
//                     a manual clock that moves only when the script waits (wait N jumps N
//                     seconds, firing what falls due); with a window it runs on from TIME in real
//                     time, as a phone set to that time would. Without it: the real clock.
//   --help            this text
//   --version         "bexo-app VERSION" and nothing else: the process's bare start, against
//                     which launch is measured
//
// Before setup the launch image goes up (host/LaunchImage.h) and, without --headless, the SDL
// window opens to show it (no display: an error and exit code 1, and no setup). Both hosts put
// due local notifications up as banners and arm the stored ones before setup; the window host
// also puts the share layer's sheet on screen. Setup may install its own handlers instead.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Json.h"
#include "render/Font.h"

namespace host {

struct AppContext {
  bool headless = false;
  // Where a remote notification that arrives while running goes (the script's `push`, the
  // window's demo-push menu). Unset: svc::Push::deliver(payload, false).
  std::function<void(const fnd::Json& payload)> remoteNotification;
};

using AppSetup = std::function<void(AppContext& context)>;

// `firstScreenFonts`: the fonts of the screen the app usually opens on, made ready while it starts.
int run(int argc, char** argv, const AppSetup& setup, std::string_view version = {},
        std::vector<gfx::Font> firstScreenFonts = {});

// The moment of --clock's "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" in the device's zone; none
// for any other form or a field out of range.
std::optional<double> parseClockStart(std::string_view text);

// The usage text of run().
std::string usage();

}  // namespace host
