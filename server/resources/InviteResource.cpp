// Invite codes. Every user owns one; a user may redeem one code, once (POST /rest/3.0/invite/code/):
//  - a friend's code: the user gets 10 coins, result {"type": 1, "coin": 10}; the inviter 100, as far
//    as the inviter's invitation coins of that China-time day stay within 1,000;
//  - a promotion code: only the user, result {"type": 2, "coin": the code's coins}.
// GET /rest/3.0/invite/code/: the user's own {"count" friends who used the code, "coin" they earned
// the user, "code", "hic" 1 when the user has redeemed a code, else 0}.
// Refusals: 460101 empty code, 460102 unknown code, 460103 the user's own code,
// 460104 a code was already redeemed.
#include "Accounts.h"
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <variant>

namespace bexo::server {

namespace {

std::string normalise(const std::string& code) {
  std::string out;
  for (char c : code) {
    if (c == ' ') continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

Reply redeem(Call& call, Context& ctx) {
  std::string code = normalise(call.param("code"));
  if (code.empty()) return Reply::envelope(status::kInviteEmpty, "请填写邀请码");
  std::int64_t now = ctx.now();
  auto outcome = ctx.store.transact([&](Db& db) -> Outcome {
    std::int64_t inviter = db.scalar(0, "SELECT id FROM users WHERE invite_code = ?", code);
    std::int64_t promoCoin = db.scalar(-1, "SELECT coin FROM promo_codes WHERE code = ?", code);
    if (inviter == 0 && promoCoin < 0) return Refusal{status::kInviteUnknown, "邀请码不存在"};
    if (inviter == call.userId) return Refusal{status::kInviteOwn, "不能填写自己的邀请码"};
    if (db.scalar(0, "SELECT COUNT(*) FROM invite_redemptions WHERE user_id = ?", call.userId) != 0) {
      return Refusal{status::kInviteUsed, "您已经填写过邀请码"};
    }
    if (inviter != 0) {
      std::string today = tasks::chinaDay(now);
      std::int64_t earnedToday = 0;
      auto st = db.query("SELECT inviter_coin, time FROM invite_redemptions WHERE inviter_id = ?", inviter);
      while (st.step()) {
        if (tasks::chinaDay(st.i64(1)) == today) earnedToday += st.i64(0);
      }
      std::int64_t inviterCoin =
          std::clamp<std::int64_t>(tasks::kInviterDailyCoin - earnedToday, 0, tasks::kInviterCoin);
      db.query(
            "INSERT INTO invite_redemptions (user_id, code, inviter_id, time, inviter_coin) VALUES (?, ?, ?, ?, ?)",
            call.userId, code, inviter, now, inviterCoin)
          .run();
      addCoins(db, call.userId, tasks::kInviteeCoin, "填写邀请码奖励", now);
      if (inviterCoin > 0) addCoins(db, inviter, inviterCoin, "邀请好友奖励", now);
      return nlohmann::json{{"type", 1}, {"coin", tasks::kInviteeCoin}};
    }
    db.query("INSERT INTO invite_redemptions (user_id, code, inviter_id, time) VALUES (?, ?, NULL, ?)", call.userId,
             code, now)
        .run();
    addCoins(db, call.userId, promoCoin, "活动邀请码奖励", now);
    return nlohmann::json{{"type", 2}, {"coin", promoCoin}};
  });
  if (const auto* refusal = std::get_if<Refusal>(&outcome)) return Reply::envelope(refusal->status, refusal->msg);
  return Reply::ok(std::get<nlohmann::json>(outcome), "邀请码使用成功");
}

Reply ownCode(Call& call, Context& ctx) {
  return Reply::ok(ctx.store.transact([&](Db& db) {
    auto st = db.query("SELECT invite_code FROM users WHERE id = ?", call.userId);
    std::string code = st.step() ? st.text(0) : std::string();
    return nlohmann::json{
        {"count", db.scalar(0, "SELECT COUNT(*) FROM invite_redemptions WHERE inviter_id = ?", call.userId)},
        {"coin", db.scalar(0, "SELECT SUM(inviter_coin) FROM invite_redemptions WHERE inviter_id = ?", call.userId)},
        {"code", code},
        {"hic", db.scalar(0, "SELECT COUNT(*) FROM invite_redemptions WHERE user_id = ?", call.userId) ? 1 : 0}};
  }));
}

}  // namespace

void addInviteResource(Router& router) {
  router.api("POST", "/rest/3.0/invite/code/", Auth::User, redeem);
  router.api("GET", "/rest/3.0/invite/code/", Auth::User, ownCode);
}

}  // namespace bexo::server
