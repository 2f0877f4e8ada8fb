/*
 * Builds the document's blocks from text, line-break and image tokens. Characters collect in the
 * open block `cur_` through `put`, which opens it with `begin` on the first character and starts a
 * new run whenever link, bold, italic or monospace change. Blanks collapse into `pendingSpace_`,
 * which is written only when a visible character follows. `flush` trims blank ends and passes the
 * block to `addBlock`, which stops at `kMaxHtmlBlocks` and marks the document truncated. Text
 * inside a title, select, button or caption goes to those instead.
 */
#include "net/HtmlReader.h"

#include "net/HtmlChars.h"
#include "net/HtmlURL.h"

namespace net::html {

namespace {

// Reads the leading digits after blanks: "120px" gives 120, "50%" gives 0, and a missing or
// digitless value gives 0. Digits stop being read once the value reaches a million, so it stays
// below ten million.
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

}  // namespace

void Reader::text(const HtmlToken& t) {
  // Anything inside a hidden element is dropped whole.
  if (!hidden_.empty()) return;
  if (inTitle_) {
    // Title text stops growing at 4096 bytes and once `titleDone_` is set.
    if (!titleDone_ && titleText_.size() < 4096) titleText_ += t.text;
    return;
  }
  if (select_) {
    auto& options = doc_.controls[*select_].options;
    // Raw text and text outside an open option never reach an option label.
    if (inOption_ && !t.raw && !options.empty()) appendCollapsed(options.back().label, t.text);
    return;
  }
  if (button_ || caption_) {
    if (!t.raw) appendCollapsed(doc_.controls[button_ ? *button_ : *caption_].label, t.text);
    return;
  }
  const Style& s = style();
  // Preformatted style or raw text keeps its blanks; the '\r' skip below turns CRLF into LF.
  bool verbatim = s.pre || t.raw;
  for (std::size_t i = 0; i < t.text.size(); ++i) {
    char c = t.text[i];
    if (!verbatim && isSpace(c)) {
      // A blank becomes pending only after visible text that doesn't already end in a space or
      // break, so leading blanks vanish and runs of blanks give one.
      if (!curEmpty() && !endsWithBreak()) pendingSpace_ = true;
      continue;
    }
    if (verbatim && c == '\r') continue;
    // A very long paragraph continues in a new block, cut between characters.
    if (curBytes_ >= kMaxBlockBytes && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      // The lead-byte test keeps a multi-byte UTF-8 character from being split across blocks.
      flush();
      // At the block limit the rest of this token is dropped.
      if (doc_.blocks.size() >= kMaxHtmlBlocks) return;
    }
    if (pendingSpace_) {
      // A collapsed blank between a link and plain text goes to the plain text.
      pendingSpace_ = false;
      // For example "<a>x</a> y" gives a link run "x" and a plain run " y".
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

void Reader::put(char c, const Style& s) {
  if (cur_.runs.empty()) begin(s);
  HtmlRun* run = &cur_.runs.back();
  // Only these four fields are per run; color, indent, size and box are set once per block in
  // `begin`.
  if (run->href != s.href || run->bold != s.bold || run->italic != s.italic || run->monospace != s.mono) {
    cur_.runs.push_back(HtmlRun{{}, s.href, s.bold, s.italic, s.mono});
    run = &cur_.runs.back();
  }
  run->text += c;
  ++curBytes_;
}

// Block-level fields come from the style at the block's first character. A heading wins over a
// list marker, which wins over pre. `marker_` is emptied so only the first block after it gets the
// marker.
void Reader::begin(const Style& s) {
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

void Reader::lineBreak() {
  // Ignored wherever `text` diverts its characters; clearing `pendingSpace_` keeps a blank from
  // preceding the break.
  if (!hidden_.empty() || inTitle_ || select_ || button_ || caption_) return;
  pendingSpace_ = false;
  const Style& s = style();
  if (cur_.runs.empty()) begin(s);
  cur_.runs.back().text += '\n';
  ++curBytes_;
}

bool Reader::endsWithBreak() const {
  // An empty block counts as ending in a break, so no blank is pending at a block's start.
  if (cur_.runs.empty() || cur_.runs.back().text.empty()) return true;
  char last = cur_.runs.back().text.back();
  return last == '\n' || last == ' ';
}

void Reader::image(const HtmlToken& t) {
  const std::string* src = t.attribute("src");
  if (!src) return;
  auto url = resolveURL(doc_.base, *src);
  // Only http and https images are kept.
  if (!url || (urlScheme(*url) != "http" && urlScheme(*url) != "https")) return;
  if (images_ >= kMaxHtmlImages) {
    doc_.truncated = true;
    return;
  }
  // The image stands as its own block after the text before it.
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
  // The image's own style can override the inherited centering; the corner radius comes only from
  // it.
  if (const std::string* css = t.attribute("style")) {
    CssStyle own = parseStyleAttribute(*css);
    b.cornerRadius = own.cornerRadius;
    if (own.centered) b.centered = *own.centered;
  }
  // `images_` counts only images that were actually added.
  if (addBlock(std::move(b))) ++images_;
}

void Reader::flush() {
  caption_.reset();  // a caption ends with its line
  pendingSpace_ = false;
  curBytes_ = 0;
  // `cur_` is emptied before trimming so reading can go on into a fresh block.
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
  // A block of only blanks and breaks is dropped.
  if (b.runs.empty()) return;
  addBlock(std::move(b));
}

bool Reader::addBlock(HtmlBlock b) {
  if (doc_.blocks.size() >= kMaxHtmlBlocks) {
    doc_.truncated = true;
    return false;
  }
  doc_.blocks.push_back(std::move(b));
  return true;
}

}  // namespace net::html
