#pragma once
// A page's bytes as text: the charset they are in, and their conversion to UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace net {

// The most of a page that is read, before and after conversion.
inline constexpr std::size_t kMaxHtmlBytes = 2u << 20;  // 2 MiB

// The page's bytes as UTF-8: the charset a byte-order mark gives, else the one named by the
// response (Content-Type), else a <meta charset> near the top, else UTF-8. Ill-formed text becomes
// U+FFFD; only the first kMaxHtmlBytes of input are read.
std::string htmlTextFromBytes(std::string_view bytes, std::string_view charset = {});
// The charset parameter of a Content-Type value, lower case ("" when none).
std::string charsetFromContentType(std::string_view contentType);

}  // namespace net
