#pragma once
// Links the discovery screens open. Escaping keeps what is already escaped, so a link escaped by
// its opener and again by the web page reaches the server as meant, and a raw address still works.
#include <string>
#include <string_view>

// UTF-8 percent-escaping of a whole link. Letters, digits, "-._~", ":/?=&", the rest of the
// reserved set ("#+;,@!$'()*[]") and every valid "%XX" stay; every other byte becomes "%XX"
// (upper-case hex), a "%" not followed by two hex digits included. Escaping twice changes nothing.
std::string QVEscapeLink(std::string_view link);

// The server address followed by "/rest/3.0/".
std::string QVApiRoot();

// `u` itself when it begins with "http", else the API root followed by `u` (nothing escaped).
std::string QVAbsoluteLink(const std::string& u);
