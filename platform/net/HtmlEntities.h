#pragma once
// HTML's character references, as the tokenizer decodes them in text and attribute values.
#include <string>
#include <string_view>

namespace net {

// Replaces character references (&amp; &#20013; &#x4e2d; and the common named ones) with UTF-8.
// In attribute values a reference must end with ";" (so "?a=1&copy=2" stays as it is); in text a
// few legacy names (amp, lt, gt, quot, nbsp) also count without it. Unknown names stay as written;
// code points that cannot stand in text become U+FFFD.
std::string decodeHtmlEntities(std::string_view text, bool inAttribute = false);

}  // namespace net
