#pragma once
// An inline emoticon picture that remembers its emoticon, so the code can be written back.
#include <memory>

#include "Circle/Emotion/QVEmotions.h"
#include "ui/TextAttachment.h"

class QVTextAttachment : public ui::TextAttachment {
 public:
  QVTextAttachment() = default;
  explicit QVTextAttachment(QVEmotions emotion) { setEmotion(std::move(emotion)); }

  const QVEmotions& emotion() const { return emotion_; }
  // Also shows the emoticon's bundle image.
  void setEmotion(QVEmotions emotion);

 private:
  QVEmotions emotion_;
};
