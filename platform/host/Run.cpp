#include "host/Run.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "foundation/Date.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "host/DemoScreen.h"
#include "host/Headless.h"
#include "host/LaunchImage.h"
#include "host/Overlays.h"
#include "host/Script.h"
#include "host/WindowHost.h"
#include "render/FontSetup.h"
#include "services/LocalNotifications.h"
#include "services/Share.h"
#include "ui/Application.h"

namespace host {

namespace {

struct Options {
  bool headless = false;
  bool demo = false;
  bool help = false;
  bool version = false;
  bool quiet = false;
  std::optional<std::filesystem::path> home;
  std::optional<std::filesystem::path> script;
  std::optional<double> clockStart;
};

// The window host's clock under --clock: it starts at the chosen moment and then runs with real
// time, so the screen's clock ticks and timers fire as people expect.
class StartedClock final : public fnd::Clock {
 public:
  explicit StartedClock(double start) : start_(start), origin_(std::chrono::steady_clock::now()) {}
  double now() const override {
    return start_ + std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
  }
  void sleep(double seconds) override { fnd::RealClock().sleep(seconds); }

 private:
  double start_;
  std::chrono::steady_clock::time_point origin_;
};

// Why the command line cannot be used, or nothing.
std::optional<std::string> parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](std::string_view name) -> std::optional<std::string> {
      if (a.size() > name.size() && a.starts_with(name) && a[name.size()] == '=')
        return std::string(a.substr(name.size() + 1));
      if (a == name && i + 1 < argc) return std::string(argv[++i]);
      return std::nullopt;
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--demo") {
      o.demo = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--home" || a.starts_with("--home=")) {
      auto v = value("--home");
      if (!v || v->empty()) return "--home needs a folder";
      o.home = *v;
    } else if (a == "--script" || a.starts_with("--script=")) {
      auto v = value("--script");
      if (!v || v->empty()) return "--script needs a file";
      o.script = *v;
    } else if (a == "--clock" || a.starts_with("--clock=")) {
      auto v = value("--clock");
      if (!v) return "--clock needs a local time such as \"2026-01-07 10:00\"";
      o.clockStart = parseClockStart(*v);
      if (!o.clockStart)
        return "--clock \"" + *v + "\" is not a local time YYYY-MM-DD HH:MM[:SS] (such as \"2026-01-07 10:00\")";
    } else {
      return "unknown option " + std::string(a);
    }
  }
  if (o.headless && !o.script && !o.help && !o.version) return "--headless needs --script FILE";
  return std::nullopt;
}

}  // namespace

std::optional<double> parseClockStart(std::string_view text) {
  static const std::regex form(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})(?::(\d{2}))?$)");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(text.begin(), text.end(), m, form)) return std::nullopt;
  auto field = [&](int i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
  int hour = field(4), minute = field(5), second = field(6);
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return fnd::makeDate(field(1), field(2), field(3), hour, minute, second);
}

std::string usage() {
  return std::string(
             "usage: bexo-app [--home DIR] [--headless --script FILE] [--script FILE] [--demo] [--quiet]\n"
             "                [--clock \"YYYY-MM-DD HH:MM[:SS]\"] [--help] [--version]\n"
             "  --home DIR     keep Documents, Caches and the user defaults in DIR\n"
             "                 (default ~/.local/share/bexo)\n"
             "  --headless     run without a window (needs --script)\n"
             "  --script FILE  run the script's commands, one a line (\"# \" starts a comment):\n") +
         host::scriptCommandHelp(4) +
         "    Unless steps sets them, the phone walks 2,000-12,000 steps a day between\n"
         "    06:00 and 22:00. In the window F3 adds 1,000 steps to today, and F4 shows\n"
         "    the menu of the meter, Bluetooth and the pictures to hold to the camera.\n"
         "  --demo         show the platform's demo screen instead of the app\n"
         "  --clock TIME   start the clock at TIME, a local time in the process's TZ\n"
         "                 (\"2026-01-07 10:00\"); headless it moves only when the script\n"
         "                 waits, in the window it runs on from TIME in real time\n"
         "  --quiet        leave the request log (every request and reply) out of stderr;\n"
         "                 BEXO_LOG=quiet does the same\n"
         "  --help         show this text\n"
         "  --version      show the app's version\n";
}

int run(int argc, char** argv, const AppSetup& setup, std::string_view version,
        std::vector<gfx::Font> firstScreenFonts) {
  Options o;
  if (auto error = parse(argc, argv, o)) {
    std::cerr << "bexo-app: " << *error << "\n" << usage();
    return 2;
  }
  if (o.quiet) fnd::setLogQuiet(true);
  if (o.help) {
    std::cout << usage();
    return 0;
  }
  if (o.version) {
    std::cout << "bexo-app " << (version.empty() ? "unknown" : version) << "\n";
    return 0;
  }
  // The system font and the first screen's fonts open on a thread of its own while the host and
  // the app start.
  gfx::prepareFontsInBackground(std::move(firstScreenFonts), ui::Application::screenScale());
  if (o.home) fnd::Paths::setHome(*o.home);
  if (!o.clockStart)
    fnd::Clock::useRealClock();
  else if (o.headless)
    fnd::Clock::install(std::make_shared<fnd::ManualClock>(*o.clockStart));
  else
    fnd::Clock::install(std::make_shared<StartedClock>(*o.clockStart));
  fnd::RunLoop::main().bindToCurrentThread();

  // The launch image is up before the app's setup, which may hold it there for a while; the
  // window opens first so that people see it.
  showLaunchImage();
  std::unique_ptr<WindowHost> window;
  int code = 0;
  if (!o.headless) {
    decodeLaunchImageAhead();
    window = std::make_unique<WindowHost>();
    if (!window->open()) code = 1;
  }

  if (code == 0) {
    // Both hosts show due notifications as banners, so scripts see them too; the stored ones
    // are armed now, as the phone keeps them armed while the app is not running.
    svc::LocalNotifications::setDeliveryHandler(
        [](const svc::LocalNotification& n) { showBanner(n.alertBody.empty() ? "提醒" : n.alertBody); });
    svc::LocalNotifications::reload();
    connectShareLayer(!o.headless);

    AppContext context;
    context.headless = o.headless;
    if (o.demo)
      showDemoScreen(context);
    else if (setup)
      setup(context);

    Headless driver;
    if (context.remoteNotification) driver.setRemoteNotificationHook(context.remoteNotification);
    if (o.headless) {
      ScriptRunner runner(driver, std::cout, std::cerr, o.script->string());
      code = runner.runFile(*o.script);
    } else {
      code = window->run(driver, o.script);
    }
  }
  window.reset();
  // Take the screens down while everything they use is still alive.
  resetOverlays();
  disconnectShareLayer();
  svc::LocalNotifications::setDeliveryHandler(nullptr);
  ui::Application::shared().reset();
  // A run that ended at once may leave the first screen's fonts still opening.
  gfx::finishFontsInBackground();
  return code;
}

}  // namespace host
