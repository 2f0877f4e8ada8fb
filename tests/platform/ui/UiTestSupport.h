#pragma once
// Fixture for view-tree tests: a manual clock on the main run loop, a clean application
// afterwards, and a throw-away resource bundle for image tests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/RunLoop.h"
#include "render/Bitmap.h"
#include "ui/Application.h"
#include "ui/Image.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::RunLoop::main().bindToCurrentThread();
    fnd::RunLoop::main().reset();
    clock = std::make_shared<fnd::ManualClock>(1000.0);
    fnd::Clock::install(clock);
  }
  void TearDown() override {
    ui::Application::shared().reset();
    ui::Image::clearCache();
    fnd::RunLoop::main().reset();
    fnd::Clock::useRealClock();
  }
  static void runFor(double seconds) { fnd::RunLoop::main().runFor(seconds); }
  double now() const { return clock->now(); }

  std::shared_ptr<fnd::ManualClock> clock;
};

// Resources/Images and Resources/Gifs in a temporary folder, found through BEXO_RESOURCES.
class TempBundle {
 public:
  TempBundle() {
    dir_ = std::filesystem::temp_directory_path() /
           ("bexo-ui-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(dir_ / "Images");
    std::filesystem::create_directories(dir_ / "Gifs");
    ::setenv("BEXO_RESOURCES", dir_.c_str(), 1);
  }
  ~TempBundle() {
    ::unsetenv("BEXO_RESOURCES");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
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
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path dir_;
};
