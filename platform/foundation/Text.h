#pragma once
// Byte and text helpers: MD5 digests, URL percent-escaping, and the UTF-8 / UTF-16 conversions that
// text measured in UTF-16 units (input limits, regex ranges, attributed text) needs.
//
// Ill-formed UTF-8 never crashes anything here. Where text is decoded, each maximal ill-formed
// subsequence (the Unicode recommendation, as ICU applies it) stands for one U+FFFD, which is one
// UTF-16 unit; helpers that return a piece of their input (truncateUtf16) keep its bytes as they were.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

// ---- ASCII ----

// A-Z made a-z, every other byte kept: for protocol text (schemes, hosts, header values, tag and
// attribute names, charset labels), never for what a user wrote.
std::string asciiLower(std::string_view s);
// Equal but for the case of A-Z (header names, schemes, tags): never for what a user wrote.
bool asciiEqualsIgnoringCase(std::string_view a, std::string_view b);

// ---- MD5 ----

using Md5Digest = std::array<unsigned char, 16>;

Md5Digest md5(std::string_view bytes);
// 32 hexadecimal digits of the digest, lower case unless `upper`.
std::string md5Hex(std::string_view bytes, bool upper = false);

// ---- Percent-escaping ----

// Which characters stay as they are; every other byte becomes "%" and two upper-case hex digits.
enum class UrlAllowed {
  // A-Z a-z 0-9 - . _ ~ (the request signature's escaping).
  Signature,
  // Signature's set plus "/" and "?" (the HTTP client's encoding of query keys and values).
  QueryComponent,
  // A-Z a-z 0-9 and ! $ & ' ( ) * + , - . / : ; = ? @ _ ~ : the set for escaping a whole URL text
  // built from raw parameter text. "%", "#", "[" and "]" are escaped, so a "%" or "#" inside a
  // value survives the trip instead of being read as an escape or as the start of a fragment.
  Url,
  // Url's set without "&" and "=": one key or value of such a URL, so that neither can split
  // the parameters.
  UrlParameter,
};

// Appends the UTF-8 bytes of one code point (the caller passes a valid one).
void appendUtf8(std::string& out, char32_t codePoint);

// Escapes the UTF-8 bytes of `text` (a space becomes "%20"). Works byte by byte, so ill-formed
// UTF-8 comes out as the escapes of its bytes.
std::string percentEncode(std::string_view text, UrlAllowed allowed);

// Undoes percent-escaping. None when an escape is bad or cut short ("%", "%4", "%G1") or when the
// decoded bytes are not valid UTF-8. With `plusAsSpace` (form encoding) "+" reads as a space,
// otherwise it stays "+".
std::optional<std::string> percentDecode(std::string_view text, bool plusAsSpace = false);

// ---- UTF-8 and UTF-16 ----

bool isValidUtf8(std::string_view text);
// The text with each ill-formed subsequence replaced by U+FFFD; valid text comes back unchanged.
std::string sanitizeUtf8(std::string_view text);

// Number of UTF-16 units of the text (== utf8ToUtf16(text).size()).
std::size_t utf16Length(std::string_view utf8);
// The longest prefix of `utf8` of at most `maxUnits` UTF-16 units that ends between two
// characters as the user sees them (grapheme clusters): a base letter keeps its accents, and an
// emoji sequence ("👍🏽", a flag, a family joined by U+200D) is kept or dropped whole. An
// ill-formed subsequence counts as one unit and is kept or dropped whole.
std::string truncateUtf16(std::string_view utf8, std::size_t maxUnits);
// The UTF-16 offset where the grapheme cluster holding unit `utf16Offset` starts (the length of the
// text for an offset at or past its end).
std::size_t graphemeStartAtOrBefore(std::string_view utf8, std::size_t utf16Offset);

std::u16string utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

// Offset conversions within one UTF-8 text. An offset that falls inside a character (inside a
// UTF-8 sequence, or between the two halves of a surrogate pair) rounds down to that character's
// start; an offset past the end gives the end.
std::size_t utf16OffsetFromUtf8(std::string_view utf8, std::size_t byteOffset);
std::size_t utf8OffsetFromUtf16(std::string_view utf8, std::size_t utf16Offset);

// ---- What users type ----

// U+0000-U+001F, U+007F and U+0080-U+009F.
bool isControlCharacter(char32_t codePoint);
// The text with its control characters dropped. With `keepNewlines` (a box of several lines) a
// line break stays, as "\n" ("\r\n" and a lone "\r" become "\n"); a tab goes like the rest.
// Ill-formed bytes are kept as they are.
std::string withoutControlCharacters(std::string_view utf8, bool keepNewlines);

}  // namespace fnd
