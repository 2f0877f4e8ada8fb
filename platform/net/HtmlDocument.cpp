#include "net/HtmlDocument.h"

#include "foundation/Text.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace net {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAlnum(char c) { return isAlpha(c) || (c >= '0' && c <= '9'); }
char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowercase(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = lowerChar(c);
  return out;
}

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view prefix) {
  if (s.size() - std::min(at, s.size()) < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lowerChar(s[at + i]) != prefix[i]) return false;
  return true;
}

// The longest prefix of `text` of at most `max` bytes that does not end inside a UTF-8 sequence.
std::string_view cutUtf8(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// ---- Character references ----

const std::unordered_map<std::string_view, char32_t>& namedEntities() {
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

char32_t sanitizeCodePoint(std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  if (cp >= 0x80 && cp <= 0x9F) return kC1[cp - 0x80];
  if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r' && cp != '\f') return 0xFFFD;
  if (cp == 0x7F) return 0xFFFD;
  return cp;
}

// ---- URL pieces ----

struct UrlPieces {
  std::string scheme;
  bool hasAuthority = false;
  std::string authority;
  std::string path;
  bool hasQuery = false;
  std::string query;
  bool hasFragment = false;
  std::string fragment;
};

std::size_t schemeLength(std::string_view u) {
  if (u.empty() || !isAlpha(u[0])) return 0;
  for (std::size_t i = 1; i < u.size(); ++i) {
    char c = u[i];
    if (c == ':') return i;
    if (!isAlnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

UrlPieces splitUrl(std::string_view u) {
  UrlPieces p;
  if (auto n = schemeLength(u); n > 0) {
    p.scheme = lowercase(u.substr(0, n));
    u.remove_prefix(n + 1);
  }
  if (auto hash = u.find('#'); hash != std::string_view::npos) {
    p.hasFragment = true;
    p.fragment = std::string(u.substr(hash + 1));
    u = u.substr(0, hash);
  }
  if (auto q = u.find('?'); q != std::string_view::npos) {
    p.hasQuery = true;
    p.query = std::string(u.substr(q + 1));
    u = u.substr(0, q);
  }
  if (u.starts_with("//")) {
    p.hasAuthority = true;
    u.remove_prefix(2);
    auto slash = u.find('/');
    p.authority = std::string(u.substr(0, slash));
    u = slash == std::string_view::npos ? std::string_view{} : u.substr(slash);
  }
  p.path = std::string(u);
  return p;
}

std::string removeDotSegments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      auto cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      std::size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      if (next == std::string_view::npos) next = in.size();
      out.append(in.substr(0, next));
      in.remove_prefix(next);
    }
  }
  return out;
}

std::string joinUrl(const UrlPieces& p) {
  std::string out = p.scheme + ":";
  if (p.hasAuthority) out += "//" + p.authority;
  out += p.path;
  if (p.hasQuery) out += "?" + p.query;
  if (p.hasFragment) out += "#" + p.fragment;
  return out;
}

std::string escapeUrlBytes(std::string_view u) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(u.size());
  for (unsigned char c : u) {
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// ---- Reading a document ----

const std::unordered_set<std::string_view>& voidElements() {
  static const std::unordered_set<std::string_view> s = {"area", "base",  "br",   "col",    "embed",
                                                         "hr",   "img",   "input", "keygen", "link",
                                                         "meta", "param", "source", "track",  "wbr"};
  return s;
}

// Elements whose whole content is left out.
const std::unordered_set<std::string_view>& hiddenElements() {
  static const std::unordered_set<std::string_view> s = {
      "script", "style",  "template", "svg",    "math",   "select", "datalist", "iframe",
      "noembed", "noframes", "object", "audio", "video", "canvas", "textarea"};
  return s;
}

const std::unordered_set<std::string_view>& blockElements() {
  static const std::unordered_set<std::string_view> s = {
      "address", "article", "aside",  "blockquote", "body",   "caption", "center", "dd",     "details",
      "dialog",  "dir",     "div",    "dl",         "dt",     "fieldset", "figcaption", "figure",
      "footer",  "form",    "h1",     "h2",         "h3",     "h4",      "h5",     "h6",     "header",
      "hgroup",  "html",    "legend", "li",         "main",   "menu",    "nav",    "ol",     "p",
      "pre",     "section", "summary", "table",     "tbody",  "tfoot",   "thead",  "tr",     "ul",
      "xmp",     "listing"};
  return s;
}

int headingLevel(std::string_view name) {
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') return name[1] - '0';
  return 0;
}

double lengthAttribute(const std::string* v) {
  if (!v) return 0;
  double n = 0;
  std::size_t i = 0;
  while (i < v->size() && isSpace((*v)[i])) ++i;
  bool any = false;
  for (; i < v->size() && (*v)[i] >= '0' && (*v)[i] <= '9' && n < 1e6; ++i) {
    n = n * 10 + ((*v)[i] - '0');
    any = true;
  }
  if (i < v->size() && (*v)[i] == '%') return 0;  // relative sizes mean nothing here
  return any ? n : 0;
}

// What a `style` attribute says, of the declarations the view knows.
struct CssStyle {
  std::optional<std::uint32_t> color, background;
  std::optional<bool> centered;
  double fontSize = 0, cornerRadius = 0, padding = 0;
};

std::string_view trimCss(std::string_view v) {
  while (!v.empty() && isSpace(v.front())) v.remove_prefix(1);
  while (!v.empty() && isSpace(v.back())) v.remove_suffix(1);
  return v;
}

std::optional<std::uint32_t> cssColor(std::string_view v) {
  if (v.size() != 4 && v.size() != 7) return std::nullopt;
  if (v[0] != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  for (char c : v.substr(1)) {
    int d = c >= '0' && c <= '9' ? c - '0' : lowerChar(c) >= 'a' && lowerChar(c) <= 'f' ? lowerChar(c) - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    rgb = rgb << (v.size() == 4 ? 8 : 4) | static_cast<std::uint32_t>(v.size() == 4 ? d * 17 : d);
  }
  return rgb;
}

// "12px", "12.5px" or a bare 0; anything else (em, %, several values) is not read.
std::optional<double> cssPixels(std::string_view v) {
  if (v == "0") return 0.0;
  if (v.size() < 3 || v.substr(v.size() - 2) != "px") return std::nullopt;
  std::string number(v.substr(0, v.size() - 2));
  char* end = nullptr;
  double n = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size() || !(n >= 0 && n <= 200)) return std::nullopt;
  return n;
}

CssStyle parseStyleAttribute(std::string_view text) {
  CssStyle out;
  while (!text.empty()) {
    std::size_t semi = text.find(';');
    std::string_view decl = text.substr(0, semi);
    text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
    std::size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = lowercase(trimCss(decl.substr(0, colon)));
    std::string value = lowercase(trimCss(decl.substr(colon + 1)));
    if (name == "color") {
      if (auto c = cssColor(value)) out.color = c;
    } else if (name == "background-color" || name == "background") {
      if (auto c = cssColor(value)) out.background = c;
    } else if (name == "text-align") {
      if (value == "center" || value == "left") out.centered = value == "center";
    } else if (name == "font-size") {
      if (auto n = cssPixels(value); n && *n > 0) out.fontSize = *n;
    } else if (name == "border-radius") {
      if (auto n = cssPixels(value)) out.cornerRadius = *n;
    } else if (name == "padding") {
      if (auto n = cssPixels(value)) out.padding = *n;
    }
  }
  return out;
}

class Reader {
 public:
  Reader(std::string_view html, const std::string& url) : html_(cutUtf8(html, kMaxHtmlBytes)) {
    doc_.url = url;
    doc_.base = url;
    doc_.truncated = html.size() > html_.size();
  }

  HtmlDocument read() {
    HtmlTokenizer tokens(html_);
    HtmlToken t;
    while (tokens.next(t)) {
      switch (t.kind) {
        case HtmlToken::Kind::Text: text(t); break;
        case HtmlToken::Kind::StartTag: start(t); break;
        case HtmlToken::Kind::EndTag: end(t.name); break;
        default: break;
      }
    }
    if (select_) endSelect();
    button_.reset();
    flush();
    finishControlTexts();
    std::string title;
    bool space = false;
    for (char c : titleText_) {
      if (isSpace(c)) {
        space = !title.empty();
        continue;
      }
      if (space) title += ' ';
      space = false;
      title += c;
    }
    doc_.title = std::move(title);
    return std::move(doc_);
  }

 private:
  struct Open {
    std::string name;
    std::string href;  // links
    CssStyle css;
    int box = -1;
  };
  struct Style {
    bool bold = false, italic = false, mono = false, pre = false;
    int heading = 0;
    int indent = 0;
    std::string href;
    std::optional<std::uint32_t> color;
    bool centered = false;
    double fontSize = 0;
    int box = -1;
  };

  static constexpr std::size_t kMaxDepth = 256;

  // ---- tags ----

  void start(const HtmlToken& t) {
    const std::string& name = t.name;
    if (!hidden_.empty()) {
      if (name == hidden_) ++hiddenDepth_;
      return;
    }
    if (name == "title") {
      inTitle_ = true;
      return;
    }
    // Inside a select only its options count; a field starting there ends it.
    if (select_) {
      if (name == "option") {
        option(t);
        return;
      }
      if (name == "optgroup") inOption_ = false;
      if (name != "input" && name != "select" && name != "textarea") return;
      endSelect();
      if (name == "select") return;
    }
    // Markup inside a button's title is dropped; another button starting there ends it.
    if (button_) {
      if (name == "button") button_.reset();
      else if (!hiddenElements().count(name)) return;
    }
    if (name == "select" && form_) {
      select(t);
      return;
    }
    if (hiddenElements().count(name)) {
      hidden_ = name;
      hiddenDepth_ = 1;
      return;
    }
    if (name == "input") {
      input(t);
      return;
    }
    if (name == "button" && form_) {
      button(t);
      return;
    }
    if (name == "form") startForm(t);
    if (name == "br") {
      lineBreak();
      return;
    }
    if (name == "img") {
      image(t);
      return;
    }
    if (name == "hr") {
      flush();
      HtmlBlock rule;
      rule.kind = HtmlBlock::Kind::Rule;
      rule.box = style().box;
      addBlock(std::move(rule));
      return;
    }
    if (name == "base") {
      if (const std::string* href = t.attribute("href"); href && !baseSet_) {
        baseSet_ = true;
        auto b = resolveURL(doc_.url, *href);
        if (b && (urlScheme(*b) == "http" || urlScheme(*b) == "https")) doc_.base = *b;
      }
      return;
    }
    if (voidElements().count(name)) return;

    bool block = blockElements().count(name) != 0;
    if (name == "p" || headingLevel(name) || name == "pre" || name == "ul" || name == "ol" || name == "dl" ||
        name == "table" || name == "blockquote" || name == "div")
      closeIfOpen("p", {"table", "td", "th"});
    if (name == "li") closeIfOpen("li", {"ul", "ol", "dir", "menu"});
    if (name == "dt" || name == "dd") {
      closeIfOpen("dt", {"dl"});
      closeIfOpen("dd", {"dl"});
    }
    if (name == "td" || name == "th") {
      closeIfOpen("td", {"tr", "table"});
      closeIfOpen("th", {"tr", "table"});
      if (!curEmpty()) pendingSpace_ = true;
    }
    if (name == "tr") closeIfOpen("tr", {"table"});
    if (block) flush();

    if (stack_.size() >= kMaxDepth) {
      doc_.truncated = true;
      return;
    }
    Open o;
    o.name = name;
    if (name == "a") {
      if (const std::string* href = t.attribute("href")) {
        auto target = resolveURL(doc_.base, *href);
        if (target && urlScheme(*target) != "javascript" && urlScheme(*target) != "vbscript" &&
            urlScheme(*target) != "data")
          o.href = std::move(*target);
      }
    }
    if (const std::string* css = t.attribute("style")) {
      o.css = parseStyleAttribute(*css);
      if (o.css.background && (name == "html" || name == "body")) {
        doc_.background = o.css.background;
      } else if (o.css.background && doc_.boxes.size() < kMaxHtmlBoxes) {
        o.box = static_cast<int>(doc_.boxes.size());
        doc_.boxes.push_back({*o.css.background, o.css.cornerRadius, o.css.padding});
      }
    }
    ++openCount_[o.name];
    stack_.push_back(std::move(o));
    styleDirty_ = true;
    if (name == "li") {
      if (!lists_.empty() && lists_.back().ordered)
        marker_ = std::to_string(lists_.back().next++) + ".";
      else
        marker_ = "\u2022";
    }
    if (name == "ul" || name == "ol" || name == "dir" || name == "menu") {
      long first = 1;
      if (const std::string* s = t.attribute("start")) {
        char* end = nullptr;
        long v = std::strtol(s->c_str(), &end, 10);
        if (end != s->c_str() && v > -1000000 && v < 1000000) first = v;
      }
      lists_.push_back({name == "ol", first});
    }
  }

  void end(const std::string& name) {
    if (!hidden_.empty()) {
      if (name == hidden_ && --hiddenDepth_ == 0) hidden_.clear();
      return;
    }
    if (name == "title") {
      if (inTitle_) titleDone_ = true;  // only the first title counts
      inTitle_ = false;
      return;
    }
    if (select_) {
      if (name == "option" || name == "optgroup") inOption_ = false;
      if (name == "select") endSelect();
      return;
    }
    if (button_) {
      if (name == "button") button_.reset();
      return;
    }
    if (name == "form") form_.reset();
    if (name == "label") caption_.reset();
    if (name == "br") {  // "</br>" reads as a line break
      lineBreak();
      return;
    }
    if (name == "p" && !isOpen("p")) {
      flush();
      return;
    }
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i].name != name) continue;
      popTo(i);
      return;
    }
  }

  bool isOpen(const std::string& name) const {
    auto it = openCount_.find(name);
    return it != openCount_.end() && it->second > 0;
  }

  // Closes an open `name` unless one of `scope` is nearer (a list item only closes the item of its
  // own list).
  void closeIfOpen(const std::string& name, std::initializer_list<std::string_view> scope) {
    if (!isOpen(name)) return;
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i].name == name) {
        popTo(i);
        return;
      }
      for (auto s : scope)
        if (stack_[i].name == s) return;
    }
  }

  void popTo(std::size_t index) {
    bool block = false;
    while (stack_.size() > index) {
      const std::string& n = stack_.back().name;
      if (blockElements().count(n)) block = true;
      if ((n == "ul" || n == "ol" || n == "dir" || n == "menu") && !lists_.empty()) lists_.pop_back();
      --openCount_[n];
      stack_.pop_back();
    }
    styleDirty_ = true;
    if (block) flush();
  }

  const Style& style() {
    if (!styleDirty_) return style_;
    styleDirty_ = false;
    style_ = Style{};
    for (auto& o : stack_) {
      const std::string& n = o.name;
      if (n == "b" || n == "strong" || n == "th" || n == "dt") style_.bold = true;
      if (n == "i" || n == "em" || n == "cite" || n == "var" || n == "dfn" || n == "address") style_.italic = true;
      if (n == "code" || n == "kbd" || n == "samp" || n == "tt") style_.mono = true;
      if (n == "pre" || n == "xmp" || n == "listing") style_.pre = true;
      if (int h = headingLevel(n)) style_.heading = h;
      if (n == "ul" || n == "ol" || n == "dir" || n == "menu" || n == "blockquote" || n == "dd") ++style_.indent;
      if (n == "a") style_.href = o.href;
      if (o.css.color) style_.color = o.css.color;
      if (o.css.centered) style_.centered = *o.css.centered;
      if (o.css.fontSize > 0) style_.fontSize = o.css.fontSize;
      if (o.box >= 0) style_.box = o.box;
    }
    return style_;
  }

  // ---- content ----

  void text(const HtmlToken& t) {
    if (!hidden_.empty()) return;
    if (inTitle_) {
      if (!titleDone_ && titleText_.size() < 4096) titleText_ += t.text;
      return;
    }
    if (select_) {
      auto& options = doc_.controls[*select_].options;
      if (inOption_ && !t.raw && !options.empty()) appendCollapsed(options.back().label, t.text);
      return;
    }
    if (button_ || caption_) {
      if (!t.raw) appendCollapsed(doc_.controls[button_ ? *button_ : *caption_].label, t.text);
      return;
    }
    const Style& s = style();
    bool verbatim = s.pre || t.raw;
    for (std::size_t i = 0; i < t.text.size(); ++i) {
      char c = t.text[i];
      if (!verbatim && isSpace(c)) {
        if (!curEmpty() && !endsWithBreak()) pendingSpace_ = true;
        continue;
      }
      if (verbatim && c == '\r') continue;
      // A very long paragraph continues in a new block, cut between characters.
      if (curBytes_ >= kMaxBlockBytes && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        flush();
        if (doc_.blocks.size() >= kMaxHtmlBlocks) return;
      }
      if (pendingSpace_) {
        // A collapsed blank between a link and plain text goes to the plain text.
        pendingSpace_ = false;
        if (cur_.runs.empty() || (!cur_.runs.back().href.empty() && s.href.empty())) {
          put(' ', s);
        } else {
          cur_.runs.back().text += ' ';
          ++curBytes_;
        }
      }
      put(c, s);
    }
  }

  void put(char c, const Style& s) {
    if (cur_.runs.empty()) begin(s);
    HtmlRun* run = &cur_.runs.back();
    if (run->href != s.href || run->bold != s.bold || run->italic != s.italic || run->monospace != s.mono) {
      cur_.runs.push_back(HtmlRun{{}, s.href, s.bold, s.italic, s.mono});
      run = &cur_.runs.back();
    }
    run->text += c;
    ++curBytes_;
  }

  // The first character of a block fixes what kind of block it is.
  void begin(const Style& s) {
    cur_.indent = s.indent;
    cur_.color = s.color;
    cur_.centered = s.centered;
    cur_.fontSize = s.fontSize;
    cur_.box = s.box;
    if (s.heading) {
      cur_.kind = HtmlBlock::Kind::Heading;
      cur_.headingLevel = s.heading;
    } else if (!marker_.empty()) {
      cur_.kind = HtmlBlock::Kind::ListItem;
      cur_.marker = std::move(marker_);
      marker_.clear();
    } else if (s.pre) {
      cur_.kind = HtmlBlock::Kind::Preformatted;
    }
    cur_.runs.push_back(HtmlRun{{}, s.href, s.bold, s.italic, s.mono});
  }

  void lineBreak() {
    if (!hidden_.empty() || inTitle_ || select_ || button_ || caption_) return;
    pendingSpace_ = false;
    const Style& s = style();
    if (cur_.runs.empty()) begin(s);
    cur_.runs.back().text += '\n';
    ++curBytes_;
  }

  bool curEmpty() const { return curBytes_ == 0; }
  bool endsWithBreak() const {
    if (cur_.runs.empty() || cur_.runs.back().text.empty()) return true;
    char last = cur_.runs.back().text.back();
    return last == '\n' || last == ' ';
  }

  void image(const HtmlToken& t) {
    const std::string* src = t.attribute("src");
    if (!src) return;
    auto url = resolveURL(doc_.base, *src);
    if (!url || (urlScheme(*url) != "http" && urlScheme(*url) != "https")) return;
    if (images_ >= kMaxHtmlImages) {
      doc_.truncated = true;
      return;
    }
    flush();
    HtmlBlock b;
    b.kind = HtmlBlock::Kind::Image;
    b.src = std::move(*url);
    if (const std::string* alt = t.attribute("alt")) b.alt = *alt;
    b.width = lengthAttribute(t.attribute("width"));
    b.height = lengthAttribute(t.attribute("height"));
    b.indent = style().indent;
    b.href = style().href;
    b.centered = style().centered;
    b.box = style().box;
    if (const std::string* css = t.attribute("style")) {
      CssStyle own = parseStyleAttribute(*css);
      b.cornerRadius = own.cornerRadius;
      if (own.centered) b.centered = *own.centered;
    }
    if (addBlock(std::move(b))) ++images_;
  }

  // ---- forms ----

  static std::string attributeOr(const HtmlToken& t, std::string_view name, std::string fallback = {}) {
    const std::string* v = t.attribute(name);
    return v ? *v : fallback;
  }

  // Collapses blanks as text does; finishControlTexts trims and cuts the result.
  static void appendCollapsed(std::string& out, std::string_view text) {
    for (char c : text) {
      if (out.size() > kMaxHtmlControlText) return;
      if (isSpace(c)) {
        if (!out.empty() && out.back() != ' ') out += ' ';
        continue;
      }
      out += c;
    }
  }

  static void finishText(std::string& text) {
    text = std::string(cutUtf8(text, kMaxHtmlControlText));
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }

  void finishControlTexts() {
    for (auto& c : doc_.controls) {
      finishText(c.label);
      if (c.label.empty() && c.type == HtmlControl::Type::Submit) c.label = "提交";
      for (auto& o : c.options) finishText(o.label);
    }
    for (auto [control, option] : valuelessOptions_) {
      HtmlOption& o = doc_.controls[control].options[option];
      o.value = o.label;
    }
  }

  void startForm(const HtmlToken& t) {
    if (form_) return;  // a form inside a form is no form
    if (doc_.forms.size() >= kMaxHtmlForms) {
      doc_.truncated = true;
      return;
    }
    HtmlForm f;
    const std::string* action = t.attribute("action");
    bool blank = !action || std::all_of(action->begin(), action->end(), [](char c) { return isSpace(c); });
    if (blank)
      f.action = doc_.url;
    else if (auto target = resolveURL(doc_.base, *action))
      f.action = std::move(*target);
    f.post = lowercase(attributeOr(t, "method")) == "post";
    doc_.forms.push_back(std::move(f));
    form_ = doc_.forms.size() - 1;
  }

  // A control of the open form from the attributes every kind has; none past the limit.
  std::optional<std::size_t> addControl(HtmlControl c, const HtmlToken& t) {
    if (doc_.controls.size() >= kMaxHtmlControls) {
      doc_.truncated = true;
      return std::nullopt;
    }
    c.form = *form_;
    c.name = attributeOr(t, "name");
    c.id = attributeOr(t, "id");
    c.disabled = t.attribute("disabled") != nullptr;
    doc_.controls.push_back(std::move(c));
    return doc_.controls.size() - 1;
  }

  // A control shows as a block of its own.
  void addControlBlock(std::size_t index) {
    flush();
    HtmlBlock b;
    b.kind = HtmlBlock::Kind::Control;
    b.control = index;
    b.indent = style().indent;
    b.box = style().box;
    addBlock(std::move(b));
  }

  void input(const HtmlToken& t) {
    if (!form_) return;
    using Type = HtmlControl::Type;
    std::string type = lowercase(attributeOr(t, "type", "text"));
    HtmlControl c;
    if (type == "password") c.type = Type::Password;
    else if (type == "number") c.type = Type::Number;
    else if (type == "date") c.type = Type::Date;
    else if (type == "hidden") c.type = Type::Hidden;
    else if (type == "checkbox") c.type = Type::Checkbox;
    else if (type == "radio") c.type = Type::Radio;
    else if (type == "submit") c.type = Type::Submit;
    else if (type == "button" || type == "reset") c.type = Type::Button;
    else if (type == "file" || type == "image" || type == "range" || type == "color" || type == "time" ||
             type == "datetime-local" || type == "month" || type == "week")
      return;
    std::string value = attributeOr(t, "value");
    switch (c.type) {
      case Type::Checkbox:
      case Type::Radio:
        c.value = t.attribute("value") ? value : "on";
        c.checked = t.attribute("checked") != nullptr;
        break;
      case Type::Submit:
        c.value = value;
        c.label = value;
        break;
      case Type::Button:
        c.label = t.attribute("value") ? value : type == "reset" ? "重置" : "";
        break;
      case Type::Hidden: c.value = value; break;
      default:
        // A one-line field holds no line breaks.
        for (char ch : value)
          if (ch != '\r' && ch != '\n') c.value += ch;
        c.placeholder = attributeOr(t, "placeholder");
        c.inputMode = lowercase(attributeOr(t, "inputmode"));
        c.readOnly = t.attribute("readonly") != nullptr;
        break;
    }
    auto index = addControl(std::move(c), t);
    if (!index || doc_.controls[*index].type == Type::Hidden) return;
    addControlBlock(*index);
    auto kind = doc_.controls[*index].type;
    if ((kind == Type::Checkbox || kind == Type::Radio) && isOpen("label")) caption_ = index;
  }

  void button(const HtmlToken& t) {
    HtmlControl c;
    std::string type = lowercase(attributeOr(t, "type", "submit"));
    c.type = type == "button" || type == "reset" ? HtmlControl::Type::Button : HtmlControl::Type::Submit;
    c.value = attributeOr(t, "value");
    auto index = addControl(std::move(c), t);
    if (!index) return;
    addControlBlock(*index);
    button_ = index;
  }

  void select(const HtmlToken& t) {
    HtmlControl c;
    c.type = HtmlControl::Type::Select;
    auto index = addControl(std::move(c), t);
    if (!index) {  // past the limit: read no more of it than before
      hidden_ = "select";
      hiddenDepth_ = 1;
      return;
    }
    addControlBlock(*index);
    select_ = index;
    inOption_ = false;
  }

  void option(const HtmlToken& t) {
    auto& options = doc_.controls[*select_].options;
    inOption_ = false;
    if (options.size() >= kMaxHtmlOptions) {
      doc_.truncated = true;
      return;
    }
    HtmlOption o;
    if (const std::string* value = t.attribute("value"))
      o.value = *value;
    else
      valuelessOptions_.emplace_back(*select_, options.size());
    o.selected = t.attribute("selected") != nullptr;
    o.disabled = t.attribute("disabled") != nullptr;
    options.push_back(std::move(o));
    inOption_ = true;
  }

  void endSelect() {
    select_.reset();
    inOption_ = false;
  }

  void flush() {
    caption_.reset();  // a caption ends with its line
    pendingSpace_ = false;
    curBytes_ = 0;
    HtmlBlock b = std::move(cur_);
    cur_ = HtmlBlock{};
    // Blanks and line breaks at either end show nothing.
    while (!b.runs.empty()) {
      std::string& s = b.runs.back().text;
      while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
      if (!s.empty()) break;
      b.runs.pop_back();
    }
    while (!b.runs.empty()) {
      std::string& s = b.runs.front().text;
      std::size_t n = 0;
      while (n < s.size() && (s[n] == ' ' || s[n] == '\n')) ++n;
      s.erase(0, n);
      if (!s.empty()) break;
      b.runs.erase(b.runs.begin());
    }
    if (b.runs.empty()) return;
    addBlock(std::move(b));
  }

  bool addBlock(HtmlBlock b) {
    if (doc_.blocks.size() >= kMaxHtmlBlocks) {
      doc_.truncated = true;
      return false;
    }
    doc_.blocks.push_back(std::move(b));
    return true;
  }

  std::string_view html_;
  HtmlDocument doc_;
  std::vector<Open> stack_;
  std::unordered_map<std::string, int> openCount_;
  struct List {
    bool ordered;
    long next;
  };
  std::vector<List> lists_;
  Style style_;
  bool styleDirty_ = true;
  std::string hidden_;
  int hiddenDepth_ = 0;
  bool inTitle_ = false, titleDone_ = false;
  std::string titleText_;
  bool baseSet_ = false;
  HtmlBlock cur_;
  std::size_t curBytes_ = 0;
  bool pendingSpace_ = false;
  std::string marker_;
  std::size_t images_ = 0;
  // Forms.
  std::optional<std::size_t> form_;     // the open form
  std::optional<std::size_t> select_;   // the select whose options are being read
  bool inOption_ = false;
  std::optional<std::size_t> button_;   // the button whose title is being read
  std::optional<std::size_t> caption_;  // the checkbox or radio button a label's text goes to
  std::vector<std::pair<std::size_t, std::size_t>> valuelessOptions_;  // (control, option)
};

// Label of an encoding as ICU knows it; HTML reads some labels as their supersets.
std::string icuCharset(std::string label) {
  label = lowercase(label);
  if (label == "gb2312" || label == "gb_2312" || label == "gb_2312-80" || label == "x-gbk" || label == "chinese" ||
      label == "csgb2312")
    return "gbk";
  if (label == "iso-8859-1" || label == "latin1" || label == "ascii" || label == "us-ascii" ||
      label == "iso8859-1" || label == "l1")
    return "windows-1252";
  return label;
}

bool isUtf8Label(std::string_view label) {
  std::string l = lowercase(label);
  return l == "utf-8" || l == "utf8" || l == "unicode-1-1-utf-8";
}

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
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
  wide.resize(static_cast<std::size_t>(std::max(0, n)));
  return fnd::utf16ToUtf8(wide);
}

// A charset named in a <meta> near the top of the page.
std::string sniffMetaCharset(std::string_view bytes) {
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
    if (i > startName) return lowercase(head.substr(startName, i - startName));
  }
  return {};
}

}  // namespace

// ---- HtmlToken / HtmlTokenizer ----

const std::string* HtmlToken::attribute(std::string_view attributeName) const {
  for (auto& a : attributes)
    if (a.name == attributeName) return &a.value;
  return nullptr;
}

bool HtmlTokenizer::next(HtmlToken& token) {
  token = HtmlToken{};
  while (true) {
    if (!rawEnd_.empty()) {
      rawText(token);
      if (!token.text.empty()) return true;
    }
    if (pos_ >= in_.size()) return false;
    std::size_t start = pos_;
    if (in_[pos_] == '<') {
      if (tag(token)) return true;
      if (pos_ != start) continue;  // consumed something that is no token ("</>")
    }
    // Text up to the next "<" that may start a tag.
    std::size_t p = in_[pos_] == '<' ? pos_ + 1 : pos_;
    while (p < in_.size()) {
      p = in_.find('<', p);
      if (p == std::string_view::npos) {
        p = in_.size();
        break;
      }
      if (p + 1 < in_.size() && (isAlpha(in_[p + 1]) || in_[p + 1] == '/' || in_[p + 1] == '!' || in_[p + 1] == '?'))
        break;
      ++p;
    }
    token.kind = HtmlToken::Kind::Text;
    token.text = decodeHtmlEntities(in_.substr(start, p - start));
    pos_ = p;
    return true;
  }
}

bool HtmlTokenizer::tag(HtmlToken& token) {
  const std::size_t n = in_.size();
  std::size_t p = pos_ + 1;
  if (p >= n) return false;
  auto skipTo = [&](std::string_view end, std::size_t from) {
    std::size_t e = in_.find(end, from);
    pos_ = e == std::string_view::npos ? n : e + end.size();
    return e == std::string_view::npos ? n : e;
  };
  if (in_.substr(p).starts_with("!--")) {
    std::size_t e = skipTo("-->", p + 1);
    token.kind = HtmlToken::Kind::Comment;
    if (e > p + 3) token.text = std::string(in_.substr(p + 3, e - p - 3));
    return true;
  }
  if (in_[p] == '!' || in_[p] == '?') {
    bool doctype = startsWithNoCase(in_, p + 1, "doctype");
    std::size_t e = skipTo(">", p);
    token.kind = doctype ? HtmlToken::Kind::Doctype : HtmlToken::Kind::Comment;
    token.text = std::string(in_.substr(p + 1, e - p - 1));
    return true;
  }
  bool endTag = in_[p] == '/';
  if (endTag) {
    ++p;
    if (p < n && in_[p] == '>') {  // "</>" is dropped
      pos_ = p + 1;
      return false;
    }
    if (p >= n || !isAlpha(in_[p])) {  // "</3" and the like: a comment
      std::size_t e = skipTo(">", p);
      token.kind = HtmlToken::Kind::Comment;
      token.text = std::string(in_.substr(p, e - p));
      return true;
    }
  } else if (!isAlpha(in_[p])) {
    return false;
  }
  std::size_t nameStart = p;
  while (p < n && !isSpace(in_[p]) && in_[p] != '/' && in_[p] != '>') ++p;
  token.kind = endTag ? HtmlToken::Kind::EndTag : HtmlToken::Kind::StartTag;
  token.name = lowercase(in_.substr(nameStart, p - nameStart));

  constexpr std::size_t kMaxAttributes = 64;
  while (p < n) {
    while (p < n && (isSpace(in_[p]) || in_[p] == '/')) {
      if (in_[p] == '/' && p + 1 < n && in_[p + 1] == '>') token.selfClosing = true;
      ++p;
    }
    if (p >= n) break;
    if (in_[p] == '>') {
      ++p;
      break;
    }
    std::size_t an = p;
    ++p;  // a name may begin with "="
    while (p < n && !isSpace(in_[p]) && in_[p] != '/' && in_[p] != '>' && in_[p] != '=') ++p;
    std::string name = lowercase(in_.substr(an, p - an));
    std::size_t q = p;
    while (q < n && isSpace(in_[q])) ++q;
    std::string_view value;
    if (q < n && in_[q] == '=') {
      ++q;
      while (q < n && isSpace(in_[q])) ++q;
      if (q < n && (in_[q] == '"' || in_[q] == '\'')) {
        char quote = in_[q++];
        std::size_t e = in_.find(quote, q);
        if (e == std::string_view::npos) e = n;
        value = in_.substr(q, e - q);
        p = e < n ? e + 1 : n;
      } else {
        std::size_t e = q;
        while (e < n && !isSpace(in_[e]) && in_[e] != '>') ++e;
        value = in_.substr(q, e - q);
        p = e;
      }
    }
    if (endTag || token.attributes.size() >= kMaxAttributes || token.attribute(name)) continue;
    token.attributes.push_back({std::move(name), decodeHtmlEntities(value, true)});
  }
  pos_ = p;
  if (!endTag) {
    const std::string& t = token.name;
    if (t == "script" || t == "style" || t == "xmp" || t == "iframe" || t == "noembed" || t == "noframes") {
      rawEnd_ = t;
      rawDecodes_ = false;
    } else if (t == "title" || t == "textarea") {
      rawEnd_ = t;
      rawDecodes_ = true;
    }
  }
  return true;
}

void HtmlTokenizer::rawText(HtmlToken& token) {
  const std::size_t n = in_.size();
  std::size_t e = pos_;
  while (true) {
    e = in_.find("</", e);
    if (e == std::string_view::npos) {
      e = n;
      break;
    }
    std::size_t after = e + 2 + rawEnd_.size();
    if (startsWithNoCase(in_, e + 2, rawEnd_) &&
        (after >= n || isSpace(in_[after]) || in_[after] == '/' || in_[after] == '>'))
      break;
    e += 2;
  }
  std::string_view body = in_.substr(pos_, e - pos_);
  token.kind = HtmlToken::Kind::Text;
  token.raw = !rawDecodes_;
  token.text = rawDecodes_ ? decodeHtmlEntities(body) : std::string(body);
  pos_ = e;
  rawEnd_.clear();
}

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
        int d = std::isdigit(static_cast<unsigned char>(text[p])) ? text[p] - '0' : (lowerChar(text[p]) - 'a' + 10);
        if (cp > 0x10FFFF) overflow = true;
        else cp = cp * (hexa ? 16 : 10) + static_cast<std::uint32_t>(d);
        ++p;
      }
      if (p == digits) {  // "&#" with no digits stays as written
        out += '&';
        ++i;
        continue;
      }
      if (p < n && text[p] == ';') ++p;
      fnd::appendUtf8(out, overflow ? char32_t{0xFFFD} : sanitizeCodePoint(cp));
      i = p;
      continue;
    }
    std::size_t nameStart = p;
    while (p < n && isAlnum(text[p]) && p - nameStart < 32) ++p;
    std::string_view name = text.substr(nameStart, p - nameStart);
    bool semicolon = p < n && text[p] == ';';
    auto& table = namedEntities();
    auto it = name.empty() ? table.end() : table.find(name);
    bool legacy = name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "nbsp";
    if (it != table.end() && (semicolon || (!inAttribute && legacy))) {
      fnd::appendUtf8(out, it->second);
      i = semicolon ? p + 1 : p;
      continue;
    }
    out += '&';
    ++i;
  }
  return out;
}

// ---- Bytes and addresses ----

std::string charsetFromContentType(std::string_view contentType) {
  for (std::size_t at = 0; at < contentType.size(); ++at) {
    if (!startsWithNoCase(contentType, at, "charset=")) continue;
    std::string_view v = contentType.substr(at + 8);
    if (auto semi = v.find(';'); semi != std::string_view::npos) v = v.substr(0, semi);
    while (!v.empty() && (isSpace(v.front()) || v.front() == '"' || v.front() == '\'')) v.remove_prefix(1);
    while (!v.empty() && (isSpace(v.back()) || v.back() == '"' || v.back() == '\'')) v.remove_suffix(1);
    return lowercase(v);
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
    label = sniffMetaCharset(bytes);
  }
  // Converted text may grow (two GBK bytes make three UTF-8 ones); cut the input first, then the result.
  bytes = bytes.substr(0, std::min(bytes.size(), kMaxHtmlBytes));
  if (!label.empty() && !isUtf8Label(label)) {
    if (auto text = convertToUtf8(bytes, icuCharset(label))) return std::string(cutUtf8(*text, kMaxHtmlBytes));
  }
  return fnd::sanitizeUtf8(cutUtf8(bytes, kMaxHtmlBytes));
}

std::string urlScheme(std::string_view url) {
  std::size_t n = schemeLength(url);
  return n ? lowercase(url.substr(0, n)) : std::string();
}

std::string_view urlWithoutFragment(std::string_view url) {
  auto hash = url.find('#');
  return hash == std::string_view::npos ? url : url.substr(0, hash);
}

std::optional<std::string> resolveURL(std::string_view base, std::string_view reference) {
  // Blanks and control characters around a link are dropped, tabs and line breaks inside it too.
  std::string ref;
  ref.reserve(reference.size());
  while (!reference.empty() && static_cast<unsigned char>(reference.front()) <= 0x20) reference.remove_prefix(1);
  while (!reference.empty() && static_cast<unsigned char>(reference.back()) <= 0x20) reference.remove_suffix(1);
  for (char c : reference)
    if (c != '\t' && c != '\n' && c != '\r') ref += c;

  UrlPieces r = splitUrl(ref);
  UrlPieces t;
  if (!r.scheme.empty()) {
    t = r;
    if (t.hasAuthority || t.path.starts_with("/")) t.path = removeDotSegments(t.path);
  } else {
    UrlPieces b = splitUrl(base);
    if (b.scheme.empty()) return std::nullopt;
    bool hierarchical = b.hasAuthority || b.path.starts_with("/");
    if (!hierarchical) {
      if (!ref.empty() && ref[0] != '#') return std::nullopt;
      t = b;
      t.hasFragment = r.hasFragment;
      t.fragment = r.fragment;
      return escapeUrlBytes(joinUrl(t));
    }
    t.scheme = b.scheme;
    if (r.hasAuthority) {
      t.hasAuthority = true;
      t.authority = r.authority;
      t.path = removeDotSegments(r.path);
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    } else {
      t.hasAuthority = b.hasAuthority;
      t.authority = b.authority;
      if (r.path.empty()) {
        t.path = b.path;
        t.hasQuery = r.hasQuery || b.hasQuery;
        t.query = r.hasQuery ? r.query : b.query;
      } else {
        if (r.path.starts_with("/")) {
          t.path = removeDotSegments(r.path);
        } else {
          std::string merged;
          if (b.hasAuthority && b.path.empty()) {
            merged = "/" + r.path;
          } else {
            auto slash = b.path.rfind('/');
            merged = (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path;
          }
          t.path = removeDotSegments(merged);
        }
        t.hasQuery = r.hasQuery;
        t.query = r.query;
      }
    }
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
  }
  if ((t.scheme == "http" || t.scheme == "https") && t.hasAuthority && t.path.empty()) t.path = "/";
  return escapeUrlBytes(joinUrl(t));
}

// ---- Document ----

std::string HtmlBlock::plainText() const {
  std::string out;
  if (!marker.empty()) out = marker + " ";
  for (auto& r : runs) out += r.text;
  return out;
}

bool HtmlBlock::isSingleLink() const {
  if (kind == Kind::Image) return !href.empty();
  const std::string* href = nullptr;
  for (auto& r : runs) {
    bool blank = std::all_of(r.text.begin(), r.text.end(), [](char c) { return isSpace(c); });
    if (blank && r.href.empty()) continue;
    if (r.href.empty()) return false;
    if (href && *href != r.href) return false;
    href = &r.href;
  }
  return href != nullptr;
}

std::string HtmlDocument::plainText() const {
  std::string out;
  for (auto& b : blocks) {
    if (b.kind == HtmlBlock::Kind::Image || b.kind == HtmlBlock::Kind::Rule || b.kind == HtmlBlock::Kind::Control)
      continue;
    if (!out.empty()) out += '\n';
    out += b.plainText();
  }
  return out;
}

HtmlDocument parseHtml(std::string_view html, const std::string& url) { return Reader(html, url).read(); }

HtmlDocument plainTextDocument(std::string_view text, const std::string& url) {
  HtmlDocument doc;
  doc.url = url;
  doc.base = url;
  std::string_view rest = cutUtf8(text, kMaxHtmlBytes);
  doc.truncated = rest.size() < text.size();
  std::string para;
  auto flush = [&] {
    while (!para.empty() && (para.back() == '\n' || para.back() == '\r')) para.pop_back();
    if (para.empty()) return;
    if (doc.blocks.size() >= kMaxHtmlBlocks) {
      doc.truncated = true;
      para.clear();
      return;
    }
    HtmlBlock b;
    b.kind = HtmlBlock::Kind::Preformatted;
    b.runs.push_back(HtmlRun{std::move(para), {}, false, false, false});
    doc.blocks.push_back(std::move(b));
    para.clear();
  };
  while (!rest.empty()) {
    auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bool blank = std::all_of(line.begin(), line.end(), [](char c) { return isSpace(c); });
    if (blank) {
      flush();
      continue;
    }
    while (line.size() > kMaxBlockBytes) {  // one huge line: cut between characters
      std::string_view piece = cutUtf8(line, kMaxBlockBytes);
      if (piece.empty()) piece = line.substr(0, kMaxBlockBytes);
      flush();
      para = std::string(piece);
      flush();
      line.remove_prefix(piece.size());
    }
    if (para.size() + line.size() > kMaxBlockBytes) flush();
    if (!para.empty()) para += '\n';
    para += line;
  }
  flush();
  return doc;
}

}  // namespace net
