// The demo world and the server's web pages.
#include "Seed.h"
#include "ServerHarness.h"

#include <regex>

namespace bexo::server::testing {
namespace {

class Seeded : public ServerHarness {
 protected:
  void SetUp() override { startServer(true); }

  // Returns the text between the first <title> and </title>, or "" when either tag is missing; 7
  // is the length of "<title>", so "<title>x</title>" gives start 0, end 8 and substr(7, 1) = "x".
  std::string title(const std::string& html) {
    auto start = html.find("<title>");
    auto end = html.find("</title>");
    if (start == std::string::npos || end == std::string::npos) return "";
    return html.substr(start + 7, end - start - 7);
  }
};

// Signs in as the seeded demo user: an existing account (is_new 0) with sex "1", a positive coin
// balance and every profile text field filled in.
TEST_F(Seeded, DemoUserHasACompleteProfile) {
  auto login = api("POST", "/rest/3.0/user/login/phone/",
                   {{"phone", std::string(seed::kDemoPhone)}, {"verification", std::string(seed::kDemoCode)}});
  ASSERT_EQ(login["status"], 0) << login;
  const auto& user = login["result"]["user"];
  EXPECT_EQ(login["result"]["is_new"], 0);
  EXPECT_EQ(user["sex"], "1");
  EXPECT_GT(login["result"]["coin"].get<int>(), 0);
  for (const char* field : {"user_name", "portrait", "birthday", "height", "weight", "register_time"}) {
    EXPECT_FALSE(user[field].get<std::string>().empty()) << field;
  }
  // Every seeded birthday has the form the app sends, "yyyyMMdd".
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users WHERE birthday != '' AND (length(birthday) != 8 OR birthday GLOB "
                   "'*[^0-9]*')"),
            0);
  // The portrait address with "!portrait" appended must be served by this server, so the seeded
  // picture really exists.
  auto portrait = client()->Get((user["portrait"].get<std::string>() + "!portrait").c_str());
  ASSERT_TRUE(portrait);
  EXPECT_EQ(portrait->status, 200);
}

// Restarting with seeding on, over the same database, must neither add rows to any listed table
// nor reset the demo user's balance.
TEST_F(Seeded, SeedingAgainAddsAndResetsNothing) {
  std::string token = tokenFor(std::string(seed::kDemoPhone));
  // Redeems a promotion code first so the state includes user-made rows (a redemption and a coin
  // record) and a changed balance, which a reseed must keep.
  ASSERT_EQ(api("POST", "/rest/3.0/invite/code/", {{"code", "JIANKANG"}, {"token", token}})["status"], 0);
  const char* tables[] = {"users", "images", "circles", "messages", "comments", "activities", "notices",
                          "system_messages", "promo_codes", "coin_records", "praises", "circle_notices",
                          "aio_reports", "goods_exchanges", "invite_redemptions", "message_deliveries"};
  std::map<std::string, std::int64_t> before;
  for (const char* t : tables) before[t] = scalar(std::string("SELECT COUNT(*) FROM ") + t);
  std::int64_t coins = scalar("SELECT coin FROM users WHERE phone = ?", std::string(seed::kDemoPhone));

  // The harness reuses the existing database here, so this run seeds again on top of the first
  // run's data.
  startServer(true);  // the same database, seeded again
  for (const char* t : tables) EXPECT_EQ(scalar(std::string("SELECT COUNT(*) FROM ") + t), before[t]) << t;
  EXPECT_EQ(scalar("SELECT coin FROM users WHERE phone = ?", std::string(seed::kDemoPhone)), coins);
}

// Each demo push payload must lead somewhere real: type "10" payloads name a message in a circle
// with exactly one comment, and the others carry a url whose page loads with a title.
TEST_F(Seeded, PushPayloadsPointAtRecordsThatExist) {
  auto payloads = seed::demoPushPayloads();
  ASSERT_EQ(payloads.size(), 4u);
  std::set<std::string> types;
  for (const std::string& text : payloads) {
    auto p = nlohmann::json::parse(text);
    std::string type = p["type"];
    types.insert(type);
    // For type "10" the mid and cid values are spliced straight into the SQL, so they must be
    // plain numeric strings.
    if (type == "10") {
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM messages WHERE id = " + p["mid"].get<std::string>() +
                       " AND circle_id = " + p["cid"].get<std::string>()),
                1);
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM comments WHERE message_id = " + p["mid"].get<std::string>()), 1);
    } else {
      // A relative address below the API root, opened with the token appended.
      std::string url = p["url"];
      std::string token = tokenFor(std::string(seed::kDemoPhone));
      auto page = client()->Get(("/rest/3.0/" + url + "?token=" + token).c_str());
      ASSERT_TRUE(page) << url;
      EXPECT_EQ(page->status, 200) << url;
      EXPECT_FALSE(title(page->body).empty()) << url;
    }
  }
  // Exactly the four types 10, 11, 12 and 14 appear, so each payload has a different type.
  EXPECT_EQ(types, (std::set<std::string>{"10", "11", "12", "14"}));
}

TEST_F(Seeded, ActivityListIsAnHtmlPageWithTheTokenInItsLinks) {
  // The token is sent percent-encoded; the page must write it back in the same encoded form inside
  // its links.
  auto res = client()->Get("/rest/3.0/activity/list/?token=a%26b%22c");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // The page title must be exactly this text, and the seeded activity name must appear in the
  // body.
  EXPECT_EQ(title(res->body), "活动列表");
  EXPECT_NE(res->body.find("金币翻倍周"), std::string::npos);
  // The token is escaped for the address and the attribute.
  EXPECT_NE(res->body.find("href=\"/rest/3.0/activity/1/?token=a%26b%22c\""), std::string::npos) << res->body;
}

// Stores an activity whose title and content hold markup, then checks that the list and detail
// pages show it only as escaped text.
TEST_F(Seeded, PageTextFromTheStoreIsEscaped) {
  // Uses id 9 so the row is found by the second path below; time and coin are 0 because only the
  // text matters.
  server_->store().transact([](Db& db) {
    db.query("INSERT INTO activities (id, title, content, coin, time) VALUES (9, ?, ?, 0, 0)",
             "<script>alert(1)</script>", "a & b <img src=x onerror=alert(2)>")
        .run();
  });
  for (const char* path : {"/rest/3.0/activity/list/", "/rest/3.0/activity/9/"}) {
    auto res = client()->Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->body.find("<script>"), std::string::npos) << path;
    EXPECT_EQ(res->body.find("<img"), std::string::npos) << path;
    EXPECT_NE(res->body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << path;
  }
  // The page title is also built from the stored title, so it must be escaped the same way.
  EXPECT_EQ(title(client()->Get("/rest/3.0/activity/9/")->body), "&lt;script&gt;alert(1)&lt;/script&gt;");
}

// Each page opens with the purple header holding its title first (the web view shows a page's
// opening heading as its title) and the picture of what it is about, one the server hosts.
TEST_F(Seeded, PagesOpenWithTheirTitleAndPictureInTheHeader) {
  const std::string token = tokenFor(std::string(seed::kDemoPhone));
  // Picks the lowest-id task that has an icon, so the expected picture address is
  // /u/task/<id>.png.
  const std::int64_t task = scalar("SELECT MIN(id) FROM tasks WHERE icon != ''");
  struct Case {
    std::string path, picture;
  };
  // An empty picture means the header must have no image, which leaves the regex's optional second
  // group empty.
  const Case cases[] = {
      {"/rest/3.0/task/intro/" + std::to_string(task) + "/", "/u/task/" + std::to_string(task) + ".png"},
      {"/rest/3.0/page/discovery/service/206/", "/u/discovery/s206.png"},
      {"/rest/3.0/goods/list/?token=" + token, "/u/message/11.png"},
      {"/page/coin/gain_coin.html", "/u/message/11.png"},
      {"/page/device/hand.html?token=" + token, ""},
      {"/rest/3.0/device/aio/report/list/?token=" + token, "/u/discovery/s206.png"},
      {"/rest/3.0/activity/list/", ""},
  };
  // Matches the body's opening purple div, capturing the h1 text and, if present, the src of the
  // image that directly follows it.
  const std::regex header("<body style=\"[^\"]*\">\\s*<div style=\"background:#7c59c4;[^\"]*\"><h1>([^<]*)</h1>"
                          "(?:<img src=\"([^\"]*)\")?");
  for (const Case& c : cases) {
    auto res = client()->Get(c.path.c_str());
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, 200) << c.path;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(res->body, m, header)) << c.path << "\n" << res->body;
    // The header's heading must equal the <title> text, so the two can never drift apart.
    EXPECT_EQ(m[1].str(), title(res->body)) << c.path;
    EXPECT_EQ(m[2].str(), c.picture) << c.path;
    if (c.picture.empty()) continue;
    auto picture = client()->Get(c.picture.c_str());
    ASSERT_TRUE(picture) << c.picture;
    EXPECT_EQ(picture->status, 200) << c.picture;
    // rfind with position 0 only matches at the start, so this checks that Content-Type begins
    // with "image/".
    EXPECT_EQ(picture->get_header_value("Content-Type").rfind("image/", 0), 0u) << c.picture;
  }
}

// A message meant for one user opens only with that user's token; any other token, no token or the
// share token gets a 404 that is still a titled page.
TEST_F(Seeded, PersonalMessagePageNeedsItsOwnersToken) {
  std::string path = "/rest/3.0/system/info/" + std::to_string(seed::kCoinMessageId) + "/";
  std::string demo = tokenFor(std::string(seed::kDemoPhone));
  std::string other = tokenFor("13912345678");
  struct Case {
    std::string query;
    int status;
  };
  const Case cases[] = {{"?token=" + demo, 200}, {"?token=" + other, 404}, {"", 404}, {"?token=share", 404}};
  for (const Case& c : cases) {
    auto res = client()->Get((path + c.query).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << c.query;
    EXPECT_FALSE(title(res->body).empty());
  }
  // A message to everyone shows for any token, the shared-link one included.
  auto everyone = client()->Get("/rest/3.0/system/info/1/?token=share");
  EXPECT_EQ(everyone->status, 200);
}

// Unknown activity, notice and system-message ids each give status 404 and the same titled
// not-found page, not an empty body.
TEST_F(Seeded, MissingPagesAre404Pages) {
  for (const char* path : {"/rest/3.0/activity/999/", "/rest/3.0/notice/999/", "/rest/3.0/system/info/999/"}) {
    auto res = client()->Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
    EXPECT_EQ(title(res->body), "页面不存在");
  }
}

}  // namespace
}  // namespace bexo::server::testing
