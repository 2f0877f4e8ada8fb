// Sign-in: verification codes (text message and voice), phone and WeChat login, and
// the push registration id.
#include "Accounts.h"
#include "Resources.h"
#include "Seed.h"
#include "Status.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace bexo::server {

namespace {

constexpr std::int64_t kCodeLifetime = 10 * 60;
constexpr std::int64_t kRegisterCoin = 20;

bool isPhoneNumber(const std::string& phone) { return phone.size() == 11 && phone[0] == '1' && isDigits(phone); }

Reply badParameter(std::string_view msg) { return Reply::envelope(status::kBadParameter, msg); }

Reply sendCode(Call& call, Context& ctx, std::string_view kind) {
  const std::string& phone = call.param("phone");
  if (!isPhoneNumber(phone)) return badParameter("请输入正确的手机号码");
  std::int64_t now = ctx.now();
  std::string code = phone == seed::kDemoPhone ? std::string(seed::kDemoCode) : randomText(6, "0123456789");
  ctx.store.transact([&](Db& db) {
    db.query("DELETE FROM verification_codes WHERE expires < ?", now).run();
    db.query("INSERT INTO verification_codes (phone, code, kind, expires) VALUES (?, ?, ?, ?)", phone, code, kind,
             now + kCodeLifetime)
        .run();
  });
  ctx.log.write("verification code (" + std::string(kind) + ") for " + phone + ": " + code);
  return Reply::ok(nlohmann::json::object(), kind == "voice" ? "语音验证码已发送，请注意接听" : "验证码已发送");
}

// Uses up a matching code; the demo phone's fixed code never wears out.
bool takeCode(Db& db, const std::string& phone, const std::string& code, std::int64_t now) {
  if (phone == seed::kDemoPhone && code == seed::kDemoCode) return true;
  std::int64_t id = db.scalar(0,
                              "SELECT id FROM verification_codes WHERE phone = ? AND code = ? AND used = 0 "
                              "AND expires >= ? ORDER BY id DESC LIMIT 1",
                              phone, code, now);
  if (id == 0) return false;
  db.query("UPDATE verification_codes SET used = 1 WHERE id = ?", id).run();
  return true;
}

nlohmann::json loginResult(Db& db, std::int64_t userId, bool isNew, std::int64_t now) {
  std::string token = issueToken(db, userId, now);
  nlohmann::json user = accountRecord(db, userId, token, isNew);
  return {{"user_id", userId}, {"coin", user["coin"]}, {"token", token}, {"is_new", isNew ? 1 : 0}, {"user", user}};
}

Reply phoneLogin(Call& call, Context& ctx) {
  const std::string& phone = call.param("phone");
  const std::string& code = call.param("verification");
  if (!isPhoneNumber(phone)) return badParameter("请输入正确的手机号码");
  if (code.empty()) return badParameter("请输入验证码");
  std::int64_t now = ctx.now();
  auto result = ctx.store.transact([&](Db& db) -> std::optional<nlohmann::json> {
    if (!takeCode(db, phone, code, now)) return std::nullopt;
    std::int64_t userId = db.scalar(0, "SELECT id FROM users WHERE phone = ?", phone);
    bool isNew = userId == 0;
    if (isNew) {
      userId = insertUser(db, now);
      db.query("UPDATE users SET phone = ? WHERE id = ?", phone, userId).run();
      addCoins(db, userId, kRegisterCoin, "注册奖励", now);
    }
    return loginResult(db, userId, isNew, now);
  });
  if (!result) return Reply::envelope(status::kBadVerification, status::kBadVerificationMsg);
  ctx.log.write("login: phone " + phone + " as user " + std::to_string((*result)["user_id"].get<std::int64_t>()));
  return Reply::ok(*result, "登录成功");
}

// The WeChat head image is ours when its address points at a stored picture of this
// host; the account's portrait is then that picture's path, as for uploaded avatars.
std::string localImagePath(Db& db, const std::string& address, const std::string& origin) {
  std::string path = address;
  if (path.compare(0, origin.size(), origin) == 0) path = path.substr(origin.size());
  if (path.empty() || path[0] != '/') return "";
  return db.scalar(0, "SELECT COUNT(*) FROM images WHERE path = ?", path) ? path : "";
}

Reply thirdLogin(Call& call, Context& ctx) {
  if (call.param("type") != "2") return badParameter("不支持的登录方式");
  const std::string& openId = call.param("open_id");
  if (openId.empty()) return badParameter("缺少open_id");
  const std::string& name = call.param("name");
  const std::string& sex = call.param("sex");
  const std::string& portrait = call.param("portrait");
  std::int64_t now = ctx.now();
  nlohmann::json result = ctx.store.transact([&](Db& db) {
    std::int64_t userId = db.scalar(0, "SELECT id FROM users WHERE third_open_id = ?", openId);
    bool isNew = userId == 0;
    if (isNew) {
      userId = insertUser(db, now);
      db.query("UPDATE users SET third_type = '2', third_open_id = ?, user_name = ?, portrait = ? WHERE id = ?",
               openId, name, localImagePath(db, portrait, call.origin), userId)
          .run();
      addCoins(db, userId, kRegisterCoin, "注册奖励", now);
    }
    db.query("UPDATE users SET third_name = ?, third_sex = ?, third_portrait = ? WHERE id = ?", name, sex, portrait,
             userId)
        .run();
    return loginResult(db, userId, isNew, now);
  });
  ctx.log.write("login: WeChat " + openId + " as user " + std::to_string(result["user_id"].get<std::int64_t>()));
  return Reply::ok(result, "登录成功");
}

Reply registerPush(Call& call, Context& ctx) {
  const std::string& id = call.param("registration_id");
  if (id.empty()) return badParameter("缺少registration_id");
  ctx.store.transact(
      [&](Db& db) { db.query("UPDATE users SET registration_id = ? WHERE id = ?", id, call.userId).run(); });
  return Reply::ok(nlohmann::json::object());
}

}  // namespace

void addUserResource(Router& router) {
  router.api("GET", "/rest/3.0/user/verification/", Auth::None,
             [](Call& call, Context& ctx) { return sendCode(call, ctx, "sms"); });
  router.api("GET", "/rest/3.0/user/verification/voice/", Auth::None,
             [](Call& call, Context& ctx) { return sendCode(call, ctx, "voice"); });
  router.api("POST", "/rest/3.0/user/login/phone/", Auth::None, phoneLogin);
  router.api("POST", "/rest/3.0/user/login/third/", Auth::None, thirdLogin);
  router.api("POST", "/rest/3.0/user/jpush/", Auth::User, registerPush);
}

}  // namespace bexo::server
