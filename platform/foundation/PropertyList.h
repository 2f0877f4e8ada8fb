#pragma once
// XML property lists (the bundle's tables, such as the emoticon list "face.plist") read into JSON:
// <dict> → object, <array> → array, <string>/<key> → text, <integer> → integer, <real> → number,
// <true/>/<false/> → booleans. Dates and data are not supported.
//
// Our own small XML reader: the XML declaration, a DOCTYPE, comments, processing instructions,
// CDATA sections, the five named entities and numeric character references. Anything malformed
// or unsupported (an unknown element or entity, a key without a value, stray text, unbalanced
// tags, nesting deeper than 256 levels) gives none.
#include "foundation/Json.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace fnd {

std::optional<Json> parsePropertyList(std::string_view xml);
// None also when the file cannot be read.
std::optional<Json> readPropertyList(const std::filesystem::path& path);

}  // namespace fnd
