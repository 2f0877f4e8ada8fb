/*
 * Parses the XML property list format into Json with a recursive-descent Reader, a cursor i_
 * moving over one string_view. A document may start with a byte order mark, whitespace, comments,
 * processing instructions and a DOCTYPE, then hold one value, optionally wrapped in a plist
 * element, and after it only whitespace, comments and processing instructions. Elements are mapped
 * as follows: dict becomes an object, array an array, string text, integer a signed or unsigned
 * number, real a double, and true and false booleans. Any malformed or unknown element makes the
 * whole result nullopt, as does an exception.
 */
#include "foundation/PropertyList.h"

#include "foundation/FileUtil.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

namespace fnd {

namespace {

// The root element is at depth 1, so up to 256 nested levels are accepted and deeper input fails
// instead of recursing without bound.
constexpr int kMaxPlistDepth = 256;

bool isPlistSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Callers pass only non-zero code points up to 0x10FFFF outside the surrogates. For example, 0xE9
// is below 0x800 and gives the two bytes 0xC3 0xA9.
void appendUtf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isPlistSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isPlistSpace(s.back())) s.remove_suffix(1);
  return s;
}

class Reader {
 public:
  explicit Reader(std::string_view xml) : s_(xml) {}

  bool parseDocument(Json& out) {
    // Skips a UTF-8 byte order mark.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
    if (!skipMisc(true)) return false;
    std::string_view name;
    bool empty = false;
    if (!readStartTag(name, empty)) return false;
    // The wrapper must hold exactly one value and then close; an empty plist element fails.
    if (name == "plist") {
      if (empty || !skipMisc(false)) return false;
      std::string_view inner;
      bool innerEmpty = false;
      if (!readStartTag(inner, innerEmpty) || !parseElement(inner, innerEmpty, out, 1)) return false;
      if (!skipMisc(false) || !readEndTag(name)) return false;
    } else if (!parseElement(name, empty, out, 1)) {
      return false;
    }
    // Anything but misc after the value, or text past it, fails the document.
    return skipMisc(false) && i_ == s_.size();
  }

 private:
  bool startsWith(std::string_view prefix) const { return s_.substr(i_, prefix.size()) == prefix; }
  bool atEnd() const { return i_ >= s_.size(); }

  // On failure the cursor is left where it was.
  bool skipPast(std::string_view terminator) {
    size_t at = s_.find(terminator, i_);
    if (at == std::string_view::npos) return false;
    i_ = at + terminator.size();
    return true;
  }

  // Skips an internal subset in brackets and quoted strings, so a '>' inside either does not end
  // the DOCTYPE; a DOCTYPE without its end fails.
  bool skipDoctype() {
    i_ += 9;  // "<!DOCTYPE"
    int brackets = 0;
    char quote = 0;
    for (; i_ < s_.size(); ++i_) {
      char c = s_[i_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        ++i_;
        return true;
      }
    }
    return false;
  }

  // Whitespace, comments and processing instructions (and, before the root, the DOCTYPE).
  bool skipMisc(bool allowDoctype) {
    // A DOCTYPE is accepted only before the root element.
    while (!atEnd()) {
      if (isPlistSpace(s_[i_])) {
        ++i_;
      } else if (startsWith("<!--")) {
        i_ += 4;
        if (!skipPast("-->")) return false;
      } else if (startsWith("<?")) {
        if (!skipPast("?>")) return false;
      } else if (allowDoctype && startsWith("<!DOCTYPE")) {
        if (!skipDoctype()) return false;
      } else {
        break;
      }
    }
    return true;
  }

  static bool isNameChar(char c) {
    // Bytes of 0x80 and above are taken as they are, so UTF-8 names pass without being decoded.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
  }

  bool readName(std::string_view& name) {
    size_t start = i_;
    while (!atEnd() && isNameChar(s_[i_])) ++i_;
    name = s_.substr(start, i_ - start);
    return !name.empty();
  }

  void skipSpace() {
    while (!atEnd() && isPlistSpace(s_[i_])) ++i_;
  }

  // "<name attr='v' ...>" or "<name .../>"; attributes are checked and ignored.
  bool readStartTag(std::string_view& name, bool& empty) {
    if (atEnd() || s_[i_] != '<') return false;
    ++i_;
    if (!readName(name)) return false;
    while (true) {
      // Taken before skipSpace: an attribute must follow whitespace, so a second attribute written
      // straight after a closing quote fails.
      bool hadSpace = !atEnd() && isPlistSpace(s_[i_]);
      skipSpace();
      if (atEnd()) return false;
      if (s_[i_] == '>') {
        ++i_;
        empty = false;
        return true;
      }
      if (startsWith("/>")) {
        i_ += 2;
        empty = true;
        return true;
      }
      std::string_view attribute;
      if (!hadSpace || !readName(attribute)) return false;
      skipSpace();
      if (atEnd() || s_[i_] != '=') return false;
      ++i_;
      skipSpace();
      if (atEnd() || (s_[i_] != '"' && s_[i_] != '\'')) return false;
      char quote = s_[i_++];
      size_t close = s_.find(quote, i_);
      // A value containing '<' is rejected; values are otherwise neither decoded nor kept.
      if (close == std::string_view::npos || s_.substr(i_, close - i_).find('<') != std::string_view::npos)
        return false;
      i_ = close + 1;
    }
  }

  bool readEndTag(std::string_view name) {
    if (!startsWith("</")) return false;
    i_ += 2;
    std::string_view closing;
    if (!readName(closing) || closing != name) return false;
    skipSpace();
    if (atEnd() || s_[i_] != '>') return false;
    ++i_;
    return true;
  }

  // "&amp;" and friends, "&#38;", "&#x26;", at '&'.
  bool readEntity(std::string& out) {
    size_t semicolon = s_.find(';', i_);
    // At most 11 characters may lie between '&' and ';', which is enough for "#x10FFFF".
    if (semicolon == std::string_view::npos || semicolon - i_ > 12) return false;
    std::string_view ref = s_.substr(i_ + 1, semicolon - i_ - 1);
    i_ = semicolon + 1;
    if (ref == "amp") return out += '&', true;
    if (ref == "lt") return out += '<', true;
    if (ref == "gt") return out += '>', true;
    if (ref == "quot") return out += '"', true;
    if (ref == "apos") return out += '\'', true;
    // At least two characters, so ref[0] is still valid after the '#' is removed. For example,
    // "&#x26;" gives base 16 and code point 0x26, which is '&'.
    if (ref.size() < 2 || ref[0] != '#') return false;
    int base = 10;
    ref.remove_prefix(1);
    if (ref[0] == 'x') {
      base = 16;
      ref.remove_prefix(1);
    }
    uint32_t cp = 0;
    auto [ptr, ec] = std::from_chars(ref.data(), ref.data() + ref.size(), cp, base);
    if (ref.empty() || ec != std::errc() || ptr != ref.data() + ref.size()) return false;
    // NUL, surrogate code points and anything beyond Unicode are rejected.
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    appendUtf8(out, cp);
    return true;
  }

  // The character content of element `name` up to and including its end tag.
  bool readText(std::string_view name, std::string& out) {
    // Text, CDATA sections, comments and processing instructions may alternate. CDATA is copied
    // without entity decoding or line-end changes. The first end tag must close `name`.
    while (!atEnd()) {
      char c = s_[i_];
      if (c == '<') {
        if (startsWith("</")) return readEndTag(name);
        if (startsWith("<![CDATA[")) {
          size_t close = s_.find("]]>", i_ + 9);
          if (close == std::string_view::npos) return false;
          out.append(s_.substr(i_ + 9, close - i_ - 9));
          i_ = close + 3;
        } else if (startsWith("<!--")) {
          i_ += 4;
          if (!skipPast("-->")) return false;
        } else if (startsWith("<?")) {
          if (!skipPast("?>")) return false;
        } else {
          return false;  // an element inside a text
        }
      } else if (c == '&') {
        if (!readEntity(out)) return false;
      } else if (c == '\r') {
        // Line ends read as "\n", as XML wants.
        out += '\n';
        ++i_;
        // Both "\r\n" and a lone "\r" become a single "\n".
        if (!atEnd() && s_[i_] == '\n') ++i_;
      } else {
        out += c;
        ++i_;
      }
    }
    return false;
  }

  bool elementText(std::string_view name, bool empty, std::string& out) {
    // A self-closed element reads as empty text.
    return empty || readText(name, out);
  }

  bool parseElement(std::string_view name, bool empty, Json& out, int depth) {
    if (depth > kMaxPlistDepth) return false;
    if (name == "dict") return parseDict(empty, out, depth);
    if (name == "array") return parseArray(empty, out, depth);
    std::string text;
    if (name == "string") {
      if (!elementText(name, empty, text)) return false;
      out = std::move(text);
      return true;
    }
    if (name == "integer") {
      if (!elementText(name, empty, text)) return false;
      std::string_view digits = trim(text);
      // Surrounding whitespace is trimmed and one sign is allowed. "+7" is stored as unsigned 7,
      // and "-5" has magnitude 5 and becomes int64 -5.
      bool negative = !digits.empty() && digits[0] == '-';
      if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
      uint64_t magnitude = 0;
      auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
      if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) return false;
      if (!negative) {
        out = magnitude;
      } else if (magnitude <= 9223372036854775808ull) {
        out = static_cast<int64_t>(0 - magnitude);
      } else {
        return false;
      }
      return true;
    }
    if (name == "real") {
      if (!elementText(name, empty, text)) return false;
      std::string_view number = trim(text);
      // The '+' is removed here because from_chars does not accept a leading plus sign.
      if (!number.empty() && number[0] == '+') number.remove_prefix(1);
      // Digits only: from_chars would also take "inf" and "nan".
      size_t digit = !number.empty() && number[0] == '-' ? 1 : 0;
      if (digit >= number.size() || !(std::isdigit(static_cast<unsigned char>(number[digit])) || number[digit] == '.'))
        return false;
      double value = 0;
      auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
      if (number.empty() || ec != std::errc() || ptr != number.data() + number.size()) return false;
      out = value;
      return true;
    }
    if (name == "true" || name == "false") {
      // Only whitespace may appear inside; usually the element is self-closed.
      if (!elementText(name, empty, text) || !trim(text).empty()) return false;
      out = name == "true";
      return true;
    }
    // Any other element name, such as data or date, fails the whole document.
    return false;
  }

  // Children of a container up to its end tag; `child` is called at each child's start tag.
  template <class Child>
  bool readChildren(std::string_view container, Child&& child) {
    // Loops until an end tag appears, and that tag must name the container.
    while (true) {
      if (!skipMisc(false)) return false;
      if (startsWith("</")) return readEndTag(container);
      std::string_view name;
      bool empty = false;
      if (!readStartTag(name, empty) || !child(name, empty)) return false;
    }
  }

  bool parseArray(bool empty, Json& out, int depth) {
    out = Json::array();
    if (empty) return true;
    auto& array = out.get_ref<Json::array_t&>();
    return readChildren("array", [&](std::string_view name, bool childEmpty) {
      // The element is appended before it is parsed, so the child is parsed straight into its
      // place in the array.
      array.emplace_back();
      return parseElement(name, childEmpty, array.back(), depth + 1);
    });
  }

  bool parseDict(bool empty, Json& out, int depth) {
    out = Json::object();
    if (empty) return true;
    auto& object = out.get_ref<Json::object_t&>();
    return readChildren("dict", [&](std::string_view name, bool keyEmpty) {
      std::string key;
      // Each child must be a key element followed by its value element, with misc allowed between
      // them; a key followed directly by the dict's end tag fails.
      if (name != "key" || !elementText(name, keyEmpty, key) || !skipMisc(false)) return false;
      std::string_view valueName;
      bool valueEmpty = false;
      if (startsWith("</") || !readStartTag(valueName, valueEmpty)) return false;  // a key needs a value
      // A repeated key replaces the earlier value, since parseElement assigns to the existing
      // entry.
      return parseElement(valueName, valueEmpty, object[key], depth + 1);
    });
  }

  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

std::optional<Json> parsePropertyList(std::string_view xml) {
  try {
    Json out;
    if (!Reader(xml).parseDocument(out)) return std::nullopt;
    return out;
  } catch (const std::exception&) {  // allocation failure on absurd input
    return std::nullopt;
  }
}

std::optional<Json> readPropertyList(const std::filesystem::path& path) {
  auto text = readFile(path);
  // A file that cannot be read gives nullopt, just as malformed text does.
  if (!text) return std::nullopt;
  return parsePropertyList(*text);
}

}  // namespace fnd
