// Health-circle lists:
//  - GET /rest/3.0/message/circle/ → every circle [{cn, tids, image, cinitial, cid, ti}] in order;
//  - GET /rest/3.0/message/ {circle_id[, message_sequence, message_id]} → a page of the circle's feed;
//  - GET /rest/3.0/message/mine/ {circle_id, user_id[, message_sequence, message_id]} → a page of one
//    user's posts in the circle;
//  - GET /rest/3.0/message/circle/mine/ {user_id} → the circles the user has posted in.
// Pages hold ten posts, newest first; the next page holds the posts after the cursor ("mseq" and
// "mid" of the last post received), whether or not that post still exists; an empty page ends.
// Refusals: 470101 unknown circle, 470104 unknown user, 470113 a cursor half missing or not digits.
#include "Posts.h"
#include "Resources.h"

namespace bexo::server {

namespace {

using posts::Cursor;

Reply circles(Call&, Context& ctx) {
  return Reply::ok(ctx.store.transact([&](Db& db) {
    nlohmann::json list = nlohmann::json::array();
    std::vector<std::int64_t> ids;
    auto st = db.query("SELECT id FROM circles ORDER BY position, id");
    while (st.step()) ids.push_back(st.i64(0));
    for (std::int64_t id : ids) list.push_back(posts::circleRecord(db, id));
    return list;
  }));
}

// A feed page of the circle; of one user's posts when `ofUser`.
Reply feed(Call& call, Context& ctx, bool ofUser) {
  auto circleId = posts::idParam(call, "circle_id");
  auto userId = posts::idParam(call, "user_id");
  auto cursor = posts::cursorOf(call);
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (!circleId || !posts::circleExists(db, *circleId)) return posts::kUnknownCircle;
    if (ofUser && (!userId || !posts::userExists(db, *userId))) return posts::kUnknownUser;
    if (const auto* refusal = std::get_if<Refusal>(&cursor)) return *refusal;
    return posts::feedPage(db, *circleId, ofUser ? *userId : 0, std::get<std::optional<Cursor>>(cursor), call.userId);
  }));
}

Reply circlesOfUser(Call& call, Context& ctx) {
  auto userId = posts::idParam(call, "user_id");
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (!userId || !posts::userExists(db, *userId)) return posts::kUnknownUser;
    nlohmann::json list = nlohmann::json::array();
    std::vector<std::int64_t> ids;
    auto st = db.query(
        "SELECT c.id FROM circles c WHERE EXISTS (SELECT 1 FROM messages m WHERE m.circle_id = c.id AND "
        "m.user_id = ?) ORDER BY c.position, c.id",
        *userId);
    while (st.step()) ids.push_back(st.i64(0));
    for (std::int64_t id : ids) list.push_back(posts::circleRecord(db, id));
    return list;
  }));
}

}  // namespace

void addCircleResource(Router& router) {
  router.api("GET", "/rest/3.0/message/circle/", Auth::User, circles);
  router.api("GET", "/rest/3.0/message/circle/mine/", Auth::User, circlesOfUser);
  router.api("GET", "/rest/3.0/message/", Auth::User, [](Call& call, Context& ctx) { return feed(call, ctx, false); });
  router.api("GET", "/rest/3.0/message/mine/", Auth::User,
             [](Call& call, Context& ctx) { return feed(call, ctx, true); });
}

}  // namespace bexo::server
