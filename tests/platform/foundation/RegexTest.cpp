/*
 * Tests fnd::Regex. compile returns an empty optional for a bad pattern. A compiled pattern offers
 * fullMatch, contains, matches and pieces. matches returns every match with its capture groups.
 * pieces splits the text into alternating non-empty unmatched and matched pieces that together
 * rebuild it. Each result carries a UTF-8 byte range and a UTF-16 unit range. Ill-formed UTF-8 is
 * repaired before matching. pieces can take a time budget and gives nothing when it runs out. One
 * compiled pattern is used from several threads at once.
 */
#include "foundation/Regex.h"

#include "foundation/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace fnd;

namespace {

const char* kEmoticon = "\\[[a-zA-Z0-9\\u4e00-\\u9fa5]+\\]";

// Concatenating the pieces should give back the text, which is how the tests check coverage.
std::string joined(const std::vector<RegexPiece>& pieces) {
  std::string out;
  for (const auto& p : pieces) out += p.text;
  return out;
}

TEST(Regex, PiecesWithinABudgetGiveUpOnBacktrackingText) {
  // "[\w-]+" runs to the end of "a-a-a-…" and backs off from every word start: quadratic.
  const auto re = Regex::compile("\\b[\\w-]+://");
  ASSERT_TRUE(re);
  std::string hostile;
  for (int k = 0; k < 50000; ++k) hostile += "a-";
  // Searched to the end, this takes seconds; how soon it gives up is bench_hostile_text's.
  EXPECT_FALSE(re->pieces(hostile, std::chrono::milliseconds(20)));

  // Within the budget (one that cannot run out): the same pieces as without one.
  const std::string text = "see http://a.cn and ftp://b";
  const auto within = re->pieces(text, std::chrono::hours(1));
  ASSERT_TRUE(within);
  const auto plain = re->pieces(text);
  ASSERT_EQ(within->size(), plain.size());
  for (std::size_t k = 0; k < plain.size(); ++k) {
    EXPECT_EQ((*within)[k].text, plain[k].text);
    EXPECT_EQ((*within)[k].isMatch, plain[k].isMatch);
    EXPECT_EQ((*within)[k].utf16, plain[k].utf16);
  }
}

}  // namespace

TEST(Regex, RejectsBadPatternsWithoutThrowing) {
  // Each bad pattern yields an empty optional, not an exception.
  for (const char* bad : {"(", "[a-", "*", "a{2,1}", "(?<name", "\\"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Regex::compile(bad).has_value());
  }
  const auto ok = Regex::compile("(a)(b(c))?");
  ASSERT_TRUE(ok.has_value());
  // groupCount counts the three parenthesised groups, not the whole match.
  EXPECT_EQ(ok->groupCount(), 3u);
  EXPECT_EQ(ok->pattern(), "(a)(b(c))?");
}

TEST(Regex, FullMatchNeedsTheWholeText) {
  struct Case {
    const char* pattern;
    std::string text;
    bool full;
    bool contains;
  };
  const std::vector<Case> cases = {
      {"1[3-9]\\d{9}", "13800000000", true, true},
      {"1[3-9]\\d{9}", "1380000000", false, false},
      {"1[3-9]\\d{9}", "13800000000x", false, true},
      {"1[3-9]\\d{9}", "x13800000000", false, true},
      {"[\\u4e00-\\u9fa5]+", "中文", true, true},
      {"[\\u4e00-\\u9fa5]+", "中a文", false, true},
      {"^\\w+@\\w+\\.com$", "a@b.com", true, true},
      {".", "😀", true, true},  // one code point, two UTF-16 units
      {"", "", true, true},
      {"a", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    const auto re = Regex::compile(c.pattern);
    ASSERT_TRUE(re.has_value());
    EXPECT_EQ(re->fullMatch(c.text), c.full);
    EXPECT_EQ(re->contains(c.text), c.contains);
  }
}

TEST(Regex, PiecesAlternateTextAndMatchesWithBothKindsOfRange) {
  const auto re = Regex::compile(kEmoticon);
  ASSERT_TRUE(re.has_value());
  // 😀 is 4 bytes / 2 units, each Chinese character 3 bytes / 1 unit.
  const std::string text = "😀你好[微笑]abc[大哭]";
  const auto pieces = re->pieces(text);
  struct Expected {
    const char* text;
    bool isMatch;
    TextRange utf8, utf16;
  };
  // Worked ranges: "😀你好" is 4+3+3 = 10 bytes and 2+1+1 = 4 units. "[微笑]" is 1+6+1 = 8 bytes and 4
  // units, so "abc" starts at byte 18 and unit 8.
  const std::vector<Expected> expected = {
      {"😀你好", false, {0, 10}, {0, 4}},
      {"[微笑]", true, {10, 8}, {4, 4}},
      {"abc", false, {18, 3}, {8, 3}},
      {"[大哭]", true, {21, 8}, {11, 4}},
  };
  ASSERT_EQ(pieces.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pieces[i].text, expected[i].text);
    EXPECT_EQ(pieces[i].isMatch, expected[i].isMatch);
    EXPECT_EQ(pieces[i].utf8, expected[i].utf8);
    EXPECT_EQ(pieces[i].utf16, expected[i].utf16);
    EXPECT_EQ(text.substr(pieces[i].utf8.location, pieces[i].utf8.length), pieces[i].text);
    EXPECT_EQ(utf16OffsetFromUtf8(text, pieces[i].utf8.location), pieces[i].utf16.location);
    // kEmoticon has no groups, so a match piece carries only group 0 and a text piece carries
    // none.
    EXPECT_EQ(pieces[i].groups.size(), pieces[i].isMatch ? 1u : 0u);
  }
}

TEST(Regex, PiecesCoverTheTextWhateverMatches) {
  struct Case {
    const char* pattern;
    std::string text;
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {kEmoticon, "", 0},
      {kEmoticon, "no faces", 1},
      {kEmoticon, "[微笑]", 1},
      {kEmoticon, "[微笑][大哭]", 2},  // adjacent matches, no empty piece between
      {kEmoticon, "[]x[", 1},
      {"@[^\\s@:：]+", "@小明 你好 @Bob:", 4},
      {"#[^#]+#", "a#话题#b#", 3},
      {"a*", "baab", 3},  // empty matches leave no pieces
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    const auto pieces = Regex::compile(c.pattern)->pieces(c.text);
    EXPECT_EQ(pieces.size(), c.count);
    EXPECT_EQ(joined(pieces), c.text);
    for (const auto& p : pieces) EXPECT_FALSE(p.text.empty());
  }
}

TEST(Regex, MatchesReportCaptureGroups) {
  const auto topic = Regex::compile("#([^#]+)#");
  const auto found = topic->matches("看#早餐#和#水果#");
  ASSERT_EQ(found.size(), 2u);
  ASSERT_EQ(found[0].groups.size(), 2u);
  EXPECT_EQ(found[0].text, "#早餐#");
  EXPECT_EQ(found[0].groups[1].text, "早餐");
  // The group starts after "看#", which is 3+1 = 4 bytes and 2 units; "早餐" is 6 bytes and 2 units.
  EXPECT_EQ(found[0].groups[1].utf16, (TextRange{2, 2}));
  EXPECT_EQ(found[0].groups[1].utf8, (TextRange{4, 6}));
  EXPECT_EQ(found[1].groups[1].text, "水果");

  // A group that takes no part in the match is reported as not matched.
  const auto either = Regex::compile("(a)|(b)")->matches("b");
  ASSERT_EQ(either.size(), 1u);
  EXPECT_FALSE(either[0].groups[1].matched);
  EXPECT_TRUE(either[0].groups[2].matched);
  EXPECT_EQ(either[0].groups[2].utf8, (TextRange{0, 1}));

  // Empty matches are matches too.
  const auto empties = Regex::compile("a*")->matches("baa");
  // Over "baa" the matches are: empty at 0 (before b), "aa" at 1, and empty at 3 at the end of the
  // text.
  ASSERT_EQ(empties.size(), 3u);
  EXPECT_EQ(empties[0].utf16, (TextRange{0, 0}));
  EXPECT_EQ(empties[1].text, "aa");
  EXPECT_EQ(empties[2].utf16, (TextRange{3, 0}));
}

TEST(Regex, Options) {
  EXPECT_FALSE(Regex::compile("abc")->fullMatch("ABC"));
  EXPECT_TRUE(Regex::compile("abc", Regex::CaseInsensitive)->fullMatch("ABC"));
  EXPECT_FALSE(Regex::compile("a.b")->fullMatch("a\nb"));
  EXPECT_TRUE(Regex::compile("a.b", Regex::DotMatchesLineSeparators)->fullMatch("a\nb"));
  // Without AnchorsMatchLines, ^ matches only at the start of the text.
  EXPECT_EQ(Regex::compile("^x")->matches("x\nx").size(), 1u);
  EXPECT_EQ(Regex::compile("^x", Regex::AnchorsMatchLines)->matches("x\nx").size(), 2u);
}

TEST(Regex, IllFormedInputIsMatchedAsRepairedText) {
  const std::string text = "a\xff[微笑]\xE4\xB8";
  const auto pieces = Regex::compile(kEmoticon)->pieces(text);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(joined(pieces), sanitizeUtf8(text));
  EXPECT_EQ(pieces[1].text, "[微笑]");
  EXPECT_EQ(pieces[1].utf8, (TextRange{4, 8}));  // after "a" and a 3-byte U+FFFD
  // In UTF-16 the piece starts at 2: one unit for "a" and one for the replacement character.
  EXPECT_EQ(pieces[1].utf16, (TextRange{2, 4}));
  // The invalid byte is replaced before matching, so "a" cannot fully match it.
  EXPECT_FALSE(Regex::compile("a")->fullMatch("\xff"));
}

TEST(Regex, OneCompiledPatternServesManyThreads) {
  const auto re = Regex::compile(kEmoticon);
  std::vector<std::size_t> counts(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::size_t n = 0;
      // Three matches per call over 100 calls gives 300 for each thread.
      for (int i = 0; i < 100; ++i) n += re->matches("[微笑]x[大哭]y[呵呵]").size();
      counts[t] = n;
    });
  }
  for (auto& th : threads) th.join();
  for (std::size_t n : counts) EXPECT_EQ(n, 300u);
}
