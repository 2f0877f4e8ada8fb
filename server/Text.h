// Text escaping of the stand-in server. Deliberately its own code: the server checks
// the app's signature with an independent implementation.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace bexo::server {

using Params = std::map<std::string, std::string>;

// Decodes %XX escapes. A "+" stays a plus (the app escapes a space as %20 and sends a
// literal plus as "+"). A "%" not followed by two hex digits is kept as it is.
std::string percentDecode(std::string_view text);

// Splits a raw query text ("a=1&b=%20") into decoded pairs. Empty keys are skipped;
// a key without "=" gets the empty value; a repeated key keeps its last value.
Params parseQuery(std::string_view query);

// The same for a form's application/x-www-form-urlencoded body, where a "+" is a blank.
Params parseFormBody(std::string_view body);

// Escapes every byte except A-Z a-z 0-9 - . _ ~ as %XX with upper-case hex digits.
std::string percentEncode(std::string_view text);

// Escapes & < > " ' for HTML text and attribute values.
std::string htmlEscape(std::string_view text);

std::string toHex(const unsigned char* bytes, std::size_t size);
std::string lowercase(std::string_view text);

// Random bytes from the system's generator, as lowercase hex.
std::string randomHex(std::size_t bytes);

// A random text of `length` characters drawn from `alphabet`.
std::string randomText(std::size_t length, std::string_view alphabet);

// A number drawn evenly from [0, bound) by the system's generator; 0 when bound is 0.
std::uint64_t randomBelow(std::uint64_t bound);

bool isDigits(std::string_view text);

// The text with each invalid UTF-8 sequence (stray or missing continuation bytes, overlong forms,
// surrogates, code points past U+10FFFF) replaced by U+FFFD, so stored user text is always valid.
std::string validUtf8(std::string_view text);

// The number of code points of valid UTF-8 text.
std::size_t utf8Length(std::string_view text);

// The number of UTF-16 units of valid UTF-8 text (a character past U+FFFF counts two), as the
// app counts the length of a field.
std::size_t utf16Length(std::string_view text);

// Whether the text holds a control character a user's text may not: U+0000-U+001F, U+007F or
// U+0080-U+009F, except a line break and a tab in the text of a box of several lines.
bool hasControlCharacters(std::string_view text, bool multiLine);

// The text without leading and trailing blanks (space, tab, line breaks, the ideographic space).
std::string trimmed(std::string_view text);

}  // namespace bexo::server
