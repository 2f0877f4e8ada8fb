/*
 * Splits user text into plain and special parts with one compiled pattern, then builds styled text
 * from those parts. parts() yields pieces carrying UTF-16 ranges. buildRichText joins their text,
 * swaps each known emoticon code for one attachment character and records colour ranges, then
 * applies these and the font in one pass. The three public entry points differ only in where
 * emoticons come from and whether pictures are read now or on first draw.
 */
#include "Circle/Model/QVRichText.h"

#include <unordered_map>

#include "Circle/Emotion/QVEmotionTools.h"
#include "Circle/Emotion/QVTextAttachment.h"
#include "Core/QVPalette.h"
#include "foundation/Text.h"
#include "render/TextLayout.h"

namespace {

constexpr ui::Color kNoticeMarkedWords = ui::Color::red();  // the marked words of a circle notice

}  // namespace

std::string QVTextPart::description() const {
  return text + " - {" + std::to_string(range.location) + ", " + std::to_string(range.length) + "}";
}

QVRichTextStyle QVRichTextStyle::post() { return {13, QVPalette::kAccent}; }
QVRichTextStyle QVRichTextStyle::comment() { return {15, QVPalette::kAccent}; }
QVRichTextStyle QVRichTextStyle::notice() { return {10, kNoticeMarkedWords}; }

const char* QVRichText::patternText() {
  return "\\[[0-9a-zA-Z\\u4e00-\\u9fa5]+\\]"
         "|@[0-9a-zA-Z\\u4e00-\\u9fa5-_]+"
         "|#[0-9a-zA-Z\\u4e00-\\u9fa5]+#"
         "|\\b(([\\w-]+://?|www[.])[^\\s()<>]+(?:\\([\\w\\d]+\\)|([^[:punct:]\\s]|/)))";
}

const fnd::Regex* QVRichText::pattern() {
  // A function-local static, compiled on the first call. A failed compile stays null for the whole
  // process, and every text then falls back to one plain part.
  static const std::optional<fnd::Regex> compiled = fnd::Regex::compile(patternText());
  return compiled ? &*compiled : nullptr;
}

std::vector<QVTextPart> QVRichText::parts(std::string_view text) {
  std::vector<QVTextPart> out;
  if (text.empty()) return out;
  const fnd::Regex* regex = pattern();
  std::optional<std::vector<fnd::RegexPiece>> pieces;
  if (regex) pieces = regex->pieces(text, kTimeBudget);
  // Also reached when the pattern failed to compile, because `pieces` is then never set.
  if (!pieces) {
    // Too hard for the pattern in time: the whole text, plain.
    std::string clean = fnd::sanitizeUtf8(text);
    // The range counts UTF-16 units of the repaired text; for example, one four-byte UTF-8
    // character counts as two units.
    const std::size_t units = fnd::utf16Length(clean);
    out.push_back({std::move(clean), {0, units}, false, false});
    return out;
  }
  out.reserve(pieces->size());
  for (fnd::RegexPiece& piece : *pieces) {
    QVTextPart part;
    part.range = piece.utf16;
    part.special = piece.isMatch;
    // A match bracketed at both ends can only come from the first alternative: mentions start with
    // '@', topics with '#', and addresses cannot start with '['.
    part.emotion = piece.isMatch && piece.text.size() >= 2 && piece.text.front() == '[' && piece.text.back() == ']';
    part.text = std::move(piece.text);
    out.push_back(std::move(part));
  }
  return out;
}

namespace {

// `imagesNow` chooses between attachments built at once and ones from showingLater. `at` is the
// UTF-16 position in the text being built. It moves apart from the source ranges once an emoticon
// code shrinks to a single unit.
ui::AttributedString buildRichText(const std::vector<QVTextPart>& all, const QVRichTextStyle& style,
                                   const std::vector<QVEmotions>& emotions, bool imagesNow) {
  const ui::Font font = ui::Font::system(style.fontSize);
  const double lineHeight = gfx::fontMetrics(font).lineHeight;

  // The text is put together first and the attributes laid over it afterwards: appending part by
  // part would recount the growing text at every part.
  std::string plain;
  std::vector<std::pair<ui::TextRange, ui::TextAttributes>> styled;
  std::unordered_map<const QVEmotions*, std::shared_ptr<const QVTextAttachment>> pictures;
  std::size_t at = 0;
  for (const QVTextPart& part : all) {
    if (part.emotion) {
      const QVEmotions* emotion = QVEmotionTools::emotionWithChs(part.text, emotions);
      if (emotion && !emotion->face_image_name.empty()) {
        // One attachment per distinct emoticon, shared by its repeats: a code used three times in
        // one text makes one picture, referenced three times.
        auto& picture = pictures[emotion];
        if (!picture) {
          auto made = imagesNow ? std::make_shared<QVTextAttachment>(*emotion) : QVTextAttachment::showingLater(*emotion);
          made->setBounds({0, -3, lineHeight, lineHeight});
          picture = std::move(made);
        }
        // The whole code is replaced by one object-replacement character, so `at` moves by 1, not
        // by the code's length.
        plain += gfx::kObjectReplacementCharacter;
        styled.push_back({{at, 1}, {.attachment = picture}});
        at += 1;
        continue;
      }
    }
    // Codes not found in `emotions`, and ones without an image name, fall through to here. They
    // stay as their literal text, and are not coloured because they are flagged as emotion.
    plain += part.text;
    if (part.special && !part.emotion) styled.push_back({{at, part.range.length}, {.color = style.highlight}});
    // Relies on each part's range length equalling its text's UTF-16 length, as parts() produces
    // them; parts handed in from elsewhere must keep that rule.
    at += part.range.length;
  }
  // Ranges are applied only once the whole text exists. Attachment and colour ranges come from
  // distinct parts, so they never overlap; the font then covers everything.
  ui::AttributedString out(std::move(plain));
  for (auto& [range, attributes] : styled) out.addAttributes(range, std::move(attributes));
  if (!out.empty()) out.setFont({0, out.length()}, font);
  return out;
}

}  // namespace

ui::AttributedString QVRichText::attributedTextWithText(std::string_view text, const QVRichTextStyle& style) {
  return buildRichText(parts(text), style, QVEmotionTools::defaultEmotions(), true);
}

ui::AttributedString QVRichText::attributedTextWithParts(const std::vector<QVTextPart>& parts,
                                                         const QVRichTextStyle& style) {
  return buildRichText(parts, style, QVEmotionTools::defaultEmotions(), true);
}

ui::AttributedString QVRichText::attributedTextWithText(std::string_view text, const QVRichTextStyle& style,
                                                        const std::vector<QVEmotions>& emotions) {
  // Unlike the two overloads above, this passes false, so attachments come from showingLater and
  // no image is read while the text is built.
  return buildRichText(parts(text), style, emotions, false);
}
