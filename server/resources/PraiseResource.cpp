// Praises of health-circle posts:
//  - GET /rest/3.0/message/praise/ {message_id, pn} → praisers 10·pn to 10·pn + 9, newest first
//    [{pern, perp, perid, persex, pt}] (the list asks "0" first, then 1, 2, …);
//  - POST /rest/3.0/message/praise/ {message_id, circle_id} → {"pc","hp"}: praises the post; a second
//    praise changes nothing. The author is told of others' praises;
//  - DELETE /rest/3.0/message/praise/ {message_id, circle_id} → {"pc","hp"}: withdraws it (and its
//    notice); withdrawing what is not there changes nothing.
// Refusals: 470101 unknown circle, 470102 unknown post or one of another circle, 470113 "pn" not digits.
#include "Posts.h"
#include "Resources.h"
#include "Text.h"

namespace bexo::server {

namespace {


Reply page(Call& call, Context& ctx) {
  auto messageId = posts::idParam(call, "message_id");
  const std::string& pn = call.param("pn");
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (!messageId || !db.scalar(0, "SELECT COUNT(*) FROM messages WHERE id = ?", *messageId)) {
      return posts::kUnknownPost;
    }
    if (pn.empty() || pn.size() > 9 || !isDigits(pn)) return posts::kBadPage;
    std::int64_t size = static_cast<std::int64_t>(posts::kPageSize);
    return posts::praisers(db, *messageId, std::stoll(pn) * size, size);
  }));
}

Reply setPraise(Call& call, Context& ctx, bool praised) {
  std::int64_t now = ctx.now();
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    auto named = posts::namedPost(db, call);
    if (const auto* refusal = std::get_if<Refusal>(&named)) return *refusal;
    std::int64_t messageId = std::get<std::int64_t>(named);
    if (praised) {
      db.query("INSERT OR IGNORE INTO praises (message_id, user_id, time) VALUES (?, ?, ?)", messageId, call.userId,
               now)
          .run();
      if (db.changes() == 1) {
        std::int64_t author = db.scalar(0, "SELECT user_id FROM messages WHERE id = ?", messageId);
        posts::addNotice(db, author, messageId, call.userId, posts::NoticeKind::Praise, 0, now);
      }
    } else {
      db.query("DELETE FROM praises WHERE message_id = ? AND user_id = ?", messageId, call.userId).run();
      db.query("DELETE FROM circle_notices WHERE message_id = ? AND actor_id = ? AND kind = ?", messageId, call.userId,
               static_cast<std::int64_t>(posts::NoticeKind::Praise))
          .run();
    }
    return nlohmann::json{{"pc", db.scalar(0, "SELECT COUNT(*) FROM praises WHERE message_id = ?", messageId)},
                          {"hp", praised ? 1 : 0}};
  }),
                       praised ? "点赞成功" : "取消点赞成功");
}

}  // namespace

void addPraiseResource(Router& router) {
  router.api("GET", "/rest/3.0/message/praise/", Auth::User, page);
  router.api("POST", "/rest/3.0/message/praise/", Auth::User,
             [](Call& call, Context& ctx) { return setPraise(call, ctx, true); });
  router.api("DELETE", "/rest/3.0/message/praise/", Auth::User,
             [](Call& call, Context& ctx) { return setPraise(call, ctx, false); });
}

}  // namespace bexo::server
