#pragma once
// A small canned circle world for screen tests: whole reply bodies (envelope included) for the
// circle endpoints, shaped as the server sends them. The signed-in user is kMyUserId ("小明");
// times are digits counted back from fnd::now() (the manual clock in tests) when the reply is
// made.
//
//   server.on("GET", circle_world::kCirclePath, circle_world::circles());
//   server.on("GET", circle_world::kFeedPath, [](auto& r) { return circle_world::feedReply(r); });
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Date.h"
#include "Replies.h"

namespace circle_world {

using json = nlohmann::json;

inline constexpr int64_t kMyUserId = 7;
inline constexpr const char* kMyName = "小明";

inline constexpr const char* kCirclePath = "/rest/3.0/message/circle/";
inline constexpr const char* kFeedPath = "/rest/3.0/message/";
inline constexpr const char* kMinePath = "/rest/3.0/message/mine/";
inline constexpr const char* kDetailPath = "/rest/3.0/message/detail/";
inline constexpr const char* kDetailLessPath = "/rest/3.0/message/detail/less/";
inline constexpr const char* kCommentPath = "/rest/3.0/message/comment/";
inline constexpr const char* kPraisePath = "/rest/3.0/message/praise/";
inline constexpr const char* kRemindPath = "/rest/3.0/message/remind/";
inline constexpr const char* kCircleMinePath = "/rest/3.0/message/circle/mine/";

using replies::ok;
inline json refused(const std::string& msg = "操作失败") { return {{"status", 1}, {"msg", msg}, {"result", nullptr}}; }

// "yyyyMMddHHmm" of `daysAgo` days before now, at hour:minute, in the device zone.
inline std::string digits(int daysAgo, int hour = 9, int minute = 5) {
  const fnd::Date day = fnd::addDays(fnd::startOfDay(fnd::now()), -daysAgo);
  return fnd::formatDate(day + hour * 3600.0 + minute * 60.0, "yyyyMMddHHmm");
}

inline json taskInfo(int tid, const std::string& tn, int tgid, const std::string& tgd) {
  return {{"tid", tid}, {"tn", tn}, {"tgid", tgid}, {"tgd", tgd}};
}

// Four circles, each with task infos.
inline json circleList() {
  return json::array({
      {{"cid", 1}, {"cn", "减肥圈"}, {"tids", "3000,3001"}, {"image", "/circle/1.png"}, {"cinitial", "J"},
       {"ti", json::array({taskInfo(3000, "走路", 1, "每天8000步"), taskInfo(3001, "跑步", 2, "每天3公里")})}},
      {{"cid", 2}, {"cn", "早睡圈"}, {"tids", "1005"}, {"image", "/circle/2.png"}, {"cinitial", "Z"},
       {"ti", json::array({taskInfo(1005, "早睡", 3, "23点前睡觉")})}},
      {{"cid", 3}, {"cn", "饮食圈"}, {"tids", "1003"}, {"image", "/circle/3.png"}, {"cinitial", "Y"},
       {"ti", json::array({taskInfo(1003, "吃三餐", 4, "按时吃三餐")})}},
      {{"cid", 4}, {"cn", "护眼圈"}, {"tids", "1007"}, {"image", "/circle/4.png"}, {"cinitial", "H"},
       {"ti", json::array({taskInfo(1007, "眼保健操", 5, "每天两次")})}},
  });
}
inline json circles() { return ok(circleList()); }

// Photo paths "/photo/<mid>_<k>.jpg" joined by ",".
inline std::string photoPaths(int64_t mid, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) {
    if (k) out += ",";
    out += "/photo/" + std::to_string(mid) + "_" + std::to_string(k) + ".jpg";
  }
  return out;
}

inline json post(int64_t mid, int cid, int64_t pid, const std::string& name, const std::string& text, int photos,
                 json ti = json::array(), int daysAgo = 0) {
  return {{"pp", "/portrait/" + std::to_string(pid) + ".png"},
          {"pn", name},
          {"pt", digits(daysAgo, 8 + static_cast<int>(mid % 12), static_cast<int>(mid % 60))},
          {"pid", pid},
          {"m", text},
          {"cid", cid},
          {"psex", static_cast<int>(pid % 2)},
          {"cc", static_cast<int>(mid % 4)},
          {"mseq", 1000 + mid},
          {"hp", 0},
          {"de", 0},
          {"pc", static_cast<int>(mid % 5)},
          {"i", photoPaths(mid, photos)},
          {"mid", mid},
          {"ti", std::move(ti)}};
}

// The posts of circle `cid`: 23 of them, newest (highest mid) first, so pages of 10 give 10, 10
// and 3, then none. They cover 0, 1, 2, 4 and 9 photos, task tags, emoticons, a mention, a topic
// and a web address, and posts by kMyUserId.
inline std::vector<json> circlePosts(int cid) {
  static const char* const texts[] = {
      "今天走了一万步[微笑]",
      "[点赞][点赞]坚持就是胜利",
      "和@小红 一起打卡 #早睡早起# 看看 www.example.com",
      "",
      "晚饭吃了[苹果]和[香蕉]，很满足",
      "[跑步]三公里完成！",
      "第一次发动态，请多关照",
      "今天好累[困]",
  };
  static const int photoCounts[] = {0, 1, 2, 4, 9, 0, 3, 5};
  std::vector<json> out;
  const int64_t base = cid * 100;
  for (int k = 23; k >= 1; --k) {
    const int64_t mid = base + k;
    const bool mine = k % 5 == 0;
    const int64_t pid = mine ? kMyUserId : 20 + k % 6;
    const std::string name = mine ? kMyName : "用户" + std::to_string(pid);
    json ti = k % 3 == 0 ? json::array({taskInfo(3000, "走路", 1, "每天8000步")}) : json::array();
    std::string text = texts[k % 8];
    int photos = photoCounts[k % 8];
    if (k % 8 == 3) photos = 1;  // photo-only post
    out.push_back(post(mid, cid, pid, name, text, photos, std::move(ti), (23 - k) / 4));
  }
  return out;
}

// Page `page` (from 0) of 10 posts of circle `cid`: a bare result array.
inline json feedPageResult(int cid, int page) {
  const std::vector<json> all = circlePosts(cid);
  json result = json::array();
  for (std::size_t k = static_cast<std::size_t>(page) * 10; k < all.size() && k < static_cast<std::size_t>(page) * 10 + 10;
       ++k)
    result.push_back(all[k]);
  return result;
}
inline json feedPage(int cid, int page) { return ok(feedPageResult(cid, page)); }

// The page after cursor (message_sequence, message_id); no cursor: the first page.
inline json feedAfter(int cid, int64_t mseq, int64_t mid) {
  const std::vector<json> all = circlePosts(cid);
  json result = json::array();
  for (const json& p : all) {
    if (mseq != 0 && !(p["mseq"].get<int64_t>() < mseq || (p["mseq"].get<int64_t>() == mseq && p["mid"].get<int64_t>() < mid)))
      continue;
    if (result.size() == 10) break;
    result.push_back(p);
  }
  return ok(result);
}

// One post with text, emoticons, two photos and a tag, by another user.
inline json messageRecord(int64_t mid = 101, int cid = 1) {
  return post(mid, cid, 21, "用户21", "今天走了一万步[微笑][微笑] 和@小红 #早睡早起#", 2,
              json::array({taskInfo(3000, "走路", 1, "每天8000步")}));
}

inline json comment(int64_t cid, int64_t cerid, const std::string& cern, const std::string& text, int64_t rid = -1,
                    const std::string& rn = "", int daysAgo = 0) {
  return {{"cid", cid},
          {"com", text},
          {"cerid", cerid},
          {"cersex", static_cast<int>(cerid % 2)},
          {"cern", cern},
          {"cerp", "/portrait/" + std::to_string(cerid) + ".png"},
          {"rid", rid},
          {"rn", rn},
          {"ct", digits(daysAgo, 10, static_cast<int>(cid % 60))}};
}

// Comments 10·page … 10·page + 9 of `total` on a post, oldest first: plain ones (rid −1), a reply
// to another commenter and the signed-in user's own.
inline json commentList(int page = 0, int total = 3) {
  json out = json::array();
  for (int k = page * 10; k < total && k < page * 10 + 10; ++k) {
    const int64_t id = 500 + k;
    if (k % 3 == 1)
      out.push_back(comment(id, 22, "用户22", "回复你[握手]", 21, "用户21"));
    else if (k % 3 == 2)
      out.push_back(comment(id, kMyUserId, kMyName, "我的评论 &=#+"));
    else
      out.push_back(comment(id, 21, "用户21", "加油[加油]"));
  }
  return out;
}

inline json praiser(int64_t id, const std::string& name) {
  return {{"pern", name},
          {"perp", "/portrait/" + std::to_string(id) + ".png"},
          {"perid", id},
          {"persex", static_cast<int>(id % 2)},
          {"pt", digits(0, 9, 30)}};
}

// Praisers 10·page … 10·page + 9 of `total`.
inline json praiserList(int page = 0, int total = 3) {
  json out = json::array();
  for (int k = page * 10; k < total && k < page * 10 + 10; ++k) out.push_back(praiser(30 + k, "赞友" + std::to_string(k)));
  return out;
}

// "message/detail/": the post, its first comments and its praisers.
inline json detail(int64_t mid = 101, int cid = 1, int comments = 3, int praisers = 3) {
  return ok({{"message", messageRecord(mid, cid)},
             {"comments", commentList(0, comments)},
             {"praisers", praiserList(0, praisers)}});
}
inline json detailLess(int comments = 3, int praisers = 3) {
  return ok({{"comments", commentList(0, comments)}, {"praisers", praiserList(0, praisers)}});
}
inline json commentPage(int page, int total) { return ok(commentList(page, total)); }
inline json praisePage(int page, int total) { return ok(praiserList(page, total)); }

// Notices for the signed-in user: a comment on a post with text, a praise on a photo-only post.
inline json noticeList() {
  return json::array({
      {{"mid", 105},
       {"mc", "今天走了一万步[微笑]"},
       {"mi", ""},
       {"rt", digits(0, 11, 20)},
       {"rs", "评论了你的动态"},
       {"rerid", 21},
       {"rersex", 1},
       {"rern", "用户21"},
       {"rerp", "/portrait/21.png"}},
      {{"mid", 110},
       {"mc", ""},
       {"mi", "/photo/110_0.jpg"},
       {"rt", digits(1, 20, 45)},
       {"rs", "赞了你的动态"},
       {"rerid", 22},
       {"rersex", 0},
       {"rern", "用户22"},
       {"rerp", "/portrait/22.png"}},
  });
}
inline json notices() { return ok(noticeList()); }

// The circles a user posted in (as on the trends page): typed task infos.
inline json userCircleList() {
  json out = json::array();
  for (const json& c : circleList())
    if (c["cid"] != 4) out.push_back(c);
  return out;
}
inline json userCircles() { return ok(userCircleList()); }

// A user's posts in one circle ("message/mine/"): page `page` of those by `userId`.
inline json userPostsPage(int cid, int64_t userId, int page) {
  json mine = json::array();
  for (const json& p : circlePosts(cid))
    if (p["pid"] == userId) mine.push_back(p);
  json out = json::array();
  for (std::size_t k = static_cast<std::size_t>(page) * 10; k < mine.size() && k < static_cast<std::size_t>(page) * 10 + 10;
       ++k)
    out.push_back(mine[k]);
  return ok(out);
}

}  // namespace circle_world
