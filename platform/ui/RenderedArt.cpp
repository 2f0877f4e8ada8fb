#include "ui/RenderedArt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/FileUtil.h"
#include "foundation/Paths.h"
#include "render/Bitmap.h"
#include "ui/Application.h"
#include "ui/ImageAccess.h"

namespace ui {

namespace {

// Bundle art in SVG is rendered once for the screen's scale and kept in Caches/RenderedArt, as a
// phone's platform keeps vector art rendered for its screen: later launches read the pixels and
// never load or run the SVG renderer, which cost more than anything else in drawing the first
// screen. An entry is named by a hash of the SVG's bytes and the scale, so an edited picture gets
// a new entry and an old one is never shown for it; a damaged entry is rendered again. Art with
// text is not kept: its pixels depend on the fonts installed as well.
struct RenderedArtHeader {
  char magic[4] = {'B', 'X', 'A', '1'};
  std::uint32_t width = 0, height = 0;  // pixels, premultiplied ARGB32 rows without padding
  std::uint32_t reserved = 0;           // where the doubles' alignment would leave bytes unset
  double pointWidth = 0, pointHeight = 0;
};
static_assert(sizeof(RenderedArtHeader) == 32, "the entries' stored layout");

std::filesystem::path renderedArtPath(const std::vector<std::uint8_t>& svg, double scale) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (std::uint8_t b : svg) hash = (hash ^ b) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "%016llx-%zu@%gx.art", static_cast<unsigned long long>(hash), svg.size(), scale);
  return fnd::Paths::caches() / "RenderedArt" / name;
}

std::uintmax_t g_renderedArtLimit = kRenderedArtLimit;

}  // namespace

void setRenderedArtBytes(std::uintmax_t bytes) { g_renderedArtLimit = bytes; }

namespace {

void trimRenderedArt(const std::filesystem::path& dir) {
  struct Entry {
    std::filesystem::path path;
    std::filesystem::file_time_type used;
    std::uintmax_t bytes;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    if (it->path().extension() != ".art" || !it->is_regular_file(e)) continue;
    Entry entry{it->path(), it->last_write_time(e), it->file_size(e)};
    if (e) continue;
    total += entry.bytes;
    entries.push_back(std::move(entry));
  }
  if (total <= g_renderedArtLimit) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
  for (const auto& entry : entries) {
    if (total <= g_renderedArtLimit) break;
    std::error_code e;
    if (std::filesystem::remove(entry.path, e)) total -= entry.bytes;
  }
}

ImagePtr readRenderedArt(const std::filesystem::path& file, double scale) {
  RenderedArtHeader h, want;
  auto read = fnd::readFile(file);
  if (!read || read->size() < sizeof h) return nullptr;
  std::vector<std::uint8_t> bytes(read->begin(), read->end());
  std::memcpy(&h, bytes.data(), sizeof h);
  std::size_t rowBytes = std::size_t(h.width) * 4;
  if (std::memcmp(h.magic, want.magic, sizeof h.magic) != 0 || h.width == 0 || h.height == 0 ||
      h.width > 16384 || h.height > 16384 || bytes.size() != sizeof h + rowBytes * h.height)
    return nullptr;
  auto bmp = gfx::Bitmap::create(int(h.width), int(h.height));
  std::uint8_t* dst = bmp->data();
  for (std::uint32_t y = 0; y < h.height; ++y)
    std::memcpy(dst + std::size_t(y) * bmp->stride(), bytes.data() + sizeof h + y * rowBytes, rowBytes);
  bmp->markDirty();
  std::error_code ec;
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now(), ec);
  auto img = ImageAccess::make(bmp, scale);
  ImageAccess::setSize(*img, {h.pointWidth, h.pointHeight});
  return img;
}

void writeRenderedArt(const std::filesystem::path& file, const Image& img) {
  const gfx::Bitmap& bmp = *img.bitmap();
  RenderedArtHeader h;
  h.width = std::uint32_t(bmp.width());
  h.height = std::uint32_t(bmp.height());
  h.pointWidth = img.size().width;
  h.pointHeight = img.size().height;
  if (!fnd::makeCacheFolder(file.parent_path())) return;
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  bytes.reserve(sizeof h + std::size_t(h.width) * 4 * std::size_t(bmp.height()));
  const std::uint8_t* src = bmp.data();
  for (int y = 0; y < bmp.height(); ++y)
    bytes.append(reinterpret_cast<const char*>(src + std::size_t(y) * bmp.stride()), std::size_t(h.width) * 4);
  if (!fnd::writeFileAtomically(file, bytes)) return;
  trimRenderedArt(file.parent_path());
}

}  // namespace

ImagePtr loadBundleSVG(const std::filesystem::path& path) {
  auto read = fnd::readFile(path);
  if (!read || read->empty()) return nullptr;
  std::vector<std::uint8_t> bytes(read->begin(), read->end());
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.find("<text") != std::string_view::npos) return Image::fromData(bytes.data(), bytes.size());
  double scale = Application::screenScale();
  std::filesystem::path entry = renderedArtPath(bytes, scale);
  if (auto img = readRenderedArt(entry, scale)) return img;
  std::error_code ec;
  std::filesystem::remove_all(entry, ec);  // whatever stands there (a folder too) is made again
  ImagePtr img = Image::fromData(bytes.data(), bytes.size());
  if (img && img->bitmap() && !img->isAnimated()) writeRenderedArt(entry, *img);
  return img;
}

}  // namespace ui
