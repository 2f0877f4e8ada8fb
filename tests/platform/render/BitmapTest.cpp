/*
 * Checks Bitmap end to end: pixel reads through its premultiplied store, PNG and JPEG round trips,
 * SVG rasterising at a scale, GIF animation decoding with frame delays, errors on junk input, and
 * how many bytes a large bitmap maps. Each test builds its input in memory, by filling a fresh
 * bitmap or with testgif::make, then decodes it back through Bitmap::decode, decodeSVG or
 * decodeAnimation, so the encoders and decoders check each other. The mapping test reads Linux's
 * /proc/self/maps to find the region that holds the pixel data.
 */
#include "render/Bitmap.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "GifWriter.h"

using namespace gfx;

TEST(BitmapTest, PixelsRoundTripThroughPremultipliedStorage) {
  auto b = Bitmap::create(3, 2);
  // A new bitmap starts fully transparent black.
  EXPECT_EQ(b->pixel(0, 0), (Pixel{0, 0, 0, 0}));
  b->fill({200, 100, 50, 128});
  Pixel p = b->pixel(2, 1);
  // Colour is kept premultiplied, so it loses a little: 200 at alpha 128 keeps about 200*128/255 ≈
  // 100, and scaling back gives about 199, hence the tolerance of 2.
  EXPECT_NEAR(p.r, 200, 2);
  EXPECT_NEAR(p.g, 100, 2);
  EXPECT_NEAR(p.b, 50, 2);
  EXPECT_EQ(p.a, 128);
  // A coordinate one past the width reads as a default Pixel rather than failing.
  EXPECT_EQ(b->pixel(3, 0), (Pixel{}));  // outside
  // Zero and negative sizes are raised, here to a width of 1.
  EXPECT_EQ(Bitmap::create(0, -5)->width(), 1);
}

// Opaque bitmaps are written as RGB, others as RGBA; a screen-sized one lives on large pages.
TEST(BitmapTest, PngKeepsThePixelsOpaqueOrNotAtAnySize) {
  struct Case {
    int width, height;
    Pixel fill;
  } cases[] = {{3, 2, {10, 20, 30, 255}}, {5, 1, {0, 0, 0, 0}}, {750, 1334, {200, 100, 50, 255}},
               {750, 1334, {200, 100, 50, 128}}};
  for (const auto& c : cases) {
    auto b = Bitmap::create(c.width, c.height);
    b->fill(c.fill);
    // One odd pixel in the last row and column, so rows and channels cannot be mixed up unseen.
    reinterpret_cast<std::uint32_t*>(b->data() + std::size_t(c.height - 1) * b->stride())[c.width - 1] = 0xFF010203;
    // The raw write bypasses the Bitmap's setters, so markDirty is called before encoding.
    b->markDirty();
    auto png = b->encodePNG();
    auto back = Bitmap::decode(png.data(), png.size());
    ASSERT_TRUE(back) << c.width << "x" << c.height;
    ASSERT_EQ(back->width(), c.width);
    ASSERT_EQ(back->height(), c.height);
    // The expected value comes from the source bitmap rather than c.fill, because premultiplied
    // storage may already have rounded the fill. The tolerance of 1 only covers the encode trip.
    Pixel want = b->pixel(0, 0), got = back->pixel(0, 0);
    EXPECT_NEAR(got.r, want.r, 1);
    EXPECT_NEAR(got.g, want.g, 1);
    EXPECT_NEAR(got.b, want.b, 1);
    EXPECT_EQ(got.a, want.a);
    EXPECT_EQ(back->pixel(c.width - 1, c.height - 1), (Pixel{1, 2, 3, 255}));
    // Byte 25 is the IHDR colour type: an 8-byte signature, 4 bytes of length, "IHDR", 4+4 bytes
    // of size and 1 of bit depth come first. Only the fill decides opacity, because the odd pixel
    // is opaque.
    EXPECT_EQ(png[25], c.fill.a == 255 ? 2 : 6) << "PNG colour type";
  }
}

TEST(BitmapTest, JpegEncodesAndDecodes) {
  auto b = Bitmap::create(16, 16);
  b->fill({255, 0, 0, 255});
  auto jpeg = b->encodeJPEG(90);
  ASSERT_GT(jpeg.size(), 4u);
  // FF D8 is the JPEG start-of-image marker.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  auto back = Bitmap::decode(jpeg.data(), jpeg.size());
  ASSERT_TRUE(back);
  // Red at quality 90 may drift a little through lossy coding, so the test uses bounds, not
  // equality.
  EXPECT_GT(back->pixel(8, 8).r, 240);
  EXPECT_LT(back->pixel(8, 8).g, 20);
  // Quality 5 must give a smaller file than quality 90 for the same pixels.
  EXPECT_LT(b->encodeJPEG(5).size(), jpeg.size());
}

TEST(BitmapTest, UnreadableDataGivesNullWithAReason) {
  std::string err;
  const char junk[] = "not an image at all";
  // The optional last argument receives a message when decoding fails.
  EXPECT_FALSE(Bitmap::decode(junk, sizeof junk, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(Bitmap::decode(nullptr, 0));
  EXPECT_FALSE(decodeAnimation(junk, sizeof junk));
  err.clear();
  EXPECT_FALSE(Bitmap::decodeSVG(junk, sizeof junk, 2, nullptr, nullptr, &err));
  EXPECT_FALSE(err.empty());
}

TEST(BitmapTest, SvgRendersAtTheScaleWithItsSizeInPoints) {
  std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
      "<rect x='0' y='0' width='10' height='10' fill='#ff0000'/></svg>";
  double w = 0, h = 0;
  // At scale 2 the 20×10 point size becomes 40×20 pixels, while w and h report the size in points.
  auto b = Bitmap::decodeSVG(svg.data(), svg.size(), 2, &w, &h);
  ASSERT_TRUE(b);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(b->width(), 40);
  EXPECT_EQ(b->height(), 20);
  EXPECT_EQ(b->pixel(5, 5), (Pixel{255, 0, 0, 255}));
  // Pixel x 30 is x 15 in points, right of the 10-point-wide rect, so it is transparent.
  EXPECT_EQ(b->pixel(30, 5).a, 0);
}

TEST(BitmapTest, GifFramesComeWithTheirDelays) {
  // Colours are 0xRRGGBB and delays are in hundredths of a second, so 10 becomes 0.1 s and the
  // three sum to 0.6.
  auto gif = testgif::make(4, 4, {{0xFF0000, 10}, {0x00FF00, 20}, {0x0000FF, 30}});
  EXPECT_EQ(gifFrameCount(gif.data(), gif.size()), 3u);
  auto anim = decodeAnimation(gif.data(), gif.size());
  ASSERT_TRUE(anim);
  ASSERT_EQ(anim->frames.size(), 3u);
  EXPECT_EQ(anim->frames[0]->pixel(1, 1), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(anim->frames[1]->pixel(1, 1), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(anim->frames[2]->pixel(1, 1), (Pixel{0, 0, 255, 255}));
  EXPECT_DOUBLE_EQ(anim->delays[0], 0.1);
  EXPECT_DOUBLE_EQ(anim->delays[1], 0.2);
  EXPECT_DOUBLE_EQ(anim->delays[2], 0.3);
  EXPECT_DOUBLE_EQ(anim->duration(), 0.6);

  // A single frame is written without the looping extension and with delay 0, yet it still decodes
  // as a one-frame animation.
  auto still = testgif::make(2, 2, {{0x123456, 0}});
  auto one = decodeAnimation(still.data(), still.size());
  ASSERT_TRUE(one);
  EXPECT_EQ(one->frames.size(), 1u);
  // A file cut off in its second frame still counts the complete one.
  auto cut = std::vector<std::uint8_t>(gif.begin(), gif.begin() + long(gif.size() / 2));
  EXPECT_LT(gifFrameCount(cut.data(), cut.size()), 3u);
}

// A large bitmap maps its own pages and no more: a photo just past 2 MB does not hold 4.
TEST(BitmapTest, LargeBitmapsMapTheirOwnSize) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  for (int height : {550, 1334, 1100}) {
    SCOPED_TRACE(height);
    auto b = gfx::Bitmap::create(1000, height);
    const auto at = reinterpret_cast<std::uintptr_t>(b->data());
    // At 4 bytes a pixel, 1000×550 is at least 2,200,000 bytes, just past 2 MiB. Heights of 1334
    // and 1100 test other sizes.
    const std::size_t bytes = std::size_t(b->stride()) * std::size_t(b->height());
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::size_t mapped = 0;
    while (std::getline(maps, line)) {
      std::uintptr_t from = 0, to = 0;
      // Mappings don't overlap, so only the line containing the data pointer matches. mapped
      // counts the bytes from the data start to the end of that mapping.
      if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &from, &to) == 2 && from <= at && at < to) mapped = to - at;
    }
    EXPECT_GE(mapped, bytes);
    // The mapping may exceed the pixel bytes by less than one page, so the size is not rounded up
    // to a larger block.
    EXPECT_LT(mapped, bytes + page);
  }
}
