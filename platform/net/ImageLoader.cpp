#include "net/ImageLoader.h"

#include "foundation/FileUtil.h"
#include "foundation/Paths.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "foundation/Weakly.h"
#include "foundation/WorkQueue.h"
#include "net/HTTPClient.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <optional>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace net {

namespace fs = std::filesystem;

namespace {

// Decoded pixels kept for addresses shown before: a few screens' worth of pictures (a post photo
// alone is 2 MB). Views out of the window keep only what they show, so what leaves this cache is
// let go.
constexpr std::size_t kDefaultMemoryCapacity = 16u << 20;

Error loaderError(long code, std::string text, const std::string& url, int status = 0) {
  Error e;
  e.domain = code == kErrorCannotDecodeContent || code == kErrorBadServerResponse ? kResponseErrorDomain
                                                                                  : kTransportErrorDomain;
  e.code = code;
  e.localizedDescription = std::move(text);
  e.failingURL = url;
  e.statusCode = status;
  return e;
}

// "@2x" and "@3x" file names carry their scale, as bundle images do.
double scaleFromURL(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  if (path.find("@3x.") != std::string::npos) return 3;
  if (path.find("@2x.") != std::string::npos) return 2;
  return 1;
}

std::size_t costOf(const ui::ImagePtr& image) {
  std::size_t frames = image->frames().empty() ? 1 : image->frames().size();
  return static_cast<std::size_t>(image->pixelWidth()) * static_cast<std::size_t>(image->pixelHeight()) * 4 *
         frames;
}

bool readFile(const fs::path& path, std::vector<std::uint8_t>& out) {
  auto bytes = fnd::readFile(path);  // none for a folder or an unreadable file in the entry's place
  if (!bytes || bytes->empty() || bytes->size() > kMaxResponseBytes) return false;
  out.assign(bytes->begin(), bytes->end());
  return true;
}

std::uint32_t bigEndian(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// PNG: the chunks, each whole, reach IEND.
bool pngReachesItsEnd(const std::uint8_t* d, std::size_t n) {
  for (std::size_t pos = 8; pos + 12 <= n;) {
    std::size_t length = bigEndian(d + pos, 4);
    if (length > n - pos - 12) return false;
    if (std::memcmp(d + pos + 4, "IEND", 4) == 0) return true;
    pos += 12 + length;
  }
  return false;
}

// JPEG: the segments and every scan's data reach the end-of-image marker.
bool jpegReachesItsEnd(const std::uint8_t* d, std::size_t n) {
  std::size_t pos = 2;
  while (pos < n) {
    if (d[pos] != 0xFF) return false;
    while (pos < n && d[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= n) return false;
    std::uint8_t marker = d[pos++];
    if (marker == 0xD9) return true;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (pos + 2 > n) return false;
    std::size_t length = bigEndian(d + pos, 2);
    if (length < 2 || pos + length > n) return false;
    pos += length;
    if (marker != 0xDA) continue;
    // Scan data runs to a marker other than a stuffed 0xFF00 or a restart.
    while (pos + 1 < n && !(d[pos] == 0xFF && d[pos + 1] != 0x00 && (d[pos + 1] & 0xF8) != 0xD0)) ++pos;
    if (pos + 1 >= n) return false;
  }
  return false;
}

// Whether a downloaded picture arrived whole. The decoder quietly greys out what is missing from
// a PNG or JPEG cut short (it refuses a cut GIF itself), and such a picture must not be kept.
bool wholePicture(const std::uint8_t* d, std::size_t n) {
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return pngReachesItsEnd(d, n);
  if (n >= 2 && d[0] == 0xFF && d[1] == 0xD8) return jpegReachesItsEnd(d, n);
  return true;
}

ui::ImagePtr decodeWhole(const std::uint8_t* d, std::size_t n, double scale) {
  if (!wholePicture(d, n)) return nullptr;
  return ui::Image::fromData(d, n, scale);
}

}  // namespace

struct ImageLoader::Impl {
  // Memory cache, least recently used at the back.
  mutable std::mutex memoryMutex;
  std::size_t capacity = kDefaultMemoryCapacity;
  std::size_t usage = 0;
  std::list<std::pair<std::string, ui::ImagePtr>> lru;
  std::unordered_map<std::string, std::list<std::pair<std::string, ui::ImagePtr>>::iterator> index;

  // Callers waiting for each address being loaded.
  std::mutex pendingMutex;
  std::map<std::string, std::vector<Completion>> pending;
  std::map<std::string, std::vector<Prepare>> preparing;

  // The loader's thread: disk reads and writes, decoding.
  fnd::WorkQueue queue;
  std::once_flag stopAtExit;

  mutable std::mutex diskMutex;

  void post(std::function<void()> job) {
    std::call_once(stopAtExit, [] { std::atexit([] { ImageLoader::shared().impl_->queue.cancel(); }); });
    queue.async(std::move(job));
  }

  void remember(const std::string& url, const ui::ImagePtr& image) {
    std::size_t cost = costOf(image);
    std::lock_guard lock(memoryMutex);
    if (cost > capacity) return;
    if (auto it = index.find(url); it != index.end()) {
      usage -= costOf(it->second->second);
      lru.erase(it->second);
      index.erase(it);
    }
    lru.emplace_front(url, image);
    index[url] = lru.begin();
    usage += cost;
    trimLocked();
  }

  void trimLocked() {
    while (usage > capacity && !lru.empty()) {
      usage -= costOf(lru.back().second);
      index.erase(lru.back().first);
      lru.pop_back();
    }
  }

  // Main loop: hands the result to everyone waiting for the address.
  void deliver(const std::string& url, ui::ImagePtr image, const Error* error) {
    if (image) remember(url, image);
    std::vector<Completion> waiting;
    {
      std::lock_guard lock(pendingMutex);
      auto it = pending.find(url);
      preparing.erase(url);
      if (it == pending.end()) return;
      waiting = std::move(it->second);
      pending.erase(it);
    }
    for (auto& c : waiting)
      if (c) c(image, error, url);
  }

  // Loader thread: what the waiting callers asked to have done with the image.
  void prepare(const std::string& url, const ui::ImagePtr& image) {
    std::vector<Prepare> steps;
    {
      std::lock_guard lock(pendingMutex);
      if (auto it = preparing.find(url); it != preparing.end()) steps = std::move(it->second), preparing.erase(it);
    }
    for (auto& step : steps) step(image);
  }

  void deliverLater(const std::string& url, ui::ImagePtr image, std::optional<Error> error) {
    fnd::dispatchMain([this, url, image = std::move(image), error = std::move(error)] {
      deliver(url, image, error ? &*error : nullptr);
    });
  }

  void writeAtomically(const fs::path& path, const std::string& bytes) {
    std::lock_guard lock(diskMutex);
    if (!fnd::makeCacheFolder(path.parent_path())) return;
    fnd::writeFileAtomically(path, bytes);
  }

  // Loader thread: the disk copy if there is a good one, else the network.
  void fromDiskOrNetwork(const std::string& url, const fs::path& file, double timeout) {
    std::vector<std::uint8_t> data;
    bool found;
    {
      std::lock_guard lock(diskMutex);
      found = readFile(file, data);
    }
    if (found) {
      if (auto image = decodeWhole(data.data(), data.size(), scaleFromURL(url))) {
        prepare(url, image);
        deliverLater(url, std::move(image), std::nullopt);
        return;
      }
    }
    {
      // Whatever else stands in the entry's place (a damaged or cut file, a folder) goes: the
      // picture is fetched and kept again.
      std::lock_guard lock(diskMutex);
      std::error_code ec;
      if (fs::symlink_status(file, ec).type() != fs::file_type::not_found) fs::remove_all(file, ec);
    }
    Request request;
    request.url = url;
    request.timeout = timeout;
    request.useCache = false;  // the loader keeps its own caches
    HTTPClient::shared().start(std::move(request), [this, url, file](const TaskPtr&, Response&& response,
                                                                     const Error* error) {
      if (error) {
        deliverLater(url, nullptr, *error);
        return;
      }
      if (response.statusCode < 200 || response.statusCode > 299) {
        int status = response.statusCode;
        deliverLater(url, nullptr,
                     loaderError(kErrorBadServerResponse,
                                 "Request failed: " + statusReason(status) + " (" + std::to_string(status) + ")",
                                 url, status));
        return;
      }
      post([this, url, file, body = std::move(response.body)] {
        auto image = decodeWhole(reinterpret_cast<const std::uint8_t*>(body.data()), body.size(), scaleFromURL(url));
        if (!image) {
          deliverLater(url, nullptr,
                       loaderError(kErrorCannotDecodeContent, "The image data could not be decoded.", url));
          return;
        }
        writeAtomically(file, body);
        prepare(url, image);
        deliverLater(url, std::move(image), std::nullopt);
      });
    });
  }
};

ImageLoader& ImageLoader::shared() {
  static ImageLoader* loader = new ImageLoader;  // its thread and the HTTP worker use it until exit
  return *loader;
}

ImageLoader::ImageLoader() : impl_(std::make_unique<Impl>()) {}
// The queue stops before the caches and waiting lists its jobs use go away.
ImageLoader::~ImageLoader() { impl_->queue.cancel(); }

void ImageLoader::load(const std::string& url, Completion completion) { load(url, std::move(completion), nullptr); }

void ImageLoader::load(const std::string& url, Completion completion, Prepare prepare) {
  bool web = url.starts_with("http://") || url.starts_with("https://") || url.starts_with("HTTP://") ||
             url.starts_with("HTTPS://");
  if (!web) {
    Error e = loaderError(url.empty() ? kErrorBadURL : kErrorUnsupportedURL,
                          url.empty() ? "No image address." : "unsupported URL: " + url, url);
    // Moved, never copied: a caller on a worker must not be left holding what the completion captures.
    fnd::dispatchMain([completion = std::exchange(completion, nullptr), e, url] {
      if (completion) completion(nullptr, &e, url);
    });
    return;
  }
  if (auto image = memoryImage(url)) {
    if (fnd::isMainThread()) {
      if (completion) completion(image, nullptr, url);
    } else {
      fnd::dispatchMain([completion = std::exchange(completion, nullptr), image, url] {
        if (completion) completion(image, nullptr, url);
      });
    }
    return;
  }
  {
    std::lock_guard lock(impl_->pendingMutex);
    auto& waiting = impl_->pending[url];
    waiting.push_back(std::move(completion));
    if (prepare) impl_->preparing[url].push_back(std::move(prepare));
    if (waiting.size() > 1) return;  // already on its way
  }
  fs::path file = diskCachePath(url);
  double timeout = timeout_;
  Impl* impl = impl_.get();  // shared() is never destroyed
  impl_->post([impl, url, file, timeout] { impl->fromDiskOrNetwork(url, file, timeout); });
}

std::size_t ImageLoader::loadsInFlight() const {
  std::lock_guard lock(impl_->pendingMutex);
  return impl_->pending.size();
}

void ImageLoader::forgetWaiting() {
  std::lock_guard lock(impl_->pendingMutex);
  impl_->pending.clear();
}

ui::ImagePtr ImageLoader::memoryImage(const std::string& url) const {
  std::lock_guard lock(impl_->memoryMutex);
  auto it = impl_->index.find(url);
  if (it == impl_->index.end()) return nullptr;
  impl_->lru.splice(impl_->lru.begin(), impl_->lru, it->second);
  return it->second->second;
}

void ImageLoader::clearMemory() {
  std::lock_guard lock(impl_->memoryMutex);
  impl_->lru.clear();
  impl_->index.clear();
  impl_->usage = 0;
}

std::size_t ImageLoader::memoryCapacity() const {
  std::lock_guard lock(impl_->memoryMutex);
  return impl_->capacity;
}

void ImageLoader::setMemoryCapacity(std::size_t bytes) {
  std::lock_guard lock(impl_->memoryMutex);
  impl_->capacity = bytes;
  impl_->trimLocked();
}

fs::path ImageLoader::diskCacheDirectory() const { return fnd::Paths::caches() / "ImageCache"; }

fs::path ImageLoader::diskCachePath(const std::string& url) const {
  return diskCacheDirectory() / fnd::md5Hex(url);
}

std::uintmax_t ImageLoader::diskCacheSize() const {
  fs::path dir = diskCacheDirectory();
  std::lock_guard lock(impl_->diskMutex);
  std::uintmax_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) {
      auto size = it->file_size(sizeError);
      if (!sizeError) total += size;
    }
  }
  return total;
}

std::size_t ImageLoader::diskCacheCount() const {
  fs::path dir = diskCacheDirectory();
  std::lock_guard lock(impl_->diskMutex);
  std::size_t count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) ++count;
  }
  return count;
}

void ImageLoader::clearDisk() {
  fs::path dir = diskCacheDirectory();
  std::lock_guard lock(impl_->diskMutex);
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) files.push_back(it->path());
  for (auto& f : files) fs::remove_all(f, ec);
}

// ---- views ----

namespace {

// What each view slot waits for (main thread only): a token per call, so only the latest lands.
using SlotKey = std::pair<const void*, int>;
std::map<SlotKey, std::uint64_t>& bindings() {
  static auto* map = new std::map<SlotKey, std::uint64_t>;
  return *map;
}
std::uint64_t nextToken = 0;

constexpr int kImageViewSlot = 0;
constexpr int kButtonImageSlot = 1 << 8;
constexpr int kButtonBackgroundSlot = 2 << 8;

void bindSlot(const std::shared_ptr<ui::View>& view, int slot, const std::string& url, const ui::ImagePtr& placeholder,
          ImageLoader::Completion completion, std::function<void(const ui::ImagePtr&)> apply,
          ImageLoader::Prepare prepare = nullptr) {
  if (!view) return;
  SlotKey key{view.get(), slot};
  if (auto image = ImageLoader::shared().memoryImage(url)) {
    bindings().erase(key);
    apply(image);
    if (completion) completion(image, nullptr, url);
    return;
  }
  std::uint64_t token = ++nextToken;
  bindings()[key] = token;
  apply(placeholder);
  std::weak_ptr<ui::View> weak = view;
  ImageLoader::shared().load(url, [weak, key, token, apply = std::move(apply), completion = std::move(completion)](
                                      const ui::ImagePtr& image, const Error* error, const std::string& u) {
    auto it = bindings().find(key);
    if (it == bindings().end() || it->second != token) return;  // superseded or cancelled
    bindings().erase(it);
    if (weak.expired()) return;
    if (image) apply(image);
    if (completion) completion(image, error, u);
  }, std::move(prepare));
}

}  // namespace

void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::string& url, ui::ImagePtr placeholder,
                     ImageLoader::Completion completion) {
  std::weak_ptr<ui::ImageView> weak = view;
  const ui::ContentMode mode = view ? view->contentMode() : ui::ContentMode::ScaleToFill;
  const ui::Size bounds = view ? view->bounds().size : ui::Size{};
  const double scale = ui::Application::screenScale();
  bindSlot(
      view, kImageViewSlot, url, placeholder, std::move(completion),
      fnd::weakly(weak, &ui::ImageView::setImage),
      [mode, bounds, scale](const ui::ImagePtr& image) { image->prepareScaled(mode, bounds, scale); });
}

void setImageWithURL(const std::shared_ptr<ui::Button>& button, const std::string& url, ui::ControlState state,
                     ui::ImagePtr placeholder, ImageLoader::Completion completion) {
  std::weak_ptr<ui::Button> weak = button;
  bindSlot(button, kButtonImageSlot | static_cast<int>(state), url, placeholder, std::move(completion),
       fnd::weakly(weak, [state](const auto& b, const ui::ImagePtr& image) { b->setImage(image, state); }));
}

void setBackgroundImageWithURL(const std::shared_ptr<ui::Button>& button, const std::string& url,
                               ui::ControlState state, ui::ImagePtr placeholder, ImageLoader::Completion completion) {
  std::weak_ptr<ui::Button> weak = button;
  bindSlot(button, kButtonBackgroundSlot | static_cast<int>(state), url, placeholder, std::move(completion),
       fnd::weakly(weak, [state](const auto& b, const ui::ImagePtr& image) { b->setBackgroundImage(image, state); }));
}

void cancelImageLoad(const ui::View* view) {
  auto& map = bindings();
  for (auto it = map.lower_bound({view, 0}); it != map.end() && it->first.first == view;) it = map.erase(it);
}

}  // namespace net

namespace net {
namespace {
// A new process starts with no decoded images; the disk cache lives in the home, as on the phone.
const bool imageLoaderResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Net, [] {
  ImageLoader::shared().forgetWaiting();
  ImageLoader::shared().clearMemory();
  ImageLoader::shared().setMemoryCapacity(kDefaultMemoryCapacity);
});
}  // namespace
}  // namespace net
