// Escaping, query decoding and the request signature, checked against digests
// computed independently of this code (Python's hashlib and urllib over the same rule).
#include "Router.h"
#include "Signature.h"
#include "Text.h"

#include <gtest/gtest.h>

namespace bexo::server {
namespace {

TEST(QueryDecoding, DecodesEscapesAndKeepsPlus) {
  struct Case {
    const char* query;
    Params expected;
  };
  const Case cases[] = {
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"v=a%2bb%20c", {{"v", "a+b c"}}},           // POST road: %2b is a plus
      {"v=a+b%20c", {{"v", "a+b c"}}},             // PUT road: a literal plus is a plus
      {"v=a%2Bb%20c", {{"v", "a+b c"}}},           // GET road
      {"v=%E4%B8%AD%e6%96%87", {{"v", "中文"}}},   // either case of hex digits
      {"v=%26%3D%23", {{"v", "&=#"}}},             // escaped separators inside a value
      {"v=%zz%4", {{"v", "%zz%4"}}},               // malformed escapes stay as they are
      {"v=%", {{"v", "%"}}},
      {"&&a&=x&b=", {{"a", ""}, {"b", ""}}},       // empty pairs and empty keys are skipped
      {"k%20ey=1", {{"k ey", "1"}}},
      {"a=1&a=2", {{"a", "2"}}},                    // the last of a repeated key wins
      {"v=a=b", {{"v", "a=b"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseQuery(c.query), c.expected) << c.query;
}

TEST(Escaping, AFormBodyReadsAPlusAsABlank) {
  EXPECT_EQ(parseFormBody("a=1+2&b=%2B&c=%E4%B8%AD+x&d"),
            (Params{{"a", "1 2"}, {"b", "+"}, {"c", "中 x"}, {"d", ""}}));
}

TEST(Escaping, PercentEncodeKeepsOnlyUnreserved) {
  EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percentEncode("!*'();:@&=+$,/?%#[] "), "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20");
  EXPECT_EQ(percentEncode("中"), "%E4%B8%AD");
  EXPECT_EQ(percentEncode(std::string("\0\x7f\xff", 3)), "%00%7F%FF");
}

TEST(Escaping, HtmlEscapeCoversMarkupCharacters) {
  EXPECT_EQ(htmlEscape("<script>alert('x') & \"y\"</script>"),
            "&lt;script&gt;alert(&#39;x&#39;) &amp; &quot;y&quot;&lt;/script&gt;");
  EXPECT_EQ(htmlEscape("金币"), "金币");
}

TEST(Signature, SignedTextFollowsTheAppsRecipe) {
  Params params{{"task_id", "3000"}, {"target_id", "12"}};
  // Keys in byte order with no separator; spaces end as "+", a plus as %2B.
  EXPECT_EQ(signedText("GET", "http://h/p", params, "K"), "GEThttp%3A%2F%2Fh%2Fptarget_id%3D12task_id%3D3000K");
  EXPECT_EQ(signedText("PUT", "u", {{"v", "a+b c"}}, ""), "PUTuv%3Da%2Bb+c");
  EXPECT_EQ(signedText("PUT", "u", {{"v", "%20"}}, ""), "PUTuv%3D%2520");
  // Capitals sort before "_", which sorts before small letters.
  EXPECT_EQ(signedText("GET", "", {{"a", "1"}, {"_", "2"}, {"Z", "3"}}, ""), "GETZ%3D3_%3D2a%3D1");
}

TEST(Signature, MatchesIndependentDigests) {
  struct Case {
    const char* method;
    const char* url;
    Params params;
    const char* digest;
  };
  const Case cases[] = {
      {"GET", "http://127.0.0.1:8360/rest/3.0/task/single/", {{"task_id", "3000"}, {"token", "abc"}},
       "0e416f5c227fb30c7134700b6705e9b3"},
      {"DELETE", "http://127.0.0.1:8360/rest/3.0/task/single/", {{"task_id", "3000"}, {"token", "abc"}},
       "771fb4667b45913a10d506b3ca9d2fd9"},
      {"POST", "http://127.0.0.1:8360/rest/3.0/message/",
       {{"content", "a+b c 中文%"}, {"token", "t0"}, {"circle_id", "1"}}, "762d373120ef00829e4d95000dfd34b7"},
      {"PUT", "http://127.0.0.1:8360/rest/3.0/user/info/",
       {{"user_name", "小贝 & =#"}, {"token", "t0"}, {"Zeta", "1"}, {"_a", "2"}}, "0646ab2d318c665356948543b08209b8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signature(c.method, c.url, c.params), c.digest) << c.method << " " << c.url;
    EXPECT_TRUE(signatureMatches(c.digest, c.method, c.url, c.params));
  }
}

TEST(Signature, RejectsOtherMethodsLengthsAndDigests) {
  Params params{{"task_id", "3000"}, {"token", "abc"}};
  std::string url = "http://127.0.0.1:8360/rest/3.0/task/single/";
  EXPECT_TRUE(signatureMatches("0E416F5C227FB30C7134700B6705E9B3", "GET", url, params));  // hex case is free
  EXPECT_FALSE(signatureMatches("0e416f5c227fb30c7134700b6705e9b3", "DELETE", url, params));
  EXPECT_FALSE(signatureMatches("", "GET", url, params));
  EXPECT_FALSE(signatureMatches("0e416f5c227fb30c7134700b6705e9b", "GET", url, params));
  EXPECT_FALSE(signatureMatches("0e416f5c227fb30c7134700b6705e9b3", "GET", url + "x", params));
}

TEST(RouterPatterns, MatchSegmentsDigitsAndTrailingSlash) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
    const char* id;
  };
  const Case cases[] = {
      {"/rest/3.0/user/jpush/", "/rest/3.0/user/jpush/", true, ""},
      {"/rest/3.0/user/jpush/", "/rest/3.0/user/jpush", true, ""},
      {"/rest/3.0/user/jpush/", "/rest/3.0/user/jpush/x/", false, ""},
      {"/rest/3.0/user/jpush/", "/rest/3.0/user/", false, ""},
      {"/rest/3.0/notice/{id}/", "/rest/3.0/notice/17/", true, "17"},
      {"/rest/3.0/notice/{id}/", "/rest/3.0/notice/x7/", false, ""},
      {"/rest/3.0/notice/{id}/", "/rest/3.0/notice/", false, ""},
      {"/upload/{id:text}", "/upload/flhzyi", true, "flhzyi"},
      {"/upload/{id:text}", "/upload/", false, ""},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> args;
    EXPECT_EQ(Router::match(c.pattern, c.path, args), c.matches) << c.pattern << " " << c.path;
    if (c.matches && *c.id) {
      EXPECT_EQ(args["id"], c.id);
    }
  }
}

}  // namespace
}  // namespace bexo::server
