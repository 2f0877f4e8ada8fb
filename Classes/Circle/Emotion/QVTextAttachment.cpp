#include "Circle/Emotion/QVTextAttachment.h"

void QVTextAttachment::setEmotion(QVEmotions emotion) {
  emotion_ = std::move(emotion);
  setImage(ui::Image::named(emotion_.face_image_name));
}
