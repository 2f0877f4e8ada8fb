/*
 * Shows one HtmlBlock as wrapped text. The constructor picks font, colour and line spacing from
 * the block kind and its overrides, builds attributed text from the runs, and records each link as
 * a byte range into that text. The Pango layout is built lazily for the width right of textX() and
 * cached with that width; sizing, hit testing, link rectangles and drawing all reuse it. Taps are
 * handled only when the block has links: the point becomes a byte index, then a link. An optional
 * marker is drawn right-aligned in a strip starting at x 0.
 */
#include "net/HtmlBlockView.h"

#include "foundation/Text.h"
#include "render/Painter.h"
#include "ui/GestureRecognizer.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>

namespace net {

namespace {

constexpr const char* kMonoFamily = "WenQuanYi Micro Hei Mono";

// Levels 1 to 3 get 22, 20 and 18 points; any other level, 0 or above 3 included, falls back to
// 16.
double headingSize(int level) {
  switch (level) {
    case 1: return 22;
    case 2: return 20;
    case 3: return 18;
    default: return 16;
  }
}

}  // namespace

HtmlBlockView::HtmlBlockView(const HtmlBlock& block, bool titleHeading) : block_(block) {
  using Kind = HtmlBlock::Kind;
  ui::Font base = ui::Font::system(16);
  color_ = kTextColor;
  style_.lineSpacing = 4;
  // A title heading overrides the block kind, but the block's own font size and colour below still
  // apply.
  if (titleHeading) {
    base = ui::Font::boldSystem(22);
    color_ = kHeadingColor;
    style_.lineSpacing = 2;
  } else if (block.kind == Kind::Heading) {
    base = ui::Font::boldSystem(headingSize(block.headingLevel));
    color_ = kHeadingColor;
    style_.lineSpacing = 2;
  } else if (block.kind == Kind::Preformatted) {
    base = ui::Font::family(kMonoFamily, 14);
    style_.lineSpacing = 2;
  }
  // Only a positive size overrides, keeping the chosen family and weight.
  if (block.fontSize > 0) base.pointSize = block.fontSize;
  if (block.color) color_ = ui::Color::hex(*block.color);
  if (block.centered) style_.alignment = ui::TextAlignment::Center;
  style_.font = base;
  style_.lineBreak = ui::LineBreakMode::WordWrap;
  marker_ = block.marker;

  std::size_t bytes = 0;
  for (auto& run : block.runs) {
    if (run.text.empty()) continue;
    ui::TextAttributes attrs;
    // Monospace runs keep the base size and weight; bold then forces the weight on either font.
    ui::Font f = run.monospace ? ui::Font::family(kMonoFamily, base.pointSize, base.weight) : base;
    if (run.bold) f.weight = ui::FontWeight::Bold;
    // A font is set only when it differs, so plain runs inherit style_.font.
    if (!(f == base)) attrs.font = f;
    if (!run.href.empty()) {
      attrs.color = kLinkColor;
      // Trace: "see " then a bold "here", both with the same href, give {0,4} and then end 8, one
      // link {0,8}. Empty runs were skipped above, so they never break the match.
      if (!links_.empty() && links_.back().url == run.href && links_.back().end == bytes)
        links_.back().end += run.text.size();  // one link split into runs by styling
      else
        links_.push_back({bytes, bytes + run.text.size(), run.href});
    }
    text_.append(run.text, attrs);
    // Offsets count UTF-8 bytes, the unit of Pango's indices.
    bytes += run.text.size();
  }
  plain_ = text_.string();
  // The marker is prefixed only to plain_, not to the laid-out text, so link offsets stay valid.
  if (!marker_.empty()) plain_ = marker_ + " " + plain_;

  setBackgroundColor(ui::Color::clear());
  bool tappable = !links_.empty();
  setUserInteractionEnabled(tappable);
  if (tappable) {
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(this, &HtmlBlockView::tapped);
    addGestureRecognizer(std::move(tap));
  }
}

HtmlBlockView::~HtmlBlockView() = default;

void HtmlBlockView::ensureLayout() const {
  // The width is kept at least 1, so the layout never gets zero or a negative width.
  double width = std::max(1.0, bounds().width() - textX());
  if (layout_ && width == layoutWidth_) return;
  layoutWidth_ = width;
  layout_ = gfx::layoutText(text_, style_, width);
}

double HtmlBlockView::heightForWidth(double width) {
  double textWidth = std::max(1.0, width - textX());
  // This shares the cache with ensureLayout but keys it on the given width, so a query for another
  // width replaces the cached layout.
  if (!layout_ || textWidth != layoutWidth_) {
    layoutWidth_ = textWidth;
    layout_ = gfx::layoutText(text_, style_, textWidth);
  }
  return layout_->size().height;
}

std::optional<std::string> HtmlBlockView::linkAt(ui::Point point) const {
  if (links_.empty()) return std::nullopt;
  // A block that is just one link answers it wherever the tap lands.
  if (block_.isSingleLink()) return links_.front().url;
  ensureLayout();
  PangoLayout* pl = layout_->pangoLayout();
  if (!pl) return std::nullopt;
  int index = 0, trailing = 0;
  // The point is shifted by textX() and scaled to Pango units; false means it lies outside the
  // text, and index is a byte offset.
  bool inside = pango_layout_xy_to_index(pl, static_cast<int>((point.x - textX()) * PANGO_SCALE),
                                         static_cast<int>(point.y * PANGO_SCALE), &index, &trailing);
  if (!inside || index < 0) return std::nullopt;
  auto at = static_cast<std::size_t>(index);
  for (auto& link : links_)
    if (at >= link.begin && at < link.end) return link.url;
  return std::nullopt;
}

std::vector<ui::Rect> HtmlBlockView::linkRects(std::size_t index) const {
  std::vector<ui::Rect> out;
  if (index >= links_.size()) return out;
  ensureLayout();
  PangoLayout* pl = layout_->pangoLayout();
  if (!pl) return out;
  const Link& link = links_[index];
  // Walk the link's characters and merge their boxes line by line.
  const std::string& s = text_.string();
  for (std::size_t i = link.begin; i < link.end;) {
    PangoRectangle r;
    pango_layout_index_to_pos(pl, static_cast<int>(i), &r);
    // Right-to-left glyphs report a negative width, so min and abs give a box with a positive
    // width.
    ui::Rect box{textX() + std::min(r.x, r.x + r.width) / double(PANGO_SCALE), r.y / double(PANGO_SCALE),
                 std::abs(r.width) / double(PANGO_SCALE), r.height / double(PANGO_SCALE)};
    // Boxes whose y differs by under half a point share a line and merge; a wrapped link gets one
    // rectangle per line.
    if (!out.empty() && std::abs(out.back().y() - box.y()) < 0.5) {
      double left = std::min(out.back().x(), box.x());
      double right = std::max(out.back().x() + out.back().width(), box.x() + box.width());
      out.back() = ui::Rect{left, box.y(), right - left, std::max(out.back().height(), box.height())};
    } else {
      out.push_back(box);
    }
    ++i;
    while (i < link.end && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return out;
}

std::vector<std::string> HtmlBlockView::shownLines() const {
  std::vector<std::string> out;
  ensureLayout();
  PangoLayout* pl = layout_->pangoLayout();
  if (!pl) return out;
  const std::string& s = text_.string();
  for (GSList* l = pango_layout_get_lines_readonly(pl); l; l = l->next) {
    const auto* line = static_cast<const PangoLayoutLine*>(l->data);
    // The start is clamped to the text size and a negative length to 0, so substr never throws.
    const auto start = std::min(s.size(), static_cast<std::size_t>(line->start_index));
    out.push_back(s.substr(start, static_cast<std::size_t>(std::max(0, line->length))));
  }
  return out;
}

void HtmlBlockView::tapped(ui::TapGestureRecognizer* tap) {
  if (!onLink_ || !tap) return;
  // Without a callback, taps are ignored.
  if (auto url = linkAt(tap->locationInView(this))) onLink_(*url);
}

void HtmlBlockView::drawRect(gfx::Painter& painter, const ui::Rect&) {
  ensureLayout();
  if (!marker_.empty()) {
    gfx::TextStyle ms = style_;
    ms.alignment = ui::TextAlignment::Right;
    ms.maxLines = 1;
    // The marker is drawn on one line, right-aligned, in a box 30 high and 6 short of
    // kMarkerWidth.
    painter.drawText(marker_, ms, color_, ui::Rect{0, 0, kMarkerWidth - 6, 30});
  }
  layout_->draw(painter, {textX(), 0}, color_);
}

}  // namespace net
