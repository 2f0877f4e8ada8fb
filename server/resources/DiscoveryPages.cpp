// The pages of the discovery tab's services and questionnaires (HTML, unsigned; other query fields,
// such as the share fields "title" and "desc", are ignored):
//   /rest/3.0/page/discovery/service/<id>/         a service of a group
//   /rest/3.0/page/discovery/questionnaire/<id>/   a questionnaire of the header
// Titled by the entry's name; every stored text is escaped.
#include "Resources.h"

#include <optional>

namespace bexo::server {

namespace {

Reply entryPage(Call& call, Context& ctx, bool questionnaire) {
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query(
        "SELECT name, description, body, icon FROM discovery_entries WHERE id = ? AND (group_id = 0) = ?",
        call.pathId("id"), questionnaire);
    if (!st.step()) return std::nullopt;
    std::string body = htmlSection(htmlEscape(st.text(1)));
    if (!st.text(2).empty()) body += "<p>" + htmlEscape(st.text(2)) + "</p>";
    return htmlCardsPage(st.text(0), st.text(3), htmlCard(body));
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

}  // namespace

void addDiscoveryPages(Router& router) {
  router.page("/rest/3.0/page/discovery/service/{id}/",
              [](Call& call, Context& ctx) { return entryPage(call, ctx, false); });
  router.page("/rest/3.0/page/discovery/questionnaire/{id}/",
              [](Call& call, Context& ctx) { return entryPage(call, ctx, true); });
}

}  // namespace bexo::server
