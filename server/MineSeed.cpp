// The demo world of the me tab: the demo user's coin history with its exchanges, the friend's use of
// the demo user's invite code, measurement reports and the message list.
#include "Accounts.h"
#include "Season.h"
#include "Seed.h"
#include "resources/Tasks.h"

#include <nlohmann/json.hpp>

#include <array>

namespace bexo::server::seed {

namespace {

constexpr std::int64_t kDaySeconds = 86400;
// When the friend redeemed the demo user's code.
constexpr std::int64_t kRedeemedDaysAgo = 45;

// Appends one coin_records row and leaves users.coin alone, so each caller sets the balance
// itself: seedCoinHistory from a SUM, seedRedemption by an increment.
void record(Db& db, std::int64_t userId, std::int64_t coin, std::string_view reason, std::int64_t time) {
  db.query("INSERT INTO coin_records (user_id, coin, reason, time) VALUES (?, ?, ?, ?)", userId, coin, reason, time)
      .run();
}

// Replaces the demo user's single registration record by months of earning of every kind and three
// exchanges, adding up to kDemoCoins. Skipped once the user has earned or spent anything else.
void seedCoinHistory(Db& db, std::int64_t userId, std::int64_t now) {
  // The history is built only while the demo user has at most its registration record and no
  // exchanges. One run leaves dozens of records and three exchanges, so every later seeding
  // returns here and leaves the history and balance as they are.
  if (db.scalar(0, "SELECT COUNT(*) FROM coin_records WHERE user_id = ?", userId) > 1 ||
      db.scalar(0, "SELECT COUNT(*) FROM goods_exchanges WHERE user_id = ?", userId)) {
    return;
  }
  // The lone registration record goes so that its coins are not counted twice beside the one
  // written below.
  db.query("DELETE FROM coin_records WHERE user_id = ?", userId).run();
  const std::int64_t registered = now - kDemoRegisteredDaysAgo * kDaySeconds;
  std::int64_t total = 0;
  auto earn = [&](std::int64_t coin, std::string_view reason, std::int64_t time) {
    record(db, userId, coin, reason, time);
    total += coin;
  };
  earn(20, "注册奖励", registered);
  earn(5, "完善信息", registered + 600);
  {
    // Sign-ins already stored for the demo user are mirrored as earnings at their own times. The
    // rows are read into a vector before any insert is made; with no sign-ins, only the other
    // kinds are written.
    auto st = db.query("SELECT coin, time FROM sign_ins WHERE user_id = ? ORDER BY time", userId);
    std::vector<std::pair<std::int64_t, std::int64_t>> signIns;
    while (st.step()) signIns.emplace_back(st.i64(0), st.i64(1));
    for (auto [coin, time] : signIns) earn(coin, "每日签到奖励", time);
  }
  const struct {
    std::string_view reason;
    std::int64_t coin;
  } kinds[] = {{"健走任务奖励", 8}, {"吃好三餐任务奖励", 6}, {"水果早晚餐任务奖励", 5}, {"PK胜利奖励", 10},
               {"每日首次发布动态", 5}};
  // One reward a day for the 45 days before now, chosen by d % 5: d = 1 takes kinds[1] (6 coins)
  // and d = 5 takes kinds[0] (8). Each run of five days adds 6 + 5 + 10 + 5 + 8 = 34, so the 45
  // days add 9 × 34 = 306.
  for (std::int64_t d = 1; d <= 45; ++d) {
    const auto& k = kinds[d % std::size(kinds)];
    // Each reward lands between 1 and 3 hours before its day's mark, varied by d. For d = 10, 7330
    // % 7200 = 130, so it is 3730 seconds before now minus ten days.
    earn(k.coin, k.reason, now - d * kDaySeconds - 3600 - (d * 733) % 7200);
  }
  // The same moment seedRedemption gives the friend's redemption, so the inviter's reward and the
  // redemption line up.
  earn(tasks::kInviterCoin, "邀请好友奖励", now - kRedeemedDaysAgo * kDaySeconds - 7200);

  const struct {
    std::int64_t goodsId, daysAgo;
  } exchanges[] = {{6, 50}, {5, 20}, {1, 8}};
  std::int64_t spent = 0;
  for (const auto& e : exchanges) {
    auto st = db.query("SELECT name, coin FROM goods WHERE id = ?", e.goodsId);
    // The goods rows come from the schema steps (ids 1, 5 and 6). A missing row aborts the seeding
    // rather than writing a history that does not add up.
    if (!st.step()) throw DbError("no goods " + std::to_string(e.goodsId));
    std::string name = st.text(0);
    std::int64_t price = st.i64(1), time = now - e.daysAgo * kDaySeconds - 5400;
    // Each exchange is a negative record plus a goods_exchanges row with the same price and time.
    // With the schema's prices of 100, 150 and 300, spent comes to 550.
    record(db, userId, -price, "兑换" + name, time);
    db.query("INSERT INTO goods_exchanges (user_id, goods_id, coin, time) VALUES (?, ?, ?, ?)", userId, e.goodsId,
             price, time)
        .run();
    spent += price;
  }
  // The activity's bonus makes the history end on the demo total.
  std::int64_t bonus = kDemoCoins + spent - total;
  // A bonus of zero or less means the fixed earnings plus the mirrored sign-ins already reach
  // kDemoCoins + spent, and seeding stops with an error.
  if (bonus <= 0) throw DbError("demo coin history exceeds the demo total");
  earn(bonus, "金币翻倍周活动奖励", now - 3 * kDaySeconds - 4000);
  // The balance is recomputed from every record the user has, the negative exchange records
  // included, rather than taken from `total`.
  db.query("UPDATE users SET coin = (SELECT SUM(coin) FROM coin_records WHERE user_id = ?) WHERE id = ?", userId,
           userId)
      .run();
}

// The friend entered the demo user's code: 10 coins to the friend (the demo user's 100 are in its history).
void seedRedemption(Db& db, const DemoWorld& world, std::int64_t now) {
  // invite_redemptions keys on user_id, so the friend can hold only one row; an existing row means
  // this step ran before.
  if (db.scalar(0, "SELECT COUNT(*) FROM invite_redemptions WHERE user_id = ?", world.friendUserId)) return;
  std::int64_t time = now - kRedeemedDaysAgo * kDaySeconds - 7200;
  db.query(
        "INSERT INTO invite_redemptions (user_id, code, inviter_id, time, inviter_coin) VALUES (?, ?, ?, ?, ?)",
        world.friendUserId, kDemoInviteCode, world.demoUserId, time, tasks::kInviterCoin)
      .run();
  // Only the friend's reward is written here; the inviter's record belongs to seedCoinHistory,
  // which seedMine runs first.
  record(db, world.friendUserId, tasks::kInviteeCoin, "填写邀请码奖励", time);
  db.query("UPDATE users SET coin = coin + ? WHERE id = ?", tasks::kInviteeCoin, world.friendUserId).run();
}

// Five reports of the community station, the three newest unread.
void seedReports(Db& db, std::int64_t userId, std::int64_t now) {
  // Any report of the user stops this step, so the reports are added on the first run only.
  if (db.scalar(0, "SELECT COUNT(*) FROM aio_reports WHERE user_id = ?", userId)) return;
  const struct {
    std::int64_t daysAgo;
    std::string_view weight, bmi, pressure, pulse, oxygen, temperature, sugar, advice;
  } reports[] = {
      {1, "68.2 kg", "22.3", "128/84 mmHg", "74 次/分", "98 %", "36.5 ℃", "5.4 mmol/L",
       "血压略高于理想值，建议少盐饮食，坚持每天健走。"},
      {4, "68.5 kg", "22.4", "124/80 mmHg", "70 次/分", "98 %", "36.6 ℃", "5.2 mmol/L", "各项指标正常，继续保持。"},
      {11, "68.9 kg", "22.5", "132/86 mmHg", "78 次/分", "97 %", "36.4 ℃", "5.8 mmol/L",
       "血压偏高，注意休息，一周后复测。"},
      {33, "69.4 kg", "22.7", "126/82 mmHg", "72 次/分", "98 %", "36.5 ℃", "5.5 mmol/L", "体重略有下降，继续加油。"},
      {64, "70.1 kg", "22.9", "130/85 mmHg", "76 次/分", "97 %", "36.7 ℃", "5.6 mmol/L",
       "建议控制晚餐分量，增加运动时间。"},
  };
  for (std::size_t i = 0; i < std::size(reports); ++i) {
    const auto& r = reports[i];
    nlohmann::json items = nlohmann::json::array({{"身高", "175.0 cm"},
                                                  {"体重", std::string(r.weight)},
                                                  {"BMI", std::string(r.bmi)},
                                                  {"血压", std::string(r.pressure)},
                                                  {"心率", std::string(r.pulse)},
                                                  {"血氧饱和度", std::string(r.oxygen)},
                                                  {"体温", std::string(r.temperature)},
                                                  {"空腹血糖", std::string(r.sugar)}});
    // Indexes 0 to 2 (1, 4 and 11 days ago) go in with read 0, and the 33- and 64-day reports with
    // read 1. Each report sits 30000 seconds before its day's mark, and items is stored as an
    // array of [name, value] pairs.
    db.query("INSERT INTO aio_reports (user_id, station, time, items, advice, read) VALUES (?, ?, ?, ?, ?, ?)", userId,
             "社区健康一体机", now - r.daysAgo * kDaySeconds - 30000, items.dump(), r.advice, i >= 3 ? 1 : 0)
        .run();
  }
}

// One entry of kMessages. A demoOnly message is stored for the demo user alone; the others get
// user 0, which system_messages reads as every user.
struct MessageSeed {
  std::int64_t type;
  bool demoOnly;
  std::string_view title, content;
};

// Newest first; the first four are unread.
constexpr std::array<MessageSeed, 25> kMessages = {{
    {11, true, "金币到账", "您邀请的好友已完成注册，100金币已到账。"},
    {14, false, "版本更新", "Bexo 3.1 上线啦：新增体检报告查看，完善个人信息可得5金币。"},
    {12, false, "健康小助手", "天气转凉，晨练前记得充分热身，注意保暖。"},
    {13, false, "活动通知", "周末健走挑战赛报名开始，完成一万步即可瓜分金币。"},
    {11, true, "兑换成功", "您已成功兑换运动水杯，请到社区健康服务站领取。"},
    {12, false, "健康小助手", "每天喝够八杯水，有助于身体代谢。"},
    {14, false, "系统维护", "本周日凌晨2:00至4:00系统维护，期间暂停签到。"},
    {11, true, "签到奖励", "连续签到满7天，额外获得20金币。"},
    {13, false, "活动通知", "{季}养生季开启，按时三餐打卡可得双倍金币。"},
    {12, false, "健康小助手", "久坐一小时，起来活动五分钟，护腰又护眼。"},
    {11, true, "PK胜利", "恭喜您在今天的步数PK中获胜，获得10金币。"},
    {14, false, "隐私政策更新", "我们更新了隐私政策，请在设置中查看。"},
    {12, false, "健康小助手", "晚餐七分饱，睡前三小时不进食。"},
    {13, false, "活动通知", "邀请好友填写邀请码，每位好友奖励100金币。"},
    {11, true, "兑换成功", "您已成功兑换速干运动毛巾，请到社区健康服务站领取。"},
    {12, false, "健康小助手", "眼睛疲劳时，远眺20秒，再做一遍眼保健操。"},
    {14, false, "账号安全", "您的账号在新设备登录，如非本人操作请及时修改。"},
    {11, true, "任务奖励", "健走任务连续达标7天，额外奖励15金币。"},
    {13, false, "活动通知", "健康讲座：高血压的日常管理，本周六社区活动室。"},
    {12, false, "健康小助手", "饭后散步半小时，有助于控制血糖。"},
    {11, true, "兑换成功", "您已成功兑换健康食谱手册，请到社区健康服务站领取。"},
    {14, false, "新功能", "消息中心上线，所有通知一处查看。"},
    {12, false, "健康小助手", "早睡早起，23点前入睡最养生。"},
    {13, false, "活动通知", "新用户专享：注册即得20金币。"},
    {14, false, "欢迎", "欢迎加入Bexo，和我们一起养成健康好习惯。"},
}};
constexpr std::int64_t kFirstMessageId = 3;  // 1 and 2 are the push payloads' messages
// Messages at indexes below this get no delivery row, so they stay new to the demo user.
constexpr std::size_t kUnreadMessages = 4;

// Builds the same path that the SQL update below builds from the type column, so the two must
// change together.
std::string iconOf(std::int64_t type) { return "/u/message/" + std::to_string(type) + ".png"; }

void seedMessages(Db& db, std::int64_t userId, std::int64_t now) {
  // Types 11 to 14 cover every type in kMessages, so an image is ensured for each message's icon.
  for (std::int64_t type = 11; type <= 14; ++type) ensureImage(db, iconOf(type), now);
  // Rows stored with an empty icon, such as ids 1 and 2, which are not in this list, get the path
  // iconOf would give.
  db.query("UPDATE system_messages SET icon = '/u/message/' || type || '.png' WHERE icon = ''").run();
  const int month = season::chinaMonth(now);
  for (std::size_t i = 0; i < kMessages.size(); ++i) {
    const MessageSeed& m = kMessages[i];
    // Ids run from 3 (i = 0) to 27 (i = 24). With n = i + 1, a message sits n × 2 days plus n ×
    // 420 seconds before now: n = 1 is 2 days and 7 minutes old, so the list is newest first.
    std::int64_t id = kFirstMessageId + static_cast<std::int64_t>(i);
    std::int64_t n = static_cast<std::int64_t>(i) + 1;
    // A text of the season is brought up to date by a seeding in another season.
    const std::string content = season::withSeason(m.content, month);
    const bool seasonal = content != m.content;
    // INSERT OR IGNORE leaves an id seeded earlier untouched, its time and content included, so
    // reseeding does not move messages.
    db.query(
          "INSERT OR IGNORE INTO system_messages (id, user_id, type, title, content, url, icon, time) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          id, m.demoOnly ? userId : 0, m.type, m.title, content, "system/info/" + std::to_string(id) + "/",
          iconOf(m.type), now - n * 2 * kDaySeconds - n * 420)
        .run();
    // A delivery row is added only together with a freshly inserted message beyond the first four,
    // so the older messages count as already carried to the demo user and four stay new.
    if (db.changes() && i >= kUnreadMessages) {
      db.query("INSERT OR IGNORE INTO message_deliveries (user_id, message_id, time) VALUES (?, ?, ?)", userId, id,
               now)
          .run();
    }
    // Only a seasonal text is rewritten on an existing row, bringing it up to this month's season;
    // other texts keep whatever the ignored insert left.
    if (seasonal) db.query("UPDATE system_messages SET content = ? WHERE id = ?", content, id).run();
  }
}

}  // namespace

// The coin history runs before the redemption because the history holds the inviter's reward and
// the redemption writes only the friend's.
void seedMine(Db& db, const DemoWorld& world, std::int64_t now) {
  seedCoinHistory(db, world.demoUserId, now);
  seedRedemption(db, world, now);
  seedReports(db, world.demoUserId, now);
  seedMessages(db, world.demoUserId, now);
}

}  // namespace bexo::server::seed
