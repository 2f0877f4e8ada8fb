/*
 * Compiles patterns with ICU once and keeps them in an immutable shared Impl. Each search makes
 * its own RegexMatcher, so a compiled Regex holds no per-search state. Each search first builds a
 * Subject: the repaired UTF-8 text, its UTF-16 copy, and a table from every UTF-16 position to its
 * UTF-8 byte offset. ICU reports positions in UTF-16 units, and Subject::fill turns each pair into
 * both ranges and the text. matchPiece collects the whole match and every group into a RegexPiece,
 * and pieces() puts gap pieces between matches. The budgeted overload also registers a
 * thread-CPU-time callback that can stop ICU in the middle of a match.
 */
#include "foundation/Regex.h"

#include "foundation/Text.h"

#include <unicode/regex.h>

#include <chrono>
#include <ctime>

namespace fnd {

// groupCount is read once at compile time from a probe matcher, so groupCount() and matchPiece
// need no live matcher to learn it.
struct Regex::Impl {
  std::string pattern;
  std::unique_ptr<icu::RegexPattern> compiled;
  std::size_t groupCount = 0;
};

namespace {

// The searched text in both encodings, with the UTF-8 offset of every UTF-16 position.
struct Subject {
  std::string utf8;
  icu::UnicodeString utf16;
  std::vector<std::size_t> byteAt;  // size utf16.length() + 1

  // The text is repaired first, so every sequence is well-formed and a lead byte alone gives the
  // character's length. For example, "a😀b" gives byteAt {0, 1, 1, 5, 6}, one entry per UTF-16 unit
  // plus the end.
  explicit Subject(std::string_view text) : utf8(sanitizeUtf8(text)) {
    const std::u16string units = utf8ToUtf16(utf8);
    utf16 = icu::UnicodeString(units.data(), static_cast<int32_t>(units.size()));
    byteAt.reserve(units.size() + 1);
    for (std::size_t i = 0; i < utf8.size();) {
      const auto lead = static_cast<unsigned char>(utf8[i]);
      // Continuation bytes are never read as leads, because i jumps a whole character at a time.
      const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      byteAt.push_back(i);
      // The position between the halves of a surrogate pair maps to the character's start.
      if (len == 4) byteAt.push_back(i);
      i += len;
    }
    // The final entry lets a range ending at utf16.length() map to utf8.size().
    byteAt.push_back(utf8.size());
  }

  void fill(int32_t start, int32_t end, std::string& text, TextRange& r8, TextRange& r16) const {
    const auto s = static_cast<std::size_t>(start), e = static_cast<std::size_t>(end);
    r16 = {s, e - s};
    // Worked case: with "a😀b", the UTF-16 range [1,3) gives r8 {byteAt[1]=1, byteAt[3]-1=4}, which
    // is the emoji's four bytes.
    r8 = {byteAt[s], byteAt[e] - byteAt[s]};
    text = utf8.substr(r8.location, r8.length);
  }

  RegexPiece gap(int32_t start, int32_t end) const {
    RegexPiece piece;
    fill(start, end, piece.text, piece.utf8, piece.utf16);
    return piece;
  }
};

// Sized to groupCount+1 so that every group has a slot. A group that took no part keeps
// matched=false and empty ranges. The piece's own text and ranges are copied from group 0.
RegexPiece matchPiece(const Subject& subject, icu::RegexMatcher& matcher, std::size_t groupCount) {
  RegexPiece piece;
  piece.isMatch = true;
  piece.groups.resize(groupCount + 1);
  for (std::size_t g = 0; g <= groupCount; ++g) {
    UErrorCode status = U_ZERO_ERROR;
    const auto index = static_cast<int32_t>(g);
    const int32_t start = matcher.start(index, status);
    const int32_t end = matcher.end(index, status);
    RegexGroup& group = piece.groups[g];
    // start and end share one status, so a failure in either call skips the group. A
    // non-participating group reports a start of -1.
    if (U_FAILURE(status) || start < 0 || end < start) continue;
    group.matched = true;
    subject.fill(start, end, group.text, group.utf8, group.utf16);
  }
  piece.text = piece.groups[0].text;
  piece.utf8 = piece.groups[0].utf8;
  piece.utf16 = piece.groups[0].utf16;
  return piece;
}

}  // namespace

Regex::Regex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

// The stored pattern is the UTF-8 as given, while ICU compiles its utf8ToUtf16 conversion, in
// which ill-formed bytes become U+FFFD.
std::optional<Regex> Regex::compile(std::string_view pattern, unsigned options) {
  auto impl = std::make_shared<Impl>();
  impl->pattern = std::string(pattern);
  const std::u16string units = utf8ToUtf16(pattern);
  uint32_t flags = 0;
  if (options & CaseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options & DotMatchesLineSeparators) flags |= UREGEX_DOTALL;
  if (options & AnchorsMatchLines) flags |= UREGEX_MULTILINE;
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  impl->compiled.reset(icu::RegexPattern::compile(
      icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())), flags, parseError, status));
  if (U_FAILURE(status) || !impl->compiled) return std::nullopt;
  // The probe matcher has no input; it exists only to read the group count and is released on
  // return.
  std::unique_ptr<icu::RegexMatcher> probe(impl->compiled->matcher(status));
  if (U_FAILURE(status) || !probe) return std::nullopt;
  impl->groupCount = static_cast<std::size_t>(probe->groupCount());
  return Regex(std::move(impl));
}

const std::string& Regex::pattern() const { return impl_->pattern; }

std::size_t Regex::groupCount() const { return impl_->groupCount; }

// matches() must cover the whole input, unlike find(). Any ICU error counts as no match.
bool Regex::fullMatch(std::string_view text) const {
  const Subject subject(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(impl_->compiled->matcher(subject.utf16, status));
  if (U_FAILURE(status) || !matcher) return false;
  const bool matched = matcher->matches(status);
  return U_SUCCESS(status) && matched;
}

bool Regex::contains(std::string_view text) const {
  const Subject subject(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(impl_->compiled->matcher(subject.utf16, status));
  if (U_FAILURE(status) || !matcher) return false;
  const bool found = matcher->find(status);
  return U_SUCCESS(status) && found;
}

// Each find() continues from where the previous match ended. An error stops the loop and keeps
// what was collected so far.
std::vector<RegexPiece> Regex::matches(std::string_view text) const {
  std::vector<RegexPiece> out;
  const Subject subject(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(impl_->compiled->matcher(subject.utf16, status));
  if (U_FAILURE(status) || !matcher) return out;
  // A matcher error (such as its backtracking stack running out) ends the search.
  while (matcher->find(status) && U_SUCCESS(status)) {
    out.push_back(matchPiece(subject, *matcher, impl_->groupCount));
  }
  return out;
}

// last is the UTF-16 end of the previous match. For "\d+" on "ab12c" the result is gap "ab" [0,2),
// match "12" [2,4), gap "c" [4,5).
std::vector<RegexPiece> Regex::pieces(std::string_view text) const {
  std::vector<RegexPiece> out;
  const Subject subject(text);
  const int32_t length = subject.utf16.length();
  int32_t last = 0;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(impl_->compiled->matcher(subject.utf16, status));
  if (U_SUCCESS(status) && matcher) {
    while (matcher->find(status) && U_SUCCESS(status)) {
      const int32_t start = matcher->start(status);
      const int32_t end = matcher->end(status);
      // Empty matches are skipped so they cut nothing. After a failed status, the next find()
      // fails too and the loop ends.
      if (U_FAILURE(status) || end <= start) continue;
      if (start > last) out.push_back(subject.gap(last, start));
      out.push_back(matchPiece(subject, *matcher, impl_->groupCount));
      last = end;
    }
  }
  // When no match is found or no matcher could be made, the whole text is one gap. Empty text
  // gives no pieces.
  if (last < length) out.push_back(subject.gap(last, length));
  return out;
}

}  // namespace fnd

namespace fnd {

namespace {

// The calling thread's processor time: a busy machine stretches the wall clock, and would make
// the same text give up on one run and not on the next.
std::chrono::nanoseconds threadTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// ICU calls this every few thousand steps of a match; false stops the match.
UBool withinDeadline(const void* context, int32_t /*steps*/) {
  // context points at the deadline local in pieces(). That local is declared before the matcher,
  // so it outlives the matcher's use of the callback.
  return threadTime() < *static_cast<const std::chrono::nanoseconds*>(context);
}

}  // namespace

// The deadline is taken before Subject is built, so the text conversion also counts against the
// budget.
std::optional<std::vector<RegexPiece>> Regex::pieces(std::string_view text, std::chrono::nanoseconds budget) const {
  const std::chrono::nanoseconds deadline = threadTime() + budget;
  std::vector<RegexPiece> out;
  const Subject subject(text);
  const int32_t length = subject.utf16.length();
  int32_t last = 0;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(impl_->compiled->matcher(subject.utf16, status));
  if (U_FAILURE(status) || !matcher) return std::nullopt;
  matcher->setMatchCallback(withinDeadline, &deadline, status);
  if (U_FAILURE(status)) return std::nullopt;
  while (matcher->find(status)) {
    // The callback runs only every few thousand steps, so many short finds could overrun the
    // budget without this check between them.
    if (U_FAILURE(status) || threadTime() >= deadline) return std::nullopt;
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status)) return std::nullopt;
    if (end <= start) continue;
    if (start > last) out.push_back(subject.gap(last, start));
    out.push_back(matchPiece(subject, *matcher, impl_->groupCount));
    last = end;
  }
  // When the callback stops a match, find() returns false with a failed status, and the result is
  // none.
  if (U_FAILURE(status)) return std::nullopt;
  if (last < length) out.push_back(subject.gap(last, length));
  return out;
}

}  // namespace fnd
