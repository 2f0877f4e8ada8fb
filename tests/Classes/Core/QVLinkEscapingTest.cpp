/*
 * Checks that QVEscapeLink percent-escapes only bytes that cannot stand in a link, leaving valid
 * escapes and reserved or unreserved characters alone. It also checks that QVAbsoluteLink passes
 * http(s) links through and appends any other text to QVApiRoot.
 */
#include "Core/QVLinkEscaping.h"

#include "net/Config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct EscapeCase {
  const char* name;
  std::string link;
  std::string escaped;
};

TEST(QVLinkEscaping, EscapesWhatCannotStandInALinkAndKeepsEscapesMade) {
  // A percent followed by two hex digits of either case is kept, and any other percent becomes
  // %25, so "a%4" gives "a%254". Other bytes are escaped one at a time in upper-case hex.
  const std::vector<EscapeCase> cases = {
      {"empty", "", ""},
      {"bare scheme", "http", "http"},
      {"relative path", "page/discovery/1/?a=b&c=d", "page/discovery/1/?a=b&c=d"},
      {"space", "http://h/a b", "http://h/a%20b"},
      {"escape already made", "http://h/a%20b?t=%E6%8E%A7", "http://h/a%20b?t=%E6%8E%A7"},
      {"lower-case escape kept", "x%2fy", "x%2fy"},
      {"bad escape", "a%zz", "a%25zz"},
      {"percent cut short", "a%4", "a%254"},
      {"trailing percent", "a%", "a%25"},
      {"non-ASCII", "http://h/?title=控糖", "http://h/?title=%E6%8E%A7%E7%B3%96"},
      {"reserved set stays", "http://u@h/p;q,r+s#f!$'()*[]", "http://u@h/p;q,r+s#f!$'()*[]"},
      {"unreserved marks stay", "a-b.c_d~e", "a-b.c_d~e"},
      {"other ASCII", "a\"<>\\^`{|}b", "a%22%3C%3E%5C%5E%60%7B%7C%7Db"},
      {"control bytes", std::string("a\tb\nc\0d", 7), "a%09b%0Ac%00d"},
      {"ill-formed UTF-8", "a\xff\xc3", "a%FF%C3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QVEscapeLink(c.link), c.escaped);
    // Escaping the output again changes nothing, since valid escapes are left alone.
    EXPECT_EQ(QVEscapeLink(c.escaped), c.escaped) << "escaping twice changes nothing";
  }
}

TEST(QVLinkEscaping, LongTextIsEscapedWhole) {
  std::string link = "http://h/?q=";
  std::string expected = link;
  // Each round adds the 5 bytes of "a 中", so the link reaches 12 + 2048 × 5 = 10252 bytes.
  for (int k = 0; k < 2048; ++k) {
    link += "a 中";
    expected += "a%20%E4%B8%AD";
  }
  ASSERT_GE(link.size(), 8u * 1024);
  EXPECT_EQ(QVEscapeLink(link), expected);
}

TEST(QVLinkEscaping, AbsoluteLinksKeepTheirAddressRelativeOnesGoBelowTheApiRoot) {
  const std::string saved = net::serverAddress();
  net::setServerAddress("http://srv:1");
  EXPECT_EQ(QVApiRoot(), "http://srv:1/rest/3.0/");
  // Relative text is appended as it is, so "/page/x" gives a double slash and "" gives the root
  // itself.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://other/x?a=1", "http://other/x?a=1"},
      {"https://other/x", "https://other/x"},
      {"found/page/?a b", "http://srv:1/rest/3.0/found/page/?a b"},
      {"/page/x", "http://srv:1/rest/3.0//page/x"},
      {"", "http://srv:1/rest/3.0/"},
  };
  for (const auto& [u, address] : cases) EXPECT_EQ(QVAbsoluteLink(u), address) << u;
  // The server address is global, so it is put back for later tests.
  net::setServerAddress(saved);
}

}  // namespace
