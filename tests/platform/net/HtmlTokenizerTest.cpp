/*
 * Pulls tokens one at a time from HtmlTokenizer::next, which refills the same HtmlToken and
 * returns false once the input runs out. The tests check tag names, attributes, text, comments and
 * raw script text.
 */
#include "net/HtmlTokenizer.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlTokenizer, ReadsTagsAttributesAndOddities) {
  // Tag names come out lower-cased, values may be double-quoted, single-quoted or bare, a bare
  // attribute reads as empty, entities in values decode, a lone < in text stays text, and a quoted
  // value left open at the end still yields its tag.
  net::HtmlTokenizer t(
      "<DIV Class=\"a b\" id='x' data-v=plain checked data-e=\"&quot;q&quot;\" id=dup>"
      "1 < 2</div><br/><!-- c --><!DOCTYPE html></><?xml x?><img src=\"unclosed");
  net::HtmlToken tok;
  ASSERT_TRUE(t.next(tok));
  EXPECT_EQ(tok.kind, net::HtmlToken::Kind::StartTag);
  EXPECT_EQ(tok.name, "div");
  ASSERT_NE(tok.attribute("class"), nullptr);
  EXPECT_EQ(*tok.attribute("class"), "a b");
  EXPECT_EQ(*tok.attribute("id"), "x");  // the first of two wins
  EXPECT_EQ(*tok.attribute("data-v"), "plain");
  EXPECT_EQ(*tok.attribute("checked"), "");
  EXPECT_EQ(*tok.attribute("data-e"), "\"q\"");
  ASSERT_TRUE(t.next(tok));
  EXPECT_EQ(tok.kind, net::HtmlToken::Kind::Text);
  EXPECT_EQ(tok.text, "1 < 2");
  ASSERT_TRUE(t.next(tok));
  EXPECT_EQ(tok.kind, net::HtmlToken::Kind::EndTag);
  EXPECT_EQ(tok.name, "div");
  ASSERT_TRUE(t.next(tok));
  EXPECT_EQ(tok.name, "br");
  EXPECT_TRUE(tok.selfClosing);
  ASSERT_TRUE(t.next(tok));
  EXPECT_EQ(tok.kind, net::HtmlToken::Kind::Comment);
  EXPECT_EQ(tok.text, " c ");
  ASSERT_TRUE(t.next(tok));
  EXPECT_EQ(tok.kind, net::HtmlToken::Kind::Doctype);
  ASSERT_TRUE(t.next(tok));  // "</>" is dropped; the processing instruction reads as a comment
  EXPECT_EQ(tok.kind, net::HtmlToken::Kind::Comment);
  ASSERT_TRUE(t.next(tok));
  EXPECT_EQ(tok.name, "img");
  EXPECT_EQ(*tok.attribute("src"), "unclosed");
  EXPECT_FALSE(t.next(tok));
}

TEST(HtmlTokenizer, ScriptBodyIsOneRawTextUpToItsEndTag) {
  // Inside script, tags, entities and even "</scripts>" stay text; only a case-insensitive
  // "</script" followed by spaces and ">" ends it.
  net::HtmlTokenizer t("<script>if (a<b) s = '</p><b>&amp;</scripts>';</SCRIPT >after");
  net::HtmlToken tok;
  ASSERT_TRUE(t.next(tok));
  EXPECT_EQ(tok.name, "script");
  ASSERT_TRUE(t.next(tok));
  EXPECT_TRUE(tok.raw);
  EXPECT_EQ(tok.text, "if (a<b) s = '</p><b>&amp;</scripts>';");
  ASSERT_TRUE(t.next(tok));
  EXPECT_EQ(tok.kind, net::HtmlToken::Kind::EndTag);
  EXPECT_EQ(tok.name, "script");
  ASSERT_TRUE(t.next(tok));
  EXPECT_EQ(tok.text, "after");
}

}  // namespace
