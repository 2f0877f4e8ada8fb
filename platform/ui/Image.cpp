#include "ui/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Application.h"

namespace ui {

struct ImageAccess {
  static std::shared_ptr<Image> make(std::shared_ptr<gfx::Bitmap> bmp, double scale) {
    return std::make_shared<Image>(std::move(bmp), scale);
  }
  static Image& edit(const std::shared_ptr<Image>& i) { return *i; }
  static void setSize(Image& i, Size s) { i.size_ = s; }
  static void setName(Image& i, std::string n) { i.name_ = std::move(n); }
  static void setPlaceholder(Image& i) { i.placeholder_ = true; }
  static void setCaps(Image& i, EdgeInsets e) { i.caps_ = e; }
  static void setFrames(Image& i, std::vector<ImagePtr> f, std::vector<double> d) {
    i.frames_ = std::move(f);
    i.durations_ = std::move(d);
  }
};

namespace {

std::map<std::string, ImagePtr, std::less<>>& cache() {
  static std::map<std::string, ImagePtr, std::less<>> c;
  return c;
}

bool readFile(const std::filesystem::path& p, std::vector<std::uint8_t>& out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

bool looksLikeSVG(const std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) i = 3;  // UTF-8 mark
  while (i < n && std::isspace(d[i])) ++i;
  std::string_view head(reinterpret_cast<const char*>(d + i), std::min<std::size_t>(n - i, 512));
  return head.starts_with("<svg") || (head.starts_with("<?xml") && head.find("<svg") != std::string_view::npos) ||
         (head.starts_with("<!--") && head.find("<svg") != std::string_view::npos);
}

bool looksLikeGIF(const std::uint8_t* d, std::size_t n) { return n >= 6 && std::memcmp(d, "GIF8", 4) == 0; }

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

double scaleFromName(std::string_view stem) {
  if (stem.ends_with("@3x")) return 3;
  if (stem.ends_with("@2x")) return 2;
  return 1;
}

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
    if (auto img = loadFile(c)) return img;
  }
  return nullptr;
}

}  // namespace

Image::Image(std::shared_ptr<gfx::Bitmap> bitmap, double scale)
    : bitmap_(std::move(bitmap)), scale_(scale > 0 ? scale : 1) {
  if (bitmap_) size_ = {bitmap_->width() / scale_, bitmap_->height() / scale_};
}

int Image::pixelWidth() const { return bitmap_ ? bitmap_->width() : 0; }
int Image::pixelHeight() const { return bitmap_ ? bitmap_->height() : 0; }

ImagePtr Image::named(std::string_view name) {
  if (name.empty()) return nullptr;
  auto& c = cache();
  if (auto it = c.find(name); it != c.end()) return it->second;
  ImagePtr img = findNamed(name);
  if (img) {
    auto named = std::const_pointer_cast<Image>(img);
    ImageAccess::setName(*named, std::string(name));
  } else {
    fnd::log("image not found: " + std::string(name));
    img = placeholder(std::string(name));
  }
  c.emplace(std::string(name), img);
  return img;
}

void Image::clearCache() { cache().clear(); }

ImagePtr Image::fromFile(const std::filesystem::path& path) { return loadFile(path); }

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

ImagePtr Image::resizable(const EdgeInsets& capInsets) const {
  auto img = std::make_shared<Image>(*this);
  ImageAccess::setCaps(*img, capInsets);
  return img;
}

ImagePtr Image::stretchable(double leftCapWidth, double topCapHeight) const {
  EdgeInsets e;
  e.left = std::max(0.0, leftCapWidth);
  e.top = std::max(0.0, topCapHeight);
  e.right = e.left > 0 ? std::max(0.0, size_.width - e.left - 1) : 0;
  e.bottom = e.top > 0 ? std::max(0.0, size_.height - e.top - 1) : 0;
  return resizable(e);
}

void Image::draw(gfx::Painter& painter, const Rect& rect, double alpha) const {
  if (!bitmap_ || rect.isEmpty() || alpha <= 0) return;
  if (isResizable()) {
    EdgeInsets px{caps_.top * scale_, caps_.left * scale_, caps_.bottom * scale_, caps_.right * scale_};
    painter.drawBitmapNineSlice(*bitmap_, px, scale_, rect, alpha);
  } else {
    painter.drawBitmap(*bitmap_, rect, alpha);
  }
}

std::vector<std::uint8_t> Image::pngData() const { return bitmap_ ? bitmap_->encodePNG() : std::vector<std::uint8_t>{}; }

std::vector<std::uint8_t> Image::jpegData(double quality) const {
  if (!bitmap_) return {};
  return bitmap_->encodeJPEG(int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
}

}  // namespace ui
