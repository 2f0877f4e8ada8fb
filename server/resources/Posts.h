// What the health-circle resources share: id parameters, the records of circles, posts,
// comments and praisers as the app maps them, and the circle notices. Refusals are in Status.h.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Db.h"
#include "Router.h"
#include "Status.h"
#include "Tasks.h"

namespace bexo::server::posts {

inline constexpr std::size_t kPageSize = 10;
inline constexpr std::size_t kMaxPostLength = 2000;     // characters
inline constexpr std::size_t kMaxCommentLength = 1000;  // characters
inline constexpr std::size_t kMaxPhotos = 9;
// A post's task records: at most 20 (a circle has a handful of tasks), each task's name of at most 32
// characters and its target's text of at most 64 (the catalogue's longest are a third of that).
inline constexpr std::size_t kMaxTaskRecords = 20;
inline constexpr std::size_t kMaxTaskNameLength = 32;
inline constexpr std::size_t kMaxTargetTextLength = 64;
inline constexpr std::int64_t kMaxRecordId = 999'999'999;
inline constexpr std::int64_t kDailyPostCoin = 5;

enum class NoticeKind { Praise = 1, Comment = 2, Reply = 3 };

inline const Refusal kUnknownCircle{status::kUnknownCircle, "圈子不存在"};
inline const Refusal kUnknownPost{status::kUnknownPost, "动态不存在"};
inline const Refusal kUnknownComment{status::kUnknownComment, "评论不存在"};
inline const Refusal kUnknownUser{status::kUnknownUser, "用户不存在"};
inline const Refusal kBadPage{status::kBadPage, "分页参数错误"};

// A parameter holding an id: one to eighteen digits; none otherwise.
std::optional<std::int64_t> idParam(const Call& call, const std::string& key);

// The post named by "circle_id" and "message_id", or the refusal: unknown circle, unknown post or a
// post of another circle.
std::variant<Refusal, std::int64_t> namedPost(Db& db, const Call& call);

// "yyyyMMddHHmm" of the moment in China time.
std::string minuteDigits(std::int64_t epochSeconds);

bool circleExists(Db& db, std::int64_t circleId);
bool userExists(Db& db, std::int64_t userId);

// The circle record {cn, tids, image, cinitial, cid, ti}: `tids` and `ti` are the circle's tasks,
// each with its default target.
nlohmann::json circleRecord(Db& db, std::int64_t circleId);

// The post record of message `id` as `viewer` sees it (`hp` is the viewer's praise), or none.
std::optional<nlohmann::json> postRecord(Db& db, std::int64_t id, std::int64_t viewer);

// Posts of a circle (of one user when `userId` is not 0), newest first by (time, id), `kPageSize` a
// page; with a cursor the posts after it, whether or not the cursor's post still exists.
struct Cursor {
  std::int64_t sequence = 0;
  std::int64_t messageId = 0;
};
nlohmann::json feedPage(Db& db, std::int64_t circleId, std::int64_t userId, const std::optional<Cursor>& after,
                        std::int64_t viewer);

// The feed cursor of a request: none for a first page; a refusal when only one half is given or
// either is not digits.
std::variant<Refusal, std::optional<Cursor>> cursorOf(const Call& call);

// Comments of a post, oldest first, `count` from `offset`.
nlohmann::json comments(Db& db, std::int64_t messageId, std::int64_t offset, std::int64_t count);

// Praisers of a post, newest first; every one when `count` is negative.
nlohmann::json praisers(Db& db, std::int64_t messageId, std::int64_t offset, std::int64_t count);

// A notice for `owner` about `actor`'s action on the post; none when the owner is the actor.
void addNotice(Db& db, std::int64_t owner, std::int64_t messageId, std::int64_t actor, NoticeKind kind,
               std::int64_t commentId, std::int64_t now);

// The short text a notice shows for its kind.
std::string_view noticeText(NoticeKind kind);

}  // namespace bexo::server::posts
