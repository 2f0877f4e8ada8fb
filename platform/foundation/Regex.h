#pragma once
// Regular expressions over ICU (ICU's syntax, Unicode-aware). Texts go in and out as UTF-8; every
// range is given both in UTF-8 bytes and in UTF-16 units, since text views and attributed text count
// UTF-16 units. Ill-formed UTF-8 input is matched as if each ill-formed subsequence were U+FFFD,
// and ranges and piece texts then refer to that repaired text (fnd::sanitizeUtf8).
//
// A compiled Regex is immutable and may be shared between threads.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  std::size_t end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

struct RegexGroup {
  bool matched = false;  // false for a group that took no part in the match
  std::string text;
  TextRange utf8;
  TextRange utf16;
};

// A stretch of the searched text: either a match or the text between matches.
struct RegexPiece {
  std::string text;
  bool isMatch = false;
  TextRange utf8;
  TextRange utf16;
  // Matches only: groups[0] is the whole match, groups[i] capture group i.
  std::vector<RegexGroup> groups;
};

class Regex {
 public:
  enum Option : unsigned {
    None = 0,
    CaseInsensitive = 1u << 0,
    DotMatchesLineSeparators = 1u << 1,
    AnchorsMatchLines = 1u << 2,  // ^ and $ at every line
  };

  // None for a pattern ICU rejects; never throws.
  static std::optional<Regex> compile(std::string_view pattern, unsigned options = None);

  const std::string& pattern() const;
  std::size_t groupCount() const;

  // The whole text matches the pattern.
  bool fullMatch(std::string_view text) const;
  // Some part of the text matches.
  bool contains(std::string_view text) const;
  // Every match, left to right, empty matches included.
  std::vector<RegexPiece> matches(std::string_view text) const;
  // The text cut into matches and the text between them, in order. Empty pieces are left out, so
  // the pieces' texts put together give the text back.
  std::vector<RegexPiece> pieces(std::string_view text) const;
  // pieces() within a budget of the calling thread's processor time for the whole search: none,
  // rather than what was found so far, when the budget runs out (a pattern that backtracks badly
  // on this text) or the matcher fails.
  std::optional<std::vector<RegexPiece>> pieces(std::string_view text, std::chrono::nanoseconds budget) const;

 private:
  struct Impl;
  explicit Regex(std::shared_ptr<const Impl> impl);
  std::shared_ptr<const Impl> impl_;
};

}  // namespace fnd
