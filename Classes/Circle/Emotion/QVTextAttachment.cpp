/*
 * Draws the emoticon picture inline. setEmotion loads the image at once. showingLater leaves it
 * unloaded until the first draw, keeps it in found_ and draws it in the text box, offset by the
 * bounds' x.
 */
#include "Circle/Emotion/QVTextAttachment.h"

std::shared_ptr<QVTextAttachment> QVTextAttachment::showingLater(QVEmotions emotion) {
  auto out = std::make_shared<QVTextAttachment>();
  out->emotion_ = std::move(emotion);
  out->later_ = true;
  return out;
}

void QVTextAttachment::setEmotion(QVEmotions emotion) {
  emotion_ = std::move(emotion);
  later_ = false;
  setImage(ui::Image::named(emotion_.face_image_name));
}

void QVTextAttachment::drawInline(gfx::Painter& painter, const ui::Rect& box) const {
  if (later_ && !image() && !found_) found_ = ui::Image::named(emotion_.face_image_name);
  if (!found_ || image()) return ui::TextAttachment::drawInline(painter, box);
  found_->draw(painter, {box.x() + bounds().x(), box.y(), box.width(), box.height()});
}
