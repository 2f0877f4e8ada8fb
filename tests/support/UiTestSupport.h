#pragma once
// What every test of views and screens starts from: the main run loop bound to this thread and
// empty, a manual clock in the real one's place, every process-wide object as a new process finds
// it, and afterwards all of them, the loop and the clock put back. Header-only: the support library links no platform code, each
// test binary resolves these calls against the areas it links.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "render/Bitmap.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

class UiTest : public ::testing::Test {
 protected:
  // The manual clock starts at `clockStart`: small by default, so animation times stay exact.
  explicit UiTest(double clockStart = 1000.0) : clockStart_(clockStart) {}

  void SetUp() override {
    fnd::RunLoop::main().bindToCurrentThread();
    fnd::RunLoop::main().reset();
    clock = std::make_shared<fnd::ManualClock>(clockStart_);
    fnd::Clock::install(clock);
    fnd::resetProcess();
  }
  void TearDown() override {
    fnd::resetProcess();
    window.reset();
    fnd::RunLoop::main().reset();
    fnd::Clock::useRealClock();
  }

  // Advances the manual clock, firing what falls due on the way.
  static void runFor(double seconds) { fnd::RunLoop::main().runFor(seconds); }
  // Runs the loop until `pred` holds or `seconds` of real time pass; the manual clock stands
  // still. For replies from a real server, which arrive in real time.
  static bool runUntil(const std::function<bool()>& pred, double seconds = 5) {
    return fnd::RunLoop::main().runUntil(pred, seconds);
  }
  // Runs what is already queued.
  static void drain() { fnd::RunLoop::main().drain(); }
  double now() const { return clock->now(); }

  // A window of the screen's size, showing `root` when one is given, made key and visible; it is
  // kept in `window`.
  const std::shared_ptr<ui::Window>& showKeyWindow(std::shared_ptr<ui::ViewController> root = nullptr) {
    window = std::make_shared<ui::Window>();
    if (root) window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    return window;
  }

  std::shared_ptr<fnd::ManualClock> clock;
  std::shared_ptr<ui::Window> window;

 private:
  double clockStart_;
};

// Resources/Images and Resources/Gifs in a temporary folder, found through BEXO_RESOURCES while it
// lives. The image cache is emptied on both ends so no picture outlives its file.
class TempBundle {
 public:
  TempBundle() {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("bexo-bundle-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_ / "Images");
    std::filesystem::create_directories(dir_ / "Gifs");
    ::setenv("BEXO_RESOURCES", dir_.c_str(), 1);
    ui::Image::clearCache();
  }
  ~TempBundle() {
    ::unsetenv("BEXO_RESOURCES");
    ui::Image::clearCache();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempBundle(const TempBundle&) = delete;
  TempBundle& operator=(const TempBundle&) = delete;

  void write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream f(dir_ / relative, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void write(const std::string& relative, const std::string& text) const {
    write(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // A solid PNG of w × h pixels.
  static std::vector<std::uint8_t> png(int w, int h, gfx::Pixel colour) {
    auto b = gfx::Bitmap::create(w, h);
    b->fill(colour);
    return b->encodePNG();
  }

 private:
  std::filesystem::path dir_;
};
