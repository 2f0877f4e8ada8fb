/*
 * Locates, reads and writes the services' state files under <home>/System. The JSON helpers go
 * through the byte helpers.
 */
#include "services/StateFile.h"

#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"

#include <nlohmann/json.hpp>

#include <system_error>

namespace svc::detail {

namespace fs = std::filesystem;

fs::path stateFile(std::string_view name) {
  fs::path dir = fnd::Paths::home() / "System";
  std::error_code ec;
  // A failure to create the folder is ignored here. The path is returned anyway, and a later read
  // or write of it fails instead.
  fs::create_directories(dir, ec);
  return dir / std::string(name);
}

std::optional<std::string> readFileBytes(const fs::path& path) { return fnd::readFile(path); }

bool writeFileBytes(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (fnd::writeFileAtomically(path, bytes)) return true;
  fnd::logf("svc: cannot write %s", path.c_str());
  return false;
}

std::optional<fnd::Json> readJsonFile(const fs::path& path) {
  auto bytes = readFileBytes(path);
  if (!bytes) return std::nullopt;
  auto json = fnd::parseJson(*bytes);
  // A missing file gives nullopt without a log line. A file that exists but does not parse is
  // logged and also gives nullopt.
  if (!json) fnd::logf("svc: ignoring unreadable %s", path.c_str());
  return json;
}

bool writeJsonFile(const fs::path& path, const fnd::Json& value) {
  // Invalid UTF-8 in strings is replaced rather than thrown, so dumping the value cannot throw on
  // such text.
  return writeFileBytes(path, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace svc::detail
