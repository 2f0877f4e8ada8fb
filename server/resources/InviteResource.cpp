// Invite codes. Every user owns one; a user may redeem one code, once:
//  - a friend's code: both are rewarded, result {"type": 1, "coin": N};
//  - a promotion code: only the user, result {"type": 2, "coin": the code's coins}.
// Refusals: 460101 empty code, 460102 unknown code, 460103 the user's own code,
// 460104 a code was already redeemed.
#include "Accounts.h"
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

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

struct Refusal {
  int status;
  std::string_view msg;
};

Reply redeem(Call& call, Context& ctx) {
  std::string code = normalise(call.param("code"));
  if (code.empty()) return Reply::envelope(status::kInviteEmpty, "请填写邀请码");
  std::int64_t now = ctx.now();
  auto outcome = ctx.store.transact([&](Db& db) -> std::variant<Refusal, nlohmann::json> {
    std::int64_t inviter = db.scalar(0, "SELECT id FROM users WHERE invite_code = ?", code);
    std::int64_t promoCoin = db.scalar(-1, "SELECT coin FROM promo_codes WHERE code = ?", code);
    if (inviter == 0 && promoCoin < 0) return Refusal{status::kInviteUnknown, "邀请码不存在"};
    if (inviter == call.userId) return Refusal{status::kInviteOwn, "不能填写自己的邀请码"};
    if (db.scalar(0, "SELECT COUNT(*) FROM invite_redemptions WHERE user_id = ?", call.userId) != 0) {
      return Refusal{status::kInviteUsed, "您已经填写过邀请码"};
    }
    if (inviter != 0) {
      db.query("INSERT INTO invite_redemptions (user_id, code, inviter_id, time) VALUES (?, ?, ?, ?)", call.userId,
               code, inviter, now)
          .run();
      addCoins(db, call.userId, tasks::kInviteCoin, "填写邀请码奖励", now);
      addCoins(db, inviter, tasks::kInviteCoin, "邀请好友奖励", now);
      return nlohmann::json{{"type", 1}, {"coin", tasks::kInviteCoin}};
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

}  // namespace

void addInviteResource(Router& router) { router.api("POST", "/rest/3.0/invite/code/", Auth::User, redeem); }

}  // namespace bexo::server
