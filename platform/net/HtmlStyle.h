#pragma once
// The `style` attribute of an element, as the reader takes it (internal to net; what it reads is
// listed in HtmlDocument.h under Styles).
#include <cstdint>
#include <optional>
#include <string_view>

namespace net::html {

// What a `style` attribute says, of the declarations the view knows.
struct CssStyle {
  std::optional<std::uint32_t> color, background;
  std::optional<bool> centered;
  double fontSize = 0, cornerRadius = 0, padding = 0;
};

CssStyle parseStyleAttribute(std::string_view text);

}  // namespace net::html
