#pragma once
// What the web view makes of a page: a reader that turns the page's tokens (HtmlTokenizer.h) into
// a flat list of readable blocks (paragraphs, headings, list items, images, rules, form controls)
// with the document's title and its forms. Nothing in a page is ever run or obeyed: <script>,
// <style> and the other non-text elements are skipped whole, meta refresh is ignored, and
// "javascript:" links are plain text. The work is bounded: at most kMaxHtmlBytes (HtmlCharset.h)
// of input are read, and the block, image, form, control and nesting counts are capped. Links and
// images resolve as HtmlURL.h says.
//
// Styles: the `style` attribute of an element, never a style sheet, and only these declarations:
// color and background-color (or background) as #rgb or #rrggbb, text-align (left, center),
// font-size, border-radius and padding in px (one value). They pass to what the element holds, the
// innermost given winning. An element with a background is a box: its blocks show on that colour,
// rounded and padded as it says (boxes do not nest: a block belongs to its innermost box). A
// background on <html> or <body> is the page's.
//
// Forms: <form> with <input> (text and the other one-line types, password, number, date, hidden,
// checkbox, radio, submit, button, reset), <select> with its <option>s and <button>. Each control
// but a hidden one is a block of its own; the text of a <label> around a checkbox or radio button
// is its caption, the text of a <button> its title. Controls outside a form, which could do
// nothing without script, read as before: a <button>'s text as text, the rest not at all; so do
// <textarea>, file inputs and the other types that need more than a line of text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// ---- Document ----

struct HtmlRun {
  std::string text;
  std::string href;  // resolved link address; empty for plain text
  bool bold = false;
  bool italic = false;
  bool monospace = false;
};

// ---- Forms ----

struct HtmlForm {
  std::string action;  // resolved address it goes to: the page's own when not given
  bool post = false;   // method="post"; any other method is GET
};

struct HtmlOption {
  std::string label;  // the text shown, blanks collapsed
  std::string value;  // the value attribute, else the label
  bool selected = false;
  bool disabled = false;
};

struct HtmlControl {
  // Text stands for every one-line type read as text (search, tel, email, url and the unknown).
  // Button and reset buttons show but send nothing.
  enum class Type { Text, Password, Number, Date, Hidden, Checkbox, Radio, Select, Submit, Button };
  Type type = Type::Text;
  std::size_t form = 0;  // index in HtmlDocument::forms
  std::string name;
  // Fields: the text they start with. Checkboxes and radio buttons: what they send when checked
  // ("on" unless given). Buttons: what they send when they submit.
  std::string value;
  std::string label;  // checkboxes and radio buttons: the caption; buttons: the title
  std::string id;
  std::string placeholder;
  std::string inputMode;  // the inputmode attribute, lower case
  bool checked = false;   // as the page gives it
  bool disabled = false;
  bool readOnly = false;
  std::vector<HtmlOption> options;  // selects

  bool isTextField() const {
    return type == Type::Text || type == Type::Password || type == Type::Number || type == Type::Date;
  }
  bool isButton() const { return type == Type::Submit || type == Type::Button; }
};

// A run of blocks shown on one background (see Styles above).
struct HtmlBox {
  std::uint32_t background = 0;  // 0xRRGGBB
  double cornerRadius = 0;
  double padding = 0;
};

struct HtmlBlock {
  enum class Kind { Paragraph, Heading, ListItem, Preformatted, Image, Rule, Control };
  Kind kind = Kind::Paragraph;
  int headingLevel = 0;  // 1…6 for headings
  int indent = 0;        // nesting of lists, quotes and definitions
  std::string marker;    // list items: "•" or "3."
  std::vector<HtmlRun> runs;
  // Images.
  std::string src;   // resolved http(s) address
  std::string href;  // the link the image stands in, if any
  std::string alt;
  double width = 0, height = 0;  // as the page gives them (points), 0 when not given
  // Controls.
  std::size_t control = 0;  // index in HtmlDocument::controls
  // Styles.
  std::optional<std::uint32_t> color;  // of the text (links keep theirs)
  bool centered = false;
  double fontSize = 0;      // points, 0: the kind's own
  double cornerRadius = 0;  // images
  int box = -1;             // index in HtmlDocument::boxes, -1 for none

  std::string plainText() const;
  // The block is one link and nothing else (a tap anywhere on it follows the link).
  bool isSingleLink() const;
};

struct HtmlDocument {
  std::string url;   // the address the page came from (or the base given with the text)
  std::string base;  // what links resolve against: <base href> or the page's address
  std::string title;
  std::vector<HtmlBlock> blocks;
  std::vector<HtmlForm> forms;
  std::vector<HtmlControl> controls;  // in the order of the page
  std::vector<HtmlBox> boxes;
  std::optional<std::uint32_t> background;  // the page's, when it gives one
  bool truncated = false;  // the input or the block count went over the limits

  std::string plainText() const;  // blocks' text joined by line breaks (no controls), for hosts and tests
};

inline constexpr std::size_t kMaxHtmlBlocks = 4000;
inline constexpr std::size_t kMaxHtmlImages = 200;
inline constexpr std::size_t kMaxHtmlForms = 100;
inline constexpr std::size_t kMaxHtmlBoxes = 500;
inline constexpr std::size_t kMaxHtmlControls = 1000;
inline constexpr std::size_t kMaxHtmlOptions = 1000;     // of one select
inline constexpr std::size_t kMaxHtmlControlText = 4096;  // bytes of a label, title or option text
inline constexpr std::size_t kMaxBlockBytes = 16u << 10;  // a longer paragraph continues in the next block

// Reads a page (UTF-8). `url` is the page's own address, against which links and images resolve.
HtmlDocument parseHtml(std::string_view html, const std::string& url);
// A plain-text page: paragraphs split at blank lines, line breaks kept.
HtmlDocument plainTextDocument(std::string_view text, const std::string& url);

}  // namespace net
