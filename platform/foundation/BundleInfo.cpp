/*
 * Reads Info.plist from the resource folder on every call and walks a dotted key path through
 * nested objects, one segment per dot.
 */
#include "foundation/BundleInfo.h"

#include "foundation/Paths.h"
#include "foundation/PropertyList.h"

#include <nlohmann/json.hpp>

namespace fnd {

std::optional<Json> bundleInfo() {
  auto info = readPropertyList(Paths::resources() / "Info.plist");
  if (!info || !info->is_object()) return std::nullopt;
  return info;
}

std::optional<Json> bundleInfoValue(std::string_view keyPath) {
  auto info = bundleInfo();
  if (!info) return std::nullopt;
  const Json* node = &*info;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = keyPath.find('.', start);
    // When no dot remains, dot is npos and substr takes the rest of the path. For "a.b", the first
    // pass takes "a" from 0 and the second takes "b" from 2. An empty path or an empty segment, as
    // in "a..b", looks up the key "".
    const std::string_view key = keyPath.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (!node->is_object()) return std::nullopt;
    auto it = node->find(std::string(key));
    if (it == node->end()) return std::nullopt;
    node = &*it;
    if (dot == std::string_view::npos) return *node;
    start = dot + 1;
  }
}

}  // namespace fnd
