// The demo world's health circle as the app sees it: circles with their tasks and pictures, circle
// 1's three pages, the busy post, the notices, a user who never posted, and the variety of posts
// the screens are looked at with.
#include <algorithm>
#include <regex>
#include <set>

#include "Accounts.h"
#include "Seed.h"
#include "ServerHarness.h"
#include "Text.h"

namespace bexo::server::testing {
namespace {

// Fixture that starts the server for each test and keeps a token for the seed's demo phone, so
// every API call below is made as that user.
class CircleDemo : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }
  // Adds the token and prefixes the message API path; a non-zero status is recorded as a failure
  // but the test carries on with whatever `result` holds.
  nlohmann::json get(const std::string& path, Params params) {
    params["token"] = token_;
    auto reply = api("GET", "/rest/3.0/message/" + path, params);
    EXPECT_EQ(reply["status"], 0) << path << " " << reply;
    return reply["result"];
  }
  // Every post of a circle's feed, page by page.
  std::vector<nlohmann::json> pages(int circle) {
    // Each reply is kept, including the final empty one, so a feed of two full pages and a partial
    // third comes back as four entries with the last empty.
    std::vector<nlohmann::json> all;
    Params params = {{"circle_id", std::to_string(circle)}};
    // The guard caps a feed at ten requests; the cursor for the next page is the sequence and id
    // of the last post on the current one.
    for (int guard = 0; guard < 10; ++guard) {
      auto page = get("", params);
      all.push_back(page);
      if (page.empty()) break;
      params["message_sequence"] = std::to_string(page.back()["mseq"].get<std::int64_t>());
      params["message_id"] = std::to_string(page.back()["mid"].get<std::int64_t>());
    }
    return all;
  }
  // HTTP status of a plain GET, or 0 when no response came back at all.
  int status(const std::string& path) {
    auto res = client()->Get(path.c_str());
    return res ? res->status : 0;
  }
  std::string token_;
};

TEST_F(CircleDemo, CircleOneFillsThreePagesAndEveryCircleHasPostsTasksAndAPicture) {
  auto circles = get("circle/", {});
  ASSERT_GE(circles.size(), 4u);
  EXPECT_EQ(circles[0]["cid"], seed::kCircleId);
  for (const auto& c : circles) {
    EXPECT_FALSE(c["cn"].get<std::string>().empty());
    EXPECT_FALSE(c["ti"].empty()) << c["cn"];
    // `c["image"]` converts to the path string, so each circle's picture must actually be served,
    // not just named.
    EXPECT_EQ(status(c["image"]), 200) << c["image"];
    auto feed = pages(c["cid"]);
    // At least two entries means at least one non-empty page before the closing empty one.
    EXPECT_GE(feed.size(), 2u) << c["cn"] << " has posts";
  }
  auto one = pages(seed::kCircleId);
  // Ten per page: two full pages, a partial third, then the empty page that ends the loop.
  ASSERT_EQ(one.size(), 4u);
  EXPECT_EQ(one[0].size(), 10u);
  EXPECT_EQ(one[1].size(), 10u);
  EXPECT_GE(one[2].size(), 1u);
  EXPECT_TRUE(one[3].empty());
  std::set<std::int64_t> ids;
  for (const auto& page : one) {
    for (const auto& p : page) ids.insert(p["mid"].get<std::int64_t>());
  }
  // Ids from all pages are collected so the seed's message can be found whichever page it lands
  // on.
  EXPECT_TRUE(ids.count(seed::kMessageId)) << "the push's post is in its circle";

  // Every task of the catalogue belongs to one of the circles.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tasks WHERE circle_id NOT IN (SELECT id FROM circles)"), 0);
  // Both catalogue checks read the database directly rather than the API.
  EXPECT_GE(scalar("SELECT COUNT(*) FROM tasks"), 20);
}

TEST_F(CircleDemo, BusyPostHasTwelvePraisersAndTwentyFiveCommentsWithRepliesAndTheDemoUsers) {
  // The busy post is whichever message has the most comment rows, so the test doesn't depend on
  // its id.
  std::int64_t busy = scalar("SELECT message_id FROM comments GROUP BY message_id ORDER BY COUNT(*) DESC LIMIT 1");
  std::int64_t circle = scalar("SELECT circle_id FROM messages WHERE id = " + std::to_string(busy));
  auto detail = get("detail/", {{"circle_id", std::to_string(circle)}, {"message_id", std::to_string(busy)}});
  EXPECT_GE(detail["message"]["cc"].get<int>(), 25);
  EXPECT_EQ(detail["message"]["pc"], 12);
  // The detail carries all twelve praisers, while the praise listing pages by ten: page 1 holds
  // the remaining two.
  EXPECT_EQ(detail["praisers"].size(), 12u);
  EXPECT_EQ(detail["message"]["hp"], 1) << "the demo user is among them";
  auto second = get("praise/", {{"message_id", std::to_string(busy)}, {"pn", "1"}});
  EXPECT_EQ(second.size(), 2u);

  int replies = 0, demo = 0;
  // Page 0 of the comments is taken from the detail reply; only pages 1 and 2 are fetched
  // separately.
  for (std::string pn : {"0", "1", "2"}) {
    auto page = pn == "0"
                    ? detail["comments"]
                    : get("comment/",
                          {{"circle_id", std::to_string(circle)}, {"message_id", std::to_string(busy)}, {"pn", pn}});
    for (const auto& c : page) {
      // A `rid` of -1 marks a plain comment; any other value is a reply, and the comparison adds 0
      // or 1 to the count.
      replies += c["rid"] != -1;
      demo += c["cerid"] == 10001;
      if (c["rid"] != -1) {
        EXPECT_FALSE(c["rn"].get<std::string>().empty());
      }
    }
  }
  EXPECT_GE(replies, 5);
  EXPECT_GE(demo, 3);
}

TEST_F(CircleDemo, DemoUserHasNoticesOnTextAndPhotoOnlyPosts) {
  auto notices = get("remind/", {});
  ASSERT_GE(notices.size(), 6u);
  std::set<std::string> kinds;
  bool photoOnly = false, text = false;
  // Starts above any twelve-digit time so the first notice passes; `rt` strings all have the same
  // length, so comparing them as text orders them by time.
  std::string previous = "999999999999";
  for (const auto& n : notices) {
    kinds.insert(n["rs"]);
    // A photo-only notice has an empty post text `mc` but a post picture `mi`.
    photoOnly = photoOnly || (n["mc"] == "" && !n["mi"].get<std::string>().empty());
    text = text || n["mc"] != "";
    // Notices come from others: none may name the demo user (10001) as the actor.
    EXPECT_NE(n["rerid"], 10001);
    EXPECT_LE(n["rt"].get<std::string>(), previous) << "newest first";
    previous = n["rt"];
  }
  EXPECT_TRUE(photoOnly);
  EXPECT_TRUE(text);
  EXPECT_EQ(kinds, (std::set<std::string>{"赞了你的动态", "评论了你的动态", "回复了你的评论"}));
}

TEST_F(CircleDemo, AUserWithoutPostsHasCommentedOnAndPraisedAPostOfCircleOne) {
  std::int64_t lurker = scalar(
      "SELECT u.id FROM users u WHERE NOT EXISTS (SELECT 1 FROM messages m WHERE m.user_id = u.id) "
      "AND EXISTS (SELECT 1 FROM comments c JOIN messages m ON m.id = c.message_id WHERE c.user_id = u.id AND "
      "m.circle_id = 1) AND EXISTS (SELECT 1 FROM praises p JOIN messages m ON m.id = p.message_id WHERE "
      "p.user_id = u.id AND m.circle_id = 1)");
  ASSERT_GT(lurker, 0);
  // `circle/mine/` lists circles a user has posted in, so commenting and praising alone leave it
  // empty, while the demo user's list is not.
  EXPECT_TRUE(get("circle/mine/", {{"user_id", std::to_string(lurker)}}).empty());
  EXPECT_FALSE(get("circle/mine/", {{"user_id", "10001"}}).empty());
}

TEST_F(CircleDemo, PostsCoverTheShapesTheScreensShow) {
  EXPECT_GE(scalar("SELECT COUNT(*) FROM messages"), 60);
  EXPECT_GE(scalar("SELECT COUNT(*) FROM messages WHERE user_id = 10001 AND circle_id = 1"), 2);
  EXPECT_GE(scalar("SELECT COUNT(*) FROM users WHERE portrait <> ''"), 12);
  // `transact` returns the lambda's value, so the portrait paths are read out of the transaction
  // before any HTTP request is made.
  auto users = server_->store().transact([](Db& db) {
    std::vector<std::string> portraits;
    auto st = db.query("SELECT portrait FROM users WHERE portrait <> ''");
    while (st.step()) portraits.push_back(st.text(0));
    return portraits;
  });
  // Each stored portrait path, with the `!portrait` suffix appended as it stands, must be served
  // with 200.
  for (const auto& p : users) EXPECT_EQ(status(p + "!portrait"), 200) << p;

  // Every bracketed code found in any post must be one of these entries; see the check after the
  // loop.
  const std::set<std::string> emoticons = {
      "[微笑]", "[大笑]", "[开心]", "[害羞]", "[调皮]", "[眨眼]", "[得意]", "[酷]",   "[惊讶]", "[疑问]", "[流汗]",
      "[尴尬]", "[难过]", "[大哭]", "[生气]", "[发怒]", "[睡觉]", "[困]",   "[晕]",   "[吐]",   "[亲亲]", "[爱心]",
      "[心碎]", "[点赞]", "[握手]", "[鼓掌]", "[加油]", "[胜利]", "[OK]",   "[拳头]", "[太阳]", "[月亮]", "[星星]",
      "[花]",   "[苹果]", "[西瓜]", "[香蕉]", "[跑步]", "[骑车]", "[健身]", "[喝水]", "[咖啡]"};
  std::set<std::size_t> photoCounts;
  std::set<std::string> days;
  bool photoOnly = false, mention = false, topic = false, link = false, longText = false, tagged = false,
       unknownCode = false;
  int withEmoticons = 0;
  const std::int64_t now = now_;
  server_->store().transact([&](Db& db) {
    auto st = db.query("SELECT content, images, task_info, time FROM messages");
    while (st.step()) {
      std::string text = st.text(0), images = st.text(1);
      // Photos are counted by commas: "/a.png,/b.png" gives 2, and an empty string gives 0 rather
      // than 1.
      std::size_t photos = images.empty() ? 0 : std::count(images.begin(), images.end(), ',') + 1;
      if (text.empty()) {
        EXPECT_GT(photos, 0u);
      }
      photoCounts.insert(photos);
      photoOnly = photoOnly || (text.empty() && photos > 0);
      std::smatch m;
      // Matches a bracket pair with no bracket inside it, so in "[[微笑]" only "[微笑]" is taken as a
      // code.
      std::regex code("\\[[^\\[\\]]+\\]");
      bool any = false;
      // Each search restarts after the previous match, so every code in a post is checked; `any`
      // counts the post once however many codes it has.
      for (auto it = text.cbegin(); std::regex_search(it, text.cend(), m, code); it = m.suffix().first) {
        any = true;
        unknownCode = unknownCode || !emoticons.count(m.str());
      }
      withEmoticons += any;
      mention = mention || text.find('@') != std::string::npos;
      topic = topic || std::regex_search(text, std::regex("#[^#]+#"));
      link = link || text.find("https://") != std::string::npos;
      longText = longText || utf8Length(text) >= 600;
      // With exceptions off, malformed JSON parses to a discarded value, which is not an array, so
      // it leaves `tagged` unchanged instead of throwing.
      auto tags = nlohmann::json::parse(st.text(2), nullptr, false);
      tagged = tagged || (tags.is_array() && !tags.empty());
      std::int64_t age = now - st.i64(3);
      // Buckets are by age in seconds, not calendar day: a post 10 hours old counts as
      // "yesterday", one 31 days old as "year".
      days.insert(age < 8 * 3600      ? "today"
                  : age < 32 * 3600   ? "yesterday"
                  : age < 30 * 86400  ? "month"
                  : age < 365 * 86400 ? "year"
                                      : "older");
      // Splits the image list on commas; `min` turns the final `npos` into the string's end. For
      // "a,b" the segments are "a" (0–1) and "b" (2–3), then `from` becomes 4 and the loop stops.
      for (std::size_t from = 0; photos && from <= images.size();) {
        std::size_t comma = std::min(images.find(',', from), images.size());
        // Each cited path must have exactly one row in the image table.
        EXPECT_EQ(db.scalar(0, "SELECT COUNT(*) FROM images WHERE path = ?", images.substr(from, comma - from)), 1)
            << images;
        from = comma + 1;
      }
    }
  });
  // Every one of these photo counts must occur somewhere in the seed.
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 9u}) EXPECT_TRUE(photoCounts.count(n)) << n << " photos";
  EXPECT_TRUE(photoOnly);
  EXPECT_GE(withEmoticons, 20);
  EXPECT_FALSE(unknownCode) << "codes come from the emoticon table";
  EXPECT_TRUE(mention);
  EXPECT_TRUE(topic);
  EXPECT_TRUE(link);
  EXPECT_TRUE(longText) << "600 characters or more";
  EXPECT_TRUE(tagged);
  EXPECT_EQ(days, (std::set<std::string>{"today", "yesterday", "month", "year", "older"}));
}

// Older posts were written at their own times of day, in waking hours, not all at the seeding minute.
TEST_F(CircleDemo, OlderPostsAreSpreadOverTheDay) {
  const std::int64_t now = now_;
  std::vector<std::int64_t> times = server_->store().transact([&](Db& db) {
    std::vector<std::int64_t> found;
    // Only posts at least two days old are checked; newer ones may sit at the seeding minute.
    auto st = db.query("SELECT time FROM messages WHERE time <= ?", now - 2 * 86400);
    while (st.step()) found.push_back(st.i64(0));
    return found;
  });
  ASSERT_GE(times.size(), 20u);
  std::set<std::int64_t> minutes;
  for (std::int64_t t : times) {
    // Minute of the day eight hours ahead of UTC: t = 0 gives 28800 seconds, i.e. minute 480
    // (08:00).
    const std::int64_t minute = (t + 8 * 3600) % 86400 / 60;  // China time
    EXPECT_GE(minute, 6 * 60) << t;
    EXPECT_LT(minute, 23 * 60) << t;
    minutes.insert(minute);
  }
  // With 20 posts this needs at least 16 distinct minutes, since 20 * 3 / 4 is 15.
  EXPECT_GT(minutes.size(), times.size() * 3 / 4);
}

}  // namespace
}  // namespace bexo::server::testing
