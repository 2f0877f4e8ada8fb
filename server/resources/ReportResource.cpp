// The all-in-one station's measurement reports, as pages the app opens with "?token=":
//  - GET /rest/3.0/device/aio/report/list/ {token, app_version}: "体检报告", the user's reports
//    newest first, each linking to its page; serving the list marks every report of the user read,
//    so the "aio" count of /rest/3.0/user/mine/ falls to 0;
//  - GET /rest/3.0/device/aio/report/<id>/ {token}: one report of the user (another's is missing).
// An unknown token gets the page asking to sign in again and marks nothing.
#include "Accounts.h"
#include "Resources.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace bexo::server {

namespace {

// The discovery tab's health-report service shows the same picture.
constexpr std::string_view kReportPicture = "/u/discovery/s206.png";

std::string reportDate(std::int64_t epochSeconds) {
  std::string d = chinaTimeDigits(epochSeconds);
  return d.substr(0, 4) + "年" + d.substr(4, 2) + "月" + d.substr(6, 2) + "日 " + d.substr(8, 2) + ":" + d.substr(10, 2);
}

Reply reportList(Call& call, Context& ctx) {
  auto body = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    std::int64_t userId = 0;
    if (lookupToken(db, call.param("token"), userId) != TokenState::Valid) return std::nullopt;
    std::string suffix = htmlEscape("?token=" + percentEncode(call.param("token")));
    std::string items;
    auto st = db.query("SELECT id, station, time, read FROM aio_reports WHERE user_id = ? ORDER BY time DESC, id DESC",
                       userId);
    while (st.step()) {
      items += htmlCard("<p><a href=\"/rest/3.0/device/aio/report/" + std::to_string(st.i64(0)) + "/" + suffix +
                        "\">" + reportDate(st.i64(2)) + " " + htmlEscape(st.text(1)) + "</a>" +
                        (st.i64(3) ? "" : "<b style=\"color:#eb5757\">（新）</b>") + "</p>");
    }
    db.query("UPDATE aio_reports SET read = 1 WHERE user_id = ? AND read = 0", userId).run();
    return items.empty() ? htmlCard("<p>暂无体检报告。在社区健康一体机上测量后，报告会出现在这里。</p>") : items;
  });
  return Reply::html(htmlCardsPage("体检报告", kReportPicture, body ? *body : htmlCard(signInAgainHtml())));
}

Reply report(Call& call, Context& ctx) {
  enum class Outcome { Shown, Missing, SignIn };
  std::string html;
  Outcome outcome = ctx.store.transact([&](Db& db) {
    std::int64_t userId = 0;
    if (lookupToken(db, call.param("token"), userId) != TokenState::Valid) return Outcome::SignIn;
    auto st = db.query("SELECT station, time, items, advice FROM aio_reports WHERE id = ? AND user_id = ?",
                       call.pathId("id"), userId);
    if (!st.step()) return Outcome::Missing;
    std::string body = htmlCard(htmlNote(reportDate(st.i64(1)) + " " + htmlEscape(st.text(0))));
    std::string rows;
    auto items = nlohmann::json::parse(st.text(2), nullptr, false);
    if (items.is_array()) {
      for (const auto& item : items) {
        if (!item.is_array() || item.size() != 2 || !item[0].is_string() || !item[1].is_string()) continue;
        rows += "<li>" + htmlEscape(item[0].get<std::string>()) + "：<b>" + htmlEscape(item[1].get<std::string>()) +
                "</b></li>";
      }
    }
    if (!rows.empty()) body += htmlCard("<ul>" + rows + "</ul>");
    if (!st.text(3).empty()) body += htmlCard("<p>健康建议：" + htmlEscape(st.text(3)) + "</p>");
    html = htmlCardsPage("体检报告", kReportPicture, body);
    return Outcome::Shown;
  });
  if (outcome == Outcome::Missing) return missingPage();
  if (outcome == Outcome::SignIn) return Reply::html(htmlCardsPage("体检报告", kReportPicture, htmlCard(signInAgainHtml())));
  return Reply::html(std::move(html));
}

}  // namespace

void addReportResource(Router& router) {
  router.page("/rest/3.0/device/aio/report/list/", Access::Write, reportList);  // marks them read
  router.page("/rest/3.0/device/aio/report/{id}/", report);
}

}  // namespace bexo::server
