// The user's profile:
//  - GET /rest/3.0/user/info/: what the profile holds now, {"user_name", "portrait", "sex",
//    "birthday", "height", "weight"}, so the phone can show it after a save whose reply was lost;
//  - POST /rest/3.0/user/info/health/: the wizard's "sex", "birthday", "height" and "weight" at once;
//  - PUT /rest/3.0/user/info/: exactly one of "portrait", "user_name", "sex", "birthday", "height",
//    "weight" (the editors) → {field: the stored value};
//  - PUT /rest/3.0/user/info/message/: "user_name" and "portrait" together (the completion page)
//    → {"coin"}: 5 coins ("完善信息") the first time, else 0.
// Values: sex "0"/"1"; birthday a real "yyyyMMdd" date in 19160101-20110101, stored as sent; height
// whole centimetres 80-300 and weight whole kilograms 20-300, stored as plain integers; a nickname of
// 1-16 UTF-16 units that is not blank; a portrait that the image host holds. Anything else answers
// 400002 with the reason and changes nothing.
#include "Accounts.h"
#include "Resources.h"
#include "Status.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace bexo::server {

namespace {

constexpr std::int64_t kCompletionCoin = 5;
constexpr std::string_view kCompletionReason = "完善信息";

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool validBirthday(const std::string& text) {
  if (text.size() != 8 || !isDigits(text) || text < "19160101" || text > "20110101") return false;
  int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(4, 2)), d = std::stoi(text.substr(6, 2));
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  return d <= kDays[m - 1] + (m == 2 && leapYear(y) ? 1 : 0);
}

// A whole number of one to three digits within [low, high], as plain integer text.
std::optional<std::string> whole(const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 3 || !isDigits(text)) return std::nullopt;
  int v = std::stoi(text);
  if (v < low || v > high) return std::nullopt;
  return std::to_string(v);
}

// A field's value as it is stored, or the refusal's message.
struct Checked {
  std::string value;
  std::string_view refusal;
};

Checked checkField(Db& db, const std::string& field, const std::string& text) {
  if (field == "sex") return text == "0" || text == "1" ? Checked{text, {}} : Checked{{}, "请选择性别"};
  if (field == "birthday") return validBirthday(text) ? Checked{text, {}} : Checked{{}, "请填写正确的生日"};
  if (field == "height") {
    auto v = whole(text, 80, 300);
    return v ? Checked{*v, {}} : Checked{{}, "身高应为80到300厘米之间的整数"};
  }
  if (field == "weight") {
    auto v = whole(text, 20, 300);
    return v ? Checked{*v, {}} : Checked{{}, "体重应为20到300公斤之间的整数"};
  }
  if (field == "user_name") {
    std::string name = validUtf8(text);
    return {name, nicknameRefusal(name)};
  }
  // portrait
  if (text.empty() || !db.scalar(0, "SELECT COUNT(*) FROM images WHERE path = ?", text)) {
    return {{}, "头像上传失败，请重新选择头像"};
  }
  return {text, {}};
}

Reply refuse(std::string_view msg) { return Reply::envelope(status::kBadParameter, msg); }

Reply profile(Call& call, Context& ctx) {
  return ctx.store.transact([&](Db& db) {
    const nlohmann::json account = accountRecord(db, call.userId, "", false);
    nlohmann::json out = nlohmann::json::object();
    for (const char* key : {"user_name", "portrait", "sex", "birthday", "height", "weight"}) out[key] = account[key];
    return Reply::ok(out);
  });
}

Reply healthInfo(Call& call, Context& ctx) {
  return ctx.store.transact([&](Db& db) {
    std::array<std::string, 4> values;
    const std::array<std::string, 4> fields = {"sex", "birthday", "height", "weight"};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      Checked c = checkField(db, fields[i], call.param(fields[i]));
      if (!c.refusal.empty()) return refuse(c.refusal);
      values[i] = c.value;
    }
    db.query("UPDATE users SET sex = ?, birthday = ?, height = ?, weight = ? WHERE id = ?", values[0], values[1],
             values[2], values[3], call.userId)
        .run();
    return Reply::ok(nlohmann::json::object(), "保存成功");
  });
}

Reply editField(Call& call, Context& ctx) {
  static const std::array<std::string, 6> kFields = {"portrait", "user_name", "sex", "birthday", "height", "weight"};
  const std::string* field = nullptr;
  for (const std::string& f : kFields) {
    if (!call.has(f)) continue;
    if (field) return refuse("一次只能修改一项资料");
    field = &f;
  }
  if (!field) return refuse("请选择要修改的资料");
  return ctx.store.transact([&](Db& db) {
    Checked c = checkField(db, *field, call.param(*field));
    if (!c.refusal.empty()) return refuse(c.refusal);
    // The column name comes from the fixed list above, never from the request.
    db.query("UPDATE users SET " + *field + " = ? WHERE id = ?", c.value, call.userId).run();
    return Reply::ok(nlohmann::json{{*field, c.value}}, "修改成功");
  });
}

Reply completeProfile(Call& call, Context& ctx) {
  std::int64_t now = ctx.now();
  return ctx.store.transact([&](Db& db) {
    Checked name = checkField(db, "user_name", call.param("user_name"));
    if (!name.refusal.empty()) return refuse(name.refusal);
    Checked portrait = checkField(db, "portrait", call.param("portrait"));
    if (!portrait.refusal.empty()) return refuse(portrait.refusal);
    db.query("UPDATE users SET user_name = ?, portrait = ? WHERE id = ?", name.value, portrait.value, call.userId)
        .run();
    std::int64_t coin = 0;
    if (!db.scalar(0, "SELECT COUNT(*) FROM coin_records WHERE user_id = ? AND reason = ?", call.userId,
                   kCompletionReason)) {
      coin = kCompletionCoin;
      addCoins(db, call.userId, coin, kCompletionReason, now);
    }
    return Reply::ok(nlohmann::json{{"coin", coin}}, "保存成功");
  });
}

}  // namespace

void addProfileResource(Router& router) {
  router.api("GET", "/rest/3.0/user/info/", Auth::User, profile);
  router.api("POST", "/rest/3.0/user/info/health/", Auth::User, healthInfo);
  router.api("PUT", "/rest/3.0/user/info/", Auth::User, editField);
  router.api("PUT", "/rest/3.0/user/info/message/", Auth::User, completeProfile);
}

}  // namespace bexo::server
