// The pages scanned device codes open: the device's name as the title, the code's fields and
// parameters as text, escaped; a sign-in hint without a known token.
#include "Seed.h"
#include "ServerHarness.h"

namespace bexo::server::testing {
namespace {

// Gives each test a seeded server and the demo user's token; pages are fetched unsigned through
// raw().
class ScanPage : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }
  // Sends the target as written, already escaped. Every scan page must come back as 200 HTML, even
  // for an unknown device or token; a transport failure is recorded and gives "".
  std::string get(const std::string& target) {
    auto res = raw("GET", target);
    EXPECT_TRUE(res) << target;
    if (!res) return "";
    EXPECT_EQ(res->status, 200) << target;
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    return res->body;
  }
  std::string token_;
};

// The path's segments name the device kind and id, and an unknown kind gets a fallback title.
// Other parameters are listed as "key = value" sorted by key, so a=3 comes before b=2. An empty v
// shows its label with nothing after it.
TEST_F(ScanPage, ShowsTheDeviceAndTheCodesValues) {
  const struct {
    std::string target;  // before "&token="
    std::string title;
    std::vector<std::string> shown;
  } cases[] = {
      {"/rest/3.0/device/aio/1001/scan/?v=120&m=3", "社区健康一体机", {"1001", "120", "m = 3"}},
      {"/rest/3.0/bp/37/scan/?v=2041&m=1", "37血压计", {"bp", "37", "2041", "m = 1"}},
      {"/rest/3.0/device/aio/77/scan/?v=9", "健康一体机", {"77", "9"}},
      {"/rest/3.0/xx/yy/scan/?v=1&b=2&a=3", "未知设备", {"xx", "yy", "a = 3</li><li>b = 2"}},
      {"/rest/3.0/bp/37/scan?v=", "37血压计", {"测量值（v）：</p>"}},
  };
  for (const auto& c : cases) {
    std::string html = get(c.target + "&token=" + token_);
    EXPECT_NE(html.find("<title>" + c.title + "</title>"), std::string::npos) << html;
    for (const auto& s : c.shown) EXPECT_NE(html.find(s), std::string::npos) << s << " in " << html;
    // The token is read from the query but never appears in the page.
    EXPECT_EQ(html.find(token_), std::string::npos) << "the token is not echoed";
    EXPECT_EQ(html.find("请先登录"), std::string::npos);
  }
  // A code without a value says so.
  EXPECT_NE(get("/rest/3.0/bp/37/scan/?token=" + token_).find("测量值（v）：无"), std::string::npos);
}

TEST_F(ScanPage, NeverEchoesMarkup) {
  // Markup hidden in the path segments, in v and in a parameter's key comes out decoded and
  // HTML-escaped. "%26amp;" decodes to "&amp;", which becomes "&amp;amp;" when its "&" is escaped
  // once.
  std::string html = get("/rest/3.0/%3Cscript%3Ex/%22b%27/scan/?v=%3Cb%3Ebold%3C/b%3E&%3Ci%3E=%26amp;&token=" + token_);
  for (const char* markup : {"<script", "<b>", "<i>", "\"b'"}) {
    EXPECT_EQ(html.find(markup), std::string::npos) << markup << " in " << html;
  }
  for (const char* escaped : {"&lt;script&gt;x", "&quot;b&#39;", "&lt;b&gt;bold&lt;/b&gt;", "&lt;i&gt; = &amp;amp;"}) {
    EXPECT_NE(html.find(escaped), std::string::npos) << escaped << " in " << html;
  }
  html = get("/rest/3.0/device/aio/%3Cimg%20src=x%3E/scan/?v=1&token=" + token_);
  EXPECT_EQ(html.find("<img"), std::string::npos) << html;
  EXPECT_NE(html.find("&lt;img src=x&gt;"), std::string::npos) << html;
}

// A missing, empty or unknown token gets the sign-in hint on both pages, and neither page shows
// the code's values 120 or 2041.
TEST_F(ScanPage, AnUnknownTokenGetsASignInHint) {
  for (const std::string& suffix : {std::string(""), std::string("&token="), std::string("&token=nobody")}) {
    for (const std::string& path : {std::string("/rest/3.0/device/aio/1001/scan/?v=120"), std::string("/rest/3.0/bp/37/scan/?v=2041")}) {
      std::string html = get(path + suffix);
      EXPECT_NE(html.find("请先登录"), std::string::npos) << path << suffix;
      EXPECT_EQ(html.find("2041"), std::string::npos) << html;
      EXPECT_EQ(html.find("120"), std::string::npos) << html;
    }
  }
}

}  // namespace
}  // namespace bexo::server::testing
