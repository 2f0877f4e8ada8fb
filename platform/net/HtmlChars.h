#pragma once
// Byte-level helpers the HTML reading files share (internal to net): HTML's ASCII blanks and
// letters, ASCII case folding, and cutting UTF-8 text short.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace net::html {

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
inline bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAlnum(char c) { return isAlpha(c) || (c >= '0' && c <= '9'); }
inline char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `prefix` (lower case) at `at` in `s`, whatever the case of `s`.
inline bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view prefix) {
  if (s.size() - std::min(at, s.size()) < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lowerChar(s[at + i]) != prefix[i]) return false;
  return true;
}

// The longest prefix of `text` of at most `max` bytes that does not end inside a UTF-8 sequence.
inline std::string_view cutUtf8(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace net::html
