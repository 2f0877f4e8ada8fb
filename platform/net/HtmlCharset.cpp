/*
 * Reads a page's bytes as UTF-8. htmlTextFromBytes picks one label in a fixed order (byte-order
 * mark, the caller's charset, a charset= near the top of the bytes) and maps HTML's aliases to
 * names ICU accepts. It then converts through ICU. A UTF-8 label, an empty label or a failed
 * conversion all lead to the same path: the bytes are cut at a character boundary and repaired by
 * fnd::sanitizeUtf8. charsetFromContentType reads the label from a response header for the caller
 * to pass in.
 */
#include "net/HtmlCharset.h"

#include "foundation/Text.h"
#include "net/HtmlChars.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <optional>

namespace net {

namespace html {
namespace {

// Label of an encoding as ICU knows it; HTML reads some labels as their supersets.
std::string icuCharset(std::string label) {
  // Lower-cased first so any spelling matches; labels not listed go to ICU as they are, while
  // "ISO-8859-1" becomes "windows-1252".
  label = fnd::asciiLower(label);
  if (label == "gb2312" || label == "gb_2312" || label == "gb_2312-80" || label == "x-gbk" || label == "chinese" ||
      label == "csgb2312")
    return "gbk";
  if (label == "iso-8859-1" || label == "latin1" || label == "ascii" || label == "us-ascii" ||
      label == "iso8859-1" || label == "l1")
    return "windows-1252";
  return label;
}

bool isUtf8Label(std::string_view label) {
  std::string l = fnd::asciiLower(label);
  return l == "utf-8" || l == "utf8" || l == "unicode-1-1-utf-8";
}

// The first call writes into one UTF-16 unit per input byte plus one. On overflow ICU returns the
// needed length in n, and the converter is reset so the cut-off pass leaves no state before the
// retry. Gives nullopt when ICU cannot open the label or conversion fails.
std::optional<std::string> convertToUtf8(std::string_view bytes, const std::string& charset) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(charset.c_str(), &status);
  if (U_FAILURE(status) || !conv) return std::nullopt;
  std::u16string wide(bytes.size() + 1, u'\0');
  status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(conv, wide.data(), static_cast<int32_t>(wide.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    wide.assign(static_cast<std::size_t>(n) + 1, u'\0');
    status = U_ZERO_ERROR;
    ucnv_reset(conv);
    n = ucnv_toUChars(conv, wide.data(), static_cast<int32_t>(wide.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
  }
  ucnv_close(conv);
  // The not-terminated warning only means the output exactly filled the buffer, so the text is
  // whole.
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
  wide.resize(static_cast<std::size_t>(std::max(0, n)));
  return fnd::utf16ToUtf8(wide);
}

// A charset named in a <meta> near the top of the page.
std::string sniffMetaCharset(std::string_view bytes) {
  // Only the first 1024 bytes are searched, and "charset" matches anywhere in them, not just in a
  // <meta> tag. The first hit followed by "=" and a non-empty name wins.
  std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 1024));
  for (std::size_t at = 0; at < head.size(); ++at) {
    if (!startsWithNoCase(head, at, "charset")) continue;
    std::size_t i = at + 7;
    while (i < head.size() && isSpace(head[i])) ++i;
    if (i >= head.size() || head[i] != '=') continue;
    ++i;
    while (i < head.size() && (isSpace(head[i]) || head[i] == '"' || head[i] == '\'')) ++i;
    std::size_t startName = i;
    while (i < head.size() && (isAlnum(head[i]) || head[i] == '-' || head[i] == '_' || head[i] == ':' ||
                               head[i] == '.'))
      ++i;
    if (i > startName) return fnd::asciiLower(head.substr(startName, i - startName));
  }
  return {};
}

}  // namespace
}  // namespace html

std::string charsetFromContentType(std::string_view contentType) {
  for (std::size_t at = 0; at < contentType.size(); ++at) {
    // Only the first "charset=" counts: `text/html; charset="ISO-8859-1"` gives "iso-8859-1", cut
    // at ";" and stripped of blanks and quotes.
    if (!html::startsWithNoCase(contentType, at, "charset=")) continue;
    std::string_view v = contentType.substr(at + 8);
    if (auto semi = v.find(';'); semi != std::string_view::npos) v = v.substr(0, semi);
    while (!v.empty() && (html::isSpace(v.front()) || v.front() == '"' || v.front() == '\'')) v.remove_prefix(1);
    while (!v.empty() && (html::isSpace(v.back()) || v.back() == '"' || v.back() == '\'')) v.remove_suffix(1);
    return fnd::asciiLower(v);
  }
  return {};
}

std::string htmlTextFromBytes(std::string_view bytes, std::string_view charset) {
  std::string label;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    label = "utf-8";
  } else if (bytes.starts_with("\xFE\xFF")) {
    label = "utf-16be";
    bytes.remove_prefix(2);
  } else if (bytes.starts_with("\xFF\xFE")) {
    label = "utf-16le";
    bytes.remove_prefix(2);
  } else if (!charset.empty()) {
    label = std::string(charset);
  } else {
    label = html::sniffMetaCharset(bytes);
  }
  // Converted text may grow (two GBK bytes make three UTF-8 ones); cut the input first, then the result.
  bytes = bytes.substr(0, std::min(bytes.size(), kMaxHtmlBytes));
  if (!label.empty() && !html::isUtf8Label(label)) {
    if (auto text = html::convertToUtf8(bytes, html::icuCharset(label)))
      return std::string(html::cutUtf8(*text, kMaxHtmlBytes));
  }
  return fnd::sanitizeUtf8(html::cutUtf8(bytes, kMaxHtmlBytes));
}

}  // namespace net
