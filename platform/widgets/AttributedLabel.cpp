#include "widgets/AttributedLabel.h"

#include "foundation/Text.h"

#include <cctype>
#include <utility>

namespace ui {

namespace {

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  // The length check comes first, so substr never reads past the end; callers pass an at below
  // size.
  return text.size() - at >= prefix.size() && fnd::asciiEqualsIgnoringCase(text.substr(at, prefix.size()), prefix);
}

// Characters an address runs on: ASCII without blanks, controls, quotes, brackets that close
// around it in prose, and the angle brackets. A CJK character ends it, as Chinese text runs
// straight on after an address.
bool isAddressByte(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return c != '(' && c != ')' && c != '<' && c != '>' && c != '"' && c != '\'' && c != '{' && c != '}' &&
         c != '|' && c != '\\' && c != '^' && c != '`';
}

// Sentence punctuation after an address belongs to the sentence.
bool isTrailingPunctuation(unsigned char c) {
  return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == '*' || c == '[' || c == ']';
}

bool isWordByte(unsigned char c) { return std::isalnum(c) || c == '_'; }

}  // namespace

AttributedLabel::AttributedLabel() : AttributedLabel(Rect{}) {}

AttributedLabel::AttributedLabel(const Rect& frame) : Label(frame), linkColor_(Color::hex(0x007AFF)) {}

void AttributedLabel::setLinkColor(const Color& c) { linkColor_ = c; }

std::vector<TextLink> AttributedLabel::detectLinks(std::string_view input) {
  std::string owned;
  // The sanitized copy is owned here so input can view it; the returned ranges refer to the
  // sanitized text.
  if (gfx::needsSanitizing(input)) {
    owned = gfx::sanitizedText(input);
    input = owned;
  }
  std::vector<TextLink> out;
  std::size_t u = 0;  // UTF-16 index of byte b
  for (std::size_t b = 0; b < input.size();) {
    unsigned char c = static_cast<unsigned char>(input[b]);
    bool boundary = b == 0 || !isWordByte(static_cast<unsigned char>(input[b - 1]));
    std::size_t scheme = 0;
    if (boundary && (c == 'h' || c == 'H' || c == 'w' || c == 'W')) {
      if (startsWithNoCase(input, b, "https://")) scheme = 8;
      else if (startsWithNoCase(input, b, "http://")) scheme = 7;
      else if (startsWithNoCase(input, b, "www.")) scheme = 4;
    }
    if (scheme) {
      std::size_t e = b + scheme;
      while (e < input.size() && isAddressByte(static_cast<unsigned char>(input[e]))) ++e;
      while (e > b + scheme && isTrailingPunctuation(static_cast<unsigned char>(input[e - 1]))) --e;
      // A scheme with nothing after it is no link, and the scan moves on by one byte.
      if (e > b + scheme) {
        // All ASCII: bytes are UTF-16 units.
        out.push_back({{u, e - b}, std::string(input.substr(b, e - b))});
        u += e - b;
        b = e;
        continue;
      }
    }
    // Continuation bytes add nothing, a four-byte lead adds a surrogate pair (2 units), and any
    // other lead adds 1.
    if ((c & 0xC0) != 0x80) u += c >= 0xF0 ? 2 : 1;
    ++b;
  }
  return out;
}

void AttributedLabel::setText(std::string_view text, const std::function<void(AttributedString&)>& adjust) {
  AttributedString shown(std::string(text), TextAttributes{.font = font(), .color = textColor()});
  std::vector<TextLink> found = detectLinks(shown.string());
  for (const auto& link : found) shown.setColor(link.range, linkColor_);
  std::string before = shown.string();
  if (adjust) adjust(shown);
  if (shown.string() != before) {
    // The adjustment rewrote the text: find the addresses in what it left.
    found = detectLinks(shown.string());
    for (const auto& link : found) shown.setColor(link.range, linkColor_);
  }
  links_ = std::move(found);
  // A press index from the previous text would point at the wrong link, so it is cleared.
  pressed_.reset();
  // The label takes touches only while it has links to tap.
  setUserInteractionEnabled(!links_.empty());
  setAttributedText(std::move(shown));
}

const TextLink* AttributedLabel::linkAt(Point p) const {
  auto index = characterIndexAt(p);
  if (!index) return nullptr;
  for (const auto& link : links_)
    if (*index >= link.range.location && *index < link.range.location + link.range.length) return &link;
  return nullptr;
}

void AttributedLabel::touchesBegan(const TouchSet& touches) {
  const Touch* t = anyTouch(touches);
  const TextLink* link = t ? linkAt(t->locationIn(this)) : nullptr;
  if (!link) {
    pressed_.reset();
    Label::touchesBegan(touches);
    return;
  }
  // The press is stored as an index into links_, which touchesEnded compares against the link
  // under the lifting touch.
  pressed_ = std::size_t(link - links_.data());
}

void AttributedLabel::touchesEnded(const TouchSet& touches) {
  if (!pressed_) {
    Label::touchesEnded(touches);
    return;
  }
  // The press is cleared before the handler runs, so a handler that replaces the text starts from
  // a clean state.
  std::size_t which = *std::exchange(pressed_, std::nullopt);
  const Touch* t = anyTouch(touches);
  const TextLink* link = t ? linkAt(t->locationIn(this)) : nullptr;
  // A touch that ends on a different link, or on no link, taps nothing.
  if (link && std::size_t(link - links_.data()) == which && onLinkTapped) {
    std::string url = link->url;  // the handler may set another text
    // The handler is copied, so the call survives even if it replaces onLinkTapped.
    auto keep = onLinkTapped;
    keep(url);
  }
}

void AttributedLabel::touchesCancelled(const TouchSet& touches) {
  if (!pressed_) {
    Label::touchesCancelled(touches);
    return;
  }
  // A cancelled press on a link is dropped without reaching Label.
  pressed_.reset();
}

}  // namespace ui
