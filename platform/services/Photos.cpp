/*
 * Keeps a camera-availability override and a list of script-offered picture files in one
 * mutex-guarded state that is shared by every function here. The pickers get their list from
 * pickable(): the offered files, newest first, followed by the bundle's samples. pickable() is
 * handed to the picker controller during static initialisation. Files and data count as pictures
 * only by their leading bytes, which imageType checks. Saving to the album names each new file one
 * number past the highest IMG_ number already in the folder.
 */
#include "services/Photos.h"

#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/ProcessReset.h"
#include "foundation/Text.h"
#include "services/Camera.h"
#include "services/StateFile.h"
#include "widgets/PhotoPicker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace svc::Photos {

namespace fs = std::filesystem;

namespace {

struct State {
  std::mutex mutex;
  // Empty means no override, so isSourceTypeAvailable falls back to camera::hasCamera().
  std::optional<bool> camera;
  std::vector<fs::path> offered;  // most recent last
};

State& state() {
  static State s;
  return s;
}

// Judges the file by its content, not its extension, so a renamed text file is refused.
bool isPictureFile(const fs::path& file) {
  auto data = detail::readFileBytes(file);
  return data && !imageType(*data).empty();
}

// "IMG_0007.jpg" -> 7; 0 for any other name.
int albumNumber(const fs::path& file) {
  std::string name = file.filename().string();
  // rfind at position 0 is a prefix test; atoi then reads the leading digits, so "IMG_x.jpg" gives
  // 0 and is left out of the album.
  if (name.rfind("IMG_", 0) != 0) return 0;
  return std::atoi(name.c_str() + 4);
}

}  // namespace

bool isSourceTypeAvailable(Source source) {
  if (source != Source::Camera) return true;
  std::lock_guard lock(state().mutex);
  if (state().camera) return *state().camera;
  return camera::hasCamera();
}

void setCameraAvailable(std::optional<bool> available) {
  std::lock_guard lock(state().mutex);
  state().camera = available;
}

std::vector<fs::path> samplePhotos() {
  std::vector<fs::path> out;
  std::error_code ec;
  // The error_code overload yields an empty list, not an exception, when the folder is missing.
  for (auto& entry : fs::directory_iterator(fnd::Paths::resources() / "SamplePhotos", ec)) {
    const auto ext = fnd::asciiLower(entry.path().extension().string());
    if (entry.is_regular_file(ec) && (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".gif"))
      out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool offer(const fs::path& file) {
  if (!isPictureFile(file)) {
    fnd::logf("photos: %s is not a picture", file.c_str());
    return false;
  }
  std::lock_guard lock(state().mutex);
  auto& offered = state().offered;
  // Erasing before appending keeps each path once and moves a re-offered file to the newest end:
  // with [a, b], offer(a) gives [b, a].
  std::erase(offered, file);
  offered.push_back(file);
  return true;
}

std::vector<fs::path> pickable() {
  std::vector<fs::path> out;
  {
    std::lock_guard lock(state().mutex);
    // The reversed copy puts the newest offer first, and the lock is released before the directory
    // scan.
    out.assign(state().offered.rbegin(), state().offered.rend());
  }
  for (auto& p : samplePhotos()) out.push_back(p);
  return out;
}

std::optional<std::string> pick(const fs::path& file) {
  auto data = detail::readFileBytes(file);
  // This is the same check as isPictureFile, but it keeps the bytes it read.
  if (!data || imageType(*data).empty()) return std::nullopt;
  return data;
}

std::string imageType(std::string_view data) {
  if (data.size() >= 8 && data.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "png";
  if (data.size() >= 3 && data.substr(0, 3) == "\xFF\xD8\xFF") return "jpg";
  if (data.size() >= 6 && (data.substr(0, 6) == "GIF87a" || data.substr(0, 6) == "GIF89a")) return "gif";
  return "";
}

fs::path albumFolder() { return fnd::Paths::home() / "Pictures"; }

std::vector<fs::path> albumPhotos() {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto& entry : fs::directory_iterator(albumFolder(), ec))
    if (albumNumber(entry.path()) > 0) out.push_back(entry.path());
  // The sort is numeric, not by name, so IMG_10000 comes after IMG_9999, although its name sorts
  // first.
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return albumNumber(a) < albumNumber(b); });
  return out;
}

std::optional<fs::path> saveToAlbum(std::string_view data) {
  std::string type = imageType(data);
  if (type.empty()) {
    fnd::log("photos: not saved to the album, the data is not a picture");
    return std::nullopt;
  }
  // The lock is held across the scan and the write, so two saves in this process cannot choose the
  // same number.
  std::lock_guard lock(state().mutex);
  std::error_code ec;
  fs::create_directories(albumFolder(), ec);
  int next = 1;
  // The next number is one past the highest: with IMG_0003 and IMG_0007 present it is 8, gaps are
  // not reused, and an empty album starts at 1.
  for (auto& p : albumPhotos()) next = std::max(next, albumNumber(p) + 1);
  char name[32];
  // %04d only pads, so numbers past 9999 get more digits, and albumNumber still parses them.
  std::snprintf(name, sizeof name, "IMG_%04d.%s", next, type.c_str());
  fs::path file = albumFolder() / name;
  if (!detail::writeFileBytes(file, data)) return std::nullopt;
  return file;
}

void reset() {
  std::lock_guard lock(state().mutex);
  state().camera.reset();
  state().offered.clear();
}

}  // namespace svc::Photos

namespace svc {
namespace {
// The reset is registered during static initialisation, in the services layer.
const bool photosResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Services, [] {
  Photos::reset();
});
// The multi-photo picker sits below this layer and lists what the photo list offers.
const bool pickerSourceSet = (ui::PhotoPickerController::setPhotoSource(&Photos::pickable), true);
}  // namespace
}  // namespace svc
