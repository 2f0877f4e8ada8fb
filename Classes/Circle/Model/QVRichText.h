#pragma once
// Rich text of posts, comments and notices: emoticon codes "[微笑]" become inline emoticon
// pictures, mentions "@name", topics "#topic#" and web addresses are coloured, and the whole text
// takes one system font. User text is only ever text: nothing in it is read as markup.
//
// Ill-formed UTF-8 is repaired (U+FFFD) before anything else; ranges count UTF-16 units of the
// repaired text. A text the pattern cannot get through in time is shown plain.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "Circle/Emotion/QVEmotions.h"
#include "foundation/Regex.h"
#include "ui/AttributedString.h"

// One piece of a parsed text.
struct QVTextPart {
  std::string text;
  fnd::TextRange range;  // UTF-16 units of the source text
  bool special = false;  // matched the rich-text pattern
  bool emotion = false;  // special, "[" … "]"

  bool isSpecical() const { return special; }
  bool isEmotion() const { return emotion; }
  // "text - {location, length}".
  std::string description() const;
  bool operator==(const QVTextPart&) const = default;
};

struct QVRichTextStyle {
  double fontSize = 13;
  ui::Color highlight;  // mentions, topics, web addresses

  static QVRichTextStyle post();     // 13 points, 7c59c4
  static QVRichTextStyle comment();  // 15 points, 7c59c4
  static QVRichTextStyle notice();   // 10 points, pure red
};

class QVRichText {
 public:
  // The four alternatives, emoticon | mention | topic | web address, in that order.
  static const char* patternText();
  // Compiled once per process (null only if ICU refused it).
  static const fnd::Regex* pattern();
  // How long the pattern may take over one text (processor time) before the text is shown plain.
  static constexpr std::chrono::milliseconds kTimeBudget{40};

  // Matches and the text between them, ordered by location; no empty parts. The empty text gives
  // none; a text without matches (or one the pattern runs out of time on) one plain part.
  static std::vector<QVTextPart> parts(std::string_view text);

  // Known emoticon codes become attachments (bounds 0, −3, line height square), other special
  // parts take the style's colour, the style's font lies over everything.
  static ui::AttributedString attributedTextWithText(std::string_view text, const QVRichTextStyle& style);
  // The same on any thread: the codes looked up in `emotions`, each picture's image read when it
  // is first drawn.
  static ui::AttributedString attributedTextWithText(std::string_view text, const QVRichTextStyle& style,
                                                     const std::vector<QVEmotions>& emotions);
  // The same from parts() already taken, so a caller that holds them does not parse the text again.
  static ui::AttributedString attributedTextWithParts(const std::vector<QVTextPart>& parts,
                                                      const QVRichTextStyle& style);
};
