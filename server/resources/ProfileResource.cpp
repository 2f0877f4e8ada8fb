// The profile the first-run wizard sends, and the coin shop's page:
//  - POST /rest/3.0/user/info/health/: "sex" ("0"/"1"), "birthday" (yyyyMMdd, a real date not
//    after today), "height" (cm, 50-250) and "weight" (kg, 20-300), whole or with decimals;
//    anything else answers 400002 with the reason and changes nothing;
//  - GET /rest/3.0/goods/list/: the shop (HTML, unsigned); the coins shown are the account's
//    when the token is known, else the "coin" the app passed.
#include "Accounts.h"
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <optional>

namespace bexo::server {

namespace {

std::optional<double> number(const std::string& text, double low, double high) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !(v >= low && v <= high)) return std::nullopt;
  return v;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// "yyyyMMdd", a calendar date from 1900 up to `today` (the same form).
bool validBirthday(const std::string& text, const std::string& today) {
  if (text.size() != 8 || !isDigits(text)) return false;
  int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(4, 2)), d = std::stoi(text.substr(6, 2));
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1900 || m < 1 || m > 12 || d < 1) return false;
  if (d > kDays[m - 1] + (m == 2 && leapYear(y) ? 1 : 0)) return false;
  return text <= today;
}

Reply refuse(std::string_view msg) { return Reply::envelope(status::kBadParameter, msg); }

Reply healthInfo(Call& call, Context& ctx) {
  const std::string& sex = call.param("sex");
  const std::string& birthday = call.param("birthday");
  if (sex != "0" && sex != "1") return refuse("请选择性别");
  if (!validBirthday(birthday, tasks::chinaDay(ctx.now()))) return refuse("请填写正确的生日");
  if (!number(call.param("height"), 50, 250)) return refuse("请填写正确的身高");
  if (!number(call.param("weight"), 20, 300)) return refuse("请填写正确的体重");
  ctx.store.transact([&](Db& db) {
    db.query("UPDATE users SET sex = ?, birthday = ?, height = ?, weight = ? WHERE id = ?", sex, birthday,
             call.param("height"), call.param("weight"), call.userId)
        .run();
  });
  return Reply::ok(nlohmann::json::object(), "保存成功");
}

Reply shop(Call& call, Context& ctx) {
  std::string body = ctx.store.transact([&](Db& db) {
    std::int64_t userId = 0;
    std::string coins;
    if (lookupToken(db, call.param("token"), userId) == TokenState::Valid)
      coins = std::to_string(coinsOf(db, userId));
    else if (isDigits(call.param("coin")))
      coins = call.param("coin");
    std::string html = coins.empty() ? "" : "<p>我的金币：" + htmlEscape(coins) + "</p>";
    html += "<ul>";
    auto st = db.query("SELECT name, coin FROM goods ORDER BY position, id");
    while (st.step()) html += "<li>" + htmlEscape(st.text(0)) + "：" + std::to_string(st.i64(1)) + " 金币</li>";
    return html + "</ul>";
  });
  return Reply::html(htmlPage("兑换商城", body));
}

}  // namespace

void addProfileResource(Router& router) {
  router.api("POST", "/rest/3.0/user/info/health/", Auth::User, healthInfo);
  router.page("/rest/3.0/goods/list/", shop);
}

}  // namespace bexo::server
