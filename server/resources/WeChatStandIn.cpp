// Stand-ins for the two WeChat open platform calls the app's sign-in makes. Both
// answer "text/plain" JSON, as the real platform does, and report errors in the body
// ({"errcode", "errmsg"}) with HTTP 200.
//
//  GET /sns/oauth2/access_token?code=CODE  (appid, secret, grant_type accepted, unused)
//      -> {"access_token", "expires_in": 7200, "openid", "scope": "snsapi_userinfo"}; the server's own
//      WeChat sign-in and bind take the token for that open id until it expires
//      The same code always yields the same WeChat user; its head image is stored on
//      this host at /wx/head/<openid>.png. One client address makes at most 30 new users an hour
//      ({"errcode": 45009, "errmsg": "api freq out of limit"} beyond); an open id keeps its five
//      newest tokens.
//  GET /sns/userinfo?access_token=T&openid=O
//      -> {"openid", "nickname", "sex" (1 or 2), "headimgurl" (absolute address)}
#include "Images.h"
#include "Md5.h"
#include "Resources.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace bexo::server {

namespace {

constexpr std::int64_t kTokenLifetime = 7200;
// Every code the platform has not seen makes a user, a token and a head picture; a phone trades its
// one WeChat user's code, which keeps answering past the limit. A person signs in a few times an
// hour; a client that makes up codes in a loop is held to this many new users an hour, as the platform holds callers to a
// quota (errcode 45009). Codes seen before still answer.
constexpr std::int64_t kNewUsersPerAddressHour = 30;
// The newest tokens of an open id that stay valid: the app uses a token right after the exchange,
// so older ones need not outlive the next few exchanges of the same code.
constexpr int kTokensPerUser = 5;

Reply plainJson(const nlohmann::json& body) { return Reply::text(toJsonText(body), "text/plain"); }

Reply accessToken(Call& call, Context& ctx) {
  const std::string& code = call.param("code");
  if (code.empty()) return plainJson({{"errcode", 40029}, {"errmsg", "invalid code"}});
  std::string digest = md5Hex("wechat:" + code);
  std::string openId = "o";
  openId += digest.substr(0, 27);
  std::string nickname = "微信用户";
  nickname += digest.substr(27, 4);
  int sex = (digest[0] % 2) + 1;
  std::string headPath = "/wx/head/" + openId + ".png";
  const std::string& address = call.raw->remote_addr;
  std::string token = randomHex(16);
  std::int64_t now = ctx.now();
  bool known = ctx.store.transact(
      [&](Db& db) { return db.scalar(0, "SELECT COUNT(*) FROM wechat_users WHERE openid = ?", openId) != 0; });
  std::string head;
  if (!known) {
    std::uint32_t colour = static_cast<std::uint32_t>(std::stoul(digest.substr(0, 6), nullptr, 16));
    head = figurePng(132, colour | 0x404040, 0xFFFFFF);
  }
  bool granted = ctx.store.transact([&](Db& db) {
    if (!db.scalar(0, "SELECT COUNT(*) FROM wechat_users WHERE openid = ?", openId)) {
      if (head.empty() || db.scalar(0, "SELECT COUNT(*) FROM wechat_users WHERE address = ? AND created > ?", address,
                                    now - 3600) >= kNewUsersPerAddressHour) {
        return false;
      }
      db.query(
          "INSERT INTO wechat_users (openid, nickname, sex, head_path, address, created) VALUES (?, ?, ?, ?, ?, ?)",
          openId, nickname, sex, headPath, address, now)
          .run();
      db.query("INSERT OR IGNORE INTO images (path, content_type, data, time) VALUES (?, 'image/png', ?, ?)", headPath,
               Blob{head}, now)
          .run();
    }
    db.query("INSERT INTO wechat_tokens (access_token, openid, created) VALUES (?, ?, ?)", token, openId, now).run();
    db.query(
        "DELETE FROM wechat_tokens WHERE openid = ? AND (created < ? OR rowid NOT IN (SELECT rowid FROM wechat_tokens "
        "WHERE openid = ? ORDER BY created DESC, rowid DESC LIMIT ?))",
        openId, now - kTokenLifetime, openId, kTokensPerUser)
        .run();
    return true;
  });
  if (!granted) return plainJson({{"errcode", 45009}, {"errmsg", "api freq out of limit"}});
  return plainJson(
      {{"access_token", token}, {"expires_in", kTokenLifetime}, {"openid", openId}, {"scope", "snsapi_userinfo"}});
}

Reply userInfo(Call& call, Context& ctx) {
  const std::string& token = call.param("access_token");
  const std::string& openId = call.param("openid");
  auto info = ctx.store.transact([&](Db& db) -> std::optional<nlohmann::json> {
    auto st = db.query(
        "SELECT u.nickname, u.sex, u.head_path FROM wechat_tokens t JOIN wechat_users u ON u.openid = t.openid "
        "WHERE t.access_token = ? AND t.openid = ?",
        token, openId);
    if (!st.step()) return std::nullopt;
    return nlohmann::json{
        {"openid", openId}, {"nickname", st.text(0)}, {"sex", st.i64(1)}, {"headimgurl", call.origin + st.text(2)}};
  });
  if (!info) return plainJson({{"errcode", 40001}, {"errmsg", "invalid credential, access_token is invalid"}});
  return plainJson(*info);
}

}  // namespace

bool wechatTokenValid(Db& db, const std::string& accessToken, const std::string& openId, std::int64_t now) {
  if (accessToken.empty() || openId.empty()) return false;
  return db.scalar(0, "SELECT COUNT(*) FROM wechat_tokens WHERE access_token = ? AND openid = ? AND created >= ?",
                   accessToken, openId, now - kTokenLifetime) != 0;
}

void addWeChatStandIn(Router& router) {
  router.plain("GET", "/sns/oauth2/access_token", accessToken);
  router.plain("GET", "/sns/userinfo", userInfo);
}

}  // namespace bexo::server
