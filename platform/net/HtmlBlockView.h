#pragma once
// One text block of a web page as the web view shows it: a paragraph, heading, list item or
// preformatted text, wrapped to the view's width, with links in the link colour. A tap on a link
// (on a block that is a single link: anywhere on the block) goes to the link handler; the text
// is drawn as plain text whatever it holds.
#include "net/HtmlDocument.h"
#include "render/TextLayout.h"
#include "ui/AttributedString.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class TapGestureRecognizer;
}

namespace net {

class HtmlBlockView : public ui::View {
 public:
  using LinkHandler = std::function<void(const std::string& url)>;

  static constexpr ui::Color kTextColor = ui::Color::hex(0x333333);
  static constexpr ui::Color kHeadingColor = ui::Color::hex(0x222222);
  static constexpr ui::Color kLinkColor = ui::Color::hex(0x7c59c4);
  static constexpr double kMarkerWidth = 22;  // gutter of list markers

  // `titleHeading` draws the block as the page's title (larger than any heading).
  explicit HtmlBlockView(const HtmlBlock& block, bool titleHeading = false);
  ~HtmlBlockView() override;

  const HtmlBlock& block() const { return block_; }

  // Lays the text out for a view `width` points wide; the height the view then needs.
  double heightForWidth(double width);

  // The link under a point of the view (bounds coordinates), if any.
  std::optional<std::string> linkAt(ui::Point point) const;
  // Where link number `index` (in the order of the text) is drawn: one rect per line it covers.
  std::vector<ui::Rect> linkRects(std::size_t index) const;
  // The text of each line as the block wraps it at its width (list marker aside).
  std::vector<std::string> shownLines() const;
  std::size_t linkCount() const { return links_.size(); }
  const std::string& linkURL(std::size_t index) const { return links_.at(index).url; }

  void setLinkHandler(LinkHandler handler) { onLink_ = std::move(handler); }

  void drawRect(gfx::Painter& painter, const ui::Rect& rect) override;
  std::string visibleText() const override { return plain_; }

 private:
  struct Link {
    std::size_t begin = 0, end = 0;  // bytes of the text
    std::string url;
  };
  void tapped(ui::TapGestureRecognizer* tap);
  double textX() const { return marker_.empty() ? 0 : kMarkerWidth; }
  void ensureLayout() const;

  HtmlBlock block_;
  ui::AttributedString text_;
  std::string plain_;
  std::string marker_;
  std::vector<Link> links_;
  gfx::TextStyle style_;
  ui::Color color_;
  mutable double layoutWidth_ = -1;
  mutable std::shared_ptr<const gfx::TextLayout> layout_;
  LinkHandler onLink_;
};

}  // namespace net
