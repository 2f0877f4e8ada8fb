/*
 * Resolves the app's directories. The home is the path given to setHome (read and written under a
 * mutex), else BEXO_HOME, else .local/share/bexo under the user's home. Documents and Caches are
 * derived from the home on every call and created when missing, while resources() only returns a
 * path.
 */
#include "foundation/Paths.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <unistd.h>

#ifndef BEXO_RESOURCE_DIR
#define BEXO_RESOURCE_DIR "Resources"
#endif

namespace fnd::Paths {

namespace fs = std::filesystem;

namespace {

std::mutex& homeMutex() {
  static std::mutex m;
  return m;
}

std::optional<fs::path>& explicitHome() {
  static std::optional<fs::path> home;
  return home;
}

// An empty variable counts as unset.
const char* nonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

fs::path userHome() {
  if (const char* h = nonEmptyEnv("HOME")) return h;
  // Without HOME, the password entry's directory is used, and failing that the temporary
  // directory.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return fs::temp_directory_path();
}

// Failure to create is left to whoever then writes there: they report it.
fs::path ensured(fs::path dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

}  // namespace

void setHome(const fs::path& home) {
  if (home.empty()) {
    std::lock_guard lock(homeMutex());
    explicitHome().reset();
    return;
  }
  std::error_code ec;
  // Made absolute so a later change of working directory does not move the home; if that fails,
  // the path is kept as given.
  fs::path absolute = fs::absolute(home, ec);
  std::lock_guard lock(homeMutex());
  explicitHome() = ensured(ec ? home : absolute);
}

fs::path home() {
  {
    std::lock_guard lock(homeMutex());
    // The lock covers only the explicit home; the environment lookup and directory creation run
    // outside it.
    if (explicitHome()) return *explicitHome();
  }
  if (const char* env = nonEmptyEnv("BEXO_HOME")) return ensured(env);
  return ensured(userHome() / ".local" / "share" / "bexo");
}

fs::path documents() { return ensured(home() / "Documents"); }

fs::path caches() { return ensured(home() / "Caches"); }

fs::path resources() {
  if (const char* env = nonEmptyEnv("BEXO_RESOURCES")) return env;
  return BEXO_RESOURCE_DIR;
}

}  // namespace fnd::Paths
