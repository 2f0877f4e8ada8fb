/*
 * Percent-escapes links byte by byte, leaving existing "%XX" escapes as they are. Joins relative
 * links to the API root, which is built from the configured server address.
 */
#include "Core/QVLinkEscaping.h"

#include "net/Config.h"

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool staysAsIs(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '_': case '~':
    case ':': case '/': case '?': case '=': case '&':
    case '#': case '+': case ';': case ',': case '@':
    case '!': case '$': case '\'': case '(': case ')': case '*': case '[': case ']':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string QVEscapeLink(std::string_view link) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reserves half again the length; a link that needs more escapes just grows the string.
  out.reserve(link.size() + link.size() / 2);
  for (std::size_t k = 0; k < link.size(); ++k) {
    const auto c = static_cast<unsigned char>(link[k]);
    // An escape already made stays one, so escaping twice changes nothing.
    if (c == '%' && k + 2 < link.size() && isHex(link[k + 1]) && isHex(link[k + 2])) {
      out.append(link.substr(k, 3));
      k += 2;
    } else if (staysAsIs(c)) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      // The high and low nibbles give the two hex digits: byte 0xE4 becomes "%E4" and a space
      // becomes "%20".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string QVApiRoot() { return net::serverAddress() + "/rest/3.0/"; }

// A prefix test at position 0, so "https" links are also used as they are.
std::string QVAbsoluteLink(const std::string& u) { return u.rfind("http", 0) == 0 ? u : QVApiRoot() + u; }
