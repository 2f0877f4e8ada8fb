/*
 * Checks that htmlTextFromBytes turns raw page bytes into UTF-8 text, taking the charset from a
 * leading mark, from the response's charset argument or from a meta tag in the page. It also
 * checks that charsetFromContentType returns the header's charset lowercased and unquoted, or an
 * empty string when there is none.
 */
#include "net/HtmlCharset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HtmlText, CharsetsAndIllFormedBytes) {
  const std::string gbk = "\xD6\xD0\xCE\xC4";  // "中文" in GBK
  EXPECT_EQ(net::htmlTextFromBytes("<title>" + gbk + "</title>", "gbk"), "<title>中文</title>");
  EXPECT_EQ(net::htmlTextFromBytes("<meta charset=\"gb2312\"><p>" + gbk), "<meta charset=\"gb2312\"><p>中文");
  EXPECT_TRUE(net::htmlTextFromBytes("<meta http-equiv=Content-Type content=\"text/html; charset=GBK\">" + gbk)
                  .ends_with(">中文"));
  EXPECT_EQ(net::htmlTextFromBytes("\xEF\xBB\xBFok"), "ok");
  EXPECT_EQ(net::htmlTextFromBytes("\xEF\xBB\xBF中", "gbk"), "中");  // the mark outranks the response
  EXPECT_EQ(net::htmlTextFromBytes("a\xFF" "b"), "a\uFFFDb");
  EXPECT_EQ(net::htmlTextFromBytes("caf\xE9", "iso-8859-1"), "café");
  // An unrecognised charset name does not fail the conversion: ASCII text comes back unchanged.
  EXPECT_EQ(net::htmlTextFromBytes("plain", "no-such-charset"), "plain");
  EXPECT_EQ(net::charsetFromContentType("text/html; Charset=\"GBK\""), "gbk");
  EXPECT_EQ(net::charsetFromContentType("text/html"), "");
}

}  // namespace
