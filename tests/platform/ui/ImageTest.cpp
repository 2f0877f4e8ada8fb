#include "ui/Image.h"

#include "PixelCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../render/GifWriter.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Compositor.h"
#include "ui/ImageView.h"
#include "ui/Window.h"

using namespace ui;

using ImageTest = UiTest;

namespace {
gfx::Pixel px(const ImagePtr& img, double x, double y) {
  return img->bitmap()->pixel(int(x * img->scale()), int(y * img->scale()));
}
}  // namespace

TEST_F(ImageTest, NamedImagesComeFromTheBundleWithTheirScale) {
  TempBundle bundle;
  bundle.write("Images/ic_top_return@2x.png", TempBundle::png(18, 36, {255, 0, 0, 255}));
  bundle.write("Images/plain.png", TempBundle::png(10, 6, {0, 0, 255, 255}));
  bundle.write("Images/icon.svg",
               "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='12'>"
               "<rect width='24' height='12' fill='#00ff00'/></svg>");
  bundle.write("Images/photo.jpg", [] {
    auto b = gfx::Bitmap::create(8, 8);
    b->fill({255, 255, 255, 255});
    return b->encodeJPEG(90);
  }());

  auto back = Image::named("ic_top_return");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), (Size{9, 18}));
  EXPECT_EQ(back->scale(), 2);
  EXPECT_FALSE(back->isPlaceholder());
  EXPECT_EQ(back->name(), "ic_top_return");
  EXPECT_EQ(Image::named("ic_top_return").get(), back.get());  // cached

  EXPECT_EQ(Image::named("plain")->size(), (Size{10, 6}));
  EXPECT_EQ(Image::named("plain.png")->size(), (Size{10, 6}));

  auto svg = Image::named("icon");
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->size(), (Size{24, 12}));
  EXPECT_EQ(svg->pixelWidth(), 48);
  EXPECT_EQ(px(svg, 5, 5), (gfx::Pixel{0, 255, 0, 255}));

  EXPECT_EQ(Image::named("photo")->size(), (Size{8, 8}));
  EXPECT_EQ(Image::named(""), nullptr);
}

// Bundle SVG art is rendered once and read back at later launches; what is read back always
// belongs to the SVG as it is now.
TEST_F(ImageTest, RenderedBundleArtFollowsItsSvg) {
  TempHome home;
  TempBundle bundle;
  auto svg = [](const std::string& fill, const std::string& extra = "") {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' fill='" +
           fill + "'/>" + extra + "</svg>";
  };
  auto entries = [&] {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(home.path() / "Caches" / "RenderedArt", ec))
      out.push_back(e.path());
    return out;
  };
  auto relaunch = [] { Image::clearCache(); };

  bundle.write("Images/icon.svg", svg("#00ff00"));
  EXPECT_EQ(px(Image::named("icon"), 5, 5), (gfx::Pixel{0, 255, 0, 255}));
  ASSERT_EQ(entries().size(), 1u);
  std::filesystem::path entry = entries()[0];

  // A later launch draws what the entry holds, without the SVG renderer: blue pixels written
  // into it behind the renderer's back show.
  {
    std::fstream f(entry, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-4, std::ios::end);
    const std::uint32_t blue = 0xFF0000FF;
    f.write(reinterpret_cast<const char*>(&blue), 4);
  }
  relaunch();
  auto again = Image::named("icon");
  EXPECT_EQ(again->size(), (Size{10, 10}));
  EXPECT_EQ(again->bitmap()->pixel(again->pixelWidth() - 1, again->pixelHeight() - 1), (gfx::Pixel{0, 0, 255, 255}));

  // Edited art gets a rendering of its own.
  bundle.write("Images/icon.svg", svg("#ff0000"));
  relaunch();
  EXPECT_EQ(px(Image::named("icon"), 9.5, 9.5), (gfx::Pixel{255, 0, 0, 255}));
  EXPECT_EQ(entries().size(), 2u);

  // A damaged entry is rendered again.
  for (auto& e : entries()) std::filesystem::resize_file(e, 20);
  relaunch();
  EXPECT_EQ(px(Image::named("icon"), 9.5, 9.5), (gfx::Pixel{255, 0, 0, 255}));

  // Art with text depends on the fonts installed too, so it is not kept.
  for (auto& e : entries()) std::filesystem::remove(e);
  bundle.write("Images/label.svg", svg("#ff0000", "<text x='1' y='9' font-size='8'>A</text>"));
  relaunch();
  EXPECT_FALSE(Image::named("label")->isPlaceholder());
  EXPECT_TRUE(entries().empty());
}

// Whatever stands in a rendered entry's place and cannot be read as one (emptied, random bytes,
// a folder, a file where the cache's folder belongs) never stops a launch: the art is drawn from
// its SVG and kept anew.
TEST_F(ImageTest, AnUnreadableRenderedArtEntryIsDrawnAndKeptAgain) {
  TempHome home;
  TempBundle bundle;
  bundle.write("Images/icon.svg",
               "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' "
               "fill='#ff0000'/></svg>");
  const auto dir = home.path() / "Caches" / "RenderedArt";
  ASSERT_EQ(px(Image::named("icon"), 5, 5), (gfx::Pixel{255, 0, 0, 255}));
  std::filesystem::path entry;
  for (auto& e : std::filesystem::directory_iterator(dir)) entry = e.path();
  ASSERT_FALSE(entry.empty());
  const auto good = std::filesystem::file_size(entry);

  struct Case {
    const char* damage;
    std::function<void()> apply;
  };
  auto replaceWith = [&](const std::string& bytes) {
    std::filesystem::remove_all(entry);
    std::ofstream(entry, std::ios::binary) << bytes;
  };
  const std::vector<Case> cases = {
      {"emptied", [&] { replaceWith(""); }},
      {"random bytes", [&] { replaceWith(std::string("\x13\x9a\xfe\x00garbage\x7f", 12) + std::string(400, '\xa5')); }},
      {"a folder", [&] {
         std::filesystem::remove_all(entry);
         std::filesystem::create_directories(entry / "inside");
       }},
      {"a file for the folder", [&] {
         std::filesystem::remove_all(dir);
         std::ofstream(dir) << "not a folder";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    c.apply();
    Image::clearCache();  // a later launch
    EXPECT_EQ(px(Image::named("icon"), 5, 5), (gfx::Pixel{255, 0, 0, 255}));
    ASSERT_TRUE(std::filesystem::is_regular_file(entry));
    EXPECT_EQ(std::filesystem::file_size(entry), good);
  }
}

TEST_F(ImageTest, MissingNameGivesAPlaceholderAndLogsItOnce) {
  TempBundle bundle;
  testing::internal::CaptureStderr();
  auto a = Image::named("no_such_picture");
  auto b = Image::named("no_such_picture");
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->isPlaceholder());
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->size(), (Size{24, 24}));
  EXPECT_GT(px(a, 0.5, 12).a, 0);  // visible: a framed box
  std::size_t first = log.find("no_such_picture");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("no_such_picture", first + 1), std::string::npos);
}

TEST_F(ImageTest, CapInsetsKeepCornersWhenStretched) {
  // 20 × 20 points at scale 1: a 5-point red frame around white.
  auto src = Image::render({20, 20}, 1, [](gfx::Painter& p) {
    p.fillRect({0, 0, 20, 20}, Color::red());
    p.fillRect({5, 5, 10, 10}, Color::white());
  });
  auto caps = src->resizable({5, 5, 5, 5});
  EXPECT_TRUE(caps->isResizable());
  EXPECT_EQ(caps->bitmap(), src->bitmap());  // shares the pixels
  auto out = Image::render({100, 40}, 1, [&](gfx::Painter& p) { caps->draw(p, {0, 0, 100, 40}); });
  EXPECT_EQ(px(out, 2, 2), (gfx::Pixel{255, 0, 0, 255}));
  EXPECT_EQ(px(out, 50, 2), (gfx::Pixel{255, 0, 0, 255}));  // top edge stays 5 thick
  EXPECT_EQ(px(out, 50, 7), (gfx::Pixel{255, 255, 255, 255}));
  EXPECT_EQ(px(out, 97, 37), (gfx::Pixel{255, 0, 0, 255}));
  // Without caps the frame would be stretched to 25 points across.
  auto plain = Image::render({100, 40}, 1, [&](gfx::Painter& p) { src->draw(p, {0, 0, 100, 40}); });
  EXPECT_EQ(px(plain, 20, 20), (gfx::Pixel{255, 0, 0, 255}));

  auto s = src->stretchable(5, 5);
  EXPECT_EQ(s->capInsets(), (EdgeInsets{5, 5, 14, 14}));
}

TEST_F(ImageTest, ColourImagesAndEncodings) {
  auto c = Image::fromColor(Color::rgb255(0, 128, 255));
  EXPECT_EQ(c->size(), (Size{1, 1}));
  EXPECT_EQ(c->scale(), 1);
  EXPECT_EQ(px(c, 0, 0), (gfx::Pixel{0, 128, 255, 255}));
  auto png = c->pngData();
  auto back = Image::fromData(png);
  ASSERT_TRUE(back);
  EXPECT_EQ(px(back, 0, 0), (gfx::Pixel{0, 128, 255, 255}));
  auto big = Image::fromColor(Color::white(), {50, 50}, 2);
  EXPECT_LT(big->jpegData(0.1).size(), big->jpegData(1.0).size());
  EXPECT_EQ(Image::fromData(std::vector<std::uint8_t>{1, 2, 3}), nullptr);
}

TEST_F(ImageTest, GifFramesPlayInAnImageViewOnTheClock) {
  TempBundle bundle;
  bundle.write("Gifs/loading.gif", testgif::make(4, 4, {{0xFF0000, 10}, {0x00FF00, 20}, {0x0000FF, 10}}));
  auto gif = Image::named("loading.gif");
  ASSERT_TRUE(gif);
  ASSERT_TRUE(gif->isAnimated());
  EXPECT_EQ(gif->frames().size(), 3u);
  EXPECT_DOUBLE_EQ(gif->duration(), 0.4);

  auto window = std::make_shared<Window>();
  auto iv = std::make_shared<ImageView>(gif);
  window->addSubview(iv);
  window->makeKeyAndVisible();
  EXPECT_TRUE(iv->isAnimating());
  EXPECT_EQ(iv->currentFrameIndex(), 0u);
  auto gen = displayGeneration();
  runFor(0.15);
  EXPECT_EQ(iv->currentFrameIndex(), 1u);
  EXPECT_GT(displayGeneration(), gen);  // the frame change asks for a redraw
  runFor(0.2);
  EXPECT_EQ(iv->currentFrameIndex(), 2u);
  runFor(0.1);
  EXPECT_EQ(iv->currentFrameIndex(), 0u);  // loops
  EXPECT_EQ(iv->displayedImage()->bitmap(), gif->frames()[0]->bitmap());
  iv->stopAnimating();
  runFor(0.15);
  EXPECT_EQ(iv->currentFrameIndex(), 0u);
}

TEST_F(ImageTest, AnimationImagesHonourTheRepeatCount) {
  auto iv = std::make_shared<ImageView>(Rect{0, 0, 10, 10});
  iv->setAnimationImages({Image::fromColor(Color::red()), Image::fromColor(Color::green())});
  iv->setAnimationDuration(1.0);
  iv->setAnimationRepeatCount(1);
  iv->startAnimating();
  runFor(0.6);
  EXPECT_EQ(iv->currentFrameIndex(), 1u);
  runFor(0.5);  // past the single run: back to the plain image (none)
  EXPECT_EQ(iv->displayedImage(), nullptr);
}

TEST_F(ImageTest, ContentModesPlaceTheImage) {
  Size img{20, 10};
  Rect box{0, 0, 100, 100};
  EXPECT_EQ(contentModeRect(ContentMode::ScaleToFill, img, box), box);
  EXPECT_EQ(contentModeRect(ContentMode::ScaleAspectFit, img, box), (Rect{0, 25, 100, 50}));
  EXPECT_EQ(contentModeRect(ContentMode::ScaleAspectFill, img, box), (Rect{-50, 0, 200, 100}));
  EXPECT_EQ(contentModeRect(ContentMode::Center, img, box), (Rect{40, 45, 20, 10}));
  EXPECT_EQ(contentModeRect(ContentMode::TopLeft, img, box), (Rect{0, 0, 20, 10}));
  EXPECT_EQ(contentModeRect(ContentMode::Bottom, img, box), (Rect{40, 90, 20, 10}));
  EXPECT_EQ(contentModeRect(ContentMode::Right, img, box), (Rect{80, 45, 20, 10}));

  auto iv = std::make_shared<ImageView>(Rect{0, 0, 100, 100});
  iv->setImage(Image::fromColor(Color::red(), img, 2));
  iv->setContentMode(ContentMode::ScaleAspectFit);
  auto snap = iv->snapshotImage();
  EXPECT_EQ(px(snap, 50, 10).a, 0);
  EXPECT_EQ(px(snap, 50, 50), (gfx::Pixel{255, 0, 0, 255}));
  EXPECT_EQ(iv->sizeThatFits({}), img);
}

namespace {
// A picture whose every pixel differs, so any scaling shows in the result.
ImagePtr stripedPicture(int w, int h) {
  auto b = gfx::Bitmap::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* row = reinterpret_cast<std::uint32_t*>(b->data() + std::size_t(y) * std::size_t(b->stride()));
      row[x] = 0xFF000000u | std::uint32_t((x * 37) % 256) << 16 | std::uint32_t((y * 53) % 256) << 8 |
               std::uint32_t(((x ^ y) * 11) % 256);
    }
  b->markDirty();
  return Image::fromBitmap(b, 1);
}

}  // namespace

// A picture drawn at another size is scaled once for it; frames after that copy the result,
// which has the pixels of scaling it while drawing (to a level of rounding).
TEST_F(ImageTest, APictureIsScaledOncePerSizeWithTheSamePixels) {
  Image::clearScaledCache();
  const ImagePtr pic = stripedPicture(101, 77);
  const Rect places[] = {{10, 20, 30, 30}, {3.5, 7, 45.5, 21}, {0, 0, 61.25, 40.75}, {5, 5, 200, 150}};
  for (const Rect& r : places) {
    SCOPED_TRACE(testing::Message() << r.x() << "," << r.y() << " " << r.width() << "×" << r.height());
    auto direct = gfx::Bitmap::create(600, 400), kept = gfx::Bitmap::create(600, 400);
    {
      gfx::Painter p(direct, 2);
      p.drawBitmap(*pic->bitmap(), r);
    }
    const auto before = Image::scalingCount();
    for (int frame = 0; frame < 3; ++frame) {
      gfx::Painter p(kept, 2);
      p.clear();
      pic->draw(p, r);
    }
    EXPECT_EQ(Image::scalingCount() - before, 1u);
    EXPECT_EQ(pixelsApartByMoreThanALevel(*direct, *kept), 0);
  }

  // In an image view on screen: moving it scales nothing; a new size scales once.
  showKeyWindow();
  auto iv = std::make_shared<ImageView>(Rect{10, 10, 33, 47});
  iv->setImage(pic);
  window->addSubview(iv);
  Compositor comp;
  auto before = Image::scalingCount();
  comp.render();
  EXPECT_EQ(Image::scalingCount() - before, 1u);
  for (int k = 1; k <= 3; ++k) {
    iv->setCenter({iv->center().x + 10, iv->center().y + 7.5});
    comp.render();
  }
  EXPECT_EQ(Image::scalingCount() - before, 1u);
  iv->setFrame({10, 10, 50, 50});
  comp.render();
  comp.render();
  EXPECT_EQ(Image::scalingCount() - before, 2u);
}

// One scaled copy serves every fraction of a pixel the picture lands at (a list scrolled by a
// finger puts it at all of them): the copy is placed there, as the picture scaled there would be,
// its edges where the rect's are.
TEST_F(ImageTest, OneScaledCopyServesEveryFractionOfAPixel) {
  Image::clearScaledCache();
  auto smooth = gfx::Bitmap::create(120, 90);
  for (int y = 0; y < 90; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(smooth->data() + std::size_t(y) * std::size_t(smooth->stride()));
    for (int x = 0; x < 120; ++x) row[x] = 0xFF0000C8u | std::uint32_t(x * 2) << 16 | std::uint32_t(y * 2) << 8;
  }
  smooth->markDirty();
  const ImagePtr pic = Image::fromBitmap(smooth, 1);
  const auto before = Image::scalingCount();
  for (double fraction : {0.0, 0.125, 0.3, 0.5, 0.71, 0.96}) {
    SCOPED_TRACE(fraction);
    const Rect r{10 + fraction, 20 + fraction / 2, 40, 30};
    auto direct = gfx::Bitmap::create(120, 120), kept = gfx::Bitmap::create(120, 120);
    {
      gfx::Painter p(direct, 2);
      p.drawBitmap(*pic->bitmap(), r);
    }
    {
      gfx::Painter p(kept, 2);
      pic->draw(p, r);
    }
    int apart = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) {
        const gfx::Pixel a = direct->pixel(x, y), b = kept->pixel(x, y);
        // As stored (premultiplied): a partly covered edge pixel's colour is a few levels of alpha.
        auto level = [](int c, int alpha) { return (c * alpha + 127) / 255; };
        apart += std::max({std::abs(level(a.r, a.a) - level(b.r, b.a)), std::abs(level(a.g, a.a) - level(b.g, b.a)),
                           std::abs(level(a.b, a.a) - level(b.b, b.a)), std::abs(a.a - b.a)}) > 3;
      }
    EXPECT_EQ(apart, 0);
    const int edge = 20 + int(2 * fraction);  // the pixel the rect's left edge crosses
    EXPECT_EQ(kept->pixel(edge - 1, 50).a, 0);
    EXPECT_NEAR(kept->pixel(edge, 50).a, 255 * (1 - std::fmod(2 * fraction, 1.0)), 2);
  }
  EXPECT_EQ(Image::scalingCount() - before, 1u);
  EXPECT_EQ(Image::scaledCacheBytes(), std::size_t(80 * 60 * 4));
}

TEST_F(ImageTest, ScaledPicturesStayWithinTheirLimitLeastRecentlyDrawnGoingFirst) {
  Image::clearScaledCache();
  const ImagePtr pic = stripedPicture(64, 64);
  auto target = gfx::Bitmap::create(200, 200);
  gfx::Painter p(target, 1);
  auto drawAt = [&](double side) {
    const auto before = Image::scalingCount();
    pic->draw(p, {0, 0, side, side});
    return Image::scalingCount() - before;
  };
  drawAt(40);
  const std::size_t one = Image::scaledCacheBytes();
  ASSERT_GT(one, 0u);
  Image::setScaledCacheLimit(2 * 40 * 40 * 4);
  EXPECT_EQ(drawAt(40), 0u);
  EXPECT_EQ(drawAt(39), 1u);
  EXPECT_EQ(drawAt(40), 0u);  // now the most recent of the two
  EXPECT_EQ(drawAt(38), 1u);  // 39 goes
  EXPECT_LE(Image::scaledCacheBytes(), std::size_t(2 * 40 * 40 * 4));
  EXPECT_EQ(drawAt(40), 0u);
  EXPECT_EQ(drawAt(39), 1u);

  // Scaled copies of a picture nobody holds any more are not kept for it.
  Image::setScaledCacheLimit(64u << 20);
  Image::clearScaledCache();
  {
    const ImagePtr gone = stripedPicture(50, 50);
    gone->draw(p, {0, 0, 20, 20});
  }
  pic->draw(p, {0, 0, 21, 21});
  EXPECT_EQ(Image::scaledCacheBytes(), std::size_t(21 * 21 * 4));
}

TEST_F(ImageTest, BundleImagesAndRenderedArtStayWithinTheirLimits) {
  TempHome home;
  TempBundle bundle;
  for (const char* name : {"a", "b", "c"}) bundle.write(std::string("Images/") + name + ".png", TempBundle::png(50, 50, {1, 2, 3, 255}));
  const std::size_t each = 50 * 50 * 4;
  Image::setNamedCacheLimit(2 * each);
  const ImagePtr a = Image::named("a");
  EXPECT_EQ(Image::named("a"), a);  // cached
  Image::named("b");
  Image::named("c");
  EXPECT_LE(Image::namedCacheBytes(), 2 * each);
  EXPECT_NE(Image::named("a"), a);  // the least recently asked for went, and is read again
  EXPECT_EQ(Image::named("a"), Image::named("a"));

  // Full-screen art is found again while it shows and let go with its screen.
  bundle.write("Images/intro.png", TempBundle::png(750, 1334, {9, 9, 9, 255}));
  ImagePtr intro = Image::named("intro");
  EXPECT_EQ(Image::named("intro"), intro);
  EXPECT_LE(Image::namedCacheBytes(), 2 * each);
  const std::weak_ptr<const Image> held = intro;
  intro.reset();
  EXPECT_TRUE(held.expired());
  ASSERT_TRUE(Image::named("intro"));
  EXPECT_EQ(Image::named("intro")->pixelHeight(), 1334);

  // Rendered art on disk: the entry read least recently goes first.
  auto svg = [](const std::string& fill) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'><rect width='20' height='20' fill='" + fill +
           "'/></svg>";
  };
  const auto dir = home.path() / "Caches" / "RenderedArt";
  auto entries = [&] {
    std::set<std::string> names;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.path().extension() == ".art") names.insert(e.path().filename().string());
    return names;
  };
  auto added = [&](const std::set<std::string>& before) {
    std::string name;
    for (const auto& n : entries())
      if (!before.count(n)) name = n;
    return name;
  };
  bundle.write("Images/one.svg", svg("#ff0000"));
  Image::named("one");
  const std::string one = added({});
  ASSERT_FALSE(one.empty());
  Image::setRenderedArtLimit(2 * std::filesystem::file_size(dir / one));
  bundle.write("Images/two.svg", svg("#00ff00"));
  Image::named("two");
  const std::string two = added({one});
  EXPECT_EQ(entries(), (std::set<std::string>{one, two}));
  // A later launch reads "one", so "two" is the least recently used when "three" is rendered.
  for (auto& e : std::filesystem::directory_iterator(dir))
    std::filesystem::last_write_time(e.path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  Image::clearCache();
  Image::named("one");
  bundle.write("Images/three.svg", svg("#0000ff"));
  Image::named("three");
  const auto now = entries();
  EXPECT_EQ(now.size(), 2u);
  EXPECT_TRUE(now.count(one));
  EXPECT_FALSE(now.count(two));
}

// A view out of the window (a page left for another, a cell waiting for reuse) keeps a large
// picture only at the size it shows it: the whole picture goes once nobody else holds it, the
// view still looks the same, and it takes the whole one back while someone still holds it.
TEST_F(ImageTest, AnImageViewOutOfTheWindowKeepsOnlyWhatItShows) {
  showKeyWindow();
  Image::clearScaledCache();
  ImagePtr photo = stripedPicture(400, 300);
  const std::weak_ptr<gfx::Bitmap> wholePixels = photo->bitmap();
  auto iv = std::make_shared<ImageView>(Rect{10, 10, 50, 50});
  iv->setContentMode(ContentMode::ScaleAspectFill);
  iv->setClipsToBounds(true);
  iv->setImage(photo);
  window->addSubview(iv);
  const auto shown = iv->snapshotImage();

  iv->removeFromSuperview();
  ASSERT_NE(iv->image().get(), photo.get());
  EXPECT_EQ(iv->image()->size(), photo->size());
  EXPECT_EQ(iv->image()->pixelHeight(), 100);  // 50 points at the screen's scale of 2
  EXPECT_EQ(pixelsApartByMoreThanALevel(*shown->bitmap(), *iv->snapshotImage()->bitmap()), 0);

  window->addSubview(iv);
  EXPECT_EQ(iv->image().get(), photo.get());  // the loader still had it

  iv->removeFromSuperview();
  photo.reset();
  EXPECT_TRUE(wholePixels.expired());
  window->addSubview(iv);
  EXPECT_EQ(pixelsApartByMoreThanALevel(*shown->bitmap(), *iv->snapshotImage()->bitmap()), 0);

  // What would save little or cannot be drawn smaller stays whole.
  TempBundle bundle;
  bundle.write("Gifs/spin.gif", testgif::make(200, 200, {{0xFF0000, 10}, {0x00FF00, 10}}));
  const struct {
    const char* what;
    ImagePtr image;
  } kept[] = {
      {"about the size shown", stripedPicture(130, 130)},
      {"resizable", stripedPicture(400, 400)->resizable({4, 4, 4, 4})},
      {"animated", Image::named("spin.gif")},
  };
  for (const auto& k : kept) {
    SCOPED_TRACE(k.what);
    auto view = std::make_shared<ImageView>(Rect{0, 0, 50, 50});
    view->setImage(k.image);
    window->addSubview(view);
    view->removeFromSuperview();
    EXPECT_EQ(view->image().get(), k.image.get());
  }
}
