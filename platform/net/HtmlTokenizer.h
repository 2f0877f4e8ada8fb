#pragma once
// HTML tokens and a tolerant tokenizer: tags with their attributes, text with its character
// references decoded (HtmlEntities.h), comments and doctypes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct HtmlAttribute {
  std::string name;   // lower case
  std::string value;  // entities decoded
};

struct HtmlToken {
  enum class Kind { Text, StartTag, EndTag, Comment, Doctype };
  Kind kind = Kind::Text;
  std::string name;  // tags: lower case
  std::string text;  // Text: entities decoded (raw for the contents of script, style and the like)
  std::vector<HtmlAttribute> attributes;
  bool selfClosing = false;
  bool raw = false;  // Text inside a raw-text element (script, style, xmp, iframe, noembed, noframes)

  const std::string* attribute(std::string_view attributeName) const;
};

// Pulls tokens one at a time from a text it does not own. Unclosed tags, comments and quotes end
// at the end of the text; a "<" that starts no tag is text. After <script>, <style>, <xmp>,
// <iframe>, <noembed> and <noframes> everything up to the matching end tag is one raw Text token;
// after <title> and <textarea> it is text with entities decoded but no tags.
class HtmlTokenizer {
 public:
  explicit HtmlTokenizer(std::string_view html) : in_(html) {}
  bool next(HtmlToken& token);

 private:
  bool tag(HtmlToken& token);
  void rawText(HtmlToken& token);
  std::string_view in_;
  std::size_t pos_ = 0;
  std::string rawEnd_;  // element whose end tag closes raw text ("" when not in raw text)
  bool rawDecodes_ = false;
};

}  // namespace net
