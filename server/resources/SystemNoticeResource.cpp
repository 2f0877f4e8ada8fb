// Notice lists: GET /rest/3.0/notice/ with "type" "11" (coin activity), "12" (health assistant),
// "13" (activity notices) or "14" (system notices) and "pn" (page number from "0") → ten notices a
// page, newest first, [{i, u, c, coin, t}]: `coin` and `t` ("yyyyMMddHHmm", China time) as text,
// `u` absolute, relative to the API root or "" (no link). A user sees the notices to everyone and
// those to the user.
// Refusals: 480201 a type other than "11".."14", 480202 a "pn" missing or not digits.
//
// The message list: GET /rest/3.0/system/info/ {pn} → ten messages a page, newest first, of those to
// everyone and to the user: [{"new", "tid", "c", "t", "ti", "tn"}] (`tid` the push type 11-14, `t` the
// number yyyyMMddHHmm in China time, `ti` the icon's path on the image host, `tn` the title). "new" is 1
// until a page has carried the message to the user once; /rest/3.0/user/mine/ says "info" 1 while one
// newer than every message carried so far is still new.
// Refusal: 480202 a "pn" missing or not digits.
//
// Feedback: POST /rest/3.0/system/feedback/ {suggest}: stored with the user and the time. Refusal:
// 400002 a suggestion empty, blank or of more than 500 characters.
#include "Accounts.h"
#include "Discovery.h"
#include "Resources.h"
#include "Status.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace bexo::server {

namespace {

constexpr std::int64_t kPageSize = 10;
// Pages past this lie beyond any list the store can hold.
constexpr std::size_t kMaxPageDigits = 9;
constexpr std::size_t kMaxFeedback = 500;

Reply notices(Call& call, Context& ctx) {
  const std::string& type = call.param("type");
  if (type.size() != 2 || type < "11" || type > "14") {
    return Reply::envelope(status::kBadNoticeType, "通知类型错误");
  }
  const std::string& pn = call.param("pn");
  if (pn.empty() || !isDigits(pn)) return Reply::envelope(status::kBadNoticePage, "分页参数错误");
  if (pn.size() > kMaxPageDigits) return Reply::ok(nlohmann::json::array());
  std::int64_t page = std::stoll(pn);
  return Reply::ok(ctx.store.transact([&](Db& db) {
    nlohmann::json list = nlohmann::json::array();
    auto st = db.query(
        "SELECT image, url, content, coin, time FROM notices WHERE type = ? AND user_id IN (0, ?) "
        "ORDER BY time DESC, id DESC LIMIT ? OFFSET ?",
        std::stoll(type), call.userId, kPageSize, page * kPageSize);
    while (st.step()) list.push_back(discovery::noticeRecord(st, 0, call, discovery::NoticeForm::List));
    return list;
  }));
}

Reply messages(Call& call, Context& ctx) {
  const std::string& pn = call.param("pn");
  if (pn.empty() || !isDigits(pn)) return Reply::envelope(status::kBadNoticePage, "分页参数错误");
  if (pn.size() > kMaxPageDigits) return Reply::ok(nlohmann::json::array());
  std::int64_t page = std::stoll(pn);
  std::int64_t now = ctx.now();
  return Reply::ok(ctx.store.transact([&](Db& db) {
    nlohmann::json list = nlohmann::json::array();
    std::vector<std::int64_t> ids;
    auto st = db.query(
        "SELECT m.id, m.type, m.title, m.content, m.icon, m.time, d.message_id IS NULL FROM system_messages m "
        "LEFT JOIN message_deliveries d ON d.message_id = m.id AND d.user_id = ? WHERE m.user_id IN (0, ?) "
        "ORDER BY m.time DESC, m.id DESC LIMIT ? OFFSET ?",
        call.userId, call.userId, kPageSize, page * kPageSize);
    while (st.step()) {
      ids.push_back(st.i64(0));
      list.push_back({{"new", st.i64(6)},
                      {"tid", st.i64(1)},
                      {"c", st.text(3)},
                      {"t", std::stoll(chinaTimeDigits(st.i64(5)).substr(0, 12))},
                      {"ti", st.text(4)},
                      {"tn", st.text(2)}});
    }
    for (std::int64_t id : ids) {
      db.query("INSERT OR IGNORE INTO message_deliveries (user_id, message_id, time) VALUES (?, ?, ?)", call.userId,
               id, now)
          .run();
    }
    return list;
  }));
}

Reply feedback(Call& call, Context& ctx) {
  std::string text = validUtf8(call.param("suggest"));
  if (trimmed(text).empty()) return Reply::envelope(status::kBadParameter, "请填写您的建议或反馈");
  if (hasControlCharacters(text, true)) return Reply::envelope(status::kBadParameter, "反馈内容不能包含控制字符");
  if (utf8Length(text) > kMaxFeedback) return Reply::envelope(status::kBadParameter, "反馈内容不能超过500字");
  std::int64_t now = ctx.now();
  ctx.store.transact([&](Db& db) {
    db.query("INSERT INTO feedback (user_id, text, time) VALUES (?, ?, ?)", call.userId, text, now).run();
  });
  return Reply::ok(nlohmann::json::object(), "感谢您的反馈，我们会尽快处理");
}

}  // namespace

void addSystemNoticeResource(Router& router) {
  router.api("GET", "/rest/3.0/notice/", Auth::User, notices);
  router.api("GET", "/rest/3.0/system/info/", Auth::User, Access::Write, messages);  // marks them delivered
  router.api("POST", "/rest/3.0/system/feedback/", Auth::User, feedback);
}

}  // namespace bexo::server
