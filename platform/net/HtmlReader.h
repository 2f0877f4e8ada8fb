#pragma once
// The reader behind parseHtml (internal to net): it takes a page's tokens one by one and builds
// the document's blocks, boxes and forms. Its work is split by job: the open elements and the
// style they give (HtmlReader.cpp), text, images and the blocks they fill
// (HtmlReaderBlocks.cpp), and forms with their controls (HtmlReaderForms.cpp).
#include "net/HtmlDocument.h"
#include "net/HtmlStyle.h"
#include "net/HtmlTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace net::html {

class Reader {
 public:
  Reader(std::string_view html, const std::string& url);
  HtmlDocument read();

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

  void start(const HtmlToken& t);
  void end(const std::string& name);
  bool isOpen(const std::string& name) const;
  // Closes an open `name` unless one of `scope` is nearer (a list item only closes the item of its
  // own list).
  void closeIfOpen(const std::string& name, std::initializer_list<std::string_view> scope);
  void popTo(std::size_t index);
  const Style& style();

  // ---- content ----

  void text(const HtmlToken& t);
  void put(char c, const Style& s);
  // The first character of a block fixes what kind of block it is.
  void begin(const Style& s);
  void lineBreak();
  bool curEmpty() const { return curBytes_ == 0; }
  bool endsWithBreak() const;
  void image(const HtmlToken& t);
  void flush();
  bool addBlock(HtmlBlock b);

  // ---- forms ----

  static std::string attributeOr(const HtmlToken& t, std::string_view name, std::string fallback = {});
  // Collapses blanks as text does; finishControlTexts trims and cuts the result.
  static void appendCollapsed(std::string& out, std::string_view text);
  static void finishText(std::string& text);
  void finishControlTexts();
  void startForm(const HtmlToken& t);
  // A control of the open form from the attributes every kind has; none past the limit.
  std::optional<std::size_t> addControl(HtmlControl c, const HtmlToken& t);
  // A control shows as a block of its own.
  void addControlBlock(std::size_t index);
  void input(const HtmlToken& t);
  void button(const HtmlToken& t);
  void select(const HtmlToken& t);
  void option(const HtmlToken& t);
  void endSelect();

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

}  // namespace net::html
