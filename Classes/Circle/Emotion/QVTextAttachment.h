#pragma once
// An inline emoticon picture that remembers its emoticon, so the code can be written back.
#include <memory>

#include "Circle/Emotion/QVEmotions.h"
#include "ui/TextAttachment.h"

class QVTextAttachment : public ui::TextAttachment {
 public:
  QVTextAttachment() = default;
  explicit QVTextAttachment(QVEmotions emotion) { setEmotion(std::move(emotion)); }

  // The emoticon without its bundle image, which is read when the picture is first drawn: for
  // rich texts built off the main thread, where bundle images are not read.
  static std::shared_ptr<QVTextAttachment> showingLater(QVEmotions emotion);

  const QVEmotions& emotion() const { return emotion_; }
  // Also shows the emoticon's bundle image.
  void setEmotion(QVEmotions emotion);

  void drawInline(gfx::Painter& painter, const ui::Rect& box) const override;

 private:
  QVEmotions emotion_;
  bool later_ = false;
  mutable ui::ImagePtr found_;  // the image read at the first drawing, main thread only
};
