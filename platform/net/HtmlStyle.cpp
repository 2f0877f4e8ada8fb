/*
 * Reads an inline style attribute into a `CssStyle`. Declarations are split on ';' and name and
 * value on the first ':', both trimmed and lower-cased. Only #rgb and #rrggbb colors, center or
 * left alignment, and pixel values for font size, corner radius and padding are kept, and a later
 * declaration overrides an earlier one.
 */
#include "net/HtmlStyle.h"

#include "foundation/Text.h"
#include "net/HtmlChars.h"

#include <cstdlib>
#include <string>

namespace net::html {

namespace {

std::string_view trimCss(std::string_view v) {
  while (!v.empty() && isSpace(v.front())) v.remove_prefix(1);
  while (!v.empty() && isSpace(v.back())) v.remove_suffix(1);
  return v;
}

// Short form repeats each digit: "#f0a" gives 15*17, 0, 10*17, so 0xFF00AA; the six-digit form
// shifts 4 bits per digit.
std::optional<std::uint32_t> cssColor(std::string_view v) {
  if (v.size() != 4 && v.size() != 7) return std::nullopt;
  if (v[0] != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  for (char c : v.substr(1)) {
    int d = c >= '0' && c <= '9' ? c - '0' : lowerChar(c) >= 'a' && lowerChar(c) <= 'f' ? lowerChar(c) - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    rgb = rgb << (v.size() == 4 ? 8 : 4) | static_cast<std::uint32_t>(v.size() == 4 ? d * 17 : d);
  }
  return rgb;
}

// "12px", "12.5px" or a bare 0; anything else (em, %, several values) is not read.
std::optional<double> cssPixels(std::string_view v) {
  if (v == "0") return 0.0;
  if (v.size() < 3 || v.substr(v.size() - 2) != "px") return std::nullopt;
  std::string number(v.substr(0, v.size() - 2));
  char* end = nullptr;
  double n = std::strtod(number.c_str(), &end);
  // The whole number must parse, and 0 to 200 is the only range kept; the negated test also turns
  // away NaN.
  if (end != number.c_str() + number.size() || !(n >= 0 && n <= 200)) return std::nullopt;
  return n;
}

}  // namespace

CssStyle parseStyleAttribute(std::string_view text) {
  CssStyle out;
  while (!text.empty()) {
    std::size_t semi = text.find(';');
    std::string_view decl = text.substr(0, semi);
    // The last declaration may lack a ';', so the rest of the text is emptied.
    text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
    std::size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = fnd::asciiLower(trimCss(decl.substr(0, colon)));
    std::string value = fnd::asciiLower(trimCss(decl.substr(colon + 1)));
    // Unreadable values leave a field unset. Alignments other than center or left leave `centered`
    // unset, and a font size of 0 is ignored.
    if (name == "color") {
      if (auto c = cssColor(value)) out.color = c;
    } else if (name == "background-color" || name == "background") {
      if (auto c = cssColor(value)) out.background = c;
    } else if (name == "text-align") {
      if (value == "center" || value == "left") out.centered = value == "center";
    } else if (name == "font-size") {
      if (auto n = cssPixels(value); n && *n > 0) out.fontSize = *n;
    } else if (name == "border-radius") {
      if (auto n = cssPixels(value)) out.cornerRadius = *n;
    } else if (name == "padding") {
      if (auto n = cssPixels(value)) out.padding = *n;
    }
  }
  return out;
}

}  // namespace net::html
