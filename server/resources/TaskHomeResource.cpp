// The tasks home and the daily sign-in:
//  - GET /rest/3.0/task/user/: {"banners": [{"i","u"}], "tasks": [joined-task records], "sign": sign state};
//  - GET /rest/3.0/user/mine/: the status flags {"info","activity","coin","aio"}: "info" 1 while a
//    system message newer than every one the message list has carried to the user has not reached
//    the user, "aio" the unread reports;
//  - GET /rest/3.0/task/user/device/: the sources bound to the user's tasks [{"did","name","tid"}];
//  - POST /rest/3.0/incentive/signin/: once a China-time day; keeps the run of days and credits
//    its coins, result {"signin_num","coin","signin_day"}; a second one that day answers 450205;
//  - GET /rest/3.0/banner/<id>/: a banner's page (HTML, unsigned).
#include "Accounts.h"
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace bexo::server {

namespace {

Reply userTasks(Call& call, Context& ctx) {
  std::int64_t now = ctx.now();
  nlohmann::json result = ctx.store.transact([&](Db& db) {
    nlohmann::json banners = nlohmann::json::array();
    auto st = db.query("SELECT id, image FROM banners ORDER BY position, id");
    while (st.step()) {
      banners.push_back(
          {{"i", st.text(1)}, {"u", call.origin + "/rest/3.0/banner/" + std::to_string(st.i64(0)) + "/"}});
    }
    return nlohmann::json{{"banners", banners},
                          {"tasks", tasks::joinedTasks(db, call.userId, tasks::chinaDay(now))},
                          {"sign", tasks::signState(db, call.userId, now)}};
  });
  return Reply::ok(result);
}

Reply userStatus(Call& call, Context& ctx) {
  nlohmann::json result = ctx.store.transact([&](Db& db) {
    // The list shows the newest first: once its first page has been seen, the older messages
    // still undelivered wait further down it and are no news that the button should announce.
    std::int64_t undelivered = db.scalar(
        0,
        "SELECT COUNT(*) FROM system_messages m WHERE m.user_id IN (0, ?) AND NOT EXISTS (SELECT 1 FROM "
        "message_deliveries d WHERE d.message_id = m.id AND d.user_id = ?) AND NOT EXISTS (SELECT 1 FROM "
        "system_messages s JOIN message_deliveries d ON d.message_id = s.id AND d.user_id = ? WHERE s.user_id IN "
        "(0, ?) AND (s.time > m.time OR (s.time = m.time AND s.id > m.id)))",
        call.userId, call.userId, call.userId, call.userId);
    return nlohmann::json{
        {"info", undelivered > 0 ? 1 : 0},
        {"activity", db.scalar(0, "SELECT activity FROM user_flags WHERE user_id = ?", call.userId)},
        {"aio", db.scalar(0, "SELECT COUNT(*) FROM aio_reports WHERE user_id = ? AND read = 0", call.userId)},
        {"coin", coinsOf(db, call.userId)}};
  });
  return Reply::ok(result);
}

Reply boundSources(Call& call, Context& ctx) {
  nlohmann::json result = ctx.store.transact([&](Db& db) {
    nlohmann::json list = nlohmann::json::array();
    auto st = db.query(
        "SELECT s.did, s.name, s.task_id FROM task_sources s JOIN user_tasks ut "
        "ON ut.user_id = s.user_id AND ut.task_id = s.task_id WHERE s.user_id = ? ORDER BY ut.position",
        call.userId);
    while (st.step()) list.push_back({{"did", st.i64(0)}, {"name", st.text(1)}, {"tid", st.i64(2)}});
    return list;
  });
  return Reply::ok(result);
}

Reply signIn(Call& call, Context& ctx) {
  std::int64_t now = ctx.now();
  std::string today = tasks::chinaDay(now);
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (db.scalar(0, "SELECT COUNT(*) FROM sign_ins WHERE user_id = ? AND day = ?", call.userId, today)) {
      return Refusal{status::kSignedInToday, "今天已经签到过了"};
    }
    std::int64_t run = 1 + db.scalar(0, "SELECT run FROM sign_ins WHERE user_id = ? AND day = ?", call.userId,
                                     tasks::chinaDay(now - 86400));
    std::int64_t coin = tasks::signInCoin(run);
    db.query("INSERT INTO sign_ins (user_id, day, run, coin, time) VALUES (?, ?, ?, ?, ?)", call.userId, today, run,
             coin, now)
        .run();
    addCoins(db, call.userId, coin, "每日签到奖励", now);
    return nlohmann::json{{"signin_num", run}, {"coin", coin}, {"signin_day", std::stoll(today)}};
  }),
                       "签到成功");
}

Reply bannerPage(Call& call, Context& ctx) {
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT title, content, image FROM banners WHERE id = ?", call.pathId("id"));
    if (!st.step()) return std::nullopt;
    std::string picture;
    if (!st.text(2).empty())
      picture = "<img src=\"" + htmlEscape(st.text(2)) + "\" alt=\"\" style=\"border-radius:8px\">";
    return htmlPage(st.text(0), picture + "<p>" + htmlEscape(st.text(1)) + "</p>");
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

}  // namespace

void addTaskHomeResource(Router& router) {
  router.api("GET", "/rest/3.0/task/user/", Auth::User, userTasks);
  router.api("GET", "/rest/3.0/user/mine/", Auth::User, userStatus);
  router.api("GET", "/rest/3.0/task/user/device/", Auth::User, boundSources);
  router.api("POST", "/rest/3.0/incentive/signin/", Auth::User, signIn);
  router.page("/rest/3.0/banner/{id}/", bannerPage);
}

}  // namespace bexo::server
