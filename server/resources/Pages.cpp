// The server's web pages, opened by the app's web views with "?token=" appended:
//   /rest/3.0/activity/list/         the activity list
//   /rest/3.0/activity/<id>/         one activity
//   /rest/3.0/notice/<id>/           a health-assistant notice (push type 12)
//   /rest/3.0/system/info/<id>/      a system or coin message (push types 14 and 11)
// Every text from the store is HTML-escaped. Pages are drawn in the app's look (htmlCardsPage).
#include "Accounts.h"
#include "Resources.h"

#include <optional>

namespace bexo::server {

namespace {

// Builds the server's web pages from store rows. Each handler reads inside one store transaction,
// escapes stored text, wraps it in cards and hands them to htmlCardsPage, which draws a coloured
// header holding the title and an optional picture above the cards. A handler that finds no row
// returns an empty optional, and the reply becomes missingPage's 404. addPages binds the four
// paths, with {id} read through pathId.
constexpr std::int64_t kAssistantType = 12;  // the health assistant's messages and their icon

// An empty token yields "" so links carry no bare "?token=". The token is percent-encoded so
// characters such as & or # cannot split the query.
std::string tokenSuffix(const Call& call) {
  const std::string& token = call.param("token");
  return token.empty() ? std::string() : "?token=" + percentEncode(token);
}

// Takes raw store text: escapes all of it and wraps it in a single paragraph.
std::string paragraphs(std::string_view text) { return "<p>" + htmlEscape(text) + "</p>"; }

// The coin is an integer printed with std::to_string, so it needs no escaping. Callers add this
// line only when the coin is above zero.
std::string reward(std::int64_t coin) {
  return "<p style=\"color:#f08a24\"><b>奖励 " + std::to_string(coin) + " 金币</b></p>";
}

// For example, type 12 gives "/u/message/12.png". systemMessage passes the row's own type, so each
// message type gets its own icon.
std::string messageIcon(std::int64_t type) { return "/u/message/" + std::to_string(type) + ".png"; }

Reply activityList(Call& call, Context& ctx) {
  // The suffix goes inside an href attribute, so the already percent-encoded text is HTML-escaped
  // as well.
  std::string suffix = htmlEscape(tokenSuffix(call));
  std::string items = ctx.store.transact([&](Db& db) {
    std::string html;
    auto st = db.query("SELECT id, title, content, coin FROM activities ORDER BY id DESC");
    while (st.step()) {
      // The title is escaped before htmlSection, which inserts its argument as it stands.
      std::string card = htmlSection("<a href=\"/rest/3.0/activity/" + std::to_string(st.i64(0)) + "/" + suffix +
                                     "\">" + htmlEscape(st.text(1)) + "</a>") +
                         paragraphs(st.text(2));
      if (st.i64(3) > 0) card += reward(st.i64(3));
      html += htmlCard(card);
    }
    return html;
  });
  // No rows gives a plain page with a note in place of an empty list of cards.
  if (items.empty()) return Reply::html(htmlPage("活动列表", "<p>暂无活动</p>"));
  return Reply::html(htmlCardsPage("活动列表", "", items));
}

Reply activity(Call& call, Context& ctx) {
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT title, content, coin FROM activities WHERE id = ?", call.pathId("id"));
    if (!st.step()) return std::nullopt;
    std::string body = paragraphs(st.text(1));
    if (st.i64(2) > 0) body += reward(st.i64(2));
    return htmlPage(st.text(0), body);
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

Reply notice(Call& call, Context& ctx) {
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT title, content FROM notices WHERE id = ?", call.pathId("id"));
    if (!st.step()) return std::nullopt;
    return htmlCardsPage(st.text(0), messageIcon(kAssistantType), htmlCard(paragraphs(st.text(1))));
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

// A message to one user shows only with that user's token.
Reply systemMessage(Call& call, Context& ctx) {
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT user_id, title, content, type FROM system_messages WHERE id = ?", call.pathId("id"));
    if (!st.step()) return std::nullopt;
    std::int64_t owner = st.i64(0);
    // Owner 0 marks a message shown to anyone. Otherwise the token must be valid and belong to the
    // owner. A mismatch answers exactly as an unknown id does.
    if (owner != 0) {
      std::int64_t userId = 0;
      if (lookupToken(db, call.param("token"), userId) != TokenState::Valid || userId != owner) return std::nullopt;
    }
    return htmlCardsPage(st.text(1), messageIcon(st.i64(3)), htmlCard(paragraphs(st.text(2))));
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

}  // namespace

// Answers with status 404 and a normal page, so the web view still shows the app's look.
Reply missingPage() { return Reply::html(htmlPage("页面不存在", "<p>页面不存在或已删除。</p>"), 404); }

namespace {

constexpr std::string_view kAccent = "#7c59c4";

}  // namespace

// Inserts innerHtml unescaped; callers must escape any store text first.
std::string htmlCard(std::string_view innerHtml) {
  return "<div style=\"background:#ffffff; border-radius:10px; padding:14px\">" + std::string(innerHtml) + "</div>\n";
}

// As the parameter name says, the text must arrive escaped; nothing here escapes it.
std::string htmlSection(std::string_view escapedText) {
  return "<h3 style=\"color:" + std::string(kAccent) + "\">" + std::string(escapedText) + "</h3>";
}

std::string htmlNote(std::string_view escapedText) {
  return "<p style=\"color:#999999; font-size:13px\">" + std::string(escapedText) + "</p>";
}

// The corner radius is a fifth of the size by integer division: 72 gives 14px.
std::string htmlPicture(std::string_view path, int size, std::string_view alt) {
  std::string n = std::to_string(size);
  return "<img src=\"" + htmlEscape(path) + "\" width=\"" + n + "\" height=\"" + n + "\" alt=\"" + htmlEscape(alt) +
         "\" style=\"border-radius:" + std::to_string(size / 5) + "px\">";
}

std::string htmlCardsPage(std::string_view title, std::string_view picture, std::string_view cardsHtml,
                          std::string_view headerHtml) {
  // Escaped once and used twice, in <title> and in <h1>.
  std::string t = htmlEscape(title);
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
  html += t;
  html += "</title></head>\n<body style=\"background:#f4f1fa; color:#333333\">\n<div style=\"background:";
  html += kAccent;
  html += "; color:#ffffff; border-radius:12px; padding:14px; text-align:center\">";
  // The title first: the web view shows a page's opening heading as its title.
  html += "<h1>";
  html += t;
  html += "</h1>";
  if (!picture.empty()) html += htmlPicture(picture, 72);
  // headerHtml and cardsHtml are inserted raw, after the optional picture.
  html += headerHtml;
  html += "</div>\n";
  html += cardsHtml;
  html += "\n</body></html>\n";
  return html;
}

std::string htmlPage(std::string_view title, std::string_view bodyHtml) {
  return htmlCardsPage(title, "", htmlCard(bodyHtml));
}

void addPages(Router& router) {
  router.page("/rest/3.0/activity/list/", activityList);
  router.page("/rest/3.0/activity/{id}/", activity);
  router.page("/rest/3.0/notice/{id}/", notice);
  router.page("/rest/3.0/system/info/{id}/", systemMessage);
}

}  // namespace bexo::server
