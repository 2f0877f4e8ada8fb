/*
 * Joins the patterns into one alternation, compiles it case-insensitively and restyles each match
 * in the label's attributed text.
 */
#include "Circle/Views/RBAttributeLabel.h"
#include "Core/QVPalette.h"

std::string RBAttributeLabel::patternExpressionWithPatterns(const std::vector<std::string>& patterns) {
  std::string joined;
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    // The patterns are joined unescaped, so their regex syntax stays live: {"#", "a+"} gives
    // "(#|a+)", and an empty list gives "()".
    if (k) joined += "|";
    joined += patterns[k];
  }
  return "(" + joined + ")";
}

std::optional<fnd::Regex> RBAttributeLabel::expressionForDefinitionWithPattern(std::string_view expression) {
  return fnd::Regex::compile(expression, fnd::Regex::CaseInsensitive);
}

std::vector<fnd::RegexPiece> RBAttributeLabel::applyStylesToText(std::string_view text, std::string_view expression) {
  const std::optional<fnd::Regex> regex = expressionForDefinitionWithPattern(expression);
  // An expression that fails to compile yields no matches rather than an error.
  if (!regex) return {};
  return regex->matches(text);
}

std::string RBAttributeLabel::configWithText(std::string_view text, const std::vector<std::string>& patterns) {
  setText(text, [&](ui::AttributedString& shown) {
    const std::vector<fnd::RegexPiece> found = applyStylesToText(text, patternExpressionWithPatterns(patterns));
    // The bold font takes the label's current point size, so highlighted pieces keep the line
    // height.
    const ui::Font bold = ui::Font::boldSystem(font().pointSize);
    const ui::Color accent = QVPalette::kAccent;
    for (const fnd::RegexPiece& match : found) {
      // Zero-length matches style nothing and are skipped; "()" from an empty pattern list matches
      // at every position.
      if (match.utf16.length == 0) continue;
      shown.addAttributes({match.utf16.location, match.utf16.length}, {.font = bold, .color = accent});
    }
  });
  // Returns the text the label holds after setText, not the argument.
  return this->text();
}
