// Coin records, the shop's pages, how to earn coins and the measurement reports, on the demo world.
#include "Seed.h"
#include "ServerHarness.h"

#include <regex>
#include <thread>

namespace bexo::server::testing {
namespace {

// Each test starts its own server and keeps the demo phone's token. The helpers read the database
// through scalar to check what the pages and API replies claim.
class CoinsAndReports : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }

  // Every page of a record list until the first empty one.
  std::vector<nlohmann::json> pages(const std::string& path) {
    std::vector<nlohmann::json> all;
    // Walks pn from 0 and requires status 0 on every reply. It stops at the first result that is
    // not a non-empty array; 50 pages only bounds a list that never ends.
    for (int pn = 0; pn < 50; ++pn) {
      auto reply = api("GET", path, {{"token", token_}, {"pn", std::to_string(pn)}});
      EXPECT_EQ(reply["status"], 0) << reply;
      if (!reply["result"].is_array() || reply["result"].empty()) break;
      all.push_back(reply["result"]);
    }
    return all;
  }

  std::string page(const std::string& target) {
    auto res = raw("GET", target);
    // With no response the body is empty, so the callers' find checks fail instead of crashing. A
    // non-200 page is flagged but still returned.
    if (!res) return "";
    EXPECT_EQ(res->status, 200) << target;
    return res->body;
  }

  // The goods page's form posted as a browser posts it.
  httplib::Result exchange(int goods, const std::string& formToken, const std::string& token = "") {
    // The token goes in the query and the form token in the body. An empty token argument means
    // the demo user's, so a test can pass another token to post as a stranger.
    return client()->Post("/rest/3.0/goods/" + std::to_string(goods) + "/?token=" + (token.empty() ? token_ : token),
                          "form_token=" + formToken, "application/x-www-form-urlencoded");
  }
  std::string exchanged(int goods, const std::string& formToken) {
    auto res = exchange(goods, formToken);
    EXPECT_TRUE(res && res->status == 200);
    return res ? res->body : "";
  }
  std::string formTokenOn(const std::string& html) {
    std::smatch m;
    // Takes the hex value of the page's hidden form_token field. It returns an empty string when
    // the page has no form, as when the coins fall short.
    return std::regex_search(html, m, std::regex("name=\"form_token\" value=\"([0-9a-f]+)\"")) ? m[1].str() : "";
  }
  // Read from the users table, not from a page, so the check is against the stored balance.
  std::int64_t coins() { return scalar("SELECT coin FROM users WHERE phone = ?", std::string(seed::kDemoPhone)); }
  // Counts every user's exchanges, so the tests compare it with a count taken beforehand.
  std::int64_t exchanges() { return scalar("SELECT COUNT(*) FROM goods_exchanges"); }

  // The aio field of the user's own summary; the report test reads it as the count of unread
  // reports.
  std::int64_t aio(const std::string& token) {
    return api("GET", "/rest/3.0/user/mine/", {{"token", token}})["result"]["aio"].get<std::int64_t>();
  }

  std::string token_;
};

TEST_F(CoinsAndReports, TheDemoRecordsPageNewestFirstAndAddUpToTheTotal) {
  auto earned = pages("/rest/3.0/incentive/earn/");
  auto spent = pages("/rest/3.0/incentive/consumption/");
  ASSERT_GE(earned.size(), 3u);
  ASSERT_EQ(spent.size(), 1u);
  std::int64_t sum = 0;
  std::set<std::string> kinds;
  std::string previous = "99999999999999";
  for (const auto* list : {&earned, &spent}) {
    // Fourteen nines sort after any 14-digit time, so each list's first record passes. The value
    // is reset per list because earned and spent records are ordered separately.
    previous = "99999999999999";
    for (std::size_t p = 0; p < list->size(); ++p) {
      const auto& records = (*list)[p];
      // Every page but the last must be full, which fixes the page size at ten.
      if (p + 1 < list->size()) {
        EXPECT_EQ(records.size(), 10u);
      }
      for (const auto& r : records) {
        ASSERT_TRUE(r["coin_title"].is_string() && r["item_coin"].is_number_integer() && r["record_time"].is_string())
            << r;
        const std::string time = r["record_time"];
        EXPECT_TRUE(std::regex_match(time, std::regex("20[0-9]{12}"))) << time;
        EXPECT_LE(time, previous);
        previous = time;
        std::int64_t coin = r["item_coin"];
        // Earned records are positive and spent ones are zero or negative, so the sum over both
        // lists is the balance.
        EXPECT_EQ(coin > 0, list == &earned) << r;
        sum += coin;
        kinds.insert(r["coin_title"]);
      }
    }
  }
  EXPECT_EQ(sum, seed::kDemoCoins);
  EXPECT_EQ(scalar("SELECT coin FROM users WHERE phone = ?", std::string(seed::kDemoPhone)), seed::kDemoCoins);
  for (const char* kind : {"每日签到奖励", "吃好三餐任务奖励", "水果早晚餐任务奖励", "健走任务奖励", "PK胜利奖励",
                           "邀请好友奖励"}) {
    EXPECT_TRUE(kinds.count(kind)) << kind;
  }
  // The spend records are the exchanges the records page lists, newest first.
  ASSERT_EQ(spent[0].size(), 3u);
  const std::string records = page("/rest/3.0/goods/records/?token=" + token_);
  EXPECT_NE(records.find("<title>兑换记录</title>"), std::string::npos);
  std::size_t at = 0;
  for (const auto& r : spent[0]) {
    // The spend title is the goods name after a fixed prefix, and the prefix is cut off by its
    // byte length.
    std::string name = r["coin_title"].get<std::string>().substr(std::string("兑换").size());
    // Each name is searched from where the previous one was found, so the records page must list
    // them in the same newest-first order.
    std::size_t found = records.find(name + "：" + std::to_string(-r["item_coin"].get<std::int64_t>()) + " 金币", at);
    EXPECT_NE(found, std::string::npos) << name;
    at = found;
  }
}

TEST_F(CoinsAndReports, ARecordListRefusesABadPageAndEndsEmpty) {
  for (const std::string path : {"/rest/3.0/incentive/earn/", "/rest/3.0/incentive/consumption/"}) {
    for (const std::string pn : {"", "x", "-1", "1.5", " 1"}) {
      auto reply = api("GET", path, {{"token", token_}, {"pn", pn}});
      // An empty, non-numeric, negative, fractional or blank-led pn gets the same code and
      // message.
      EXPECT_EQ(reply["status"], 400002) << path << " pn '" << pn << "'";
      EXPECT_EQ(reply["msg"], "分页参数错误");
    }
    EXPECT_EQ(api("GET", path, {{"token", token_}})["status"], 400002);
    // A page past the end, even one too large for a 64-bit integer, returns an empty list, not an
    // error.
    for (const std::string pn : {"99", "99999999999999999999"}) {
      auto reply = api("GET", path, {{"token", token_}, {"pn", pn}});
      EXPECT_EQ(reply["status"], 0);
      EXPECT_EQ(reply["result"], nlohmann::json::array());
    }
    EXPECT_EQ(api("GET", path, {{"token", "nobody"}, {"pn", "0"}})["status"], 440101);
  }
  // A new user's lists: the registration reward, nothing spent.
  std::string fresh = tokenFor("13912345678");
  auto earn = api("GET", "/rest/3.0/incentive/earn/", {{"token", fresh}, {"pn", "0"}});
  ASSERT_EQ(earn["result"].size(), 1u);
  EXPECT_EQ(earn["result"][0]["coin_title"], "注册奖励");
  EXPECT_EQ(api("GET", "/rest/3.0/incentive/consumption/", {{"token", fresh}, {"pn", "0"}})["result"],
            nlohmann::json::array());
}

TEST_F(CoinsAndReports, TheShopListsGoodsWithTheirPagesForAKnownTokenOnly) {
  // The coin=1 in the query does not change the total shown; the page shows the stored balance.
  const std::string shop = page("/rest/3.0/goods/list/?token=" + token_ + "&coin=1");
  EXPECT_NE(shop.find("<title>兑换商城</title>"), std::string::npos);
  EXPECT_NE(shop.find("我的金币：" + std::to_string(seed::kDemoCoins) + "<"), std::string::npos) << shop;
  // The groups capture the goods page's link, its id, its name and its price. Each goods page is
  // then opened and must show the same name and price.
  std::regex link("href=\"(/rest/3\\.0/goods/([0-9]+)/\\?token=" + token_ + ")\">([^<]+)</a>：([0-9]+) 金币");
  int goods = 0;
  for (std::sregex_iterator it(shop.begin(), shop.end(), link), end; it != end; ++it, ++goods) {
    const std::string body = page((*it)[1]);
    EXPECT_NE(body.find("<title>" + (*it)[3].str() + "</title>"), std::string::npos) << (*it)[1];
    EXPECT_NE(body.find("兑换价格：" + (*it)[4].str() + " 金币"), std::string::npos);
  }
  EXPECT_EQ(goods, 6);
  auto missing = raw("GET", "/rest/3.0/goods/999/?token=" + token_);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  // An unknown token: the page asks to sign in again, showing neither coins nor exchanges.
  for (const std::string target : {"/rest/3.0/goods/list/?token=nobody&coin=42", "/rest/3.0/goods/records/",
                                   "/rest/3.0/goods/1/?token=%3Cb%3E"}) {
    // The cases are a bad token, no token, and a token that unescapes to a tag. None of them may
    // show a balance, and the tag must never reach the page as markup.
    const std::string body = page(target);
    EXPECT_NE(body.find("请重新登录"), std::string::npos) << target;
    EXPECT_EQ(body.find("金币："), std::string::npos) << target;
    EXPECT_EQ(body.find("<b>"), std::string::npos) << target;
  }
  const std::string how = page("/page/coin/gain_coin.html");
  EXPECT_NE(how.find("<title>如何获得金币</title>"), std::string::npos);
  EXPECT_NE(how.find("100金币，每日最多1000金币"), std::string::npos);
}

TEST_F(CoinsAndReports, GoodsAreExchangedOnceForCoinsThatNeverGoBelowZero) {
  // 260 coins: the 100-coin book's page offers the exchange, the 300-coin cup's does not.
  const std::string book = page("/rest/3.0/goods/6/?token=" + token_);
  // The book's form posts back to the same goods with the token. The cup's shortfall is 300 minus
  // 260, and its page has no form.
  EXPECT_NE(book.find("<form method=\"post\" action=\"/rest/3.0/goods/6/?token=" + token_ + "\">"),
            std::string::npos)
      << book;
  EXPECT_NE(book.find(">兑换</button>"), std::string::npos);
  const std::string cup = page("/rest/3.0/goods/1/?token=" + token_);
  EXPECT_NE(cup.find("金币不足，还差40金币。"), std::string::npos) << cup;
  EXPECT_EQ(cup.find("<form"), std::string::npos);
  const std::int64_t before = exchanges();

  const std::string bookForm = formTokenOn(book);
  // Taking 100 from 260 leaves 160, both on the success page and in the users table. The spend
  // also becomes the newest consumption record.
  const std::string done = exchanged(6, bookForm);
  EXPECT_NE(done.find("<title>兑换成功</title>"), std::string::npos) << done;
  EXPECT_NE(done.find("已兑换健康食谱手册，花费100金币。"), std::string::npos);
  EXPECT_NE(done.find("我的金币：160"), std::string::npos);
  EXPECT_EQ(coins(), 160);
  EXPECT_EQ(exchanges(), before + 1);
  auto spent = api("GET", "/rest/3.0/incentive/consumption/", {{"token", token_}, {"pn", "0"}})["result"];
  EXPECT_EQ(spent[0]["coin_title"], "兑换健康食谱手册");
  EXPECT_EQ(spent[0]["item_coin"], -100);
  // The first mention of the book on the records page must carry its price and the exchange time.
  EXPECT_EQ(page("/rest/3.0/goods/records/?token=" + token_).find("健康食谱手册：100 金币，2016-05-07 08:00"),
            page("/rest/3.0/goods/records/?token=" + token_).find("健康食谱手册"));

  // The same form again (its reply lost) is answered as the first time and exchanges nothing more;
  // one without its token or another goods' form exchanges nothing.
  EXPECT_EQ(exchanged(6, bookForm), done);
  // Goods 6 turns away both an empty form token and one taken from the towel's page with the
  // repeat message, and the balance stays the same.
  for (const std::string& form : {std::string(), formTokenOn(page("/rest/3.0/goods/5/?token=" + token_))}) {
    const std::string again = exchanged(6, form);
    EXPECT_NE(again.find("这次兑换已经提交过了，请勿重复提交。"), std::string::npos) << again;
    EXPECT_NE(again.find("我的金币：160"), std::string::npos);
  }
  EXPECT_EQ(coins(), 160);
  EXPECT_EQ(exchanges(), before + 1);

  // Two forms of the towel (150) opened while the coins covered it: the second finds too few.
  const std::string first = formTokenOn(page("/rest/3.0/goods/5/?token=" + token_));
  const std::string second = formTokenOn(page("/rest/3.0/goods/5/?token=" + token_));
  // The first form takes 150 of 160, leaving 10. The second form was opened while 160 covered the
  // price, but it is refused at posting and no new form is offered.
  EXPECT_NE(exchanged(5, first).find("<title>兑换成功</title>"), std::string::npos);
  EXPECT_EQ(coins(), 10);
  const std::string refused = exchanged(5, second);
  EXPECT_NE(refused.find("金币不足，兑换失败。"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("<form"), std::string::npos);
  EXPECT_EQ(coins(), 10);
  EXPECT_EQ(exchanges(), before + 2);

  // Unknown goods and unknown users change nothing.
  auto missing = exchange(999, first);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  // A stranger posting the book's form token gets the sign-in page, and no exchange is made.
  auto stranger = exchange(6, formTokenOn(book), "nobody");
  ASSERT_TRUE(stranger);
  EXPECT_NE(stranger->body.find("请重新登录"), std::string::npos);
  EXPECT_EQ(exchanges(), before + 2);
}

TEST_F(CoinsAndReports, OneFormSentTwiceAtOnceExchangesOnce) {
  const std::string form = formTokenOn(page("/rest/3.0/goods/6/?token=" + token_));
  const std::int64_t before = exchanges();
  std::string replies[2];
  // Both threads post the same form token at once. Whichever is served first, the test needs
  // exactly one exchange and one deduction of 100.
  std::thread a([&] { replies[0] = exchanged(6, form); });
  std::thread b([&] { replies[1] = exchanged(6, form); });
  a.join();
  b.join();
  EXPECT_EQ(exchanges(), before + 1);
  EXPECT_EQ(coins(), seed::kDemoCoins - 100);
  // The copy that came second is answered as the first was.
  EXPECT_NE(replies[0].find("<title>兑换成功</title>"), std::string::npos) << replies[0];
  // The two replies must be equal, so it does not matter which thread's reply carried the success
  // page.
  EXPECT_EQ(replies[1], replies[0]);
}

TEST_F(CoinsAndReports, ServingTheReportListMarksTheUsersReportsRead) {
  // aio reads 3 before any list is served, and serving the list to an unknown token leaves it at
  // 3.
  ASSERT_EQ(aio(token_), 3);
  const std::string unknown = page("/rest/3.0/device/aio/report/list/?app_version=3100&token=nobody");
  EXPECT_NE(unknown.find("请重新登录"), std::string::npos);
  EXPECT_EQ(aio(token_), 3);

  const std::string list = page("/rest/3.0/device/aio/report/list/?app_version=3100&token=" + token_);
  EXPECT_NE(list.find("<title>体检报告</title>"), std::string::npos);
  std::regex link("href=\"(/rest/3\\.0/device/aio/report/([0-9]+)/\\?token=" + token_ + ")\"");
  std::vector<std::string> reports;
  for (std::sregex_iterator it(list.begin(), list.end(), link), end; it != end; ++it) reports.push_back((*it)[1]);
  ASSERT_EQ(reports.size(), 5u);
  std::size_t fresh = 0;
  // The three unread reports are still marked on this first list, even though serving it sets aio
  // to 0.
  for (std::size_t at = list.find("（新）"); at != std::string::npos; at = list.find("（新）", at + 1)) ++fresh;
  EXPECT_EQ(fresh, 3u);
  EXPECT_EQ(aio(token_), 0);
  EXPECT_EQ(page("/rest/3.0/device/aio/report/list/?app_version=3100&token=" + token_).find("（新）"),
            std::string::npos);

  const std::string report = page(reports[0]);
  EXPECT_NE(report.find("血压："), std::string::npos);
  EXPECT_NE(report.find("健康建议："), std::string::npos);
  // Another user's token does not open the demo user's report.
  std::string other = tokenFor("13912345678");
  // Cuts the report id out of the link so it can be requested with the other user's token. That
  // request gets a 404, and the other user's own list is empty.
  std::string id = std::regex_replace(reports[0], std::regex("^.*/report/([0-9]+)/.*$"), "$1");
  auto foreign = raw("GET", "/rest/3.0/device/aio/report/" + id + "/?token=" + other);
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 404);
  EXPECT_NE(page("/rest/3.0/device/aio/report/list/?token=" + other).find("暂无体检报告"), std::string::npos);
}

}  // namespace
}  // namespace bexo::server::testing
