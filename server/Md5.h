#pragma once

#include <string>
#include <string_view>

namespace bexo::server {

// Lowercase hex MD5 of the bytes of `text`.
std::string md5Hex(std::string_view text);

}  // namespace bexo::server
