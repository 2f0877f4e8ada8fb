/*
 * Decodes character references into UTF-8 in one left-to-right pass. Numeric references go through
 * sanitizeCodePoint, which maps the C1 range through kC1 and turns code points text cannot hold
 * into U+FFFD. Named references are looked up in a table built on first use from the Latin-1 names
 * and a list of common others. Anything that does not form a reference is copied byte for byte,
 * its "&" included.
 */
#include "net/HtmlEntities.h"

#include "foundation/Text.h"
#include "net/HtmlChars.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace net {

namespace html {
namespace {

const std::unordered_map<std::string_view, char32_t>& namedEntities() {
  // Built once, on the first call, into a map allocated with new and never deleted; its keys view
  // string literals, which live for the whole program.
  static const auto* table = [] {
    auto* m = new std::unordered_map<std::string_view, char32_t>;
    // U+00A0 … U+00FF in order.
    static constexpr std::array<std::string_view, 96> latin1 = {
        "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
        "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
        "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
        "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
        "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
        "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
        "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
        "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
        "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
        "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
    // Index i maps to 0xA0 + i, so "nbsp" is 0xA0 and "yuml" 0xFF.
    for (std::size_t i = 0; i < latin1.size(); ++i) m->emplace(latin1[i], static_cast<char32_t>(0xA0 + i));
    static constexpr std::pair<std::string_view, char32_t> others[] = {
        {"amp", 38},       {"lt", 60},        {"gt", 62},        {"quot", 34},      {"apos", 39},
        {"OElig", 338},    {"oelig", 339},    {"Scaron", 352},   {"scaron", 353},   {"Yuml", 376},
        {"fnof", 402},     {"circ", 710},     {"tilde", 732},    {"Alpha", 913},    {"Beta", 914},
        {"Gamma", 915},    {"Delta", 916},    {"Omega", 937},    {"alpha", 945},    {"beta", 946},
        {"gamma", 947},    {"delta", 948},    {"epsilon", 949},  {"theta", 952},    {"lambda", 955},
        {"mu", 956},       {"pi", 960},       {"sigma", 963},    {"omega", 969},    {"ensp", 8194},
        {"emsp", 8195},    {"thinsp", 8201},  {"zwnj", 8204},    {"zwj", 8205},     {"lrm", 8206},
        {"rlm", 8207},     {"ndash", 8211},   {"mdash", 8212},   {"lsquo", 8216},   {"rsquo", 8217},
        {"sbquo", 8218},   {"ldquo", 8220},   {"rdquo", 8221},   {"bdquo", 8222},   {"dagger", 8224},
        {"Dagger", 8225},  {"bull", 8226},    {"hellip", 8230},  {"permil", 8240},  {"prime", 8242},
        {"Prime", 8243},   {"lsaquo", 8249},  {"rsaquo", 8250},  {"oline", 8254},   {"frasl", 8260},
        {"euro", 8364},    {"trade", 8482},   {"larr", 8592},    {"uarr", 8593},    {"rarr", 8594},
        {"darr", 8595},    {"harr", 8596},    {"minus", 8722},   {"lowast", 8727},  {"radic", 8730},
        {"infin", 8734},   {"asymp", 8776},   {"ne", 8800},      {"equiv", 8801},   {"le", 8804},
        {"ge", 8805},      {"loz", 9674},     {"spades", 9824},  {"clubs", 9827},   {"hearts", 9829},
        {"diams", 9830},   {"check", 10003},  {"star", 9734},    {"starf", 9733},   {"hyphen", 8208},
    };
    for (auto& [name, cp] : others) m->emplace(name, cp);
    return m;
  }();
  return *table;
}

// What HTML makes of numeric references to the C1 range (the windows-1252 characters).
constexpr std::array<char32_t, 32> kC1 = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Zero, values past U+10FFFF and surrogates become U+FFFD, as do 0x7F and controls below 0x20
// other than tab, LF, CR and form feed. 0x80 to 0x9F go through kC1: 0x96 reads kC1[0x16].
char32_t sanitizeCodePoint(std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  if (cp >= 0x80 && cp <= 0x9F) return kC1[cp - 0x80];
  if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r' && cp != '\f') return 0xFFFD;
  if (cp == 0x7F) return 0xFFFD;
  return cp;
}

}  // namespace
}  // namespace html

std::string decodeHtmlEntities(std::string_view text, bool inAttribute) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    char c = text[i];
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    std::size_t p = i + 1;
    if (p < n && text[p] == '#') {
      ++p;
      // An "x" or "X" after "&#" switches both the digit test and the base below to hexadecimal.
      bool hexa = p < n && (text[p] == 'x' || text[p] == 'X');
      if (hexa) ++p;
      std::size_t digits = p;
      std::uint32_t cp = 0;
      bool overflow = false;
      auto digit = [&](char ch) {
        auto u = static_cast<unsigned char>(ch);
        return hexa ? std::isxdigit(u) != 0 : std::isdigit(u) != 0;
      };
      while (p < n && digit(text[p])) {
        int d = std::isdigit(static_cast<unsigned char>(text[p])) ? text[p] - '0'
                                                                  : (html::lowerChar(text[p]) - 'a' + 10);
        // Once cp passes 0x10FFFF, further digits only set overflow, so cp stays within 32 bits.
        // In "&#99999999;" the seventh digit makes 9999999 and the eighth sets overflow, giving
        // U+FFFD.
        if (cp > 0x10FFFF) overflow = true;
        else cp = cp * (hexa ? 16 : 10) + static_cast<std::uint32_t>(d);
        ++p;
      }
      if (p == digits) {  // "&#" with no digits stays as written
        out += '&';
        ++i;
        continue;
      }
      // The ";" is optional for numeric references; without it decoding resumes right after the
      // last digit.
      if (p < n && text[p] == ';') ++p;
      fnd::appendUtf8(out, overflow ? char32_t{0xFFFD} : html::sanitizeCodePoint(cp));
      i = p;
      continue;
    }
    std::size_t nameStart = p;
    while (p < n && html::isAlnum(text[p]) && p - nameStart < 32) ++p;
    std::string_view name = text.substr(nameStart, p - nameStart);
    bool semicolon = p < n && text[p] == ';';
    auto& table = html::namedEntities();
    auto it = name.empty() ? table.end() : table.find(name);
    bool legacy = name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "nbsp";
    if (it != table.end() && (semicolon || (!inAttribute && legacy))) {
      fnd::appendUtf8(out, it->second);
      // With a ";" i skips past it. Without one, as in "&lt b" in text, p already stops at the
      // blank after the name.
      i = semicolon ? p + 1 : p;
      continue;
    }
    // On no match only "&" is written and i moves one byte, so the name that follows is copied as
    // ordinary text by later iterations.
    out += '&';
    ++i;
  }
  return out;
}

}  // namespace net
