#pragma once
// Remote images for image views and buttons. An address is looked up in the memory cache, then
// in the disk cache (files under <Caches>/ImageCache named by the MD5 digest of the address, never
// the address itself), then fetched with the HTTP client; downloads of one address are shared.
// Decoding and file work run on the loader's own thread; results reach the caller on the main loop.
// A failed download, undecodable data or a PNG or JPEG cut short (its end marker missing) is not
// cached, and the view keeps its placeholder; a disk entry that cannot be read whole is dropped.
#include "net/HTTPTask.h"
#include "ui/Control.h"
#include "ui/Image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class ImageView;
class Button;
class View;
}  // namespace ui

namespace net {

class ImageLoader {
 public:
  // `image` is null exactly when `error` is set.
  using Completion = std::function<void(const ui::ImagePtr& image, const Error* error, const std::string& url)>;

  static ImageLoader& shared();

  // Memory hits complete at once when called on the main thread; everything else completes later
  // on the main loop. Callable from any thread.
  void load(const std::string& url, Completion completion);
  // As above; `prepare` gets the decoded image on the loader's thread before anyone is answered
  // (not for memory hits), for work that should stay off the main thread.
  using Prepare = std::function<void(const ui::ImagePtr& image)>;
  void load(const std::string& url, Completion completion, Prepare prepare);

  ui::ImagePtr memoryImage(const std::string& url) const;
  // Addresses being read, fetched or decoded whose callers have not been answered yet.
  std::size_t loadsInFlight() const;
  // Forgets the callers still waiting: a process reset drops the blocks that would answer them.
  void forgetWaiting();
  void clearMemory();
  std::size_t memoryCapacity() const;
  void setMemoryCapacity(std::size_t bytes);  // decoded pixel bytes

  std::filesystem::path diskCacheDirectory() const;
  std::filesystem::path diskCachePath(const std::string& url) const;
  std::uintmax_t diskCacheSize() const;  // bytes of all cached files
  std::size_t diskCacheCount() const;
  void clearDisk();

  double timeout() const { return timeout_; }
  void setTimeout(double seconds) { timeout_ = seconds; }

  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

 private:
  ImageLoader();
  ~ImageLoader();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  double timeout_ = 15;
};

// Shows `placeholder` at once (or the cached image), then the image of `url` when it arrives,
// scaled on the loader's thread for the image view's size as it is at the call.
// A later call for the same view (or button slot) supersedes an earlier one still loading, so a
// reused cell never shows an older address's image. Main thread only.
void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
                     ui::ImagePtr placeholder = nullptr, ImageLoader::Completion completion = {});
void setImageWithURL(const std::shared_ptr<ui::Button>& button, const std::string& url, ui::ControlState state,
                     ui::ImagePtr placeholder = nullptr, ImageLoader::Completion completion = {});
void setBackgroundImageWithURL(const std::shared_ptr<ui::Button>& button, const std::string& url,
                               ui::ControlState state, ui::ImagePtr placeholder = nullptr,
                               ImageLoader::Completion completion = {});
// Forgets what the view (every slot of a button) is waiting for; its image stays as it is.
void cancelImageLoad(const ui::View* view);

}  // namespace net
