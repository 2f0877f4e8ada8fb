#pragma once
// The bundle's information property list, "Info.plist" in the resource folder (see Paths.h),
// read as JSON and looked up by a dotted key path ("CFBundleIcons.CFBundlePrimaryIcon.CFBundleIconFiles").
#include "foundation/Json.h"

#include <optional>
#include <string_view>

namespace fnd {

// The whole list; none when the file is missing or malformed. Read again on every call, so a
// test's bundle folder is seen at once.
std::optional<Json> bundleInfo();

// The value at `keyPath`, each dot-separated step a key of a dictionary; none when the list is
// missing, a step is absent or a step before the last is no dictionary.
std::optional<Json> bundleInfoValue(std::string_view keyPath);

}  // namespace fnd
