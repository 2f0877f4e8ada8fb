// Blood-pressure readings from the meter page.
//  - GET /rest/3.0/device/indicator/37/ {token}: {"status","msg","type": false, "result": {"hv","lv","hr"
//    of the newest reading (absent without one), "bps": [{"dt","hv","lv"}], "hrs": [{"dt","hr"}]}}, the
//    newest ten readings oldest first; "dt" the number yyyyMMddHHmmss in China time;
//  - POST /rest/3.0/device/indicator/bp/ {hv, lv, hr, token}: stored at the server's time, answered
//    with {"dt","hv","lv","hr"};
//  - GET /page/device/hand.html {token}: "手动录入", a form of three number fields (收缩压 "hv",
//    舒张压 "lv", 心率 "hr") saved with "保存", above the latest readings; without a known token it
//    asks to sign in. POST to the same address with the fields and the form's one-time "form_token"
//    stores the reading (checked as the upload checks it) and shows the page again with what
//    happened: saved, why the values are no reading (the fields at fault empty, the others kept), or
//    that the form was already sent (a lapsed or unknown form token: nothing stored). The same form
//    sent again (its reply lost) gets the first answer again and stores nothing.
// Refusal (see Status.h): 450601 a reading that is no plausible one (each value within its range,
// systolic above diastolic by at most 150); nothing is stored.
#include "Accounts.h"
#include "FormTokens.h"
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>

namespace bexo::server {

namespace {

constexpr int kHistoryLength = 10;
constexpr int kHandPageLength = 20;
constexpr const char* kHandTitle = "手动录入";
constexpr const char* kHandPurpose = "hand";

struct Reading {
  std::int64_t time, hv, lv, hr;
};

// The user's newest `count` readings, oldest first.
std::vector<Reading> latest(Db& db, std::int64_t userId, int count) {
  std::vector<Reading> out;
  auto st = db.query("SELECT time, hv, lv, hr FROM bp_readings WHERE user_id = ? ORDER BY time DESC, id DESC LIMIT ?",
                     userId, static_cast<std::int64_t>(count));
  while (st.step()) out.push_back({st.i64(0), st.i64(1), st.i64(2), st.i64(3)});
  return {out.rbegin(), out.rend()};
}

std::int64_t dtOf(std::int64_t time) { return std::stoll(chinaTimeDigits(time)); }

// One to three digits within [low, high]; anything else (signs, blanks, fractions) is none.
std::optional<std::int64_t> plausible(const std::string& text, std::int64_t low, std::int64_t high) {
  if (text.empty() || text.size() > 3 || !isDigits(text)) return std::nullopt;
  std::int64_t value = std::stoll(text);
  if (value < low || value > high) return std::nullopt;
  return value;
}

Reply history(Call& call, Context& ctx) {
  auto readings = ctx.store.transact([&](Db& db) { return latest(db, call.userId, kHistoryLength); });
  nlohmann::json result = {{"bps", nlohmann::json::array()}, {"hrs", nlohmann::json::array()}};
  for (const Reading& r : readings) {
    std::int64_t dt = dtOf(r.time);
    result["bps"].push_back({{"dt", dt}, {"hv", r.hv}, {"lv", r.lv}});
    result["hrs"].push_back({{"dt", dt}, {"hr", r.hr}});
  }
  if (!readings.empty()) {
    result["hv"] = readings.back().hv;
    result["lv"] = readings.back().lv;
    result["hr"] = readings.back().hr;
  }
  // "type" true would tell the page to ignore the reply.
  Reply reply;
  reply.body = toJsonText({{"status", status::kOk}, {"msg", ""}, {"type", false}, {"result", result}});
  return reply;
}

// The reading the three texts make, or why they make none and which fields are at fault.
struct CheckedReading {
  std::int64_t hv = 0, lv = 0, hr = 0;
  std::string_view problem;
  std::set<std::string> faulty;
};

// The widest gap between systolic and diastolic taken as a reading: wider ones (300/20) are a
// mistyped or misread pair, not a pressure.
constexpr std::int64_t kMaxPulsePressure = 150;

CheckedReading checkReading(const std::string& hvText, const std::string& lvText, const std::string& hrText) {
  auto hv = plausible(hvText, 40, 300);
  auto lv = plausible(lvText, 20, 200);
  auto hr = plausible(hrText, 20, 250);
  CheckedReading out;
  if (!hv) out.faulty.insert("hv");
  if (!lv) out.faulty.insert("lv");
  if (!hr) out.faulty.insert("hr");
  if (!hv) out.problem = "收缩压应为40到300之间的整数";
  else if (!lv) out.problem = "舒张压应为20到200之间的整数";
  else if (!hr) out.problem = "心率应为20到250之间的整数";
  else if (*hv <= *lv) out.problem = "收缩压应高于舒张压";
  else if (*hv - *lv > kMaxPulsePressure) out.problem = "收缩压与舒张压相差不应超过150";
  if (!out.problem.empty()) {
    if (out.faulty.empty()) out.faulty = {"hv", "lv"};
    return out;
  }
  out.hv = *hv;
  out.lv = *lv;
  out.hr = *hr;
  return out;
}

void storeReading(Db& db, std::int64_t userId, std::int64_t now, const CheckedReading& r) {
  db.query("INSERT INTO bp_readings (user_id, time, hv, lv, hr) VALUES (?, ?, ?, ?, ?)", userId, now, r.hv, r.lv, r.hr)
      .run();
}

void logReading(Context& ctx, std::int64_t userId, const CheckedReading& r) {
  ctx.log.detail("blood pressure of user " + std::to_string(userId) + ": " + std::to_string(r.hv) + "/" +
                std::to_string(r.lv) + " pulse " + std::to_string(r.hr));
}

// HTML: a no-break space holds each unit to its number, so a narrow screen never wraps between them.
std::string readingText(std::int64_t hv, std::int64_t lv, std::int64_t hr) {
  return "收缩压 " + std::to_string(hv) + " 舒张压 " + std::to_string(lv) + "&nbsp;mmHg 心率 " + std::to_string(hr) +
         "&nbsp;次/分";
}

Reply upload(Call& call, Context& ctx) {
  CheckedReading r = checkReading(call.param("hv"), call.param("lv"), call.param("hr"));
  if (!r.problem.empty()) return Reply::envelope(status::kBadReading, std::string(r.problem) + "，请重新测量");
  std::int64_t now = ctx.now();
  ctx.store.transact([&](Db& db) { storeReading(db, call.userId, now, r); });
  logReading(ctx, call.userId, r);
  return Reply::ok({{"dt", dtOf(now)}, {"hv", r.hv}, {"lv", r.lv}, {"hr", r.hr}}, "上传成功");
}

// The page for the token's user: `notice` (already safe HTML; else a hint) in the header over the
// form, whose fields show `entered` (after a refusal) or nothing, over the latest readings.
std::string handBody(Call& call, Db& db, std::int64_t userId, std::int64_t now, const std::string& notice,
                     const Params& entered) {
  auto field = [&](const char* label, const char* name, const char* unit) {
    auto it = entered.find(name);
    std::string value = it == entered.end() ? std::string() : htmlEscape(validUtf8(it->second));
    return std::string("<p style=\"color:#7c59c4\"><label for=\"") + name + "\">" + label +
           "</label></p><input type=\"number\" id=\"" +
           name + "\" name=\"" + name + "\" inputmode=\"numeric\" placeholder=\"" + unit + "\" value=\"" + value +
           "\">";
  };
  // The form sits on the page itself, not in a card, so that its save button stays above the
  // keyboard while the last field is typed in.
  std::string header = "<div style=\"font-size:14px\">" +
                       (notice.empty() ? std::string("<p>请填写血压计上显示的测量结果。</p>") : notice) + "</div>";
  std::string form = "<form method=\"post\" action=\"" +
          htmlEscape("/page/device/hand.html?token=" + percentEncode(call.param("token"))) + "\">";
  form += "<input type=\"hidden\" name=\"form_token\" value=\"" +
          htmlEscape(issueFormToken(db, userId, kHandPurpose, now)) + "\">";
  form += field("收缩压", "hv", "mmHg") + field("舒张压", "lv", "mmHg") + field("心率", "hr", "次/分");
  form += "<button type=\"submit\">保存</button></form>";

  auto readings = latest(db, userId, kHandPageLength);
  if (readings.empty()) return htmlCardsPage(kHandTitle, "", form + htmlCard("<p>还没有血压记录。</p>"), header);
  std::string list = htmlSection("最近的血压记录：") + "<ul>";
  for (auto it = readings.rbegin(); it != readings.rend(); ++it) {
    std::string digits = chinaTimeDigits(it->time);
    list += "<li>" + digits.substr(4, 2) + "-" + digits.substr(6, 2) + " " + digits.substr(8, 2) + ":" +
            digits.substr(10, 2) + " " + readingText(it->hv, it->lv, it->hr) + "</li>";
  }
  return htmlCardsPage(kHandTitle, "", form + htmlCard(list + "</ul>"), header);
}

Reply signInFirst() { return Reply::html(htmlPage(kHandTitle, "<p>请先登录Bexo，再查看血压记录。</p>")); }

Reply handPage(Call& call, Context& ctx) {
  std::int64_t now = ctx.now();
  auto body = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    std::int64_t userId = 0;
    if (lookupToken(db, call.param("token"), userId) != TokenState::Valid) return std::nullopt;
    return handBody(call, db, userId, now, "", {});
  });
  return body ? Reply::html(std::move(*body)) : signInFirst();
}

Reply handRecord(Call& call, Context& ctx) {
  std::int64_t now = ctx.now();
  CheckedReading r = checkReading(call.param("hv"), call.param("lv"), call.param("hr"));
  std::int64_t userId = 0;
  bool stored = false;
  auto body = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    if (lookupToken(db, call.param("token"), userId) != TokenState::Valid) return std::nullopt;
    const std::string& formToken = call.param("form_token");
    const FormTokenUse use = useFormToken(db, formToken, userId, kHandPurpose, now);
    // The form again (its reply lost): what its first submission was answered.
    if (use.kind == FormTokenUse::Kind::Repeat) return use.answer;
    if (use.kind == FormTokenUse::Kind::Refused)
      return handBody(call, db, userId, now, "<p><b>这份记录已经提交过了，请勿重复提交。</b></p>", {});
    std::string answer;
    if (!r.problem.empty()) {
      // A refused value would stay in its field and the next typing would add to it: those
      // fields start empty again, the others keep what was typed.
      Params entered;
      for (const char* name : {"hv", "lv", "hr"})
        if (!r.faulty.count(name)) entered.emplace(name, call.param(name));
      answer = handBody(call, db, userId, now, "<p><b>" + std::string(r.problem) + "，请重新输入。</b></p>", entered);
    } else {
      storeReading(db, userId, now, r);
      stored = true;
      answer = handBody(call, db, userId, now, "<p><b>已保存：" + readingText(r.hv, r.lv, r.hr) + "</b></p>", {});
    }
    keepFormAnswer(db, formToken, answer);
    return answer;
  });
  if (!body) return signInFirst();
  if (stored) logReading(ctx, userId, r);
  return Reply::html(std::move(*body));
}

}  // namespace

void addBloodPressureResource(Router& router) {
  router.api("GET", "/rest/3.0/device/indicator/37/", Auth::User, history);
  router.api("POST", "/rest/3.0/device/indicator/bp/", Auth::User, upload);
  router.page("/page/device/hand.html", Access::Write, handPage);  // a form token
  router.form("/page/device/hand.html", handRecord);
}

}  // namespace bexo::server
