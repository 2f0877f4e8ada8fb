/*
 * Implements `HtmlTokenizer::next`, which yields one token per call starting at `pos_`. After a
 * raw-text start tag (`rawEnd_` set), the next call returns the element's body as one Text token.
 * Otherwise a '<' is tried by `tag` as a tag, comment or doctype, and anything else is text up to
 * the next '<' followed by a letter, '/', '!' or '?'. `tag` sets `rawEnd_` and `rawText` consumes
 * and clears it. `next` returns false only at the end of the input.
 */
#include "net/HtmlTokenizer.h"

#include "foundation/Text.h"
#include "net/HtmlChars.h"
#include "net/HtmlEntities.h"

namespace net {

// Returns the first attribute with that name, or null; names are stored lower case, so the name
// asked for must be too.
const std::string* HtmlToken::attribute(std::string_view attributeName) const {
  for (auto& a : attributes)
    if (a.name == attributeName) return &a.value;
  return nullptr;
}

bool HtmlTokenizer::next(HtmlToken& token) {
  // Reset so no field of the previous token carries over.
  token = HtmlToken{};
  while (true) {
    if (!rawEnd_.empty()) {
      rawText(token);
      // An empty body, as in "<script></script>", gives no token and reading goes on to the end
      // tag.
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
    // Starts past a '<' that `tag` refused, so "a < b" comes out as one text token.
    while (p < in_.size()) {
      p = in_.find('<', p);
      if (p == std::string_view::npos) {
        p = in_.size();
        break;
      }
      if (p + 1 < in_.size() &&
          (html::isAlpha(in_[p + 1]) || in_[p + 1] == '/' || in_[p + 1] == '!' || in_[p + 1] == '?'))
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
  // Moves `pos_` past the end marker, or to the end of input, and returns where the marker starts,
  // so bodies exclude it.
  auto skipTo = [&](std::string_view end, std::size_t from) {
    std::size_t e = in_.find(end, from);
    pos_ = e == std::string_view::npos ? n : e + end.size();
    return e == std::string_view::npos ? n : e;
  };
  if (in_.substr(p).starts_with("!--")) {
    std::size_t e = skipTo("-->", p + 1);
    token.kind = HtmlToken::Kind::Comment;
    // The search starts at `p + 1`, so "<!-->" closes at once with empty text.
    if (e > p + 3) token.text = std::string(in_.substr(p + 3, e - p - 3));
    return true;
  }
  if (in_[p] == '!' || in_[p] == '?') {
    // "doctype" matches in any case; other "<!" and "<?" constructs run to the next '>' as
    // comments.
    bool doctype = html::startsWithNoCase(in_, p + 1, "doctype");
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
    if (p >= n || !html::isAlpha(in_[p])) {  // "</3" and the like: a comment
      std::size_t e = skipTo(">", p);
      token.kind = HtmlToken::Kind::Comment;
      token.text = std::string(in_.substr(p, e - p));
      return true;
    }
  } else if (!html::isAlpha(in_[p])) {
    // A '<' followed by a non-letter is left for `next` to read as text.
    return false;
  }
  std::size_t nameStart = p;
  while (p < n && !html::isSpace(in_[p]) && in_[p] != '/' && in_[p] != '>') ++p;
  token.kind = endTag ? HtmlToken::Kind::EndTag : HtmlToken::Kind::StartTag;
  token.name = fnd::asciiLower(in_.substr(nameStart, p - nameStart));

  constexpr std::size_t kMaxAttributes = 64;
  while (p < n) {
    while (p < n && (html::isSpace(in_[p]) || in_[p] == '/')) {
      // A '/' just before '>' marks the tag self-closing; other stray slashes are skipped.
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
    while (p < n && !html::isSpace(in_[p]) && in_[p] != '/' && in_[p] != '>' && in_[p] != '=') ++p;
    std::string name = fnd::asciiLower(in_.substr(an, p - an));
    std::size_t q = p;
    while (q < n && html::isSpace(in_[q])) ++q;
    std::string_view value;
    if (q < n && in_[q] == '=') {
      ++q;
      while (q < n && html::isSpace(in_[q])) ++q;
      if (q < n && (in_[q] == '"' || in_[q] == '\'')) {
        char quote = in_[q++];
        std::size_t e = in_.find(quote, q);
        // An unclosed quote runs to the end of the input.
        if (e == std::string_view::npos) e = n;
        value = in_.substr(q, e - q);
        p = e < n ? e + 1 : n;
      } else {
        // An unquoted value ends only at a blank or '>', so "href=/a/" keeps its slashes.
        std::size_t e = q;
        while (e < n && !html::isSpace(in_[e]) && in_[e] != '>') ++e;
        value = in_.substr(q, e - q);
        p = e;
      }
    }
    // End-tag attributes are read but dropped; duplicates keep the first, and attributes past 64
    // are ignored.
    if (endTag || token.attributes.size() >= kMaxAttributes || token.attribute(name)) continue;
    token.attributes.push_back({std::move(name), decodeHtmlEntities(value, true)});
  }
  pos_ = p;
  if (!endTag) {
    const std::string& t = token.name;
    // These bodies stay undecoded (`raw`), while title and textarea bodies are decoded.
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
    // Ends only at "</" plus the element name in any case, followed by a blank, '/', '>' or the
    // end, so "</scripts>" doesn't close a script.
    e = in_.find("</", e);
    if (e == std::string_view::npos) {
      e = n;
      break;
    }
    std::size_t after = e + 2 + rawEnd_.size();
    if (html::startsWithNoCase(in_, e + 2, rawEnd_) &&
        (after >= n || html::isSpace(in_[after]) || in_[after] == '/' || in_[after] == '>'))
      break;
    e += 2;
  }
  std::string_view body = in_.substr(pos_, e - pos_);
  token.kind = HtmlToken::Kind::Text;
  token.raw = !rawDecodes_;
  token.text = rawDecodes_ ? decodeHtmlEntities(body) : std::string(body);
  // `pos_` stays at "</" so the next call reads the end tag as a normal tag.
  pos_ = e;
  rawEnd_.clear();
}

}  // namespace net
