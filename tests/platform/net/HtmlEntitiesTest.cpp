/*
 * Checks decodeHtmlEntities on named, decimal and hex references, including malformed and
 * out-of-range ones, and the stricter attribute mode chosen by the second argument.
 */
#include "net/HtmlEntities.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlEntities, DecodesReferencesInText) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
      {"&#20013;&#x6587;&#X6587;", "中文文"},
      {"a&nbsp;b", "a\u00a0b"},
      {"&hellip;&mdash;&ldquo;x&rdquo;&yen;", "…—“x”¥"},
      {"&amp no semicolon", "& no semicolon"},
      {"&copy 2024", "&copy 2024"},  // only a few old names count without ";"
      {"&unknown; & &; &#; &#x;", "&unknown; & &; &#; &#x;"},
      {"&#0;&#xD800;&#x110000;&#99999999999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"&#150;&#128;", "–€"},  // the windows-1252 meanings of the C1 range
      {"&#1;", "\uFFFD"},
      {"&eacute;t&eacute;", "été"},
  };
  for (auto& c : cases) EXPECT_EQ(net::decodeHtmlEntities(c.in), c.out) << c.in;
}

// With the second argument true, a name without its semicolon stays literal, so query strings such
// as &copy=2 survive, while a reference that has its semicolon still decodes.
TEST(HtmlEntities, AttributeValuesNeedTheSemicolon) {
  EXPECT_EQ(net::decodeHtmlEntities("?a=1&copy=2&amp=3", true), "?a=1&copy=2&amp=3");
  EXPECT_EQ(net::decodeHtmlEntities("?a=1&amp;b=2", true), "?a=1&b=2");
}

}  // namespace
