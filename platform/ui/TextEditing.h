#pragma once
// Small UTF-8 / UTF-16 steps shared by the text inputs (TextField, TextView). Header-only.
#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/Text.h"
#include "ui/KeyInput.h"

namespace ui::textedit {

inline bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// UTF-16 offset where the character that ends at UTF-16 offset `at` starts. Deleting backward
// takes a whole character as the user sees it: an accented letter, an emoji sequence ("👍🏽", a
// flag, a family), an attachment.
inline std::size_t previousCharStart(const std::string& s, std::size_t at) {
  return at == 0 ? 0 : fnd::graphemeStartAtOrBefore(s, at - 1);
}

// Byte offset just past the character that starts at byte `b`.
inline std::size_t nextCharByte(const std::string& s, std::size_t b) {
  if (b >= s.size()) return s.size();
  ++b;
  while (b < s.size() && isContinuation(s[b])) ++b;
  return b;
}

// Number of characters (code points) in the first `utf16` units.
inline std::size_t codePointsBefore(const std::string& s, std::size_t utf16) {
  std::size_t end = fnd::utf8OffsetFromUtf16(s, utf16), n = 0;
  for (std::size_t i = 0; i < end; ++i)
    if (!isContinuation(s[i])) ++n;
  return n;
}

// UTF-16 offset of the n-th character (the end when there are fewer).
inline std::size_t utf16OfCodePoint(const std::string& s, std::size_t n) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!isContinuation(s[i])) {
      if (seen == n) return fnd::utf16OffsetFromUtf8(s, i);
      ++seen;
    }
  return fnd::utf16Length(s);
}

// What of `text` a keyboard of the type could have typed: the number pads type ASCII digits, the
// decimal pad a point too, the phone pad a plus; the other keyboards type anything.
inline std::string typableOn(KeyboardType type, std::string_view text) {
  const char* extra = type == KeyboardType::NumberPad    ? ""
                      : type == KeyboardType::DecimalPad ? "."
                      : type == KeyboardType::PhonePad   ? "+"
                                                         : nullptr;
  if (!extra) return std::string(text);
  std::string out;
  for (char c : text)
    if ((c >= '0' && c <= '9') || (c != 0 && std::string_view(extra).find(c) != std::string_view::npos)) out += c;
  return out;
}

}  // namespace ui::textedit
