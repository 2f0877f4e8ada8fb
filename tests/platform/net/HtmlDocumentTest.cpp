/*
 * Exercises parseHtml, which turns markup plus its page URL into an HtmlDocument: a title, a flat
 * list of blocks built from styled runs, style boxes, forms and controls, along with base,
 * background and a truncated flag. Each test parses a small page against one fixed page URL. It
 * then compares block kinds and fields, or the visible text of each block, with the expected
 * values. The limits kMaxHtmlBlocks, kMaxHtmlBoxes, kMaxHtmlControls and kMaxHtmlOptions are each
 * checked by feeding more items than the limit allows. plainTextDocument is covered for pages
 * served as plain text.
 */
#include "net/HtmlDocument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>

#include <string>
#include <vector>

using net::HtmlBlock;
using Kind = net::HtmlBlock::Kind;

namespace {

// Relative links, image sources and form actions below resolve against this URL unless a base tag
// overrides it, so expected values are built from its host and directory.
const std::string kPage = "http://example.com/dir/page.html";

net::HtmlDocument parse(const std::string& html, const std::string& url = kPage) { return net::parseHtml(html, url); }

// Keeps the text of text-bearing blocks only, skipping images, rules and control blocks, so the
// list shows what a reader sees as text and in what order.
std::vector<std::string> texts(const net::HtmlDocument& doc) {
  std::vector<std::string> out;
  for (auto& b : doc.blocks)
    if (b.kind != Kind::Image && b.kind != Kind::Rule && b.kind != Kind::Control) out.push_back(b.plainText());
  return out;
}

// Only the first title counts, and one inside svg, a comment or a script is ignored, while one in
// the body still counts. Whitespace is collapsed and trimmed, entities are decoded, and tags
// inside a title stay literal.
TEST(HtmlDocument, Title) {
  struct Case {
    const char* html;
    const char* title;
  } cases[] = {
      {"<title>Hello</title>", "Hello"},
      {"<html><head><TITLE>  A \n\t B  </TITLE></head></html>", "A B"},
      {"<title>Tom &amp; Jerry &lt;3&gt; &#20013;</title>", "Tom & Jerry <3> 中"},
      {"<title>a<b>c</b></title>", "a<b>c</b>"},  // no tags inside a title
      {"<title>体检报告</title>", "体检报告"},
      {"<p>no title here</p>", ""},
      {"<title>first</title><title>second</title>", "first"},
      {"<title>unclosed", "unclosed"},
      {"<svg><title>icon</title></svg><title>page</title>", "page"},
      {"<!-- <title>no</title> --><title>yes</title>", "yes"},
      {"<script>document.title = 'x'</script><title>real</title>", "real"},
      {"<body><title>late</title></body>", "late"},
  };
  for (auto& c : cases) EXPECT_EQ(parse(c.html).title, c.title) << c.html;
}

// The page holds style, script, template, svg, a select outside any form, a comment, CDATA, an
// event-handler attribute and a refresh meta tag, and none of their text may appear. The last
// script is never closed and swallows the rest of the input. noscript content is shown as ordinary
// text.
TEST(HtmlDocument, NeverShowsScriptStyleOrOtherHiddenContent) {
  auto doc = parse(
      "<html><head><style>p { color: red } SECRET1</style><script>var x = '<p>SECRET2</p>';</script>"
      "<meta http-equiv=\"refresh\" content=\"0; url=http://evil/\"></head><body>"
      "<p onclick=\"alert('SECRET3')\">visible</p><template><p>SECRET4</p></template>"
      "<svg><text>SECRET5</text></svg><select><option>SECRET6</option></select>"
      "<!-- SECRET7 --><![CDATA[SECRET8]]><noscript>shown without script</noscript>"
      "<SCRIPT type=\"text/javascript\">SECRET9</SCRIPT><p>after</p><script>SECRET10 never closed <p>x</p>");
  // Searching the whole document text for the shared prefix catches any leaked piece at once.
  std::string all = doc.plainText();
  EXPECT_EQ(all.find("SECRET"), std::string::npos) << all;
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"visible", "shown without script", "after"}));
}

// The twelve blocks are a heading, a paragraph with collapsed whitespace, a paragraph whose br
// becomes a newline, three bullet items, two numbered items counted from the start attribute, the
// pre text, and the div content split in three. In pre, inner spaces and line breaks survive, but
// the first line's leading spaces are dropped.
TEST(HtmlDocument, BlocksHeadingsListsAndWhitespace) {
  auto doc = parse(
      "<h1>Head</h1>\n<p>  One\n  <b>two</b>   three </p><p>line<br>break</p>"
      "<ul><li>apple<li>pear<ul><li>inner</li></ul></ul>"
      "<ol start=3><li>third</li><li>fourth</li></ol>"
      "<pre>  keep   spaces\n  and lines</pre><div>a<p>b</div>tail");
  ASSERT_EQ(doc.blocks.size(), 12u);
  EXPECT_EQ(doc.blocks[0].kind, Kind::Heading);
  EXPECT_EQ(doc.blocks[0].headingLevel, 1);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"Head", "One two three", "line\nbreak", "\u2022 apple",
                                                  "\u2022 pear", "\u2022 inner", "3. third", "4. fourth",
                                                  "keep   spaces\n  and lines", "a", "b", "tail"}));
  // The paragraph splits into three runs at the bold tag: the text before, the bold word and the
  // text after.
  EXPECT_EQ(doc.blocks[1].runs.size(), 3u);
  EXPECT_TRUE(doc.blocks[1].runs[1].bold);
  EXPECT_EQ(doc.blocks[3].kind, Kind::ListItem);
  // indent is the list depth: 1 for the outer list, 2 for the nested list that holds block 5.
  EXPECT_EQ(doc.blocks[3].indent, 1);
  EXPECT_EQ(doc.blocks[5].indent, 2);
  EXPECT_EQ(doc.blocks[8].kind, Kind::Preformatted);
}

// Hrefs have entities decoded and surrounding spaces trimmed, and are resolved against the page. A
// javascript: href yields no link, so its text merges into the plain run around it. A
// protocol-relative href takes the page's scheme.
TEST(HtmlDocument, LinksResolveAgainstThePageOrItsBase) {
  auto doc = parse(
      "<p>Go <a href=\"next.html?a=1&amp;b=2\">next</a> or <a href=\"javascript:alert(1)\">run</a> or "
      "<a href=\" /top#x \">top</a>.</p><p><a href=\"//cdn.example.org/p\">only a link</a></p>");
  ASSERT_EQ(doc.blocks.size(), 2u);
  std::vector<std::pair<std::string, std::string>> links;
  for (auto& r : doc.blocks[0].runs) links.emplace_back(r.text, r.href);
  EXPECT_EQ(links, (std::vector<std::pair<std::string, std::string>>{
                       {"Go ", ""},
                       {"next", "http://example.com/dir/next.html?a=1&b=2"},
                       {" or run or ", ""},  // a script link is plain text
                       {"top", "http://example.com/top#x"},
                       {".", ""}}));
  // A block that mixes plain and linked text is not a single link, while a block whose only run is
  // a link is.
  EXPECT_FALSE(doc.blocks[0].isSingleLink());
  EXPECT_TRUE(doc.blocks[1].isSingleLink());
  EXPECT_EQ(doc.blocks[1].runs[0].href, "http://cdn.example.org/p");

  // A base tag sets doc.base and also changes what relative hrefs resolve against.
  auto based = parse("<base href=\"https://other.net/base/\"><a href=\"x\">x</a>");
  EXPECT_EQ(based.base, "https://other.net/base/");
  EXPECT_EQ(based.blocks.at(0).runs.at(0).href, "https://other.net/base/x");
}

// An img splits its paragraph, so the text before and after it become separate blocks around the
// Image block. Images with a data: or javascript: source, or with no src, make no block, which
// leaves four. An image inside a link takes the link's href and counts as a single link.
TEST(HtmlDocument, Images) {
  auto doc = parse(
      "<p>before<img src=\"pic.png\" width=\"300\" height=\"150\" alt=\"a pic\">after</p>"
      "<img src=\"data:image/png;base64,AAAA\"><img src=\"javascript:x\"><img>"
      "<a href=\"/go\"><img src=\"https://img.example.com/b.jpg\"></a>");
  ASSERT_EQ(doc.blocks.size(), 4u);
  EXPECT_EQ(doc.blocks[0].plainText(), "before");
  EXPECT_EQ(doc.blocks[1].kind, Kind::Image);
  EXPECT_EQ(doc.blocks[1].src, "http://example.com/dir/pic.png");
  EXPECT_EQ(doc.blocks[1].alt, "a pic");
  EXPECT_EQ(doc.blocks[1].width, 300);
  EXPECT_EQ(doc.blocks[1].height, 150);
  EXPECT_EQ(doc.blocks[2].plainText(), "after");
  EXPECT_EQ(doc.blocks[3].src, "https://img.example.com/b.jpg");
  EXPECT_EQ(doc.blocks[3].href, "http://example.com/go");
  EXPECT_TRUE(doc.blocks[3].isSingleLink());
}

// Each case styles one paragraph. Only #rgb and #rrggbb colors count, and #abc expands by doubling
// each digit to 0xaabbcc. A later declaration overrides an earlier one. A px font size is kept but
// em is not, and 0 means no size. Only center sets centered. Malformed declarations yield nothing
// instead of failing. None of these styles makes a box, so box stays -1.
TEST(HtmlStyles, DeclarationsTheViewReads) {
  struct Case {
    std::string style;
    std::optional<std::uint32_t> color;
    bool centered;
    double fontSize;
  };
  const Case cases[] = {
      {"color:#7c59c4", 0x7c59c4, false, 0},
      {"  COLOR : #FFF ; text-align: center", 0xffffff, true, 0},
      {"color: #12345", std::nullopt, false, 0},  // neither #rgb nor #rrggbb
      {"color: red; color: #abc;", 0xaabbcc, false, 0},
      {"font-size: 13px", std::nullopt, false, 13},
      {"font-size: 1.2em; font-size:0", std::nullopt, false, 0},  // no em; 0 is no size
      {"text-align: right", std::nullopt, false, 0},
      {"text-align: center; text-align: left", std::nullopt, false, 0},
      {"color:;:;text-align", std::nullopt, false, 0},
  };
  for (const Case& c : cases) {
    auto doc = parse("<p style=\"" + c.style + "\">x</p>");
    ASSERT_EQ(doc.blocks.size(), 1u) << c.style;
    EXPECT_EQ(doc.blocks[0].color, c.color) << c.style;
    EXPECT_EQ(doc.blocks[0].centered, c.centered) << c.style;
    EXPECT_EQ(doc.blocks[0].fontSize, c.fontSize) << c.style;
    EXPECT_EQ(doc.blocks[0].box, -1) << c.style;
  }
}

// The body's background sets doc.background, and its color becomes the default for every block. A
// div with a background becomes a box that the blocks inside it point to by index. Its color and
// centering pass to those blocks until a nested box or the block's own style overrides them.
TEST(HtmlStyles, PassToContentsAndBoxTheirBlocks) {
  auto doc = parse(
      "<body style=\"background:#f5f3fa; color:#333\">"
      "<div style=\"background-color:#7c59c4; color:#fff; border-radius:8px; padding:16px; text-align:center\">"
      "<h1>Head</h1><img src=\"a.png\" style=\"border-radius: 6px\"><p style=\"color:#eee\">sub</p></div>"
      "<p>outside</p>"
      "<div style=\"background:#fff\"><p>card</p><div style=\"background:#000\"><p>inner</p></div>"
      "<p style=\"text-align:left\">card again</p><hr></div>");
  // Both the background shorthand and background-color are read.
  EXPECT_EQ(doc.background, 0xf5f3faU);
  ASSERT_EQ(doc.boxes.size(), 3u);
  EXPECT_EQ(doc.boxes[0].background, 0x7c59c4U);
  EXPECT_EQ(doc.boxes[0].cornerRadius, 8);
  EXPECT_EQ(doc.boxes[0].padding, 16);
  // A box with no padding declaration gets 0.
  EXPECT_EQ(doc.boxes[1].padding, 0);
  struct Want {
    Kind kind;
    int box;
    std::optional<std::uint32_t> color;
    bool centered;
  };
  // Blocks in page order: the three in box 0 are centered and white unless their own style sets a
  // color. The outside paragraph has box -1 and the body color. Blocks after the nested box 2
  // return to box 1.
  const Want want[] = {
      {Kind::Heading, 0, 0xffffff, true},    {Kind::Image, 0, std::nullopt, true},
      {Kind::Paragraph, 0, 0xeeeeee, true},  {Kind::Paragraph, -1, 0x333333, false},
      {Kind::Paragraph, 1, 0x333333, false}, {Kind::Paragraph, 2, 0x333333, false},
      {Kind::Paragraph, 1, 0x333333, false}, {Kind::Rule, 1, std::nullopt, false},
  };
  ASSERT_EQ(doc.blocks.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(doc.blocks[i].kind, want[i].kind) << i;
    EXPECT_EQ(doc.blocks[i].box, want[i].box) << i;
    // Image and rule blocks carry no text color to compare.
    if (want[i].kind != Kind::Image && want[i].kind != Kind::Rule) {
      EXPECT_EQ(doc.blocks[i].color, want[i].color) << i;
    }
    EXPECT_EQ(doc.blocks[i].centered, want[i].centered) << i;
  }
  // The image's own border-radius goes on its block, apart from the box's corner radius.
  EXPECT_EQ(doc.blocks[1].cornerRadius, 6);

  // Past kMaxHtmlBoxes, further backgrounds make no box, and their blocks get -1 instead of an
  // index past the end.
  std::string many;
  for (std::size_t i = 0; i < net::kMaxHtmlBoxes + 10; ++i) many += "<div style=\"background:#eee\"><p>p</p></div>";
  auto lots = parse(many);
  EXPECT_EQ(lots.boxes.size(), net::kMaxHtmlBoxes);
  EXPECT_EQ(lots.blocks.back().box, -1);
}

TEST(HtmlDocument, WorkIsBounded) {
  // Over the size limit: only the first 2 MiB are read.
  std::string big = "<title>big</title><p>";
  while (big.size() < 3u * 1024 * 1024) big += "word ";
  // The marker lies beyond the 2 MiB read limit, so it must not appear and truncated is set, while
  // the title near the start is still found.
  big += "</p><p>END-MARKER</p>";
  auto doc = parse(big);
  EXPECT_TRUE(doc.truncated);
  EXPECT_EQ(doc.title, "big");
  EXPECT_EQ(doc.plainText().find("END-MARKER"), std::string::npos);
  // A paragraph several megabytes long is cut into blocks that each stay close to kMaxBlockBytes.
  for (auto& b : doc.blocks) EXPECT_LE(b.plainText().size(), net::kMaxBlockBytes + 8);

  // Deep nesting and very many blocks.
  std::string deep;
  // Twenty thousand unclosed nested elements still parse, and the innermost text comes through as
  // the only text.
  for (int i = 0; i < 20000; ++i) deep += "<div><span>";
  deep += "core";
  auto nested = parse(deep);
  EXPECT_EQ(nested.plainText(), "core");

  std::string many;
  // 6000 paragraphs exceed kMaxHtmlBlocks, so the block list stops at the limit and truncated is
  // set.
  for (int i = 0; i < 6000; ++i) many += "<p>p</p>";
  auto lots = parse(many);
  EXPECT_EQ(lots.blocks.size(), net::kMaxHtmlBlocks);
  EXPECT_TRUE(lots.truncated);
}

// Plain text splits into paragraphs at blank lines. Single newlines stay inside a paragraph,
// markup stays literal, the trailing CRLF is dropped, and there is no title.
TEST(HtmlDocument, PlainTextPages) {
  auto doc = net::plainTextDocument("first line\nsecond <b>not bold</b>\n\n\nnext paragraph\r\n", "http://h/t.txt");
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"first line\nsecond <b>not bold</b>", "next paragraph"}));
  EXPECT_EQ(doc.title, "");
}

// Each case puts one field inside a form. Search and tel become Text, value newlines are removed,
// and a checkbox without a value gets "on". A hidden value keeps its spaces but has entities
// decoded. Submit, reset and button controls take their label from the value or their text, minus
// scripts and tags, or else a default caption. A label element supplies a whitespace-collapsed
// label.
TEST(HtmlForms, ReadsEachKindOfControl) {
  using Type = net::HtmlControl::Type;
  struct Case {
    std::string html;
    Type type;
    std::string name, value, label;
    bool checked = false, disabled = false;
  } cases[] = {
      {"<input name=q>", Type::Text, "q", "", ""},
      {"<input type=SEARCH name=q value=\"a\nb\">", Type::Text, "q", "ab", ""},  // one line
      {"<input type=tel name=t value=1>", Type::Text, "t", "1", ""},
      {"<input type=password name=p value=s>", Type::Password, "p", "s", ""},
      {"<input type=number name=n value=12>", Type::Number, "n", "12", ""},
      {"<input type=date name=d value=2026-03-04>", Type::Date, "d", "2026-03-04", ""},
      {"<input type=hidden name=h value=\" x&amp;y \">", Type::Hidden, "h", " x&y ", ""},
      {"<input type=checkbox name=c checked>", Type::Checkbox, "c", "on", "", true},
      {"<input type=radio name=r value=2 disabled>", Type::Radio, "r", "2", "", false, true},
      {"<label><input type=checkbox name=agree value=yes> 我  同意\n </label>", Type::Checkbox, "agree", "yes",
       "我 同意"},
      {"<input type=submit name=s value=保存>", Type::Submit, "s", "保存", "保存"},
      {"<input type=submit>", Type::Submit, "", "", "提交"},
      {"<input type=reset>", Type::Button, "", "", "重置"},
      {"<button name=b value=v>  兑 <b>换</b> <script>x</script></button>", Type::Submit, "b", "v", "兑 换"},
      {"<button type=button>看看</button>", Type::Button, "", "", "看看"},
      {"<button></button>", Type::Submit, "", "", "提交"},
      {"<select name=s><option>一</option></select>", Type::Select, "s", "", ""},
  };
  for (auto& c : cases) {
    auto doc = parse("<form>" + c.html + "</form>");
    ASSERT_EQ(doc.controls.size(), 1u) << c.html;
    const net::HtmlControl& control = doc.controls[0];
    EXPECT_EQ(control.type, c.type) << c.html;
    EXPECT_EQ(control.name, c.name) << c.html;
    EXPECT_EQ(control.value, c.value) << c.html;
    EXPECT_EQ(control.label, c.label) << c.html;
    EXPECT_EQ(control.checked, c.checked) << c.html;
    EXPECT_EQ(control.disabled, c.disabled) << c.html;
    // Every control but a hidden one is a block of its own.
    std::size_t blocks = 0;
    // b.control indexes doc.controls, and adding the bool counts the matching blocks.
    for (auto& b : doc.blocks) blocks += b.kind == Kind::Control && b.control == 0;
    EXPECT_EQ(blocks, c.type == Type::Hidden ? 0u : 1u) << c.html;
  }

  // File, image and range inputs and textarea produce no control.
  for (const char* html : {"<input type=file name=f>", "<input type=image src=x.png>", "<input type=range name=r>",
                           "<textarea name=t>text</textarea>"})
    EXPECT_TRUE(parse(std::string("<form>") + html + "</form>").controls.empty()) << html;

  // Attributes beyond name and value are kept as well, and inputmode is lowercased.
  auto field = parse("<form><input type=number name=hv id=hv placeholder=mmHg inputmode=Numeric readonly>");
  ASSERT_EQ(field.controls.size(), 1u);
  EXPECT_EQ(field.controls[0].id, "hv");
  EXPECT_EQ(field.controls[0].placeholder, "mmHg");
  EXPECT_EQ(field.controls[0].inputMode, "numeric");
  EXPECT_TRUE(field.controls[0].readOnly);
}

// Option labels collapse whitespace, a missing value falls back to the label, and selected and
// disabled are read. optgroup is passed through, and a non-option element inside a select is
// dropped.
TEST(HtmlForms, SelectOptions) {
  auto doc = parse(
      "<form><select name=s><optgroup label=g><option>  一 个 </option><option value=\"2\" selected>二"
      "<option disabled value=\"\">三</optgroup><p>not an option</p></select><p>after</p>"
      "<select name=t><option>x<input name=i><p>shown</p>");
  ASSERT_EQ(doc.controls.size(), 3u);
  const auto& options = doc.controls[0].options;
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[0].label, "一 个");
  EXPECT_EQ(options[0].value, "一 个");  // no value: the text
  EXPECT_FALSE(options[0].selected);
  EXPECT_EQ(options[1].label, "二");
  EXPECT_EQ(options[1].value, "2");
  EXPECT_TRUE(options[1].selected);
  EXPECT_EQ(options[2].value, "");
  EXPECT_TRUE(options[2].disabled);
  // A field ends a select that was left open.
  EXPECT_EQ(doc.controls[1].options.size(), 1u);
  // The input that closed the open select becomes the third control.
  EXPECT_EQ(doc.controls[2].name, "i");
  // Text inside a select is hidden, and text after an implicitly closed select is shown.
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"after", "shown"}));
}

// Outside any form, a button's text joins its paragraph, while the lone select and input make no
// control. A form tag inside a form is ignored, and the </form> meant for it closes the outer
// form, so the input named after lands outside any form and is dropped. POST is matched
// case-insensitively. A missing or blank action falls back to the page URL, while a javascript:
// action is kept as given.
TEST(HtmlForms, FormsTheirActionsAndControlsOutsideThem) {
  auto doc = parse(
      "<p>before <button>plain</button></p><select><option>SECRET</option></select><input name=lost>"
      "<form action=\"../save?x=1#top\" method=POST><p>收缩压</p><input name=hv>"
      "<form action=/inner method=get><input name=inner></form>"  // a form inside a form is none
      "<input name=after><form><label>Tick <input type=radio name=r> it<p>below</p></label></form>"
      "<form action=\"  \" method=dialog></form><form action=\"javascript:go()\"></form>");
  ASSERT_EQ(doc.forms.size(), 4u);
  EXPECT_EQ(doc.forms[0].action, "http://example.com/save?x=1#top");
  EXPECT_TRUE(doc.forms[0].post);
  EXPECT_EQ(doc.forms[1].action, kPage);  // none given: the page's own
  EXPECT_FALSE(doc.forms[1].post);
  EXPECT_EQ(doc.forms[2].action, kPage);
  EXPECT_EQ(doc.forms[3].action, "javascript:go()");

  ASSERT_EQ(doc.controls.size(), 3u);
  EXPECT_EQ(doc.controls[0].name, "hv");
  EXPECT_EQ(doc.controls[1].name, "inner");
  // form is an index into doc.forms: both hv and inner belong to form 0.
  EXPECT_EQ(doc.controls[1].form, 0u);
  EXPECT_EQ(doc.controls[2].form, 1u);
  // Tick, the text before the radio, becomes its own paragraph ahead of the control.
  EXPECT_EQ(doc.controls[2].label, "it");  // a caption ends with its line
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"before plain", "收缩压", "Tick", "below"}));
  EXPECT_EQ(doc.plainText().find("SECRET"), std::string::npos);

  // The label stands before its field, in the order of the page.
  std::vector<Kind> kinds;
  for (auto& b : doc.blocks) kinds.push_back(b.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Paragraph, Kind::Paragraph, Kind::Control, Kind::Control,
                                      Kind::Paragraph, Kind::Control, Kind::Paragraph}));
}

// Hidden inputs count toward kMaxHtmlControls, so the trailing select is dropped along with the
// extra inputs, and truncated is set. Options beyond kMaxHtmlOptions are dropped without hiding
// the content after the select.
TEST(HtmlForms, ControlCountsAreBounded) {
  std::string many = "<form>";
  for (std::size_t i = 0; i < net::kMaxHtmlControls + 10; ++i) many += "<input type=hidden name=h>";
  many += "<select name=s>";
  for (std::size_t i = 0; i < 5; ++i) many += "<option>o";
  auto doc = parse(many);
  EXPECT_EQ(doc.controls.size(), net::kMaxHtmlControls);
  EXPECT_TRUE(doc.truncated);

  std::string options = "<form><select name=s>";
  for (std::size_t i = 0; i < net::kMaxHtmlOptions + 10; ++i) options += "<option>o";
  options += "</select><p>after</p>";
  auto wide = parse(options);
  ASSERT_EQ(wide.controls.size(), 1u);
  EXPECT_EQ(wide.controls[0].options.size(), net::kMaxHtmlOptions);
  EXPECT_EQ(texts(wide), (std::vector<std::string>{"after"}));
}

}  // namespace
