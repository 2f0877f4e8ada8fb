// Circle notices: GET /rest/3.0/message/remind/ → the user's notices, newest first,
// [{mid, mc, mi, rt, rs, rerid, rersex, rern, rerp}]: others' praises and comments on the user's posts
// and others' replies to the user's comments. `mc` is the post's text, `mi` its first photo ("" without).
#include "Posts.h"
#include "Resources.h"

namespace bexo::server {

namespace {

Reply notices(Call& call, Context& ctx) {
  return Reply::ok(ctx.store.transact([&](Db& db) {
    nlohmann::json list = nlohmann::json::array();
    auto st = db.query(
        "SELECT n.message_id, m.content, m.images, n.time, n.kind, n.actor_id, u.sex, u.user_name, u.portrait "
        "FROM circle_notices n JOIN messages m ON m.id = n.message_id JOIN users u ON u.id = n.actor_id "
        "WHERE n.user_id = ? ORDER BY n.time DESC, n.id DESC",
        call.userId);
    while (st.step()) {
      std::string images = st.text(2);
      list.push_back({{"mid", st.i64(0)},
                      {"mc", st.text(1)},
                      {"mi", images.substr(0, images.find(','))},
                      {"rt", posts::minuteDigits(st.i64(3))},
                      {"rs", std::string(posts::noticeText(static_cast<posts::NoticeKind>(st.i64(4))))},
                      {"rerid", st.i64(5)},
                      {"rersex", std::atoi(st.text(6).c_str())},
                      {"rern", st.text(7)},
                      {"rerp", st.text(8)}});
    }
    return list;
  }));
}

}  // namespace

void addNoticeResource(Router& router) { router.api("GET", "/rest/3.0/message/remind/", Auth::User, notices); }

}  // namespace bexo::server
