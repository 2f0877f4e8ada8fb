/*
 * Text helpers for the server's requests and pages: percent decoding and encoding, query and form
 * parsing built on that decoding, HTML escaping, hex output, random values from OpenSSL's
 * RAND_bytes, and UTF-8 checks and counts. Each function stands alone and keeps no state between
 * calls. The random ones throw std::runtime_error when RAND_bytes reports a failure.
 */
#include "Text.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace bexo::server {

namespace {

// The value of one hex digit in either case, or -1 for any other character, which percentDecode
// takes as no escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the "%". With "%4" at the end, or a non-hex digit as in
    // "%4G", the "%" is copied as it is and the loop goes on with the next character.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]);
      int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // For example "%2F" gives 2 * 16 + 15 = 47, a "/". Adding two to i, plus the loop's own
        // step, lands just past the escape.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

Params parseQuery(std::string_view query) {
  Params params;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    // Without another "&" the rest is the last pair, and the loop ends after it.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Runs of "&", as in "a=1&&b", leave empty pairs, which are skipped.
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    std::string key = percentDecode(pair.substr(0, eq));
    // A pair such as "=x" has an empty key after decoding and is dropped.
    if (key.empty()) continue;
    std::string value = eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1));
    // operator[] overwrites, so a key seen twice keeps the value of its last pair.
    params[std::move(key)] = std::move(value);
  }
  return params;
}

Params parseFormBody(std::string_view body) {
  std::string text(body);
  // Plus signs become blanks before decoding, so an escaped "%2B" still decodes to a literal plus.
  std::replace(text.begin(), text.end(), '+', ' ');
  return parseQuery(text);
}

std::string percentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reserved for the worst case, where every byte becomes three characters.
  out.reserve(text.size() * 3);
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~';
    if (keep) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // The high and low four bits pick the two digits, so a blank (0x20) becomes "%20".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string toHex(const unsigned char* bytes, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  // Each byte gives two characters, high four bits first, so the byte 0xA5 becomes "a5".
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = kHex[bytes[i] >> 4];
    out[2 * i + 1] = kHex[bytes[i] & 0x0F];
  }
  return out;
}

std::string lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change, so bytes of UTF-8 sequences pass through as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) throw std::runtime_error("RAND_bytes failed");
  return toHex(buf.data(), buf.size());
}

std::string randomText(std::size_t length, std::string_view alphabet) {
  std::vector<unsigned char> buf(length);
  if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) throw std::runtime_error("RAND_bytes failed");
  std::string out;
  out.reserve(length);
  // Each random byte picks a character by its remainder modulo the alphabet's size.
  for (unsigned char b : buf) out.push_back(alphabet[b % alphabet.size()]);
  return out;
}

std::uint64_t randomBelow(std::uint64_t bound) {
  if (bound == 0) return 0;
  // Draws past the last whole multiple of `bound` are thrown back, so every number is as likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  std::uint64_t draw = 0;
  do {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof draw) != 1) {
      throw std::runtime_error("RAND_bytes failed");
    }
  } while (draw >= limit);
  // With bound 10, UINT64_MAX % 10 is 5. The limit is then UINT64_MAX - 5, and the accepted draws
  // come to a whole multiple of ten.
  return draw % bound;
}

bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string validUtf8(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0, lowest = 0;
    if (lead < 0x80) {
      out.push_back(text[i++]);
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07, lowest = 0x10000;
    }
    std::size_t taken = 1;
    // Continuation bytes are gathered only while they have the form 10xxxxxx and the text lasts. A
    // sequence cut short stops with taken below length.
    while (length != 0 && taken < length && i + taken < text.size() &&
           (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80) {
      code = code << 6 | (static_cast<unsigned char>(text[i + taken]) & 0x3F);
      ++taken;
    }
    // The lowest value for each length rejects overlong forms, such as E0 80 80 for U+0000. The
    // upper bound rejects F4 90 and above, and D800 to DFFF are surrogates.
    bool valid = length != 0 && taken == length && code >= lowest && code <= 0x10FFFF &&
                 (code < 0xD800 || code > 0xDFFF);
    if (valid) {
      out.append(text.substr(i, length));
    } else {
      out.append(kReplacement);
    }
    // Advancing by taken rather than length resumes at the byte that broke a sequence, so C3 28
    // becomes U+FFFD followed by "(".
    i += taken;
  }
  return out;
}

std::size_t utf8Length(std::string_view text) {
  std::size_t count = 0;
  // Each byte that is not of the form 10xxxxxx starts a code point, so only those bytes are
  // counted.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    // A four-byte lead (F0 or above) stands for a code point past U+FFFF, which takes two UTF-16
    // units.
    if ((b & 0xC0) != 0x80) count += b >= 0xF0 ? 2 : 1;
  }
  return count;
}

std::string trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // The ideographic space (U+3000) a Chinese keyboard types is blank too.
  static constexpr std::string_view kWide = "\xE3\x80\x80";
  while (text.substr(0, kWide.size()) == kWide) text.remove_prefix(kWide.size());
  while (text.size() >= kWide.size() && text.substr(text.size() - kWide.size()) == kWide) text.remove_suffix(kWide.size());
  // Once the wide spaces are gone, an ASCII blank can sit at an end again, as with a space, an
  // ideographic space and then another space. The call repeats until neither kind is left at
  // either end.
  if (!text.empty() && (blank(text.front()) || blank(text.back()))) return trimmed(text);
  return std::string(text);
}

bool hasControlCharacters(std::string_view text, bool multiLine) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // In a box of several lines only the line feed and the tab pass; a carriage return still
    // counts as a control character.
    if (multiLine && (c == '\n' || c == '\t')) continue;
    if (c < 0x20 || c == 0x7F) return true;
    // U+0080-U+009F are C2 80-C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace bexo::server
