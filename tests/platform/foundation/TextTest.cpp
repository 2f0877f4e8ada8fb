/*
 * Table-driven tests for the text helpers: ASCII-only lowercasing, MD5 digests, percent-encoding
 * under four allowed-character sets with the matching decoder, and UTF-8/UTF-16 handling. The
 * UTF-16 helpers count and cut in UTF-16 code units, where a character outside the BMP takes two
 * units and an ill-formed UTF-8 piece takes one. That counting agrees across validation, repair,
 * conversion, truncation and offset mapping. Each row is checked in a loop, with SCOPED_TRACE
 * naming the failing input.
 */
#include "foundation/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace fnd;

TEST(TextAsciiLower, LowersOnlyAsciiLettersAndKeepsEveryOtherByte) {
  struct Case {
    std::string input, expected;
  };
  const Case cases[] = {
      {"Content-Type: Application/JSON; Charset=UTF-8", "content-type: application/json; charset=utf-8"},
      {"HTTPS", "https"},
      {"@[`{", "@[`{"},                        // the bytes either side of A-Z and a-z
      {"\xC3\x84 \xC4\xB0", "\xC3\x84 \xC4\xB0"},  // UTF-8 (Ä, İ) is not protocol text: kept
      {std::string("A\0B", 3), std::string("a\0b", 3)},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(asciiLower(c.input), c.expected) << c.input;
}

// md5Hex gives lowercase hex by default and uppercase when its second argument is true; the
// uppercase form is derived from the lowercase one below.
TEST(TextMd5, KnownDigestsInBothCases) {
  struct Case {
    std::string input;
    const char* lower;
  };
  // Digests from the reference vectors and md5sum.
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"123456", "e10adc3949ba59abbe56e057f20f883e"},
      {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(md5Hex(c.input), c.lower);
    std::string upper = c.lower;
    // toupper needs an unsigned char value; passing a negative char would be undefined.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(md5Hex(c.input, true), upper);
  }
  // The raw digest's first and last bytes match the first and last hex pairs of the lowercase
  // digest of "abc".
  const Md5Digest raw = md5("abc");
  EXPECT_EQ(raw[0], 0x90);
  EXPECT_EQ(raw[15], 0x72);
}

// Signature keeps only letters, digits and -._~ and escapes every other byte, each UTF-8 byte on
// its own in uppercase hex. QueryComponent also keeps / and ? but escapes = & +. Url keeps the URL
// delimiters and + yet escapes space, %, # and brackets. UrlParameter keeps + but escapes & = #.
TEST(TextPercentEncode, EachAllowedSetKeepsOnlyItsCharacters) {
  struct Case {
    UrlAllowed set;
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {UrlAllowed::Signature, "AZaz09-._~", "AZaz09-._~"},
      {UrlAllowed::Signature, "a b", "a%20b"},
      {UrlAllowed::Signature, "a+b", "a%2Bb"},
      {UrlAllowed::Signature, "100%", "100%25"},
      {UrlAllowed::Signature, "http://h:80/p?a=1&b", "http%3A%2F%2Fh%3A80%2Fp%3Fa%3D1%26b"},
      {UrlAllowed::Signature, "!*'();@$,#[]", "%21%2A%27%28%29%3B%40%24%2C%23%5B%5D"},
      {UrlAllowed::Signature, "中", "%E4%B8%AD"},
      {UrlAllowed::Signature, "\n\x01", "%0A%01"},
      {UrlAllowed::Signature, "\xff", "%FF"},  // ill-formed UTF-8: its byte is escaped
      {UrlAllowed::QueryComponent, "a/b?c", "a/b?c"},
      {UrlAllowed::QueryComponent, "a+b c", "a%2Bb%20c"},
      {UrlAllowed::QueryComponent, "k=v&x", "k%3Dv%26x"},
      {UrlAllowed::Url, "http://h:8/r/?a=1&b=2", "http://h:8/r/?a=1&b=2"},
      {UrlAllowed::Url, "!$&'()*+,-./:;=?@_~", "!$&'()*+,-./:;=?@_~"},
      {UrlAllowed::Url, "a+b c", "a+b%20c"},
      {UrlAllowed::Url, "%#[]", "%25%23%5B%5D"},
      {UrlAllowed::Url, "\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {UrlAllowed::Url, "早餐", "%E6%97%A9%E9%A4%90"},
      {UrlAllowed::UrlParameter, "a&b=c#d+e f", "a%26b%3Dc%23d+e%20f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(percentEncode(c.input, c.set), c.expected);
  }
}

// Only complete two-digit escapes decode, in either case. Raw non-ASCII passes through, and
// decoded bytes that are not valid UTF-8 give nullopt. With plusAsSpace only a literal + becomes a
// space, so %2B still yields +.
TEST(TextPercentDecode, DecodesValidEscapesAndRejectsBadInput) {
  struct Case {
    std::string input;
    bool plusAsSpace;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"", false, ""},
      {"a%20b", false, "a b"},
      {"a+b", false, "a+b"},
      {"a+b", true, "a b"},
      {"%2B", true, "+"},
      {"%E4%B8%AD", false, "中"},
      {"%e4%b8%ad", false, "中"},
      {"中", false, "中"},
      {"%", false, std::nullopt},
      {"ab%4", false, std::nullopt},
      {"%G1", false, std::nullopt},
      {"%1G", false, std::nullopt},
      {"%FF", false, std::nullopt},        // not UTF-8
      {"%E4%B8", false, std::nullopt},     // UTF-8 sequence cut short
      {"%C0%AF", false, std::nullopt},     // overlong form
      {"%ED%A0%80", false, std::nullopt},  // encoded surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(percentDecode(c.input, c.plusAsSpace), c.expected);
  }
}

// The one-argument decode must leave + as it is, since the Url and UrlParameter sets keep +
// unescaped.
TEST(TextPercentDecode, UndoesEveryEncoding) {
  for (UrlAllowed set : {UrlAllowed::Signature, UrlAllowed::QueryComponent, UrlAllowed::Url, UrlAllowed::UrlParameter}) {
    // Each const char* in the list is copied into a std::string.
    for (const std::string text : {"a b+c%d", "中文 😀", "x=1&y=2#frag", "~!@$^&*()"}) {
      SCOPED_TRACE(text);
      EXPECT_EQ(percentDecode(percentEncode(text, set)), text);
    }
  }
}

// Repair writes U+FFFD for ill-formed input. A sequence cut short is one maximal subpart and gets
// one replacement, while in the surrogate, above-U+10FFFF and overlong rows every byte gets its
// own. units is the UTF-16 length after repair, so "a😀b" counts 1 + 2 + 1 = 4.
TEST(TextUtf8, ValidityAndRepair) {
  struct Case {
    std::string input;
    bool valid;
    std::string repaired;
    std::size_t units;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"", true, "", 0},
      {"abc", true, "abc", 3},
      {"中文", true, "中文", 2},
      {"a😀b", true, "a😀b", 4},
      {"a\xff" "b", false, "a" + fffd + "b", 3},
      {"\xE4\xB8", false, fffd, 1},                       // cut short: one maximal subpart
      {"\xE4\xB8" "a", false, fffd + "a", 2},
      {"\xED\xA0\x80", false, fffd + fffd + fffd, 3},     // surrogate: every byte on its own
      {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd, 4},  // above U+10FFFF
      {"\xC0\xAF", false, fffd + fffd, 2},                // overlong
  };
  for (const auto& c : cases) {
    // PrintToString shows ill-formed bytes as escapes in the trace.
    SCOPED_TRACE(::testing::PrintToString(c.input));
    EXPECT_EQ(isValidUtf8(c.input), c.valid);
    EXPECT_EQ(sanitizeUtf8(c.input), c.repaired);
    EXPECT_EQ(utf16Length(c.input), c.units);
    // The converter must repair the same way, giving as many units as utf16Length reports.
    EXPECT_EQ(utf8ToUtf16(c.input).size(), c.units);
  }
}

TEST(TextUtf16, ConvertsBothWays) {
  EXPECT_EQ(utf8ToUtf16("a中😀"), u"a中😀");
  EXPECT_EQ(utf16ToUtf8(u"a中😀"), "a中😀");
  EXPECT_EQ(utf8ToUtf16("a\xff"), u"a\uFFFD");
  // Unpaired surrogates, leading and trailing, cannot be written as UTF-8.
  const std::u16string lone = {u'x', 0xD800, u'y', 0xDC00};
  EXPECT_EQ(utf16ToUtf8(lone), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
  // A leading surrogate at the very end has no partner either and becomes one U+FFFD.
  const std::u16string cutPair = {0xD83D};
  EXPECT_EQ(utf16ToUtf8(cutPair), "\xEF\xBF\xBD");
}

// The result is the longest prefix of at most maxUnits UTF-16 units that cuts no code point. With
// 2 units, "a😀b" keeps only "a" because the emoji occupies units 1 and 2. An ill-formed piece is
// kept as its raw bytes, not replaced.
TEST(TextUtf16, TruncateNeverSplitsACharacter) {
  struct Case {
    std::string input;
    std::size_t maxUnits;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a😀b", 0, ""},
      {"a😀b", 1, "a"},
      {"a😀b", 2, "a"},  // the pair would be split
      {"a😀b", 3, "a😀"},
      {"a😀b", 4, "a😀b"},
      {"a😀b", 100, "a😀b"},
      {"中文字", 2, "中文"},
      {"a\xE4\xB8" "b", 2, "a\xE4\xB8"},  // an ill-formed piece is one unit, kept whole
      {"a\xE4\xB8" "b", 1, "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " / " + std::to_string(c.maxUnits));
    EXPECT_EQ(truncateUtf16(c.input, c.maxUnits), c.expected);
  }
}

// Cuts fall only between user-perceived characters, so a combining accent, a skin-tone modifier, a
// regional-indicator pair and a joiner sequence each go or stay whole. The family is three 2-unit
// emoji plus two joiners, 8 units, so after "a" it needs 9. Plain ASCII cuts at exactly maxUnits,
// and an exact fit is kept.
TEST(TextUtf16, TruncateCutsOnlyBetweenCharactersAsTheUserSeesThem) {
  struct Case {
    std::string input;
    std::size_t maxUnits;
    std::string expected;
  };
  const std::string accented = "e\u0301";                 // 2 units, one character
  const std::string thumb = "👍🏽";                        // 4 units: emoji and skin tone
  const std::string flag = "🇨🇳";                         // 4 units: two regional indicators
  const std::string family = "👨\u200D👩\u200D👧";           // 8 units joined by U+200D
  const std::vector<Case> cases = {
      {"abcd" + accented, 5, "abcd"},                    // the accent does not leave its "e"
      {"abcd" + accented, 6, "abcd" + accented},
      {"x" + thumb + "y", 3, "x"},
      {"x" + thumb + "y", 4, "x"},
      {"x" + thumb + "y", 5, "x" + thumb},
      {"x" + flag, 3, "x"},
      {"x" + flag, 4, "x"},
      {"x" + flag, 5, "x" + flag},
      {flag + flag, 6, flag},
      {"a" + family, 2, "a"},
      {"a" + family, 8, "a"},
      {"a" + family, 9, "a" + family},
      {"一二三四五", 4, "一二三四"},
      {"abcdefghijklmnopq", 16, "abcdefghijklmnop"},
      {"abcdefghijklmnop", 16, "abcdefghijklmnop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " / " + std::to_string(c.maxUnits));
    EXPECT_EQ(truncateUtf16(c.input, c.maxUnits), c.expected);
  }
}

// Drops C0 controls (NUL, tab, ESC and the rest), DEL and C1 controls, so an escape sequence loses
// only its ESC byte and leaves "[0m". With keepNewlines, CR LF and a lone CR both become LF;
// without it every line break goes. Joiners, no-break spaces, combining marks and ill-formed bytes
// stay.
TEST(UserText, ControlCharactersAreDroppedAndLineBreaksKeptOnlyWhereAsked) {
  using namespace std::string_literals;
  struct Case {
    std::string input;
    bool keepNewlines;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a\0b"s, false, "ab"},
      {"a\0b"s, true, "ab"},
      {"a\tb\x1b[0m\x7f", false, "ab[0m"},
      {"a\u0085b\u009Fc", true, "abc"},  // C1 controls
      {"line\nnext", false, "linenext"},
      {"line\nnext", true, "line\nnext"},
      {"dos\r\nmac\rend", true, "dos\nmac\nend"},
      {"dos\r\nend", false, "dosend"},
      {"中文😀e\u0301\u200D\u00A0", false, "中文😀e\u0301\u200D\u00A0"},  // not controls
      {"bad\xff\x01", false, "bad\xff"},                               // ill-formed bytes stay
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(withoutControlCharacters(c.input, c.keepNewlines), c.expected);
  }
}

// Offsets inside a character round down to its start: byte 2 maps to unit 1, and unit 3, the
// second half of the pair, maps to byte 4. Offsets past the end clamp to the full length, 9 bytes
// or 5 units.
TEST(TextUtf16, OffsetConversionsRoundDownInsideACharacter) {
  // bytes: a 0 | 中 1..3 | 😀 4..7 | b 8 ; units: a 0 | 中 1 | 😀 2,3 | b 4
  const std::string text = "a中😀b";
  const std::vector<std::pair<std::size_t, std::size_t>> byteToUnit = {
      {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {8, 4}, {9, 5}, {100, 5}};
  for (auto [byte, unit] : byteToUnit) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(utf16OffsetFromUtf8(text, byte), unit);
  }
  const std::vector<std::pair<std::size_t, std::size_t>> unitToByte = {
      {0, 0}, {1, 1}, {2, 4}, {3, 4}, {4, 8}, {5, 9}, {99, 9}};
  for (auto [unit, byte] : unitToByte) {
    SCOPED_TRACE(unit);
    EXPECT_EQ(utf8OffsetFromUtf16(text, unit), byte);
  }
}
