#pragma once
// Pieces of a message or notice time as the server writes it, digits "yyyyMMddHHmm". A shorter
// text shows what it has, never more: the pieces are joined as far as they go.
#include <initializer_list>
#include <string>
#include <string_view>

namespace QVTimeDigits {

// Characters [from, from + count) of `t`, counted in UTF-16 units; what lies past the end is not there.
std::string cut(const std::u16string& t, std::size_t from, std::size_t count);

// The pieces joined by `separator`, up to the first empty one.
std::string joined(std::initializer_list<std::string> pieces, const char* separator);

// "HH:mm" from the digits after the day.
std::string clock(const std::u16string& t);

}  // namespace QVTimeDigits
