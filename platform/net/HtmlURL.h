#pragma once
// Addresses in a page: links, images and form actions resolved against the page's address.
#include <optional>
#include <string>
#include <string_view>

namespace net {

// `reference` resolved against the absolute URL `base` (RFC 3986): "a.html", "../x", "/p?q",
// "//host/p", "?q", "#f" and absolute URLs with any scheme. Blanks around the reference are
// dropped, and spaces, control characters and non-ASCII bytes are percent-escaped. None when
// nothing sensible comes out (an empty base for a relative reference).
std::optional<std::string> resolveURL(std::string_view base, std::string_view reference);
// The URL without its "#fragment".
std::string_view urlWithoutFragment(std::string_view url);
// Lower-case scheme of a URL ("" when it has none).
std::string urlScheme(std::string_view url);

}  // namespace net
