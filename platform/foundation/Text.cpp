/*
 * Provides ASCII case helpers, MD5 through OpenSSL, percent-escaping, UTF-8/UTF-16 conversion and
 * offsets, grapheme-safe truncation and control-character filtering. Nearly every UTF-8 walk goes
 * through nextCodePoint, which treats each ill-formed maximal subpart as one U+FFFD. Because they
 * share it, sanitizeUtf8, utf8ToUtf16, utf16Length and the offset functions agree on how many
 * units bad bytes take. Grapheme boundaries come from ICU's character break iterator, with a
 * per-character fallback when it cannot be opened.
 */
#include "foundation/Text.h"

#include <openssl/evp.h>
#include <unicode/ubrk.h>

#include <cstdint>

namespace fnd {

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool asciiEqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at `i` and advances past it. An ill-formed sequence gives -1 and advances
// past its maximal subpart (at least one byte), so callers treat it as one U+FFFD.
int32_t nextCodePoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // Lead bytes 80–C1 and F5–FF reach the final else and fail after consuming one byte.
  const unsigned c = byte(i++);
  if (c < 0x80) return static_cast<int32_t>(c);
  int need;
  uint32_t cp;
  unsigned lo = 0x80, hi = 0xBF;  // allowed range of the next byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;       // no overlong forms
    else if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;       // no overlong forms
    else if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  // A bad continuation byte is not consumed, so it starts the next character. Example: E2 82 41
  // gives -1 after E2 82, then 'A'.
  for (int k = 0; k < need; ++k) {
    if (i >= s.size()) return -1;
    const unsigned b = byte(i);
    if (b < lo || b > hi) return -1;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return static_cast<int32_t>(cp);
}

// A failed decode (-1) counts as one unit, the same as the U+FFFD that replaces it.
std::size_t unitsOf(int32_t cp) { return cp > 0xFFFF ? 2 : 1; }


// Built at compile time. ASCII letters and digits are always kept, plus the extra characters;
// every other byte is escaped.
struct AllowedTable {
  bool keep[256] = {};
  constexpr explicit AllowedTable(std::string_view extra) {
    for (int c = 'A'; c <= 'Z'; ++c) keep[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) keep[c] = true;
    for (int c = '0'; c <= '9'; ++c) keep[c] = true;
    for (char c : extra) keep[static_cast<unsigned char>(c)] = true;
  }
};

constexpr AllowedTable kSignature("-._~");
constexpr AllowedTable kQueryComponent("-._~/?");
constexpr AllowedTable kUrl("!$&'()*+,-./:;=?@_~");
constexpr AllowedTable kUrlParameter("!$'()*+,-./:;?@_~");

const AllowedTable& tableFor(UrlAllowed allowed) {
  switch (allowed) {
    case UrlAllowed::Signature: return kSignature;
    case UrlAllowed::QueryComponent: return kQueryComponent;
    case UrlAllowed::Url: return kUrl;
    case UrlAllowed::UrlParameter: return kUrlParameter;
  }
  // Reached only for a value outside the enumerators. It falls back to the signature set, which is
  // contained in every other set.
  return kSignature;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Callers pass Unicode scalar values; the four-byte form covers values up to U+10FFFF.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// ---- MD5 ----

Md5Digest md5(std::string_view bytes) {
  Md5Digest digest{};
  unsigned int size = 0;
  // EVP_Digest only fails on allocation failure; the zero digest is then as good as any answer.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr);
  return digest;
}

std::string md5Hex(std::string_view bytes, bool upper) {
  const Md5Digest d = md5(bytes);
  const char* hex = upper ? kHexUpper : kHexLower;
  // The 16 digest bytes give 32 hex digits, high nibble first.
  std::string out(32, '0');
  for (std::size_t i = 0; i < d.size(); ++i) {
    out[2 * i] = hex[d[i] >> 4];
    out[2 * i + 1] = hex[d[i] & 0x0F];
  }
  return out;
}

// ---- Percent-escaping ----

std::string percentEncode(std::string_view text, UrlAllowed allowed) {
  const AllowedTable& table = tableFor(allowed);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (table.keep[b]) {
      out += ch;
    } else {
      out += '%';
      out += kHexUpper[b >> 4];
      out += kHexUpper[b & 0x0F];
    }
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view text, bool plusAsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Two hex digits must follow '%'. Example: "a%2" has size 3, and at i=1, i+2=3 reaches the
      // end, so the result is none.
      if (i + 2 >= text.size()) return std::nullopt;  // cut short
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // Any byte value can come out here, so "%FF" decodes but then fails the UTF-8 check below.
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plusAsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}

// ---- UTF-8 and UTF-16 ----

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (nextCodePoint(text, i) < 0) return false;
  }
  return true;
}

std::string sanitizeUtf8(std::string_view text) {
  // Well-formed input is returned as an unchanged copy.
  if (isValidUtf8(text)) return std::string(text);
  std::string out;
  // The extra room is for replacements: one bad byte becomes three bytes of U+FFFD.
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const int32_t cp = nextCodePoint(text, i);
    if (cp < 0) appendUtf8(out, kReplacement);
    else out.append(text.substr(start, i - start));
  }
  return out;
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) units += unitsOf(nextCodePoint(utf8, i));
  return units;
}

// Takes and returns UTF-16 offsets. An offset at or past the end returns the text's length in
// units.
std::size_t graphemeStartAtOrBefore(std::string_view utf8, std::size_t utf16Offset) {
  const std::u16string units = utf8ToUtf16(utf8);
  if (utf16Offset >= units.size()) return units.size();
  std::size_t start = 0;
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* clusters =
      ubrk_open(UBRK_CHARACTER, "", units.data(), static_cast<int32_t>(units.size()), &status);
  if (U_SUCCESS(status)) {
    // Walked from the start: asked from inside a surrogate pair, ubrk_preceding snaps back first.
    for (int32_t at = ubrk_first(clusters); at != UBRK_DONE && static_cast<std::size_t>(at) <= utf16Offset;
         at = ubrk_next(clusters))
      start = static_cast<std::size_t>(at);
  } else {
    // Without the break rules, at least no character is split.
    for (std::size_t i = 0, u = 0; i < utf8.size();) {
      u += unitsOf(nextCodePoint(utf8, i));
      if (u > utf16Offset) break;
      start = u;
    }
  }
  ubrk_close(clusters);
  return start;
}

// Cuts at the last grapheme boundary at or before maxUnits. Example: "a😀" with max 2 has
// boundaries 0, 1 and 3, so the cut is at 1 and the result is "a". Ill-formed bytes before the cut
// are kept as they are.
std::string truncateUtf16(std::string_view utf8, std::size_t maxUnits) {
  if (utf16Length(utf8) <= maxUnits) return std::string(utf8);
  return std::string(utf8.substr(0, utf8OffsetFromUtf16(utf8, graphemeStartAtOrBefore(utf8, maxUnits))));
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // The unit count never exceeds the byte count, so this reserve is enough.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    int32_t cp = nextCodePoint(utf8, i);
    if (cp < 0) cp = kReplacement;
    // Example: U+1F600 minus 0x10000 is 0xF600, giving the units D83D and DE00.
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// A surrogate without its partner becomes U+FFFD. Three bytes per unit is the most any unit needs.
std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char32_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

// Counts the units of characters that end at or before byteOffset, so an offset inside a character
// rounds down to its start. Example: in "é!", byte offset 1 gives 0.
std::size_t utf16OffsetFromUtf8(std::string_view utf8, std::size_t byteOffset) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const int32_t cp = nextCodePoint(utf8, i);
    if (i > byteOffset) break;
    units += unitsOf(cp);
  }
  return units;
}

// An offset inside a surrogate pair maps to its character's start. Example: in "a😀", offset 2
// gives byte 1. Offsets past the end give utf8.size().
std::size_t utf8OffsetFromUtf16(std::string_view utf8, std::size_t utf16Offset) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    units += unitsOf(nextCodePoint(utf8, i));
    if (units > utf16Offset) return start;
  }
  return utf8.size();
}

// ---- What users type ----

bool isControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Ill-formed bytes are copied unchanged. With keepNewlines, CR and CRLF each become one '\n'.
// Every other control character, tab included, is dropped.
std::string withoutControlCharacters(std::string_view utf8, bool keepNewlines) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const int32_t cp = nextCodePoint(utf8, i);
    if (cp < 0 || !isControlCharacter(static_cast<char32_t>(cp))) {
      out.append(utf8.substr(start, i - start));
    } else if (keepNewlines && cp == '\n') {
      out += '\n';
    } else if (keepNewlines && cp == '\r') {
      out += '\n';
      if (i < utf8.size() && utf8[i] == '\n') ++i;
    }
  }
  return out;
}

}  // namespace fnd
