#pragma once
// A text view that takes emoticon pictures and gives its text back with their codes, and draws
// a placeholder while empty.
#include <string>

#include "Circle/Emotion/QVEmotions.h"
#include "foundation/NotificationCenter.h"
#include "ui/TextView.h"

class QVEmotionTextView : public ui::TextView {
 public:
  QVEmotionTextView();
  explicit QVEmotionTextView(const ui::Rect& frame);

  // The emoticon's picture at the caret (before a selection, which stays), sized to the font's
  // line height and 4 points below the baseline; the caret goes after it.
  void insertEmotion(const QVEmotions& emotion);
  // The text with each emoticon picture written back as its code.
  std::string fullTextView() const;

  void setPlaceholder(std::string_view placeholder) override;
  void setPlaceholderColor(const ui::Color& color) override;
  void setFont(const ui::Font& font) override;
  void setText(std::string_view text) override;

 private:
  void observe();
  fnd::NotificationCenter::Token textObserver_;
};
