// Sign-in: verification codes (text message and voice), phone and WeChat login, and
// the push registration id. Binding a phone or a WeChat account to the signed-in account:
//  - GET /rest/3.0/user/verification/bind/ {phone} (no token): a code for binding, logged;
//  - PUT /rest/3.0/user/bind/phone/ {token, phone, verification}: the code checked and used up;
//  - PUT /rest/3.0/user/bind/third/ {token, type "2", open_id, access_token, name, sex, portrait}.
// Codes: a phone gets five new ones an hour and ten a day (all kinds together), past them its newest
// good code again (sendCode); a phone's newest sign-in code (text or voice) and its newest binding
// code are each good, for ten minutes, once; five wrong guesses stop one, and 50 in a day every code
// of the phone.
// A WeChat login or bind needs an access token that the WeChat stand-in issued for the open id;
// a WeChat login gives an account without a chosen sex the one WeChat reported.
// Refusals: 400002 a malformed phone, a type other than "2", no open id, or a WeChat name, sex or
// portrait the account cannot hold; 450101 a wrong, used or expired code (or one guessed wrong too
// often); 450102 too many codes asked for; 450104 a phone an account holds; 450105 an account that
// has a phone; 450106 an open id another account holds; 450107 an account that holds another open
// id; 450108 an access token WeChat did not issue for the open id, or one expired.
#include "Accounts.h"
#include "Resources.h"
#include "Seed.h"
#include "Status.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace bexo::server {

namespace {

constexpr std::int64_t kCodeLifetime = 10 * 60;
constexpr std::int64_t kRegisterCoin = 20;

// New codes a phone is sent within a window (all kinds together). Past them a request does not make
// a new code, which would grant new guesses, but brings back the phone's newest good code of its use
// (see sendCode), so a client that asks for codes for a phone it does not hold denies its owner nothing.
struct CodeWindow {
  std::int64_t seconds;
  std::int64_t codes;
};
constexpr CodeWindow kCodeWindows[] = {{3600, 5}, {86400, 10}};
constexpr std::int64_t kLongestCodeWindow = 86400;
// A code brought back goes out again at most once every ten minutes (the app asks at most once a
// minute); in between the phone holds it from its last message.
constexpr std::int64_t kResendInterval = 600;
constexpr std::int64_t kWrongGuesses = 5;
// Wrong guesses a phone takes over a day, all its codes together: 50 at a million codes is one chance
// in 20,000 a day of taking an account by guessing, whatever else is asked.
constexpr std::int64_t kDailyWrongGuesses = 50;
constexpr std::string_view kTooManyGuessesMsg = "验证码错误次数过多，请重新获取验证码";
// The push service's registration ids are some 20 characters; an open id of the WeChat stand-in 28.
constexpr std::size_t kMaxRegistrationId = 64;
constexpr std::size_t kMaxOpenId = 64;

bool isPhoneNumber(const std::string& phone) { return phone.size() == 11 && phone[0] == '1' && isDigits(phone); }

Reply badParameter(std::string_view msg) { return Reply::envelope(status::kBadParameter, msg); }

std::int64_t wrongGuessesToday(Db& db, const std::string& phone, std::int64_t now) {
  return db.scalar(0, "SELECT COALESCE(SUM(failures), 0) FROM verification_codes WHERE phone = ? AND issued > ?",
                   phone, now - kLongestCodeWindow);
}

// Within the phone's windows, a new code. Past them, the phone's newest code of the use again, good for
// ten minutes more, while it is unused and has guesses left (sent again when its last message is ten
// minutes old; asking again within that answers the same and sends nothing); a new code only when
// that one is used (by its holder) or guessed out and the phone's guesses of the day leave room for
// the new code's. So codes stay unguessable (at most 50 wrong guesses a phone a day), a phone gets at
// most ten new codes a day and one message in ten minutes past them, and its holder always gets a
// code that works, whoever else asks for it and from where.
Reply sendCode(Call& call, Context& ctx, std::string_view kind) {
  const std::string& phone = call.param("phone");
  if (!isPhoneNumber(phone)) return badParameter("请输入正确的手机号码");
  std::int64_t now = ctx.now();
  const std::string fresh = phone == seed::kDemoPhone ? std::string(seed::kDemoCode) : randomText(6, "0123456789");
  const bool bind = kind == "bind";
  std::optional<std::string> message;  // the code that goes out now
  bool granted = ctx.store.transact([&](Db& db) {
    db.query("DELETE FROM verification_codes WHERE issued <= ?", now - kLongestCodeWindow).run();
    bool pastLimit = false;
    for (const CodeWindow& window : kCodeWindows) {
      pastLimit = pastLimit || db.scalar(0, "SELECT COUNT(*) FROM verification_codes WHERE phone = ? AND issued > ?",
                                         phone, now - window.seconds) >= window.codes;
    }
    if (pastLimit) {
      auto newest = db.query(
          "SELECT id, code, issued FROM verification_codes WHERE phone = ? AND (kind = 'bind') = ? AND used = 0 "
          "AND failures < ? AND id = (SELECT MAX(id) FROM verification_codes WHERE phone = ? AND (kind = 'bind') = ?)",
          phone, bind, kWrongGuesses, phone, bind);
      if (newest.step()) {
        const bool again = now - newest.i64(2) >= kResendInterval;
        db.query("UPDATE verification_codes SET expires = ?, issued = ? WHERE id = ?", now + kCodeLifetime,
                 again ? now : newest.i64(2), newest.i64(0))
            .run();
        if (again) message = newest.text(1);
        return true;
      }
      if (wrongGuessesToday(db, phone, now) + kWrongGuesses > kDailyWrongGuesses) return false;
    }
    db.query("INSERT INTO verification_codes (phone, code, kind, issued, expires, address) VALUES (?, ?, ?, ?, ?, ?)",
             phone, fresh, kind, now, now + kCodeLifetime, call.raw->remote_addr)
        .run();
    message = fresh;
    return true;
  });
  if (!granted) return Reply::envelope(status::kTooManyCodes, "验证码发送过于频繁，请稍后再试");
  if (message) ctx.log.write("verification code (" + std::string(kind) + ") for " + phone + ": " + *message);
  return Reply::ok(nlohmann::json::object(), kind == "voice" ? "语音验证码已发送，请注意接听" : "验证码已发送");
}

enum class CodeUse { SignIn, Bind };

// Uses up the phone's newest code of the use when it matches; the demo phone's fixed code never
// wears out. Sign-in and binding codes are apart: asking for one leaves the other good, a binding
// code signs nobody in, and a sign-in code binds nothing. Nothing when it was taken, else the
// refusal's message.
std::optional<std::string_view> takeCode(Db& db, const std::string& phone, const std::string& code, std::int64_t now,
                                         CodeUse use) {
  if (use == CodeUse::SignIn && phone == seed::kDemoPhone && code == seed::kDemoCode) return std::nullopt;
  auto st = db.query(
      "SELECT id, code, expires, used, failures FROM verification_codes WHERE phone = ? AND (kind = 'bind') = ? "
      "ORDER BY id DESC LIMIT 1",
      phone, use == CodeUse::Bind ? 1 : 0);
  if (!st.step()) return status::kBadVerificationMsg;
  std::int64_t id = st.i64(0), failures = st.i64(4);
  if (st.i64(3) != 0 || st.i64(2) < now) return status::kBadVerificationMsg;
  if (failures >= kWrongGuesses || wrongGuessesToday(db, phone, now) >= kDailyWrongGuesses) return kTooManyGuessesMsg;
  if (st.text(1) != code) {
    db.query("UPDATE verification_codes SET failures = failures + 1 WHERE id = ?", id).run();
    return failures + 1 >= kWrongGuesses ? kTooManyGuessesMsg : status::kBadVerificationMsg;
  }
  db.query("UPDATE verification_codes SET used = 1 WHERE id = ?", id).run();
  return std::nullopt;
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
  std::string_view refusal;
  auto result = ctx.store.transact([&](Db& db) -> std::optional<nlohmann::json> {
    if (auto why = takeCode(db, phone, code, now, CodeUse::SignIn)) {
      refusal = *why;
      return std::nullopt;
    }
    std::int64_t userId = db.scalar(0, "SELECT id FROM users WHERE phone = ?", phone);
    bool isNew = userId == 0;
    if (isNew) {
      userId = insertUser(db, now);
      db.query("UPDATE users SET phone = ? WHERE id = ?", phone, userId).run();
      addCoins(db, userId, kRegisterCoin, "注册奖励", now);
    }
    return loginResult(db, userId, isNew, now);
  });
  if (!result) return Reply::envelope(status::kBadVerification, refusal);
  ctx.log.detail("login: phone " + phone + " as user " + std::to_string((*result)["user_id"].get<std::int64_t>()));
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

// Why the WeChat account a login or bind names cannot be taken, or nothing: the stand-in must have
// issued the access token for the open id, and the account keeps what it is sent.
std::optional<Reply> wechatRefusal(Db& db, const Call& call, std::int64_t now) {
  if (!wechatTokenValid(db, call.param("access_token"), call.param("open_id"), now)) {
    return Reply::envelope(status::kWeChatTokenInvalid, "微信授权已失效，请重新授权");
  }
  const std::string& name = call.param("name");
  if (validUtf8(name) != name) return badParameter("昵称不是有效的文字");
  if (std::string_view why = nicknameRefusal(name); !why.empty()) return badParameter(why);
  const std::string& sex = call.param("sex");
  if (sex != "1" && sex != "2") return badParameter("性别错误");
  const std::string& portrait = call.param("portrait");
  if (portrait.size() > 512 || validUtf8(portrait) != portrait) return badParameter("头像地址错误");
  return std::nullopt;
}

Reply thirdLogin(Call& call, Context& ctx) {
  if (call.param("type") != "2") return badParameter("不支持的登录方式");
  const std::string& openId = call.param("open_id");
  if (openId.empty()) return badParameter("缺少open_id");
  if (openId.size() > kMaxOpenId) return badParameter("open_id不能超过64个字符");
  const std::string& name = call.param("name");
  const std::string& sex = call.param("sex");
  const std::string& portrait = call.param("portrait");
  std::int64_t now = ctx.now();
  std::optional<Reply> refusal;
  auto result = ctx.store.transact([&](Db& db) -> std::optional<nlohmann::json> {
    if ((refusal = wechatRefusal(db, call, now))) return std::nullopt;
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
    // WeChat's 1 is male and 2 female, the account's "1" and "0"; it fills a sex not yet chosen.
    db.query("UPDATE users SET sex = ? WHERE id = ? AND sex = '-1'", sex == "1" ? "1" : "0", userId).run();
    return loginResult(db, userId, isNew, now);
  });
  if (!result) return std::move(*refusal);
  ctx.log.detail("login: WeChat " + openId + " as user " + std::to_string((*result)["user_id"].get<std::int64_t>()));
  return Reply::ok(*result, "登录成功");
}

Reply registerPush(Call& call, Context& ctx) {
  const std::string& id = call.param("registration_id");
  if (id.empty()) return badParameter("缺少registration_id");
  if (utf8Length(id) > kMaxRegistrationId) return badParameter("registration_id不能超过64个字符");
  if (hasControlCharacters(id, false)) return badParameter("registration_id格式错误");
  ctx.store.transact(
      [&](Db& db) { db.query("UPDATE users SET registration_id = ? WHERE id = ?", id, call.userId).run(); });
  return Reply::ok(nlohmann::json::object());
}

constexpr std::string_view kPhoneTakenMsg = "该手机号已绑定其他账号";

Reply bindCode(Call& call, Context& ctx) {
  const std::string& phone = call.param("phone");
  if (!isPhoneNumber(phone)) return badParameter("请输入正确的手机号码");
  bool taken = ctx.store.transact([&](Db& db) { return db.scalar(0, "SELECT COUNT(*) FROM users WHERE phone = ?", phone) != 0; });
  if (taken) return Reply::envelope(status::kPhoneTaken, kPhoneTakenMsg);
  return sendCode(call, ctx, "bind");
}

Reply bindPhone(Call& call, Context& ctx) {
  const std::string& phone = call.param("phone");
  const std::string& code = call.param("verification");
  if (!isPhoneNumber(phone)) return badParameter("请输入正确的手机号码");
  if (code.empty()) return badParameter("请输入验证码");
  std::int64_t now = ctx.now();
  bool bound = false;
  Reply reply = ctx.store.transact([&](Db& db) {
    auto st = db.query("SELECT phone FROM users WHERE id = ?", call.userId);
    if (st.step() && !st.isNull(0)) return Reply::envelope(status::kPhoneBound, "您已绑定手机号");
    if (db.scalar(0, "SELECT COUNT(*) FROM users WHERE phone = ?", phone)) {
      return Reply::envelope(status::kPhoneTaken, kPhoneTakenMsg);
    }
    if (auto why = takeCode(db, phone, code, now, CodeUse::Bind)) {
      return Reply::envelope(status::kBadVerification, *why);
    }
    db.query("UPDATE users SET phone = ? WHERE id = ?", phone, call.userId).run();
    bound = true;
    return Reply::ok(nlohmann::json{{"phone", phone}}, "绑定成功");
  });
  if (bound) {
    ctx.log.detail("bind: phone " + phone + " to user " + std::to_string(call.userId));
  }
  return reply;
}

Reply bindThird(Call& call, Context& ctx) {
  if (call.param("type") != "2") return badParameter("不支持的绑定方式");
  const std::string& openId = call.param("open_id");
  if (openId.empty()) return badParameter("缺少open_id");
  if (openId.size() > kMaxOpenId) return badParameter("open_id不能超过64个字符");
  std::int64_t now = ctx.now();
  return ctx.store.transact([&](Db& db) {
    if (auto refusal = wechatRefusal(db, call, now)) return std::move(*refusal);
    std::int64_t holder = db.scalar(0, "SELECT id FROM users WHERE third_open_id = ?", openId);
    if (holder != 0 && holder != call.userId) return Reply::envelope(status::kOpenIdTaken, "该微信已绑定其他账号");
    auto st = db.query("SELECT third_open_id FROM users WHERE id = ?", call.userId);
    if (st.step() && !st.isNull(0) && !st.text(0).empty() && st.text(0) != openId) {
      return Reply::envelope(status::kOtherOpenId, "您已绑定其他微信");
    }
    db.query(
        "UPDATE users SET third_type = '2', third_open_id = ?, third_name = ?, third_sex = ?, third_portrait = ? "
        "WHERE id = ?",
        openId, call.param("name"), call.param("sex"), call.param("portrait"), call.userId)
        .run();
    return Reply::ok(nlohmann::json{{"open_id", openId}}, "绑定成功");
  });
}

}  // namespace

void addUserResource(Router& router) {
  router.api("GET", "/rest/3.0/user/verification/", Auth::None, Access::Write,
             [](Call& call, Context& ctx) { return sendCode(call, ctx, "sms"); });
  router.api("GET", "/rest/3.0/user/verification/voice/", Auth::None, Access::Write,
             [](Call& call, Context& ctx) { return sendCode(call, ctx, "voice"); });
  router.api("POST", "/rest/3.0/user/login/phone/", Auth::None, phoneLogin);
  router.api("POST", "/rest/3.0/user/login/third/", Auth::None, thirdLogin);
  router.api("POST", "/rest/3.0/user/jpush/", Auth::User, registerPush);
  router.api("GET", "/rest/3.0/user/verification/bind/", Auth::None, Access::Write, bindCode);
  router.api("PUT", "/rest/3.0/user/bind/phone/", Auth::User, bindPhone);
  router.api("PUT", "/rest/3.0/user/bind/third/", Auth::User, bindThird);
}

}  // namespace bexo::server
