#pragma once
// A label that shows a text in its own font and colour and highlights each piece matching one of
// a few patterns (case-insensitive) in the bold system font of the label's size and the accent
// colour. The post cell shows task tags with it, highlighting their "#".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Regex.h"
#include "widgets/AttributedLabel.h"

class RBAttributeLabel : public ui::AttributedLabel {
 public:
  using ui::AttributedLabel::AttributedLabel;

  // Shows `text` with the matches highlighted; returns the text shown. Patterns that do not
  // compile highlight nothing.
  std::string configWithText(std::string_view text, const std::vector<std::string>& patterns);

  // "(a|b)".
  static std::string patternExpressionWithPatterns(const std::vector<std::string>& patterns);
  static std::optional<fnd::Regex> expressionForDefinitionWithPattern(std::string_view expression);
  // Every match of the expression in `text`, in order.
  static std::vector<fnd::RegexPiece> applyStylesToText(std::string_view text, std::string_view expression);
};
