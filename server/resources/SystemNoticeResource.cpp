// Notice lists: GET /rest/3.0/notice/ with "type" "11" (coin activity), "12" (health assistant),
// "13" (activity notices) or "14" (system notices) and "pn" (page number from "0") → ten notices a
// page, newest first, [{i, u, c, coin, t}]: `coin` and `t` ("yyyyMMddHHmm", China time) as text,
// `u` absolute, relative to the API root or "" (no link). A user sees the notices to everyone and
// those to the user.
// Refusals: 480201 a type other than "11".."14", 480202 a "pn" missing or not digits.
#include "Discovery.h"
#include "Resources.h"
#include "Status.h"

#include <nlohmann/json.hpp>

namespace bexo::server {

namespace {

constexpr std::int64_t kPageSize = 10;
// Pages past this lie beyond any list the store can hold.
constexpr std::size_t kMaxPageDigits = 9;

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

}  // namespace

void addSystemNoticeResource(Router& router) { router.api("GET", "/rest/3.0/notice/", Auth::User, notices); }

}  // namespace bexo::server
