// Forms of the server's pages in the app's web view, on the real clock: a blood-pressure reading
// typed into the hand-record page (refused first, then stored and shown on the blood-pressure
// page), and goods exchanged in the coin shop with a double tap (the coins go down once, at the
// server and in the app).
#include "E2ESupport.h"

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::shownOf;
using screen::textOf;
using screen::title;

const std::string kUser = std::to_string(kDemoUser);

// The last `n` dumps of a run, in order.
struct LastDumps {
  std::vector<std::string> all;
  std::size_t n;
  const std::string& operator()(std::size_t i) const { return all[all.size() - n + i]; }
};

std::string walkOutputTail(const std::string& out) { return out.substr(out.size() > 6000 ? out.size() - 6000 : 0); }

// The goods page's exchange button, where the walk taps it.
const std::string kExchangeButton = "187 430";
const std::string kExchangeButtonLine = "FormButton (26,410,323,40) \"兑换\"";
// A point on the shop's first goods name, a link sharing its line with the price.
const std::string kFirstGoodsName = "90 321";

class WebFormsWalkE2ETest : public AppE2ETest {};

TEST_F(WebFormsWalkE2ETest, TheHandRecordPageStoresAReadingTheBloodPressurePageShows) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string lastBefore = db.value("SELECT COALESCE(MAX(id), 0) FROM bp_readings");

  AppRun r = app("home", kToDiscovery + "tap 血压管理\nwait-for 请您链接设备 30\n" + kSettle +
                             "tap 手动记录\nwait-for #hv 30\n" + kSettle + "dump\n" +
                             // No systolic value: the page says why and keeps what was typed.
                             "tap #lv\ntype 80\ntap #hr\ntype 70\ntap 保存\n"
                             "wait-for 收缩压应为40到300之间的整数，请重新输入。 30\n" +
                             kSettle + "dump\n" +
                             // The systolic value too, then the save button above the keyboard.
                             "tap #hv\ntype 131\ntap 保存\n"
                             "wait-for \"已保存：收缩压 131 舒张压 80\u00a0mmHg 心率 70\u00a0次/分\" 30\n" +
                             kSettle + "dump\n" + kBack + "wait-for 请您链接设备 30\n" + kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err << walkOutputTail(r.out);
  const LastDumps mine{dumpsOf(r.out), 4};
  ASSERT_GE(mine.all.size(), mine.n);

  // The form: three number fields under their labels, and the save button.
  const std::string& form = mine(0);
  EXPECT_TRUE(contains(form, title("手动录入"))) << form;
  for (const char* label : {"\"收缩压\"", "\"舒张压\"", "\"心率\"", "\"保存\""})
    EXPECT_TRUE(contains(form, label)) << label;
  for (const char* field : {"hv", "lv", "hr"}) EXPECT_EQ(shownOf(form, field).size(), 1u) << field << "\n" << form;

  const std::string& refused = mine(1);
  EXPECT_EQ(textOf(refused, "lv"), "80") << refused;
  EXPECT_EQ(textOf(refused, "hr"), "70") << refused;

  const std::string& saved = mine(2);
  EXPECT_EQ(textOf(saved, "hv"), "mmHg") << "an empty form again, showing its placeholder\n" << saved;
  EXPECT_TRUE(std::regex_search(saved, std::regex("\"• [0-9-]+ [0-9:]+ 收缩压 131 舒张压 80\u00a0mmHg 心率 70\u00a0次/分\"")))
      << "the newest of the readings listed\n"
      << saved;

  // The blood-pressure page shows the stored reading as the newest.
  const std::string& page = mine(3);
  EXPECT_TRUE(contains(page, title("血压管理"))) << page;
  EXPECT_EQ(textOf(page, "highLabel"), "131") << page;
  EXPECT_EQ(textOf(page, "lowLabel"), "80") << page;
  EXPECT_EQ(textOf(page, "heartRateLabel"), "70") << page;

  // Exactly one reading stored, the demo user's.
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM bp_readings WHERE id > " + lastBefore), "1");
  auto stored = db.row("SELECT user_id, hv, lv, hr FROM bp_readings WHERE id > " + lastBefore, 4);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, (std::vector<std::string>{kUser, "131", "80", "70"}));
}

TEST_F(WebFormsWalkE2ETest, AShopExchangeTappedTwiceTakesTheCoinsOnce) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const int coins = std::stoi(db.value("SELECT coin FROM users WHERE id = " + kUser));
  auto firstGoods = db.row("SELECT id, name, coin FROM goods ORDER BY position, id", 3);
  ASSERT_TRUE(firstGoods);
  const std::string goodsId = (*firstGoods)[0], goodsName = (*firstGoods)[1];
  const int price = std::stoi((*firstGoods)[2]);
  ASSERT_GE(coins, price) << "the demo user can afford the first goods";
  auto count = [&](const std::string& sql) { return std::stoi(db.value(sql + " AND user_id = " + kUser)); };
  const int exchangesBefore = count("SELECT COUNT(*) FROM goods_exchanges WHERE goods_id = " + goodsId);
  const int spendsBefore = count("SELECT COUNT(*) FROM coin_records WHERE reason = '兑换" + goodsName + "'");
  const std::string left = std::to_string(coins - price);
  const std::string goodsLine = "• " + goodsName + "：" + std::to_string(price) + " 金币";

  AppRun r =
      app("home", kSignInDemoUser + kHomeReady +
                      // The me tab's row opens the shop; the first goods' link its page.
                      "tap 我的\nwait-for 我的体检报告 30\n" + kSettle + "tap 兑换商城\nwait-for \"" + goodsLine +
                      "\" 30\n" + kSettle + "tap " + kFirstGoodsName + "\nwait-for 兑换 30\n" + kSettle + "dump\n" +
                      // Two taps on the button, as fast as a finger.
                      "tap " + kExchangeButton + "\ntap " + kExchangeButton + "\nwait-for 兑换成功 30\n" + kSettle +
                      "dump\n" +
                      // Back through the shop's history: the goods page and the list, afresh.
                      "tap #backBtn\nwait-for \"兑换价格：" + std::to_string(price) + " 金币\" 30\n" + kSettle +
                      "dump\ntap #backBtn\nwait-for \"" + goodsLine + "\" 30\n" + kSettle + "dump\n" +
                      "tap #backBtn\nwait-for 我的体检报告 30\n" + kSettle +
                      // The tasks home hears the new total: its coins page shows it and the spend.
                      "tap 任务\nwait-for 我的金币 30\n" + kSettle + "tap 我的金币\nwait-for 如何赚取金币？ 30\n" +
                      kSettle + "tap #consumeRecordBtn\n" + kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err << walkOutputTail(r.out);
  const LastDumps mine{dumpsOf(r.out), 5};
  ASSERT_GE(mine.all.size(), mine.n);

  const std::string& goods = mine(0);
  EXPECT_TRUE(contains(goods, title(goodsName))) << goods;
  EXPECT_TRUE(contains(goods, "\"我的金币：" + std::to_string(coins) + "\"")) << goods;
  EXPECT_TRUE(contains(goods, kExchangeButtonLine)) << "the taps fall on the button\n" << goods;

  const std::string& done = mine(1);
  EXPECT_TRUE(contains(done, title("兑换成功"))) << done;
  EXPECT_TRUE(contains(done, "\"已兑换" + goodsName + "，花费" + std::to_string(price) + "金币。\"")) << done;
  EXPECT_TRUE(contains(done, "\"我的金币：" + left + "\"")) << done;
  EXPECT_FALSE(contains(done, "请勿重复提交")) << done;

  EXPECT_TRUE(contains(mine(2), title(goodsName))) << mine(2);
  EXPECT_TRUE(contains(mine(2), "\"我的金币：" + left + "\"")) << mine(2);
  EXPECT_TRUE(contains(mine(3), title("兑换商城"))) << mine(3);
  EXPECT_TRUE(contains(mine(3), "\"我的金币：" + left + "\"")) << mine(3);

  const std::string& gold = mine(4);
  EXPECT_EQ(textOf(gold, "goldLabel"), left) << gold;
  const auto spent = screen::textsOf(screen::subtree(gold, "consumeRecordTableView"), "nameLabel");
  ASSERT_FALSE(spent.empty()) << gold;
  EXPECT_EQ(spent[0], "兑换" + goodsName);
  EXPECT_EQ(screen::textsOf(screen::subtree(gold, "consumeRecordTableView"), "moneyLabel")[0],
            "-" + std::to_string(price));

  // At the server: one exchange, one spend, the coins down by the price once.
  EXPECT_EQ(count("SELECT COUNT(*) FROM goods_exchanges WHERE goods_id = " + goodsId), exchangesBefore + 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM coin_records WHERE reason = '兑换" + goodsName + "'"), spendsBefore + 1);
  EXPECT_EQ(db.value("SELECT coin FROM users WHERE id = " + kUser), left);
  EXPECT_EQ(db.value("SELECT SUM(coin) FROM coin_records WHERE user_id = " + kUser), left);
}

}  // namespace
