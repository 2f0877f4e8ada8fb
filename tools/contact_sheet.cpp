// Lays screenshots out as one contact sheet: a grid of thumbnails, each captioned with its file
// name without ".png", in the order given. Used by scripts/gallery; a narrower thumbnail width
// keeps a sheet meant for the README small.
// Usage: contact_sheet [--width PIXELS] OUT.png COLUMNS SHOT.png...
#include "foundation/FileUtil.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "render/TextLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sizes are in pixels of the sheet: the gap lies between cells and around the edge, and the
// caption band sits under each row of thumbnails.
constexpr double kDefaultThumbWidth = 180;  // pixels of the sheet
constexpr double kGap = 16;
constexpr double kCaption = 26;

struct Shot {
  std::string name;
  std::shared_ptr<gfx::Bitmap> bitmap;
};

}  // namespace

// Each shot fills a cell of the grid left to right, then row by row, in the order given on the
// command line.
int main(int argc, char** argv) {
  double thumbWidth = kDefaultThumbWidth;
  // The option is read only as the first two arguments; a value that is not a number reads as 0
  // and is refused. Afterwards the arguments are shifted, so argv[1] is OUT and argv[2] is COLUMNS
  // either way.
  if (argc > 2 && std::string(argv[1]) == "--width") {
    thumbWidth = std::atof(argv[2]);
    if (thumbWidth < 40) {
      std::fprintf(stderr, "contact_sheet: bad thumbnail width %s\n", argv[2]);
      return 2;
    }
    argc -= 2;
    argv += 2;
  }
  // This needs the program name, OUT, COLUMNS and at least one shot.
  if (argc < 4) {
    std::fprintf(stderr, "usage: contact_sheet [--width PIXELS] OUT.png COLUMNS SHOT.png...\n");
    return 2;
  }
  // A column count that is not a number reads as 0 and is refused.
  const int columns = std::atoi(argv[2]);
  if (columns < 1) {
    std::fprintf(stderr, "contact_sheet: bad column count %s\n", argv[2]);
    return 2;
  }
  std::vector<Shot> shots;
  double thumbHeight = 0;
  for (int i = 3; i < argc; ++i) {
    std::filesystem::path path(argv[i]);
    auto bytes = fnd::readFile(path);
    std::string error;
    // A file that cannot be read leaves `error` empty, so only the file name is printed.
    auto bitmap = bytes ? gfx::Bitmap::decode(bytes->data(), bytes->size(), &error) : nullptr;
    if (!bitmap) {
      std::fprintf(stderr, "contact_sheet: cannot read %s %s\n", argv[i], error.c_str());
      return 1;
    }
    // The tallest shot at the shared width sets the height of every row. For example, a 750 × 1334
    // shot at width 180 needs 180 × 1334 / 750 ≈ 320.2 pixels, and a shorter shot leaves space
    // under it.
    thumbHeight = std::max(thumbHeight, thumbWidth * bitmap->height() / bitmap->width());
    shots.push_back({path.stem().string(), std::move(bitmap)});
  }
  // The row count is rounded up: 7 shots in 3 columns take (7 + 2) / 3 = 3 rows.
  const int rows = (static_cast<int>(shots.size()) + columns - 1) / columns;
  const double cellHeight = thumbHeight + kCaption;
  // With 3 columns at width 180, the sheet is 16 + 3 × (180 + 16) = 604 pixels wide.
  auto sheet = gfx::Bitmap::create(static_cast<int>(kGap + columns * (thumbWidth + kGap)),
                                   static_cast<int>(kGap + rows * (cellHeight + kGap)));
  gfx::Painter painter(sheet, 1);
  painter.clear(gfx::Color::hex(0xf4f1fa));
  gfx::TextStyle caption;
  caption.font = gfx::Font::system(13);
  caption.alignment = gfx::TextAlignment::Center;
  caption.lineBreak = gfx::LineBreakMode::TruncateMiddle;
  caption.maxLines = 1;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const double x = kGap + static_cast<double>(i % columns) * (thumbWidth + kGap);
    const double y = kGap + static_cast<double>(i / columns) * (cellHeight + kGap);
    const gfx::Bitmap& b = *shots[i].bitmap;
    // Each thumbnail keeps its own aspect ratio inside the cell.
    gfx::Rect thumb{x, y, thumbWidth, thumbWidth * b.height() / b.width()};
    // The rectangle is grown by one pixel on each side and then covered by the picture, so only a
    // one-pixel frame shows.
    painter.fillRect(thumb.insetBy(-1, -1), gfx::Color::hex(0xd0c8e4));
    painter.drawBitmap(b, thumb);
    // The caption is placed under the tallest thumbnail height rather than its own, so the
    // captions in a row line up.
    painter.drawText(shots[i].name, caption, gfx::Color::hex(0x333333), {x, y + thumbHeight + 4, thumbWidth, kCaption});
  }
  if (!sheet->writePNG(argv[1])) {
    std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
