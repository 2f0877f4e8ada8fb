/*
 * Loads, caches, builds and draws images. A named bundle image is looked for by `findNamed` under
 * the resources' Images and Gifs folders, then kept in a process-wide LRU that is bounded by
 * bytes, except that large images are held only weakly while something else still holds them.
 * Drawing at a size other than the bitmap's goes through a mutex-guarded LRU of scaled bitmaps,
 * keyed by source bitmap and size in 64ths of a pixel; `prepareScaled` fills it ahead of drawing,
 * using the same keys. `fromData` checks for SVG, then GIF, before plain decoding. A process-reset
 * hook empties both caches and restores their limits.
 */
#include "ui/Image.h"


#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/ProcessReset.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Application.h"
#include "ui/ImageAccess.h"
#include "ui/RenderedArt.h"
#include "ui/View.h"

namespace ui {


namespace {

// Counts stride times height, so row padding is included in cache budgets.
std::size_t bytesOf(const gfx::Bitmap& b) { return std::size_t(b.stride()) * std::size_t(b.height()); }

// Adds each frame's bitmap only when it differs from the image's own. A decoded GIF's frame 0
// shares the image's bitmap, so it is counted once.
std::size_t imageBytes(const ImagePtr& img) {
  std::size_t total = img->bitmap() ? bytesOf(*img->bitmap()) : 0;
  for (const auto& f : img->frames())
    if (f != img && f->bitmap() && f->bitmap() != img->bitmap()) total += bytesOf(*f->bitmap());
  return total;
}

// Bundle images by name, most recently asked for first. Full-screen art (the intro pages) is
// found again only while something shows it: kept, it would hold megabytes for the rest of the
// run after its one screen has gone.
constexpr std::size_t kNamedCacheLimit = 48u << 20;
// Named images of this size or more go into `shown` as weak references: they are neither counted
// in `bytes` nor trimmed.
constexpr std::size_t kHeldWhileShownBytes = 1u << 20;
// `lru` has the most recent entry at the front and `index` points into it. `std::less<>` lets
// `find` look up by string_view without building a string.
struct NamedCache {
  using Entry = std::pair<std::string, ImagePtr>;
  std::list<Entry> lru;
  std::map<std::string, std::list<Entry>::iterator, std::less<>> index;
  std::map<std::string, std::weak_ptr<const Image>, std::less<>> shown;
  std::size_t bytes = 0, limit = kNamedCacheLimit;

  // A hit in `lru` is spliced to the front, so iterators in `index` stay valid. Otherwise a live
  // `shown` entry is returned, and an expired one is dropped so the name loads again.
  ImagePtr find(std::string_view name) {
    auto it = index.find(name);
    if (it == index.end()) {
      auto s = shown.find(name);
      if (s == shown.end()) return nullptr;
      if (auto img = s->second.lock()) return img;
      shown.erase(s);
      return nullptr;
    }
    lru.splice(lru.begin(), lru, it->second);
    return it->second->second;
  }
  // `name` is copied into the list before it is moved into `index`, so this order of the two
  // statements is needed.
  void add(std::string name, ImagePtr img) {
    const std::size_t size = imageBytes(img);
    if (size >= kHeldWhileShownBytes) {
      shown[std::move(name)] = img;
      return;
    }
    bytes += size;
    lru.emplace_front(name, std::move(img));
    index[std::move(name)] = lru.begin();
    trim();
  }
  // Evicts from the back until under `limit`; it stops with one entry left even if that entry
  // alone exceeds the limit.
  void trim() {
    // The newest stays, however large: it is about to be drawn.
    while (bytes > limit && lru.size() > 1) {
      bytes -= imageBytes(lru.back().second);
      index.erase(lru.back().first);
      lru.pop_back();
    }
  }
  void clear() {
    lru.clear();
    index.clear();
    shown.clear();
    bytes = 0;
  }
};

// Function-local static, built on first use.
NamedCache& cache() {
  static NamedCache c;
  return c;
}

// Pictures scaled for drawing, by source bitmap and pixel size, one copy whatever fraction of a
// pixel they are drawn at (the copy is placed there); the loader's thread adds to it.
constexpr std::size_t kScaledCacheLimit = 48u << 20;
// `worthScaling` refuses targets over this many pixels, so huge draws fall back to direct bitmap
// drawing.
constexpr double kMaxScaledPixels = 4096.0 * 4096.0;

// Scaled copies are shared between the UI and loader threads, so every member that touches the
// list or map takes `mutex_`.
class ScaledCache {
 public:
  // The size is keyed in 64ths: a width of 100.3 becomes 6419. Scaling runs outside the lock so
  // other lookups are not blocked. The second lookup covers another thread storing the same key
  // meanwhile; this thread's copy is then discarded. Entries whose source has died are purged
  // before the insert, and the cache is trimmed after it.
  std::shared_ptr<gfx::Bitmap> get(const std::shared_ptr<gfx::Bitmap>& source, double width, double height) {
    const Key key{source.get(), std::llround(width * 64), std::llround(height * 64)};
    {
      std::lock_guard lock(mutex_);
      if (auto hit = findLocked(key, source)) return hit;
    }
    auto scaled = source->scaled(width, height);
    ++scalings_;
    std::lock_guard lock(mutex_);
    if (auto hit = findLocked(key, source)) return hit;  // another thread was quicker
    dropDeadLocked();
    lru_.push_front({key, source, scaled, bytesOf(*scaled)});
    index_[key] = lru_.begin();
    bytes_ += lru_.front().bytes;
    trimLocked();
    return scaled;
  }
  void setLimit(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    limit_ = bytes;
    trimLocked();
  }
  std::size_t bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  // Read without the lock; the counter is atomic.
  std::uint64_t scalings() const { return scalings_; }
  void clear() {
    std::lock_guard lock(mutex_);
    lru_.clear();
    index_.clear();
    bytes_ = 0;
  }

 private:
  struct Key {
    const gfx::Bitmap* source;
    long long width, height;  // 64ths of a pixel
    bool operator==(const Key&) const = default;
  };
  // Mixes the address with the two sizes; equal keys still need `operator==` to match on all three
  // fields.
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.source) ^ (std::size_t(k.width) * 1000003u) ^ (std::size_t(k.height) << 20);
    }
  };
  struct Entry {
    Key key;
    std::weak_ptr<gfx::Bitmap> source;  // a new bitmap at a dead one's address is another picture
    std::shared_ptr<gfx::Bitmap> scaled;
    std::size_t bytes;
  };

  // Caller holds `mutex_`. An entry whose weak source no longer locks to this exact bitmap is
  // stale and removed, so the picture is scaled again.
  std::shared_ptr<gfx::Bitmap> findLocked(const Key& key, const std::shared_ptr<gfx::Bitmap>& source) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    if (it->second->source.lock() != source) {
      eraseLocked(it->second);
      return nullptr;
    }
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->scaled;
  }
  // `e->key` is used before `lru_.erase(e)` invalidates `e`, so the map erase must come first.
  void eraseLocked(std::list<Entry>::iterator e) {
    bytes_ -= e->bytes;
    index_.erase(e->key);
    lru_.erase(e);
  }
  // Takes the next iterator before erasing, since erasing invalidates `e`.
  void dropDeadLocked() {
    for (auto e = lru_.begin(); e != lru_.end();) {
      auto next = std::next(e);
      if (e->source.expired()) eraseLocked(e);
      e = next;
    }
  }
  // Like the named cache, it always keeps the newest entry.
  void trimLocked() {
    while (bytes_ > limit_ && lru_.size() > 1) eraseLocked(std::prev(lru_.end()));
  }

  mutable std::mutex mutex_;
  std::list<Entry> lru_;
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
  std::size_t bytes_ = 0, limit_ = kScaledCacheLimit;
  std::atomic<std::uint64_t> scalings_{0};
};

// Allocated and never freed, so no destructor runs during static destruction.
ScaledCache& scaledCache() {
  static auto* c = new ScaledCache;  // the loader's thread may use it until exit
  return *c;
}

// Needs at least one pixel each way, an area within the cap, and a real change of size. A 200×100
// bitmap asked for 200×100 is not scaled; asked for 100×50 it is.
bool worthScaling(const gfx::Bitmap& b, double width, double height) {
  return width >= 1 && height >= 1 && width * height <= kMaxScaledPixels &&
         (std::abs(width - b.width()) > 1e-6 || std::abs(height - b.height()) > 1e-6);
}

// A folder or an unreadable file in a picture's place reads as none; a stream would throw.
bool readFile(const std::filesystem::path& p, std::vector<std::uint8_t>& out) {
  // Any failure of `fnd::readFile` gives false rather than an exception.
  auto bytes = fnd::readFile(p);
  if (!bytes) return false;
  out.assign(bytes->begin(), bytes->end());
  return true;
}

// Skips a UTF-8 byte-order mark and leading whitespace, then checks at most 512 bytes for an
// `<svg` root, allowing an XML declaration or a comment before it.
bool looksLikeSVG(const std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) i = 3;  // UTF-8 mark
  while (i < n && std::isspace(d[i])) ++i;
  std::string_view head(reinterpret_cast<const char*>(d + i), std::min<std::size_t>(n - i, 512));
  return head.starts_with("<svg") || (head.starts_with("<?xml") && head.find("<svg") != std::string_view::npos) ||
         (head.starts_with("<!--") && head.find("<svg") != std::string_view::npos);
}

// Requires six bytes but compares only the first four.
bool looksLikeGIF(const std::uint8_t* d, std::size_t n) { return n >= 6 && std::memcmp(d, "GIF8", 4) == 0; }

// A 24-point crossed box drawn at screen scale (scale 0 is passed to `render`). It carries the
// missing name and the placeholder flag, so `reducedTo` refuses it.
ImagePtr placeholder(const std::string& name) {
  constexpr double side = 24;
  auto img = std::const_pointer_cast<Image>(Image::render({side, side}, 0, [](gfx::Painter& p) {
    const Color magenta = Color::rgb255(255, 0, 200);
    p.fillRect({0, 0, side, side}, Color::white(0.92f));
    p.strokeRect({0.5, 0.5, side - 1, side - 1}, magenta, 1);
    p.drawLine({3, 3}, {side - 3, side - 3}, magenta, 1.5);
    p.drawLine({side - 3, 3}, {3, side - 3}, magenta, 1.5);
  }));
  ImageAccess::setName(*img, name);
  ImageAccess::setPlaceholder(*img);
  return img;
}

// A stem ending in `@3x` gives scale 3 and `@2x` gives 2; any other stem gives 1.
double scaleFromName(std::string_view stem) {
  if (stem.ends_with("@3x")) return 3;
  if (stem.ends_with("@2x")) return 2;
  return 1;
}

// An unreadable or empty file gives null.
ImagePtr loadFile(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  if (!readFile(path, bytes) || bytes.empty()) return nullptr;
  return Image::fromData(bytes.data(), bytes.size(), scaleFromName(path.stem().string()));
}

ImagePtr findNamed(std::string_view name) {
  std::filesystem::path res = fnd::Paths::resources();
  std::filesystem::path images = res / "Images", gifs = res / "Gifs";
  std::string n(name);
  std::vector<std::filesystem::path> candidates;
  std::string ext = std::filesystem::path(n).extension().string();
  static const std::set<std::string> known{".png", ".jpg", ".jpeg", ".gif", ".svg"};
  if (known.count(ext)) {
    std::string stem = n.substr(0, n.size() - ext.size());
    candidates = {images / (stem + "@2x" + ext), images / (stem + "@3x" + ext), images / n, gifs / n};
  } else {
    for (const char* suffix : {"@2x.png", "@3x.png", ".png", ".svg", ".jpg", ".jpeg", "@2x.jpg", ".gif"})
      candidates.push_back(images / (n + suffix));
    candidates.push_back(gifs / (n + ".gif"));
  }
  for (const auto& c : candidates) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(c, ec)) continue;
    if (auto img = c.extension() == ".svg" ? loadBundleSVG(c) : loadFile(c)) return img;
  }
  return nullptr;
}

}  // namespace

// A scale of zero or less becomes 1. Point size is pixels over scale: 200×100 at 2 gives 100×50.
Image::Image(std::shared_ptr<gfx::Bitmap> bitmap, double scale)
    : bitmap_(std::move(bitmap)), scale_(scale > 0 ? scale : 1) {
  if (bitmap_) size_ = {bitmap_->width() / scale_, bitmap_->height() / scale_};
}

int Image::pixelWidth() const { return bitmap_ ? bitmap_->width() : 0; }
int Image::pixelHeight() const { return bitmap_ ? bitmap_->height() : 0; }

// An empty name returns null and is not cached. A missing image gets a placeholder, which is
// cached too, so the miss is logged once until that entry goes.
ImagePtr Image::named(std::string_view name) {
  if (name.empty()) return nullptr;
  auto& c = cache();
  if (auto hit = c.find(name)) return hit;
  ImagePtr img = findNamed(name);
  if (img) {
    auto named = std::const_pointer_cast<Image>(img);
    ImageAccess::setName(*named, std::string(name));
  } else {
    fnd::log("image not found: " + std::string(name));
    img = placeholder(std::string(name));
  }
  c.add(std::string(name), img);
  return img;
}

void Image::clearCache() { cache().clear(); }

void Image::setRenderedArtLimit(std::uintmax_t bytes) { setRenderedArtBytes(bytes); }

// Applies the new limit at once; large images held in `shown` are not affected.
void Image::setNamedCacheLimit(std::size_t bytes) {
  cache().limit = bytes;
  cache().trim();
}

std::size_t Image::namedCacheBytes() { return cache().bytes; }

// Builds the same cache entry that `draw` would request for this pixel size, so the scaling is
// done before the draw.
void Image::prepareScaled(Size pixels) const {
  if (bitmap_ && !isResizable() && worthScaling(*bitmap_, pixels.width, pixels.height))
    scaledCache().get(bitmap_, pixels.width, pixels.height);
}

// The pixel size is the content-mode rect's size times `scale`; an empty bounds or a non-positive
// scale does nothing.
void Image::prepareScaled(ContentMode mode, Size bounds, double scale) const {
  if (bounds.width <= 0 || bounds.height <= 0 || scale <= 0) return;
  const Rect r = contentModeRect(mode, size_, {{0, 0}, bounds});
  prepareScaled({r.width() * scale, r.height() * scale});
}

// Reduces only to at most half the pixel count. For a 1000×1000 source, 700×700 (2×490000 ≤
// 1000000) is allowed and 800×800 is refused. The new scale keeps the point size; `reducedFor_`
// lets `draw` use this bitmap 1:1 without scaling again.
ImagePtr Image::reducedTo(Size pixels) const {
  if (!bitmap_ || isResizable() || isAnimated() || placeholder_ || !worthScaling(*bitmap_, pixels.width, pixels.height))
    return nullptr;
  if (2 * pixels.width * pixels.height > double(bitmap_->width()) * double(bitmap_->height())) return nullptr;
  auto scaled = scaledCache().get(bitmap_, pixels.width, pixels.height);
  auto img = ImageAccess::make(scaled, scale_ * scaled->width() / bitmap_->width());
  ImageAccess::setSize(*img, size_);
  ImageAccess::setName(*img, name_);
  img->reducedFor_ = pixels;
  return img;
}

void Image::setScaledCacheLimit(std::size_t bytes) { scaledCache().setLimit(bytes); }
std::size_t Image::scaledCacheBytes() { return scaledCache().bytes(); }
std::uint64_t Image::scalingCount() { return scaledCache().scalings(); }
void Image::clearScaledCache() { scaledCache().clear(); }

ImagePtr Image::fromFile(const std::filesystem::path& path) { return loadFile(path); }

// An SVG is rasterised at the screen scale, and `scale` is ignored for it. A one-frame GIF becomes
// a plain image. A longer GIF becomes an image on frame 0's bitmap with every frame and its delays
// attached.
ImagePtr Image::fromData(const void* data, std::size_t size, double scale) {
  auto* d = static_cast<const std::uint8_t*>(data);
  if (!d || size == 0) return nullptr;
  if (scale <= 0) scale = 1;
  if (looksLikeSVG(d, size)) {
    double w = 0, h = 0;
    double s = Application::screenScale();
    auto bmp = gfx::Bitmap::decodeSVG(d, size, s, &w, &h);
    if (!bmp) return nullptr;
    auto img = ImageAccess::make(bmp, s);
    ImageAccess::setSize(*img, {w, h});
    return img;
  }
  if (looksLikeGIF(d, size)) {
    auto anim = gfx::decodeAnimation(d, size);
    if (!anim) return nullptr;
    if (anim->frames.size() == 1) return ImageAccess::make(anim->frames[0], scale);
    std::vector<ImagePtr> frames;
    for (auto& f : anim->frames) frames.push_back(ImageAccess::make(f, scale));
    auto img = ImageAccess::make(anim->frames[0], scale);
    ImageAccess::setFrames(*img, std::move(frames), anim->delays);
    return img;
  }
  auto bmp = gfx::Bitmap::decode(d, size);
  if (!bmp) return nullptr;
  return ImageAccess::make(bmp, scale);
}

ImagePtr Image::fromBitmap(std::shared_ptr<gfx::Bitmap> bitmap, double scale) {
  if (!bitmap) return nullptr;
  return ImageAccess::make(std::move(bitmap), scale);
}

ImagePtr Image::fromColor(const Color& color, Size size, double scale) {
  if (scale <= 0) scale = 1;
  return render(size, scale, [&](gfx::Painter& p) { p.fillRect({{0, 0}, size}, color); });
}

// The pixel size is rounded up after subtracting a small epsilon: 10.5 points at 2 gives 21, and
// 10 points at 3 stays 30 despite rounding error. Each side is at least 1 pixel. The painter is
// scoped so it ends before the bitmap is wrapped.
ImagePtr Image::render(Size size, double scale, const std::function<void(gfx::Painter&)>& draw) {
  if (scale <= 0) scale = Application::screenScale();
  int w = std::max(1, int(std::ceil(size.width * scale - 1e-6)));
  int h = std::max(1, int(std::ceil(size.height * scale - 1e-6)));
  auto bmp = gfx::Bitmap::create(w, h);
  {
    gfx::Painter p(bmp, scale);
    if (draw) draw(p);
  }
  auto img = ImageAccess::make(bmp, scale);
  ImageAccess::setSize(*img, {std::max(0.0, size.width), std::max(0.0, size.height)});
  return img;
}

// Null frames are dropped; an empty list gives null. The duration is split evenly: 4 frames over
// 1.0 s gives 0.25 s each, and a negative duration gives 0.
ImagePtr Image::animated(std::vector<ImagePtr> frames, double duration) {
  frames.erase(std::remove(frames.begin(), frames.end(), nullptr), frames.end());
  if (frames.empty()) return nullptr;
  auto img = ImageAccess::make(frames[0]->bitmap(), frames[0]->scale());
  ImageAccess::setSize(*img, frames[0]->size());
  std::vector<double> d(frames.size(), frames.size() ? std::max(0.0, duration) / frames.size() : 0);
  ImageAccess::setFrames(*img, std::move(frames), std::move(d));
  return img;
}

double Image::duration() const {
  double d = 0;
  for (double x : durations_) d += x;
  return d;
}

// Copies this image and only sets the caps.
ImagePtr Image::resizable(const EdgeInsets& capInsets) const {
  auto img = std::make_shared<Image>(*this);
  ImageAccess::setCaps(*img, capInsets);
  return img;
}

// A zero cap on one axis leaves that axis uncapped. Otherwise the opposite cap leaves one point to
// stretch: width 30 with left cap 10 gives right cap 19.
ImagePtr Image::stretchable(double leftCapWidth, double topCapHeight) const {
  EdgeInsets e;
  e.left = std::max(0.0, leftCapWidth);
  e.top = std::max(0.0, topCapHeight);
  e.right = e.left > 0 ? std::max(0.0, size_.width - e.left - 1) : 0;
  e.bottom = e.top > 0 ? std::max(0.0, size_.height - e.top - 1) : 0;
  return resizable(e);
}

// Caps are converted from points to pixels for nine-slice drawing. `w` and `h` are device pixels.
// The scaled path is used only when the transform has no rotation or skew and positive scales, and
// either this is a reduced image drawn at the size it was reduced for, or `worthScaling` agrees. A
// group is pushed only when alpha is below 1, so the whole copy fades at once.
void Image::draw(gfx::Painter& painter, const Rect& rect, double alpha) const {
  if (!bitmap_ || rect.isEmpty() || alpha <= 0) return;
  if (isResizable()) {
    EdgeInsets px{caps_.top * scale_, caps_.left * scale_, caps_.bottom * scale_, caps_.right * scale_};
    painter.drawBitmapNineSlice(*bitmap_, px, scale_, rect, alpha);
    return;
  }
  // Drawn at another size through a plain scale: the picture scaled once for that size, drawn 1:1.
  const AffineTransform t = painter.transform();
  const double w = rect.width() * t.a, h = rect.height() * t.d;
  const bool reducedForThis = std::abs(w - reducedFor_.width) < 1e-6 && std::abs(h - reducedFor_.height) < 1e-6;
  if (t.b == 0 && t.c == 0 && t.a > 0 && t.d > 0 && (reducedForThis || worthScaling(*bitmap_, w, h))) {
    // Copied at the whole pixel nearest where it lands: a picture scaled for its size stays crisp,
    // and the copy costs a sixth of one interpolated between pixels (a turning banner lands
    // between pixels every frame). Its edges are those of the rect.
    const double x = std::round(t.a * rect.x() + t.tx), y = std::round(t.d * rect.y() + t.ty);
    auto scaled = reducedForThis ? bitmap_ : scaledCache().get(bitmap_, w, h);
    if (alpha < 1) painter.pushGroup();
    painter.drawBitmapAtPixel(*scaled, x, y, &rect, gfx::BitmapEdges::Extend);
    if (alpha < 1) painter.popGroup(alpha);
    return;
  }
  painter.drawBitmap(*bitmap_, rect, alpha);
}

std::vector<std::uint8_t> Image::pngData() const { return bitmap_ ? bitmap_->encodePNG() : std::vector<std::uint8_t>{}; }

// Quality is clamped to 0–1 and mapped to 0–100: 0.7 becomes 70. No bitmap gives empty data.
std::vector<std::uint8_t> Image::jpegData(double quality) const {
  if (!bitmap_) return {};
  return bitmap_->encodeJPEG(int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
}

}  // namespace ui

namespace ui {
namespace {
// Runs at the UI reset layer. It empties both caches and puts the named, scaled and rendered-art
// limits back to their defaults.
const bool imageResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::UI, [] {
  Image::clearCache();
  Image::setNamedCacheLimit(kNamedCacheLimit);
  Image::clearScaledCache();
  Image::setScaledCacheLimit(kScaledCacheLimit);
  Image::setRenderedArtLimit(kRenderedArtLimit);
});
}  // namespace
}  // namespace ui
