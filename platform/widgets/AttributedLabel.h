#pragma once
// AttributedLabel: a label for attributed text that finds the web addresses in it.
//
// setText(text, adjust) gives the whole text the label's own font and textColor, colours the web
// addresses (http://, https:// and www. up to the next blank or character that cannot be part of
// an address, trailing punctuation left out) in linkColor, then lets `adjust` change the result
// (what it sets wins) before the label shows it. Text is shown as written, never read as markup.
// linkColor and the font and colour apply at setText (set them first). A tap on an address
// calls onLinkTapped with it (a "www." address as written); the label takes touches while it
// shows one.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Label.h"

namespace ui {

struct TextLink {
  TextRange range;  // UTF-16 units
  std::string url;
  bool operator==(const TextLink&) const = default;
};

class AttributedLabel : public Label {
 public:
  AttributedLabel();
  explicit AttributedLabel(const Rect& frame);

  void setText(std::string_view text, const std::function<void(AttributedString&)>& adjust);
  // The same without an adjustment (Label's setText, reached through a Label, finds no links).
  void setText(std::string_view text) { setText(text, nullptr); }

  Color linkColor() const { return linkColor_; }
  void setLinkColor(const Color& c);
  // The addresses in the text shown, in order.
  const std::vector<TextLink>& links() const { return links_; }

  std::function<void(const std::string& url)> onLinkTapped;

  void touchesBegan(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;

  // Web addresses in a text (linear; ill-formed UTF-8 reads as U+FFFD).
  static std::vector<TextLink> detectLinks(std::string_view text);

 private:
  const TextLink* linkAt(Point p) const;

  Color linkColor_;
  std::vector<TextLink> links_;
  std::optional<std::size_t> pressed_;  // the link a touch began on
};

}  // namespace ui
