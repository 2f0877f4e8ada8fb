// The page a shared post links to: GET /rest/3.0/message/detail/share/?circle_id=&message_id=
// (unsigned, no token): the poster, the time, the text and the photos, every stored text escaped.
// A post that does not exist (or not in that circle) gets a page saying so, HTTP 404.
#include <optional>

#include "Posts.h"
#include "Resources.h"
#include "Text.h"

namespace bexo::server {

namespace {

// `size` 0: as large as the picture (within the page).
std::string imageTag(std::string_view src, std::string_view alt, std::string_view cls, int size, int radius) {
  std::string tag = "<img class=\"" + std::string(cls) + "\" src=\"" + htmlEscape(src) + "\" alt=\"" + htmlEscape(alt) + "\"";
  if (size > 0) tag += " width=\"" + std::to_string(size) + "\" height=\"" + std::to_string(size) + "\"";
  return tag + " style=\"border-radius:" + std::to_string(radius) + "px\">";
}

Reply share(Call& call, Context& ctx) {
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto named = posts::namedPost(db, call);
    if (std::holds_alternative<Refusal>(named)) return std::nullopt;
    auto post = posts::postRecord(db, std::get<std::int64_t>(named), 0);
    if (!post) return std::nullopt;
    std::string name = (*post)["pn"];
    std::string time = (*post)["pt"];
    std::string body = "<div class=\"poster\" style=\"text-align:center\">" +
                       imageTag((*post)["pp"].get<std::string>() + "!portrait", name, "portrait", 56, 28) +
                       "<span class=\"name\">" + htmlEscape(name) + "</span> <span class=\"time\">" +
                       htmlEscape(time.substr(0, 4) + "-" + time.substr(4, 2) + "-" + time.substr(6, 2) + " " +
                                  time.substr(8, 2) + ":" + time.substr(10, 2)) +
                       "</span></div>\n";
    body += "<p class=\"text\">" + htmlEscape((*post)["m"].get<std::string>()) + "</p>\n";
    std::string images = (*post)["i"];
    if (!images.empty()) {
      body += "<div class=\"photos\">";
      std::size_t from = 0;
      while (from <= images.size()) {
        std::size_t comma = images.find(',', from);
        if (comma == std::string::npos) comma = images.size();
        body += imageTag(images.substr(from, comma - from), "", "photo", 0, 8);
        from = comma + 1;
      }
      body += "</div>\n";
    }
    return htmlCardsPage(name + "的健康动态", "", htmlCard(body));
  });
  if (!page) return Reply::html(htmlPage("动态不存在", "<p>这条动态不存在或已被删除。</p>"), 404);
  return Reply::html(std::move(*page));
}

}  // namespace

void addSharePage(Router& router) { router.page("/rest/3.0/message/detail/share/", share); }

}  // namespace bexo::server
