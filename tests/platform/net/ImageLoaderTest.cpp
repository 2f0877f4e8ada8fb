#include "net/ImageLoader.h"

#include "Gate.h"
#include "NetTestSupport.h"
#include "ReleaseTally.h"
#include "TempHome.h"
#include "foundation/FileUtil.h"
#include "foundation/Paths.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "net/HTTPManager.h"
#include "render/Painter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "widgets/NetworkActivityIndicator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nettest::LocalServer;

namespace {

std::string pngOf(const ui::Color& color, double side) {
  auto bytes = ui::Image::fromColor(color, {side, side})->pngData();
  return std::string(bytes.begin(), bytes.end());
}

// A picture whose bytes are many (blocks of many colours), so a cut copy still starts like one.
ui::ImagePtr busyPicture() {
  return ui::Image::render({96, 96}, 1, [](gfx::Painter& p) {
    for (int y = 0; y < 96; y += 4)
      for (int x = 0; x < 96; x += 4)
        p.fillRect({double(x), double(y), 4, 4}, ui::Color((x * 7 % 96) / 96.0, (y * 5 % 96) / 96.0, ((x + y) % 96) / 96.0));
  });
}
std::string bytesOf(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

class ImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::RunLoop::main().bindToCurrentThread();
    loader().clearMemory();
    loader().clearDisk();
    placeholder = ui::Image::fromColor(ui::Color(0, 0, 1), {4, 4});
  }
  void TearDown() override {
    slowReply.open();
    loader().clearMemory();
    ui::NetworkActivityIndicator::shared().setEnabled(false);
    ui::NetworkActivityIndicator::shared().setActivityCount(0);
  }
  static net::ImageLoader& loader() { return net::ImageLoader::shared(); }

  // Waits on the main loop until the image view shows something other than `than`.
  static bool waitForChange(const std::shared_ptr<ui::ImageView>& view, const ui::ImagePtr& than) {
    return fnd::RunLoop::main().runUntil([&] { return view->image() != than; }, 10);
  }

  void serve(std::string bytes) {
    std::lock_guard lock(pictureMutex);
    picture = std::move(bytes);
  }

  TempHome home;
  ui::ImagePtr placeholder;
  std::mutex pictureMutex;
  std::string picture;  // what /picture answers
  std::atomic<int> hits{0};
  Gate slowReply{true};  // /slow.png answers once it is open
  LocalServer server{[this](httplib::Server& s) {
    s.Get("/red.png", [this](const httplib::Request&, httplib::Response& r) {
      ++hits;
      r.set_content(pngOf(ui::Color(1, 0, 0), 10), "image/png");
    });
    s.Get("/green@2x.png", [this](const httplib::Request&, httplib::Response& r) {
      ++hits;
      r.set_content(pngOf(ui::Color(0, 1, 0), 20), "image/png");
    });
    s.Get("/slow.png", [this](const httplib::Request&, httplib::Response& r) {
      slowReply.pass();
      r.set_content(pngOf(ui::Color(1, 1, 0), 6), "image/png");
    });
    s.Get("/picture", [this](const httplib::Request&, httplib::Response& r) {
      ++hits;
      std::lock_guard lock(pictureMutex);
      r.set_content(picture, "image/png");  // the length sent is the length of what is sent
    });
    s.Get("/garbage.png", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("<html>not an image</html>", "text/html");
    });
    s.Get("/missing.png", [](const httplib::Request&, httplib::Response& r) {
      r.status = 404;
      r.set_content(pngOf(ui::Color(1, 0, 0), 2), "image/png");
    });
  }};
};

TEST_F(ImageLoaderTest, ShowsThePlaceholderThenTheImageAndKeepsItInMemoryAndOnDisk) {
  auto view = std::make_shared<ui::ImageView>();
  std::string url = server.url("/red.png");
  int completions = 0;
  net::setImageWithURL(view, url, placeholder, [&](const ui::ImagePtr& image, const net::Error* error, const std::string& u) {
    EXPECT_TRUE(fnd::isMainThread());
    EXPECT_TRUE(image);
    EXPECT_FALSE(error);
    EXPECT_EQ(u, url);
    ++completions;
  });
  EXPECT_EQ(view->image(), placeholder);
  ASSERT_TRUE(waitForChange(view, placeholder));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(view->image()->pixelWidth(), 10);
  EXPECT_EQ(hits, 1);

  // On disk under Caches, named by the digest, never by the address.
  fs::path file = loader().diskCachePath(url);
  EXPECT_EQ(file.parent_path(), fnd::Paths::caches() / "ImageCache");
  EXPECT_EQ(file.filename().string(), fnd::md5Hex(url));
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(loader().diskCacheCount(), 1u);
  EXPECT_EQ(loader().diskCacheSize(), fs::file_size(file));
  for (auto& entry : fs::recursive_directory_iterator(home.path()))
    EXPECT_EQ(entry.path().string().find("red"), std::string::npos) << entry.path();

  // A second view: from memory, at once.
  auto again = std::make_shared<ui::ImageView>();
  net::setImageWithURL(again, url, placeholder);
  EXPECT_EQ(again->image(), view->image());

  // After the memory cache is gone: from disk, without the network.
  loader().clearMemory();
  auto third = std::make_shared<ui::ImageView>();
  net::setImageWithURL(third, url, placeholder);
  EXPECT_EQ(third->image(), placeholder);
  ASSERT_TRUE(waitForChange(third, placeholder));
  EXPECT_EQ(third->image()->pixelWidth(), 10);
  EXPECT_EQ(hits, 1);

  loader().clearDisk();
  loader().clearMemory();
  EXPECT_EQ(loader().diskCacheCount(), 0u);
  EXPECT_EQ(loader().diskCacheSize(), 0u);
  auto fourth = std::make_shared<ui::ImageView>();
  net::setImageWithURL(fourth, url, placeholder);
  ASSERT_TRUE(waitForChange(fourth, placeholder));
  EXPECT_EQ(hits, 2);
}

TEST_F(ImageLoaderTest, FailuresKeepThePlaceholderAndCacheNothing) {
  struct Case {
    const char* path;
    long code;
  };
  const std::vector<Case> cases = {
      {"/missing.png", net::kErrorBadServerResponse},
      {"/garbage.png", net::kErrorCannotDecodeContent},
      {"", net::kErrorBadURL},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto view = std::make_shared<ui::ImageView>();
    std::string url = *c.path ? server.url(c.path) : "";
    int calls = 0;
    long code = 0;
    net::setImageWithURL(view, url, placeholder, [&](const ui::ImagePtr& image, const net::Error* error, const std::string&) {
      ++calls;
      EXPECT_FALSE(image);
      if (error) code = error->code;
    });
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return calls > 0; }, 10));
    fnd::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(view->image(), placeholder);
  }
  EXPECT_EQ(loader().diskCacheCount(), 0u);
}

// A disk entry that cannot be read whole, whatever stands in its place, is dropped: the picture
// is fetched and kept again, and nothing of the damage shows.
TEST_F(ImageLoaderTest, AnUnreadableDiskEntryIsFetchedAndKeptAgain) {
  const std::string url = server.url("/red.png");
  const fs::path entry = loader().diskCachePath(url);
  const std::string wholePng = bytesOf(busyPicture()->pngData());
  const std::string cutPng = wholePng.substr(0, wholePng.size() / 2);
  auto replaceWith = [&](const std::string& bytes) {
    fs::create_directories(entry.parent_path());
    fs::remove_all(entry);
    std::ofstream(entry, std::ios::binary) << bytes;
  };
  struct Case {
    const char* damage;
    std::function<void()> apply;
  };
  const std::vector<Case> cases = {
      {"torn", [&] { replaceWith("torn"); }},
      {"emptied", [&] { replaceWith(""); }},
      {"random bytes", [&] { replaceWith(std::string(3000, '\x5a') + "\x01\xfe"); }},
      {"a PNG cut short", [&] { replaceWith(cutPng); }},
      {"a folder", [&] {
         fs::remove_all(entry);
         fs::create_directories(entry / "inside");
       }},
      {"a file for the cache's folder", [&] {
         fs::remove_all(entry.parent_path());
         std::ofstream(entry.parent_path()) << "not a folder";
       }},
  };
  int fetched = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    loader().clearMemory();
    c.apply();
    auto view = std::make_shared<ui::ImageView>();
    net::setImageWithURL(view, url, placeholder);
    ASSERT_TRUE(waitForChange(view, placeholder));
    EXPECT_EQ(view->image()->pixelWidth(), 10);
    EXPECT_EQ(hits, ++fetched);
    ASSERT_TRUE(fs::is_regular_file(entry));
    EXPECT_EQ(fnd::readFile(entry), pngOf(ui::Color(1, 0, 0), 10));
  }
}

// A reply that is whole as HTTP (status 200, the length it declares) but carries a PNG or JPEG
// cut short: the decoder would grey out what is missing, so the picture is neither shown nor
// kept, and the next ask fetches it again, whole once the server sends it so.
TEST_F(ImageLoaderTest, APictureCutShortIsNeitherShownNorKept) {
  const auto busy = busyPicture();
  struct Case {
    const char* format;
    std::string whole;
  };
  const std::vector<Case> cases = {{"PNG", bytesOf(busy->pngData())}, {"JPEG", bytesOf(busy->jpegData(0.9))}};
  int fetched = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string url = server.url("/picture?format=") + c.format;
    for (double part : {0.4, 0.7, 0.95}) {
      SCOPED_TRACE(part);
      serve(c.whole.substr(0, std::size_t(c.whole.size() * part)));
      auto view = std::make_shared<ui::ImageView>();
      long code = 0;
      bool answered = false;
      net::setImageWithURL(view, url, placeholder, [&](const ui::ImagePtr& image, const net::Error* error, const std::string&) {
        EXPECT_FALSE(image);
        code = error ? error->code : 0;
        answered = true;
      });
      ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return answered; }, 10));
      EXPECT_EQ(hits, ++fetched) << "asked for again";
      EXPECT_EQ(code, net::kErrorCannotDecodeContent);
      EXPECT_EQ(view->image(), placeholder);
      EXPECT_FALSE(loader().memoryImage(url));
      EXPECT_FALSE(fs::exists(loader().diskCachePath(url)));
    }
    serve(c.whole);
    auto view = std::make_shared<ui::ImageView>();
    net::setImageWithURL(view, url, placeholder);
    ASSERT_TRUE(waitForChange(view, placeholder));
    EXPECT_EQ(hits, ++fetched);
    EXPECT_EQ(view->image()->pixelWidth(), 96);
    EXPECT_TRUE(loader().memoryImage(url));
    EXPECT_EQ(fnd::readFile(loader().diskCachePath(url)), c.whole);
  }
}

TEST_F(ImageLoaderTest, TheLatestAddressOfAViewWins) {
  slowReply.close();
  auto view = std::make_shared<ui::ImageView>();
  net::setImageWithURL(view, server.url("/slow.png"), placeholder);
  net::setImageWithURL(view, server.url("/red.png"), placeholder);
  ASSERT_TRUE(waitForChange(view, placeholder));
  EXPECT_EQ(view->image()->pixelWidth(), 10);
  // The slow image arrives later and lands in the cache, not in the view.
  slowReply.open();
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return loader().memoryImage(server.url("/slow.png")) != nullptr; }, 10));
  EXPECT_EQ(view->image()->pixelWidth(), 10);
}

TEST_F(ImageLoaderTest, OneDownloadServesEveryViewAskingForTheSameAddress) {
  std::vector<std::shared_ptr<ui::ImageView>> views;
  for (int i = 0; i < 5; ++i) {
    views.push_back(std::make_shared<ui::ImageView>());
    net::setImageWithURL(views.back(), server.url("/red.png"), placeholder);
  }
  ASSERT_TRUE(fnd::RunLoop::main().runUntil(
      [&] {
        for (auto& v : views)
          if (v->image() == placeholder) return false;
        return true;
      },
      10));
  EXPECT_EQ(hits, 1);
}

// A picture arrives scaled for the image view that asked for it (on the loader's thread), so
// drawing it scales nothing; the same picture in a view of another size scales once when drawn.
TEST_F(ImageLoaderTest, APictureArrivesScaledForItsViewsSize) {
  struct Case {
    ui::Rect frame;
    ui::ContentMode mode;
  };
  const Case cases[] = {{{0, 0, 7, 7}, ui::ContentMode::ScaleToFill},
                        {{0, 0, 33, 12}, ui::ContentMode::ScaleAspectFill},
                        {{0, 0, 18.5, 40}, ui::ContentMode::ScaleAspectFit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame.width());
    loader().clearMemory();
    ui::Image::clearScaledCache();
    auto view = std::make_shared<ui::ImageView>(c.frame);
    view->setContentMode(c.mode);
    net::setImageWithURL(view, server.url("/red.png"), placeholder);
    ASSERT_TRUE(waitForChange(view, placeholder));
    auto drawn = [&](const std::shared_ptr<ui::ImageView>& v) {
      const auto before = ui::Image::scalingCount();
      ui::Image::render(v->bounds().size, 0, [&](gfx::Painter& p) { v->renderLocal(p, 0); });
      return ui::Image::scalingCount() - before;
    };
    EXPECT_EQ(drawn(view), 0u);
    auto other = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 9, 9});
    other->setImage(view->image());
    EXPECT_EQ(drawn(other), 1u);
    EXPECT_EQ(drawn(other), 0u);
  }
}

TEST_F(ImageLoaderTest, ButtonImagesPerStateAndScaleFromTheName) {
  auto button = std::make_shared<ui::Button>();
  net::setImageWithURL(button, server.url("/green@2x.png"), ui::ControlState::Selected, placeholder);
  net::setBackgroundImageWithURL(button, server.url("/red.png"), ui::ControlState::Normal, placeholder);
  EXPECT_EQ(button->image(ui::ControlState::Selected), placeholder);
  EXPECT_EQ(button->backgroundImage(ui::ControlState::Normal), placeholder);
  ASSERT_TRUE(fnd::RunLoop::main().runUntil(
      [&] {
        return button->image(ui::ControlState::Selected) != placeholder &&
               button->backgroundImage(ui::ControlState::Normal) != placeholder;
      },
      10));
  auto green = button->image(ui::ControlState::Selected);
  EXPECT_EQ(green->scale(), 2);
  EXPECT_EQ(green->size().width, 10);
  EXPECT_EQ(button->backgroundImage(ui::ControlState::Normal)->pixelWidth(), 10);
}

TEST_F(ImageLoaderTest, AViewGoneBeforeTheImageArrivesIsLeftAlone) {
  slowReply.close();
  int calls = 0;
  {
    auto view = std::make_shared<ui::ImageView>();
    net::setImageWithURL(view, server.url("/slow.png"), placeholder,
                         [&](const ui::ImagePtr&, const net::Error*, const std::string&) { ++calls; });
  }
  slowReply.open();
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return loader().memoryImage(server.url("/slow.png")) != nullptr; }, 10));
  fnd::RunLoop::main().runUntil([] { return false; }, 0.05);
  EXPECT_EQ(calls, 0);
}

// What a completion captures goes with it on the main thread, also when the load was asked for on
// a worker and is answered at once (a memory hit, an address that is no image's) or fails.
TEST_F(ImageLoaderTest, WhatTheCompletionsCaptureIsReleasedOnTheMainThread) {
  std::string red = server.url("/red.png");
  bool cached = false;
  loader().load(red, [&](const ui::ImagePtr& image, const net::Error*, const std::string&) { cached = !!image; });
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return cached; }, 10));

  struct Case {
    const char* name;
    std::function<std::string(int)> url;
    ReleaseTally tally{};
    std::atomic<int> ends{0};
  } cases[] = {
      {"memory hit", [&](int) { return red; }},
      {"not an image address", [](int i) { return "ftp://127.0.0.1/" + std::to_string(i) + ".png"; }},
      {"missing", [&](int i) { return server.url("/missing.png?i=" + std::to_string(i)); }},
      {"connection refused", [](int i) { return "http://127.0.0.1:1/" + std::to_string(i) + ".png"; }},
  };
  constexpr int kCount = 100;
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i) {
      for (auto& c : cases)
        loader().load(c.url(i), [&c, screen = c.tally.capture()](const ui::ImagePtr&, const net::Error*,
                                                                  const std::string&) { ++c.ends; });
    }
  });
  bool all = fnd::RunLoop::main().runUntil(
      [&] {
        for (auto& c : cases)
          if (c.tally.made() < kCount || !c.tally.allReleased()) return false;
        return true;
      },
      30);
  worker.join();
  EXPECT_TRUE(all);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.ends, kCount);
    EXPECT_EQ(c.tally.released(), kCount);
    EXPECT_EQ(c.tally.letGoOffMain(), 0) << "copies let go on a worker, " << kCount << " loads";
  }
}

// Image downloads count among the requests in flight, so the status-bar spinner turns with them and
// stops when the last one is in.
TEST_F(ImageLoaderTest, TheNetworkActivityIndicatorFollowsImageDownloads) {
  auto& indicator = ui::NetworkActivityIndicator::shared();
  indicator.setEnabled(true);
  slowReply.close();
  bool arrived = false;
  loader().load(server.url("/slow.png"),
                [&](const ui::ImagePtr&, const net::Error*, const std::string&) { arrived = true; });
  EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return indicator.isVisible(); }, 10)) << "on while it downloads";
  slowReply.open();
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return arrived; }, 10));
  // The count's block and the picture's come from different threads, in either order.
  EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return !indicator.isVisible(); }, 10)) << "off once it is in";
}

}  // namespace

// A process reset drops the main loop's blocks, the answers of loads under way among them: what
// a test waits on ("no picture loading") must not stay busy for the rest of the process.
TEST_F(ImageLoaderTest, AResetForgetsTheLoadsWhoseAnswersItDropped) {
  slowReply.close();
  auto view = std::make_shared<ui::ImageView>();
  net::setImageWithURL(view, server.url("/slow.png"), placeholder);
  EXPECT_EQ(loader().loadsInFlight(), 1u);
  slowReply.open();
  // The answer reaches the main loop's queue; the reset drops it unrun.
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 10));
  fnd::RunLoop::main().reset();
  fnd::resetProcess();
  EXPECT_EQ(loader().loadsInFlight(), 0u);

  // A new load of the same address is answered.
  auto again = std::make_shared<ui::ImageView>();
  net::setImageWithURL(again, server.url("/slow.png"), placeholder);
  EXPECT_TRUE(waitForChange(again, placeholder));
  EXPECT_EQ(loader().loadsInFlight(), 0u);
}
