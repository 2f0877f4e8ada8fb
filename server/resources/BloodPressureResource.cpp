// Blood-pressure readings from the meter page.
//  - GET /rest/3.0/device/indicator/37/ {token}: {"status","msg","type": false, "result": {"hv","lv","hr"
//    of the newest reading (absent without one), "bps": [{"dt","hv","lv"}], "hrs": [{"dt","hr"}]}}, the
//    newest ten readings oldest first; "dt" the number yyyyMMddHHmmss in China time;
//  - POST /rest/3.0/device/indicator/bp/ {hv, lv, hr, token}: stored at the server's time, answered
//    with {"dt","hv","lv","hr"};
//  - GET /page/device/hand.html {token}: "手动录入", the latest readings as text. The app's web view
//    has no forms, so the page only points to the meter; without a known token it asks to sign in.
// Refusal (see Status.h): 450601 a reading that is no plausible one; nothing is stored.
#include "Accounts.h"
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace bexo::server {

namespace {

constexpr int kHistoryLength = 10;
constexpr int kHandPageLength = 20;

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

Reply upload(Call& call, Context& ctx) {
  auto hv = plausible(call.param("hv"), 40, 300);
  auto lv = plausible(call.param("lv"), 20, 200);
  auto hr = plausible(call.param("hr"), 20, 250);
  std::string_view refusal;
  if (!hv) refusal = "收缩压应为40到300之间的整数，请重新测量";
  else if (!lv) refusal = "舒张压应为20到200之间的整数，请重新测量";
  else if (!hr) refusal = "心率应为20到250之间的整数，请重新测量";
  else if (*hv <= *lv) refusal = "收缩压应高于舒张压，请重新测量";
  if (!refusal.empty()) return Reply::envelope(status::kBadReading, refusal);

  std::int64_t now = ctx.now();
  ctx.store.transact([&](Db& db) {
    db.query("INSERT INTO bp_readings (user_id, time, hv, lv, hr) VALUES (?, ?, ?, ?, ?)", call.userId, now, *hv, *lv,
             *hr)
        .run();
  });
  ctx.log.write("blood pressure of user " + std::to_string(call.userId) + ": " + std::to_string(*hv) + "/" +
                std::to_string(*lv) + " pulse " + std::to_string(*hr));
  return Reply::ok({{"dt", dtOf(now)}, {"hv", *hv}, {"lv", *lv}, {"hr", *hr}}, "上传成功");
}

Reply handPage(Call& call, Context& ctx) {
  auto readings = ctx.store.transact([&](Db& db) -> std::optional<std::vector<Reading>> {
    std::int64_t userId = 0;
    if (lookupToken(db, call.param("token"), userId) != TokenState::Valid) return std::nullopt;
    return latest(db, userId, kHandPageLength);
  });
  if (!readings) return Reply::html(htmlPage("手动录入", "<p>请先登录Bexo，再查看血压记录。</p>"));
  std::string body = "<p>请使用血压计测量，测量结果会自动上传并显示在这里。</p>";
  if (readings->empty()) return Reply::html(htmlPage("手动录入", body + "<p>还没有血压记录。</p>"));
  body += "<p>最近的血压记录：</p><ul>";
  for (auto it = readings->rbegin(); it != readings->rend(); ++it) {
    std::string digits = chinaTimeDigits(it->time);
    body += "<li>" + digits.substr(4, 2) + "-" + digits.substr(6, 2) + " " + digits.substr(8, 2) + ":" +
            digits.substr(10, 2) + " 收缩压 " + std::to_string(it->hv) + " 舒张压 " + std::to_string(it->lv) +
            " mmHg 心率 " + std::to_string(it->hr) + " 次/分</li>";
  }
  return Reply::html(htmlPage("手动录入", body + "</ul>"));
}

}  // namespace

void addBloodPressureResource(Router& router) {
  router.api("GET", "/rest/3.0/device/indicator/37/", Auth::User, history);
  router.api("POST", "/rest/3.0/device/indicator/bp/", Auth::User, upload);
  router.page("/page/device/hand.html", handPage);
}

}  // namespace bexo::server
