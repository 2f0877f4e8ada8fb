/*
 * Turns the page's tokens into the document, one at a time. The tag handlers keep a stack of open
 * elements with a count for each name, close the elements a new start tag implies, and work out
 * the current style from the stack only after it changed. Hidden elements are skipped by counting
 * nested tags of the same name. An open select takes only its options, and an open button drops
 * the markup inside it. read ends any open select, forgets an open button, flushes the last block,
 * finishes the control texts and collapses the title's blanks.
 */
#include "net/HtmlReader.h"

#include "net/HtmlChars.h"
#include "net/HtmlCharset.h"
#include "net/HtmlURL.h"

#include <cstdlib>
#include <unordered_set>

namespace net::html {

namespace {

// Elements with no content: they are never pushed, so they cannot be left open.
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

// A block element flushes the current block when it starts and again when it is popped.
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

// h1 to h6 give 1 to 6. Anything else gives 0, which callers read as false.
int headingLevel(std::string_view name) {
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') return name[1] - '0';
  return 0;
}
}  // namespace

// html_ keeps what cutUtf8 returns, and the document is marked truncated when that is shorter than
// the input. The base is the page's url until a base tag sets it.
Reader::Reader(std::string_view html, const std::string& url) : html_(cutUtf8(html, kMaxHtmlBytes)) {
  doc_.url = url;
  doc_.base = url;
  doc_.truncated = html.size() > html_.size();
}

HtmlDocument Reader::read() {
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
  // A select left open is ended here so its options are settled.
  if (select_) endSelect();
  button_.reset();
  flush();
  finishControlTexts();
  // Each run of blanks becomes one space, and leading and trailing blanks are dropped: "  My\n
  // Page " gives "My Page". space is set only once something has been written, and a trailing run
  // is never followed by a character.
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
void Reader::start(const HtmlToken& t) {
  const std::string& name = t.name;
  // Only start tags of the hidden element's own name count, so the depth reaches 0 only at the end
  // tag that matches the outer one.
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
    // An optgroup ends the current option's text. Any other tag except a field is ignored inside a
    // select.
    if (name == "optgroup") inOption_ = false;
    if (name != "input" && name != "select" && name != "textarea") return;
    // A new select ends the open one and is itself dropped. An input or textarea ends the select
    // and is then read as usual.
    endSelect();
    if (name == "select") return;
  }
  // Markup inside a button's title is dropped; another button starting there ends it.
  if (button_) {
    // Only a nested button or a hidden element gets past an open button; a hidden element must
    // still be skipped in full.
    if (name == "button") button_.reset();
    else if (!hiddenElements().count(name)) return;
  }
  // A select outside a form is no control. It is in the hidden set below, so its options are
  // skipped.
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
  // A button outside a form is an ordinary element whose text shows.
  if (name == "button" && form_) {
    button(t);
    return;
  }
  // No return here: after startForm, the form is also pushed as a block element.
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
  // Only the first base with an href counts, and only when it resolves against the page url to
  // http or https. A later base is ignored even if the first was rejected.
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
  // Any of these closes an open p unless a table, td or th is nearer on the stack. "<p>a<div>b"
  // puts b in a block of its own, while a p inside a table cell leaves a p outside the table open.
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
    // A new cell after content leaves a pending space, so the texts of neighbouring cells do not
    // run together.
    if (!curEmpty()) pendingSpace_ = true;
  }
  if (name == "tr") closeIfOpen("tr", {"table"});
  if (block) flush();

  // Past kMaxDepth open elements, a start tag is dropped and the document is marked truncated. Its
  // content still reads, in the style of the elements below.
  if (stack_.size() >= kMaxDepth) {
    doc_.truncated = true;
    return;
  }
  Open o;
  o.name = name;
  // A link to javascript, vbscript or data is still opened, but with an empty href.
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
    // A background on html or body colours the whole document. Any other element gets a box, up to
    // kMaxHtmlBoxes, and the style carries that box's index.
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
  // The marker comes from the innermost list. An ordered list gives its counter and then advances
  // it, so start="3" gives "3.", "4.", and so on. Otherwise, including an li outside any list, the
  // marker is a bullet.
  if (name == "li") {
    if (!lists_.empty() && lists_.back().ordered)
      marker_ = std::to_string(lists_.back().next++) + ".";
    else
      marker_ = "\u2022";
  }
  if (name == "ul" || name == "ol" || name == "dir" || name == "menu") {
    long first = 1;
    // start is used only when strtol reads a number from it that lies strictly between -1000000
    // and 1000000. Otherwise counting starts at 1.
    if (const std::string* s = t.attribute("start")) {
      char* end = nullptr;
      long v = std::strtol(s->c_str(), &end, 10);
      if (end != s->c_str() && v > -1000000 && v < 1000000) first = v;
    }
    lists_.push_back({name == "ol", first});
  }
}

void Reader::end(const std::string& name) {
  if (!hidden_.empty()) {
    if (name == hidden_ && --hiddenDepth_ == 0) hidden_.clear();
    return;
  }
  if (name == "title") {
    if (inTitle_) titleDone_ = true;  // only the first title counts
    inTitle_ = false;
    return;
  }
  // Inside a select, end tags other than option, optgroup and select are ignored.
  if (select_) {
    if (name == "option" || name == "optgroup") inOption_ = false;
    if (name == "select") endSelect();
    return;
  }
  if (button_) {
    if (name == "button") button_.reset();
    return;
  }
  // Ending a form or label clears its state here, but the element still falls through to be popped
  // like any other.
  if (name == "form") form_.reset();
  if (name == "label") caption_.reset();
  if (name == "br") {  // "</br>" reads as a line break
    lineBreak();
    return;
  }
  // A "</p>" with no open p still ends the current block.
  if (name == "p" && !isOpen("p")) {
    flush();
    return;
  }
  // Closes the nearest open element of that name and everything above it. An end tag that matches
  // nothing is ignored.
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i].name != name) continue;
    popTo(i);
    return;
  }
}

bool Reader::isOpen(const std::string& name) const {
  auto it = openCount_.find(name);
  return it != openCount_.end() && it->second > 0;
}

void Reader::closeIfOpen(const std::string& name, std::initializer_list<std::string_view> scope) {
  // openCount_ lets the common case return without walking the stack.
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

// Pops every element from index up, dropping a list counter for each list popped. If any popped
// element was a block, the current block is flushed once.
void Reader::popTo(std::size_t index) {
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

// Recomputed from the whole stack only after a push or pop. Walking from outer to inner, inner
// elements win for colour, centring, font size, box and link. indent counts every list, blockquote
// and dd, so a ul inside a blockquote gives 2.
const Reader::Style& Reader::style() {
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

}  // namespace net::html
