#pragma once
// A fresh, empty app home for one test: Documents, Caches and the user defaults all live in it,
// and it is removed afterwards. Header-only so each test binary resolves the platform calls.
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"

#include <unistd.h>

#include <filesystem>
#include <string>

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bexo-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary home");
    path_ = pattern;
    fnd::Paths::setHome(path_);
    fnd::UserDefaults::resetStandard();
  }
  ~TempHome() {
    fnd::UserDefaults::resetStandard();
    fnd::Paths::setHome({});
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
