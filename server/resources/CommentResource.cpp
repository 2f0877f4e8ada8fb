// Comments on health-circle posts:
//  - GET /rest/3.0/message/comment/ {circle_id, message_id, pn} → comments 10·pn to 10·pn + 9, oldest
//    first (page 0 is the one the detail replies carry);
//  - POST /rest/3.0/message/comment/ {circle_id, message_id, comment, replier_id} → {"cid"}: "replier_id"
//    "-1" for a plain comment, else a user who has commented on the post (the commenter included).
//    The post's author is told of others' comments, the answered user of others' replies;
//  - DELETE /rest/3.0/message/comment/ {message_id, commenter_id, comment_id}: the comment's author only,
//    whatever "commenter_id" claims; its notices go with it.
// Refusals, nothing changed: 470101 unknown circle, 470102 unknown post, 470103 unknown comment,
// 470106 another user's comment, 470107 an empty comment, 470108 more than 1,000 characters,
// 470109 a "replier_id" that answers nobody, 470113 "pn" not digits. Invalid UTF-8 is stored as U+FFFD.
#include "Posts.h"
#include "Resources.h"
#include "Text.h"

namespace bexo::server {

namespace {


Reply page(Call& call, Context& ctx) {
  const std::string& pn = call.param("pn");
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    auto named = posts::namedPost(db, call);
    if (const auto* refusal = std::get_if<Refusal>(&named)) return *refusal;
    if (pn.empty() || pn.size() > 9 || !isDigits(pn)) return posts::kBadPage;
    std::int64_t size = static_cast<std::int64_t>(posts::kPageSize);
    return posts::comments(db, std::get<std::int64_t>(named), std::stoll(pn) * size, size);
  }));
}

Reply add(Call& call, Context& ctx) {
  const std::string text = validUtf8(call.param("comment"));
  const std::string& replier = call.param("replier_id");
  std::int64_t now = ctx.now();
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    auto named = posts::namedPost(db, call);
    if (const auto* refusal = std::get_if<Refusal>(&named)) return *refusal;
    std::int64_t messageId = std::get<std::int64_t>(named);
    if (text.empty()) return Refusal{status::kEmptyComment, "评论内容不能为空"};
    if (hasControlCharacters(text, true)) return Refusal{status::kBadParameter, "评论内容不能包含控制字符"};
    if (utf8Length(text) > posts::kMaxCommentLength) return Refusal{status::kCommentTooLong, "评论内容不能超过1000字"};
    std::int64_t replyTo = -1;
    if (replier != "-1") {
      auto answered = posts::idParam(call, "replier_id");
      if (!answered ||
          !db.scalar(0, "SELECT COUNT(*) FROM comments WHERE message_id = ? AND user_id = ?", messageId, *answered)) {
        return Refusal{status::kUnknownReplier, "回复的用户不存在"};
      }
      replyTo = *answered;
    }
    db.query("INSERT INTO comments (message_id, user_id, content, time, reply_to) VALUES (?, ?, ?, ?, ?)", messageId,
             call.userId, text, now, replyTo)
        .run();
    std::int64_t commentId = db.lastInsertId();
    std::int64_t author = db.scalar(0, "SELECT user_id FROM messages WHERE id = ?", messageId);
    if (replyTo != -1) {
      posts::addNotice(db, replyTo, messageId, call.userId, posts::NoticeKind::Reply, commentId, now);
    }
    if (replyTo == -1 || author != replyTo) {
      posts::addNotice(db, author, messageId, call.userId, posts::NoticeKind::Comment, commentId, now);
    }
    return nlohmann::json{{"cid", commentId}};
  }),
                       "评论成功");
}

Reply remove(Call& call, Context& ctx) {
  auto messageId = posts::idParam(call, "message_id");
  auto commentId = posts::idParam(call, "comment_id");
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (!messageId || !db.scalar(0, "SELECT COUNT(*) FROM messages WHERE id = ?", *messageId)) {
      return posts::kUnknownPost;
    }
    std::int64_t author =
        commentId ? db.scalar(0, "SELECT user_id FROM comments WHERE id = ? AND message_id = ?", *commentId, *messageId)
                  : 0;
    if (author == 0) return posts::kUnknownComment;
    if (author != call.userId) return Refusal{status::kOthersComment, "只能删除自己的评论"};
    db.query("DELETE FROM comments WHERE id = ?", *commentId).run();
    db.query("DELETE FROM circle_notices WHERE comment_id = ?", *commentId).run();
    return nlohmann::json::object();
  }),
                       "删除成功");
}

}  // namespace

void addCommentResource(Router& router) {
  router.api("GET", "/rest/3.0/message/comment/", Auth::User, page);
  router.api("POST", "/rest/3.0/message/comment/", Auth::User, add);
  router.api("DELETE", "/rest/3.0/message/comment/", Auth::User, remove);
}

}  // namespace bexo::server
