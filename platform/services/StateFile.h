#pragma once
// Internal to services: the small JSON files in which the device services keep their state under
// the home's "System" folder, the way the phone keeps it outside the app's own files.
#include "foundation/Json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace svc::detail {

// <home>/System/<name>; the folder is created on demand.
std::filesystem::path stateFile(std::string_view name);

// The file's JSON; none when it is missing, unreadable, torn or not JSON.
std::optional<fnd::Json> readJsonFile(const std::filesystem::path& path);
// Writes atomically (temporary file, flush, rename): a reader sees the old or the new file whole.
bool writeJsonFile(const std::filesystem::path& path, const fnd::Json& value);

// Whole-file helpers for binary data (photos); same atomic write.
std::optional<std::string> readFileBytes(const std::filesystem::path& path);
bool writeFileBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace svc::detail
