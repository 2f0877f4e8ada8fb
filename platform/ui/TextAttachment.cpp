/*
 * Sizes an inline image from its bounds, or the image's own size when that is empty, and draws it
 * in the box shifted right by bounds x.
 */
#include "ui/TextAttachment.h"

namespace ui {

Size TextAttachment::drawnSize() const {
  if (!bounds_.size.isEmpty()) return bounds_.size;
  return image_ ? image_->size() : Size{};
}

void TextAttachment::drawInline(gfx::Painter& painter, const Rect& box) const {
  if (image_) image_->draw(painter, {box.x() + bounds_.x(), box.y(), box.width(), box.height()});
}

std::shared_ptr<const TextAttachment> textAttachmentAt(const AttributedString& text, std::size_t location) {
  return std::dynamic_pointer_cast<const TextAttachment>(text.attachmentAt(location));
}

}  // namespace ui
