#include "foundation/FileUtil.h"

#include "foundation/ProcessReset.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fnd {

namespace {

bool writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool syncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Never destroyed: the defaults are still written by an exit handler.
struct FailingWrites {
  std::mutex mutex;
  std::filesystem::path folder;
  bool readOnly = false;
};
FailingWrites& failing() {
  static auto* f = new FailingWrites;
  return *f;
}

bool refusedByDisk(const std::filesystem::path& path, bool removal = false) {
  FailingWrites& f = failing();
  std::lock_guard lock(f.mutex);
  if (f.folder.empty() || (removal && !f.readOnly)) return false;
  auto [end, at] = std::mismatch(f.folder.begin(), f.folder.end(), path.begin(), path.end());
  return end == f.folder.end();
}

const bool resetRegistered = registerProcessReset(ResetLayer::Foundation, [] { failWritesUnder({}); });

}  // namespace

void failWritesUnder(const std::filesystem::path& folder, bool readOnly) {
  FailingWrites& f = failing();
  std::lock_guard lock(f.mutex);
  f.readOnly = readOnly;
  f.folder = folder.lexically_normal();
  if (!f.folder.empty() && !f.folder.has_filename()) f.folder = f.folder.parent_path();
}

bool removeFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!refusedByDisk(path.lexically_normal(), true)) std::filesystem::remove(path, ec);
  return !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  if (path.empty() || !path.has_filename()) return false;
  if (refusedByDisk(path.lexically_normal())) {
    errno = ENOSPC;
    return false;
  }
  std::filesystem::path folder = path.parent_path();
  // mkstemp gives a unique name, so two writers of the same file never share a temporary.
  std::string name = path.filename().string();
  name.insert(0, 1, '.');
  name.append(".tmp-XXXXXX");
  std::string temp = (folder / name).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok && (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST)) {
    // A folder in the file's place (a damaged home) would refuse every later write: it goes.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    ok = ::rename(temp.c_str(), path.c_str()) == 0;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename is durable only once the folder's entry is on disk; the new content is already
  // in place, so a failure here is not reported as a failed write.
  syncFolder(folder);
  return true;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
  // Not blocking: a pipe in a file's place would otherwise wait for a writer forever.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

bool makeCacheFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  if (std::filesystem::symlink_status(folder, ec).type() != std::filesystem::file_type::not_found)
    std::filesystem::remove(folder, ec);
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace fnd
