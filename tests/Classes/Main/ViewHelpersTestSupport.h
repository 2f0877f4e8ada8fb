#pragma once
// Fixture for tests of the view helpers: a manual clock on the main run loop, a clean
// application afterwards, and a throw-away bundle of images.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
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

class ViewHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::RunLoop::main().bindToCurrentThread();
    fnd::RunLoop::main().reset();
    clock = std::make_shared<fnd::ManualClock>();
    fnd::Clock::install(clock);
  }
  void TearDown() override {
    ui::Application::shared().reset();
    ui::Image::clearCache();
    fnd::RunLoop::main().reset();
    fnd::Clock::useRealClock();
  }
  static void runFor(double seconds) { fnd::RunLoop::main().runFor(seconds); }
  static void drain() { fnd::RunLoop::main().drain(); }

  std::shared_ptr<fnd::ManualClock> clock;
};

// Resources/Images in a temporary folder, found through BEXO_RESOURCES while it lives.
class TempImages {
 public:
  TempImages() {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("bexo-app-ui-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_ / "Images");
    ::setenv("BEXO_RESOURCES", dir_.c_str(), 1);
    ui::Image::clearCache();
  }
  ~TempImages() {
    ::unsetenv("BEXO_RESOURCES");
    ui::Image::clearCache();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempImages(const TempImages&) = delete;
  TempImages& operator=(const TempImages&) = delete;

  // Images/<file>: a solid PNG of w × h pixels.
  void png(const std::string& file, int w, int h, gfx::Pixel colour) const {
    auto b = gfx::Bitmap::create(w, h);
    b->fill(colour);
    auto bytes = b->encodePNG();
    std::ofstream f(dir_ / "Images" / file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

 private:
  std::filesystem::path dir_;
};
