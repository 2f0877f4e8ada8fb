/*
 * Extends the text view so emoticons sit in the text as QVTextAttachment pictures and come back
 * out as their codes. A change of font, text, placeholder or placeholder color asks for a redraw.
 * So does a text-change notification whose object is this view.
 */
#include "Circle/Emotion/QVEmotionTextView.h"

#include <nlohmann/json.hpp>

#include "Circle/Emotion/QVTextAttachment.h"
#include "render/TextLayout.h"

namespace {

constexpr ui::Color kWritingPlaceholder = ui::Color::gray();  // the placeholder of a post or comment being written

}  // namespace

QVEmotionTextView::QVEmotionTextView() { observe(); }

QVEmotionTextView::QVEmotionTextView(const ui::Rect& frame) : ui::TextView(frame) { observe(); }

void QVEmotionTextView::observe() {
  setPlaceholderColor(kWritingPlaceholder);
  // Typing redraws, so the placeholder comes and goes; the token ends the observation with the
  // view.
  textObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
      TextDidChangeNotification, [this](const fnd::Notification& n) {
        // Only notifications sent by this view redraw it; those from other text views are ignored.
        if (n.object.get() == static_cast<const void*>(this)) setNeedsDisplay();
      });
}

void QVEmotionTextView::insertEmotion(const QVEmotions& emotion) {
  auto attachment = std::make_shared<QVTextAttachment>(emotion);
  // The picture is a square one line high, shifted 4 points down. For example, a line height of 17
  // gives a 17 × 17 picture.
  const double lineHeight = gfx::fontMetrics(font()).lineHeight;
  attachment->setBounds({0, -4, lineHeight, lineHeight});
  // Before a selection, which stays selected text.
  const std::size_t at = selectedRange().location;
  insertAttachment(std::move(attachment), at);
  // The attachment takes one text position, so a caret at `at + 1` sits just past it.
  setSelectedRange({at + 1, 0});
  setNeedsDisplay();
}

std::string QVEmotionTextView::fullTextView() const {
  std::string out;
  // Joins the runs in order; an attachment of any other type adds nothing to the result.
  for (const ui::TextViewRun& run : runs()) {
    if (!run.attachment) {
      out += run.text;
    } else if (const auto* picture = dynamic_cast<const QVTextAttachment*>(run.attachment.get())) {
      out += picture->emotion().face_name;
    }
  }
  return out;
}

void QVEmotionTextView::setPlaceholder(std::string_view placeholder) {
  ui::TextView::setPlaceholder(placeholder);
  setNeedsDisplay();
}

void QVEmotionTextView::setPlaceholderColor(const ui::Color& color) {
  ui::TextView::setPlaceholderColor(color);
  setNeedsDisplay();
}

void QVEmotionTextView::setFont(const ui::Font& font) {
  ui::TextView::setFont(font);
  setNeedsDisplay();
}

void QVEmotionTextView::setText(std::string_view text) {
  ui::TextView::setText(text);
  setNeedsDisplay();
}
