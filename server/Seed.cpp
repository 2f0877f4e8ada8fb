#include "Seed.h"

#include "Accounts.h"
#include "Images.h"

#include <nlohmann/json.hpp>

namespace bexo::server::seed {

namespace {

struct Profile {
  std::string_view phone;
  std::string_view name;
  std::string_view sex;
  std::string_view birthday;
  std::string_view height;
  std::string_view weight;
  std::string_view portrait;
  std::int64_t coin;
  std::string_view registerTime;
  std::string_view inviteCode;
};

// Creates the user when the phone is unknown; otherwise only fills profile fields
// that are still empty, so coins and edits survive a restart with the seed.
std::int64_t ensureUser(Db& db, const Profile& p, std::int64_t now) {
  std::int64_t id = db.scalar(0, "SELECT id FROM users WHERE phone = ?", p.phone);
  if (id == 0) {
    id = insertUser(db, now);
    db.query("UPDATE users SET phone = ?, register_time = ? WHERE id = ?", p.phone, p.registerTime, id).run();
    if (!db.scalar(0, "SELECT COUNT(*) FROM users WHERE invite_code = ?", p.inviteCode)) {
      db.query("UPDATE users SET invite_code = ? WHERE id = ?", p.inviteCode, id).run();
    }
    addCoins(db, id, p.coin, "注册奖励", now);
  }
  db.query(
      "UPDATE users SET user_name = CASE WHEN user_name = '' THEN ? ELSE user_name END, "
      "sex = CASE WHEN sex = '-1' THEN ? ELSE sex END, "
      "birthday = CASE WHEN birthday = '' THEN ? ELSE birthday END, "
      "height = CASE WHEN height = '' THEN ? ELSE height END, "
      "weight = CASE WHEN weight = '' THEN ? ELSE weight END, "
      "portrait = CASE WHEN portrait = '' THEN ? ELSE portrait END WHERE id = ?",
      p.name, p.sex, p.birthday, p.height, p.weight, p.portrait, id)
      .run();
  return id;
}

void ensureImage(Db& db, std::string_view path, std::uint32_t background, std::uint32_t foreground,
                 std::int64_t now) {
  if (db.scalar(0, "SELECT COUNT(*) FROM images WHERE path = ?", path)) return;
  std::string png = discPng(240, background, foreground);
  db.query("INSERT INTO images (path, content_type, data, time) VALUES (?, 'image/png', ?, ?)", path, Blob{png}, now)
      .run();
}

}  // namespace

DemoWorld seedDemo(Context& context) {
  std::int64_t now = context.now();
  DemoWorld world = context.store.transact([&](Db& db) {
    ensureImage(db, "/u/demo/portrait.png", 0x7C59C4, 0xFCFF00, now);
    ensureImage(db, "/u/demo/friend.png", 0x3DA87C, 0xFFFFFF, now);
    ensureImage(db, "/u/demo/circle.png", 0xF08A24, 0xFFFFFF, now);

    DemoWorld w;
    w.demoUserId = ensureUser(db,
                              {kDemoPhone, "健康小贝", "1", "1990-06-15", "175", "68", "/u/demo/portrait.png", 260,
                               "20160301083000", kDemoInviteCode},
                              now);
    w.friendUserId = ensureUser(db,
                                {kFriendPhone, "跑步小王", "0", "1992-03-08", "163", "50", "/u/demo/friend.png", 80,
                                 "20160305190000", "BEXO66"},
                                now);

    db.query("INSERT OR IGNORE INTO promo_codes (code, coin) VALUES (?, ?)", kPromoCode, kPromoCoin).run();
    db.query("INSERT OR IGNORE INTO circles (id, name, description, icon) VALUES (?, ?, ?, ?)", kCircleId, "健走圈",
             "每天一万步，一起走出健康", "/u/demo/circle.png")
        .run();
    db.query("INSERT OR IGNORE INTO messages (id, circle_id, user_id, content, time) VALUES (?, ?, ?, ?, ?)",
             kMessageId, kCircleId, w.demoUserId, "今天走了一万二千步，打卡成功！[得意]", now - 3600)
        .run();
    db.query("INSERT OR IGNORE INTO comments (id, message_id, user_id, content, time) VALUES (?, ?, ?, ?, ?)",
             kCommentId, kMessageId, w.friendUserId, "太棒了，明天一起走！", now - 600)
        .run();
    db.query("INSERT OR IGNORE INTO activities (id, title, content, coin, time) VALUES (?, ?, ?, ?, ?)", kActivityId,
             "金币翻倍周", "活动期间每日签到可获得双倍金币，坚持七天再送20金币。", 20, now)
        .run();
    db.query("INSERT OR IGNORE INTO notices (id, type, title, content, time) VALUES (?, 12, ?, ?, ?)", kNoticeId,
             "春季养生小贴士", "春季宜早睡早起，多吃时令蔬菜，每天坚持步行半小时。", now)
        .run();
    db.query(
        "INSERT OR IGNORE INTO system_messages (id, user_id, type, title, content, url, time) "
        "VALUES (?, 0, 14, ?, ?, ?, ?)",
        kSystemMessageId, "系统消息", "欢迎使用Bexo！完善个人资料，开启健康生活。",
        "system/info/" + std::to_string(kSystemMessageId) + "/", now)
        .run();
    db.query(
        "INSERT OR IGNORE INTO system_messages (id, user_id, type, title, content, url, time) "
        "VALUES (?, ?, 11, ?, ?, ?, ?)",
        kCoinMessageId, w.demoUserId, "金币活动", "金币翻倍周开始啦，每日签到可获得双倍金币。",
        "activity/" + std::to_string(kActivityId) + "/", now)
        .run();
    return w;
  });
  context.log.write("seed demo: user " + std::to_string(world.demoUserId) + " (" + std::string(kDemoPhone) +
                    ", code " + std::string(kDemoCode) + "), friend " + std::to_string(world.friendUserId));
  for (const std::string& payload : demoPushPayloads()) context.log.write("seed demo push: " + payload);
  return world;
}

std::vector<std::string> demoPushPayloads() {
  using nlohmann::json;
  return {
      json{{"type", "10"}, {"cid", std::to_string(kCircleId)}, {"mid", std::to_string(kMessageId)}}.dump(),
      json{{"type", "11"}, {"url", "activity/" + std::to_string(kActivityId) + "/"}}.dump(),
      json{{"type", "12"}, {"url", "notice/" + std::to_string(kNoticeId) + "/"}}.dump(),
      json{{"type", "14"}, {"url", "system/info/" + std::to_string(kSystemMessageId) + "/"}}.dump(),
  };
}

}  // namespace bexo::server::seed
