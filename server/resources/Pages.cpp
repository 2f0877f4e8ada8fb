// The server's web pages, opened by the app's web views with "?token=" appended:
//   /rest/3.0/activity/list/         the activity list
//   /rest/3.0/activity/<id>/         one activity
//   /rest/3.0/notice/<id>/           a health-assistant notice (push type 12)
//   /rest/3.0/system/info/<id>/      a system or coin message (push types 14 and 11)
// Every text from the store is HTML-escaped.
#include "Accounts.h"
#include "Resources.h"

#include <optional>

namespace bexo::server {

namespace {

std::string tokenSuffix(const Call& call) {
  const std::string& token = call.param("token");
  return token.empty() ? std::string() : "?token=" + percentEncode(token);
}

std::string paragraphs(std::string_view text) { return "<p>" + htmlEscape(text) + "</p>"; }

Reply activityList(Call& call, Context& ctx) {
  std::string suffix = htmlEscape(tokenSuffix(call));
  std::string items = ctx.store.transact([&](Db& db) {
    std::string html;
    auto st = db.query("SELECT id, title, content, coin FROM activities ORDER BY id DESC");
    while (st.step()) {
      html += "<li><a href=\"/rest/3.0/activity/" + std::to_string(st.i64(0)) + "/" + suffix + "\">" +
              htmlEscape(st.text(1)) + "</a>" + paragraphs(st.text(2));
      if (st.i64(3) > 0) html += "<p>奖励 " + std::to_string(st.i64(3)) + " 金币</p>";
      html += "</li>";
    }
    return html;
  });
  if (items.empty()) return Reply::html(htmlPage("活动列表", "<p>暂无活动</p>"));
  return Reply::html(htmlPage("活动列表", "<ul>" + items + "</ul>"));
}

Reply activity(Call& call, Context& ctx) {
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT title, content, coin FROM activities WHERE id = ?", call.pathId("id"));
    if (!st.step()) return std::nullopt;
    std::string body = paragraphs(st.text(1));
    if (st.i64(2) > 0) body += "<p>奖励 " + std::to_string(st.i64(2)) + " 金币</p>";
    return htmlPage(st.text(0), body);
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

Reply notice(Call& call, Context& ctx) {
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT title, content FROM notices WHERE id = ?", call.pathId("id"));
    if (!st.step()) return std::nullopt;
    return htmlPage(st.text(0), paragraphs(st.text(1)));
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

// A message to one user shows only with that user's token.
Reply systemMessage(Call& call, Context& ctx) {
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT user_id, title, content FROM system_messages WHERE id = ?", call.pathId("id"));
    if (!st.step()) return std::nullopt;
    std::int64_t owner = st.i64(0);
    if (owner != 0) {
      std::int64_t userId = 0;
      if (lookupToken(db, call.param("token"), userId) != TokenState::Valid || userId != owner) return std::nullopt;
    }
    return htmlPage(st.text(1), paragraphs(st.text(2)));
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

}  // namespace

Reply missingPage() { return Reply::html(htmlPage("页面不存在", "<p>页面不存在或已删除。</p>"), 404); }

std::string htmlPage(std::string_view title, std::string_view bodyHtml) {
  std::string t = htmlEscape(title);
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
  html += t;
  html += "</title></head>\n<body><h1>";
  html += t;
  html += "</h1>\n";
  html += bodyHtml;
  html += "\n</body></html>\n";
  return html;
}

void addPages(Router& router) {
  router.page("/rest/3.0/activity/list/", activityList);
  router.page("/rest/3.0/activity/{id}/", activity);
  router.page("/rest/3.0/notice/{id}/", notice);
  router.page("/rest/3.0/system/info/{id}/", systemMessage);
}

}  // namespace bexo::server
