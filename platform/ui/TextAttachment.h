#pragma once
// TextAttachment: a picture inside text (an emoticon). In an AttributedString it is one U+FFFC
// carrying the attachment (AttributedString::appendAttachment); labels and text views lay it out
// as a box of drawnSize() in its line and draw the image there.
//
// bounds(): x shifts the drawn picture right of its box; y is the height of the picture's bottom
// above the baseline (negative: below, so y −3 sits 3 points lower); size is the drawn size
// (empty: the image's own).
#include <memory>

#include "ui/AttributedString.h"
#include "ui/Geometry.h"
#include "ui/Image.h"

namespace ui {

class TextAttachment : public gfx::InlineObject {
 public:
  TextAttachment() = default;
  explicit TextAttachment(ImagePtr image) : image_(std::move(image)) {}

  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image) { image_ = std::move(image); }
  const Rect& bounds() const { return bounds_; }
  void setBounds(const Rect& b) { bounds_ = b; }
  Size drawnSize() const;

  Size inlineSize() const override { return drawnSize(); }
  double baselineOffset() const override { return bounds_.y(); }
  void drawInline(gfx::Painter& painter, const Rect& box) const override;

 private:
  ImagePtr image_;
  Rect bounds_;
};

// The attachment at a UTF-16 location of the text (null: none, or another kind of object).
std::shared_ptr<const TextAttachment> textAttachmentAt(const AttributedString& text, std::size_t location);

}  // namespace ui
