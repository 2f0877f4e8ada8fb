/*
 * Fills the database with a demo world in one store transaction: pictures, the demo user and a
 * friend, circle and notice rows, the task library, habit labels, the demo user's joined tasks
 * with weeks of day records, and opponent users. Almost every write is INSERT OR IGNORE or sits
 * behind a "does the user have any yet" count, so seeding again on restart keeps what users
 * changed. The month-dependent banners and the tip notice are rewritten on each run. Task, target
 * and group ids come from fixed arithmetic on the catalogue's order, so the records, reminders and
 * labels refer to targets by row index.
 */
#include "Seed.h"

#include "Accounts.h"
#include "Images.h"
#include "Season.h"
#include "resources/Tasks.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bexo::server::seed {

namespace {

// One seeded account; registerTime uses the same digit form chinaTimeDigits produces, e.g.
// "20160101080000".
struct Profile {
  std::string_view phone;
  std::string_view name;
  std::string_view sex;
  std::string_view birthday;
  std::string_view height;
  std::string_view weight;
  std::string_view portrait;
  std::int64_t coin;
  std::string_view registerTime;
  std::string_view inviteCode;
};

// Creates the user when the phone is unknown; otherwise only fills profile fields
// that are still empty, so coins and edits survive a restart with the seed.
std::int64_t ensureUser(Db& db, const Profile& p, std::int64_t now) {
  // scalar falls back to 0 when no row matches, so 0 means the phone is unknown.
  std::int64_t id = db.scalar(0, "SELECT id FROM users WHERE phone = ?", p.phone);
  if (id == 0) {
    id = insertUser(db, now);
    db.query("UPDATE users SET phone = ?, register_time = ? WHERE id = ?", p.phone, p.registerTime, id).run();
    // The seeded invite code is set only when no other user holds it; otherwise the new user keeps
    // whatever insertUser gave it.
    if (!db.scalar(0, "SELECT COUNT(*) FROM users WHERE invite_code = ?", p.inviteCode)) {
      db.query("UPDATE users SET invite_code = ? WHERE id = ?", p.inviteCode, id).run();
    }
    // Registration coins are granted only when the user is created, never on later seedings.
    addCoins(db, id, p.coin, "注册奖励", now);
  }
  // Runs for new and existing users alike; '-1' marks an unset sex and '' an unset text field, and
  // only those are filled.
  db.query(
      "UPDATE users SET user_name = CASE WHEN user_name = '' THEN ? ELSE user_name END, "
      "sex = CASE WHEN sex = '-1' THEN ? ELSE sex END, "
      "birthday = CASE WHEN birthday = '' THEN ? ELSE birthday END, "
      "height = CASE WHEN height = '' THEN ? ELSE height END, "
      "weight = CASE WHEN weight = '' THEN ? ELSE weight END, "
      "portrait = CASE WHEN portrait = '' THEN ? ELSE portrait END WHERE id = ?",
      p.name, p.sex, p.birthday, p.height, p.weight, p.portrait, id)
      .run();
  return id;
}


// The demo user's walking target: its row among walking's targets below.
constexpr int kDemoWalkingTarget = 4;
// The target type of habits no check-in panel fits: their page shows no panel.
constexpr std::int64_t kNoPanelType = 1010;

// One target row of a task; its position in the task's targets vector becomes its id through
// targetIdOf.
struct TargetSeed {
  int group;  // index into the task's group names
  // The check-in panel type of the target; kNoPanelType means no panel.
  std::int64_t typeId;
  std::string_view desc;
  // A count, or an hour as HHMM for the sleep tasks (e.g. "2300").
  std::string_view value;
  std::string_view unit;
  // Coins the target rewards; the seeded claims below reuse these amounts (walking row 4 gives 3,
  // riding row 0 gives 10).
  std::int64_t coin;
  std::string_view time;
  // Seven characters of '0' or '1', one per weekday.
  std::string_view days;
};

// Reordering targets or groups changes their ids, which breaks the references by row index in
// kDemoWalkingTarget, the demo records and the habit labels.
struct TaskSeed {
  std::int64_t id;
  std::int64_t typeId;  // library section
  std::string_view name;
  std::string_view remindMsg;
  bool isNew;
  std::vector<std::string_view> groups;
  std::vector<TargetSeed> targets;
};

// Target ids are the task id times 100 plus the row; group ids the task id times 10 plus the group.
std::int64_t targetIdOf(std::int64_t taskId, int row) { return taskId * 100 + row + 1; }
// E.g. targetIdOf(3000, 4) = 300005 and groupIdOf(3000, 1) = 30002; ids stay unique while a task
// has at most 100 target rows and 10 groups.
std::int64_t groupIdOf(std::int64_t taskId, int group) { return taskId * 10 + group + 1; }

// Built once on first call. The vector order, not the ids, sets each task's library position and
// the order the opponents join tasks in (3002 comes before 3001).
const std::vector<TaskSeed>& catalogue() {
  static const std::vector<TaskSeed> tasks = {
      {3000, 101, "健走", "该去走走了，今天的步数达标了吗？", false, {"日常步数", "挑战步数"},
       {{0, 1001, "每天走6000步", "6000", "步", 5, "21:00", "1111111"},
        {0, 1001, "每天走8000步", "8000", "步", 8, "21:00", "1111111"},
        {1, 1001, "每天走10000步", "10000", "步", 10, "20:00", "1111111"},
        {1, 1001, "每天走15000步", "15000", "步", 15, "20:00", "1111111"},
        // The demo user's: the phone's simulated day never walks less, so yesterday stays met
        // whatever the app re-sends for it.
        {0, 1001, "每天走2000步", "2000", "步", 3, "21:00", "1111111"}}},
      {3002, 101, "爬楼梯", "少坐电梯，爬几层楼吧。", true, {"楼层"},
       {{0, 1002, "每天爬10层楼", "10", "层", 5, "18:00", "1111100"},
        {0, 1002, "每天爬20层楼", "20", "层", 10, "18:00", "1111100"}}},
      {3001, 102, "跑步", "换上跑鞋，出发跑步吧！", false, {"跑步时长"},
       {{0, 1002, "每天跑步20分钟", "20", "分钟", 8, "07:00", "1010100"},
        {0, 1002, "每天跑步40分钟", "40", "分钟", 15, "07:00", "1010100"}}},
      {3004, 102, "骑行", "天气不错，骑车出去转转吧。", false, {"每周骑行"},
       {{0, 1002, "每周骑行60分钟", "60", "分钟", 10, "09:00", "0000011"},
        {0, 1002, "每周骑行120分钟", "120", "分钟", 20, "09:00", "0000011"}}},
      {3003, 102, "跳绳", "跳绳时间到，活动一下吧。", true, {"跳绳次数"},
       {{0, 1002, "每天跳绳500次", "500", "次", 6, "19:30", "1111111"}}},
      {3005, 201, "吃好三餐", "按时吃饭，记得打卡哦。", false, {"三餐"},
       {{0, 1003, "按时吃三餐", "3", "次", 6, "12:00", "1111111"},
        {0, 1003, "三餐七分饱", "3", "次", 8, "12:00", "1111111"}}},
      {3006, 202, "吃水果", "今天吃水果了吗？", true, {"水果"},
       {{0, 1004, "每天吃一份水果", "1", "次", 3, "15:00", "1111111"}}},
      {3007, 202, "多喝水", "喝杯水吧，保持水分充足。", false, {"喝水杯数", "喝水时段"},
       {{0, kNoPanelType, "每天喝8杯水", "8", "杯", 5, "10:00", "1111111"},
        {0, kNoPanelType, "每天喝6杯水", "6", "杯", 4, "10:00", "1111111"},
        {1, kNoPanelType, "晨起一杯温水", "1", "杯", 2, "07:30", "1111111"}}},
      {3009, 301, "早睡早起", "快到睡觉时间了，放下手机吧。", true, {"早睡", "早起"},
       {{0, 1006, "23点前入睡", "2300", "次", 5, "22:30", "1111111"},
        {0, 1006, "22点前入睡", "2200", "次", 8, "21:30", "1111111"},
        {1, 1006, "7点前起床", "0700", "次", 5, "06:50", "1111100"}}},
      {3010, 301, "按时睡觉", "该准备睡觉了，今天也要按时入睡哦。", false, {"入睡时间", "早睡挑战"},
       {{0, 1005, "23点前上床睡觉", "2300", "次", 5, "22:30", "1111111"},
        {0, 1005, "22点半前上床睡觉", "2230", "次", 6, "22:00", "1111111"},
        {1, 1005, "22点前上床睡觉", "2200", "次", 8, "21:30", "1111111"}}},
      {3008, 302, "眼保健操", "眼睛累了，做一遍眼保健操吧。", false, {"眼保健操"},
       {{0, 1008, "每天做2次眼保健操", "2", "次", 4, "10:30", "1111100"},
        {0, 1008, "每天做3次眼保健操", "3", "次", 6, "10:30", "1111100"}}},
      {3011, 302, "远眺护眼", "看看远处，让眼睛休息一下。", false, {"远眺"},
       {{0, kNoPanelType, "每天远眺3次", "3", "次", 3, "15:30", "1111111"}}},
      {3012, 303, "冥想", "静下心来，冥想五分钟。", true, {"冥想时长"},
       {{0, kNoPanelType, "每天冥想5分钟", "5", "分钟", 3, "21:30", "1111111"},
        {0, kNoPanelType, "每天冥想10分钟", "10", "分钟", 5, "21:30", "1111111"}}},
      {3013, 303, "拉伸放松", "坐久了，起来拉伸一下。", false, {"拉伸"},
       {{0, 1009, "每天拉伸3次", "3", "次", 4, "16:00", "1111100"}}},
      {3014, 303, "深呼吸", "做几次深呼吸，放松一下。", false, {"呼吸"},
       {{0, kNoPanelType, "每天深呼吸3组", "3", "组", 2, "14:00", "1111111"}}},
      // The check-in panels' tasks: sleep and staying up name their hour in the value, the others a count.
      {3015, 202, "水果早晚餐", "上午下午各吃一份水果吧。", false, {"水果"},
       {{0, 1004, "上午下午各吃一次水果", "2", "次", 5, "10:00", "1111111"}}},
      {3016, 301, "23点前睡觉", "快23点了，准备睡觉吧。", false, {"入睡时间"},
       {{0, 1005, "每晚23点前入睡", "2300", "点", 5, "22:00", "1111111"}}},
      {3017, 301, "不熬夜", "别熬夜了，0点前睡觉吧。", false, {"熬夜"},
       {{0, 1006, "0点前入睡不熬夜", "0000", "点", 6, "23:00", "1111111"}}},
      {3018, 202, "少吃零食", "管住嘴，今天不吃零食。", false, {"零食"},
       {{0, 1007, "今天不吃零食", "1", "次", 4, "15:00", "1111111"}}},
      {3019, 303, "护脊操", "坐久了，起来做一遍护脊操。", false, {"护脊操"},
       {{0, 1009, "每天做3次护脊操", "3", "次", 6, "10:00", "1111100"}}},
  };
  return tasks;
}

// The library: three groups, seven types, the tasks above.
void seedCatalogue(Db& db, std::int64_t now) {
  const struct {
    std::int64_t id;
    std::string_view name;
  } groups[] = {{1, "运动健身"}, {2, "饮食营养"}, {3, "作息养生"}};
  // Positions follow array order; an existing row is left as it is, so renaming here does not
  // reach a database already seeded.
  for (std::size_t i = 0; i < std::size(groups); ++i) {
    db.query("INSERT OR IGNORE INTO task_groups (id, name, position) VALUES (?, ?, ?)", groups[i].id, groups[i].name,
             static_cast<std::int64_t>(i))
        .run();
  }
  const struct {
    std::int64_t id;
    std::int64_t group;
    std::string_view name;
  } types[] = {{101, 1, "步行"}, {102, 1, "跑步与骑行"}, {201, 2, "一日三餐"}, {202, 2, "水果与饮水"},
               {301, 3, "睡眠"}, {302, 3, "护眼"},       {303, 3, "放松"}};
  for (std::size_t i = 0; i < std::size(types); ++i) {
    db.query("INSERT OR IGNORE INTO task_types (id, group_id, name, position) VALUES (?, ?, ?, ?)", types[i].id,
             types[i].group, types[i].name, static_cast<std::int64_t>(i))
        .run();
  }
  // One running position across all tasks, in catalogue order.
  std::int64_t position = 0;
  for (const TaskSeed& t : catalogue()) {
    std::string icon = "/u/task/" + std::to_string(t.id) + ".png";
    // Throws when the task's icon has not been drawn, which aborts the whole seed.
    ensureImage(db, icon, now);
    // Only walking (3000) belongs to the circle, and every task's default target is its row 0.
    db.query(
        "INSERT OR IGNORE INTO tasks (id, type_id, name, icon, remind_msg, circle_id, is_new, position, "
        "default_target) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        t.id, t.typeId, t.name, icon, t.remindMsg, t.id == 3000 ? kCircleId : 0, t.isNew, position++,
        targetIdOf(t.id, 0))
        .run();
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
      db.query("INSERT OR IGNORE INTO target_groups (id, task_id, name, position) VALUES (?, ?, ?, ?)",
               groupIdOf(t.id, static_cast<int>(g)), t.id, t.groups[g], static_cast<std::int64_t>(g))
          .run();
    }
    for (std::size_t r = 0; r < t.targets.size(); ++r) {
      // The name g refers to the target here, not a group; its group field picks the group id.
      const TargetSeed& g = t.targets[r];
      db.query(
          "INSERT OR IGNORE INTO targets (id, task_id, group_id, type_id, description, value, unit, coin, "
          "remind_time, days, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          targetIdOf(t.id, static_cast<int>(r)), t.id, groupIdOf(t.id, g.group), g.typeId, g.desc, g.value, g.unit,
          g.coin, g.time, g.days, static_cast<std::int64_t>(r))
          .run();
    }
  }
}

// A spread of values for day `i` back from today: the same on every seeding.
std::int64_t spread(std::int64_t i, std::int64_t low, std::int64_t high) {
  // Deterministic, so reseeding reproduces the same days: spread(2, 3000, 13000) = 3000 + (15838 +
  // 104729) % 10001 = 3000 + 555 = 3555.
  return low + (i * 7919 + 104729) % (high - low + 1);
}

// The demo user's day records: walking a record each day since registration with yesterday met and
// unclaimed (older met days claimed), running a partner app's minutes up to today, riding the same
// app's minutes a week, meals photographed (all three yesterday), eye exercises and sleep check-ins.
void seedDemoRecords(Db& db, std::int64_t userId, std::int64_t now) {
  // Stores seeded before walking's days took the demo user's own target hold them under another
  // one the user never chose, which a re-sent count keeps: they get the user's.
  const std::int64_t formerlySeeded = targetIdOf(3000, 1);
  // Runs on every seeding, before the early return: days stored under target row 1 (300002) move
  // to the demo target 300005 unless the user has chosen row 1 as current or next target.
  db.query(
        "UPDATE task_days SET target_id = ? WHERE user_id = ? AND task_id = 3000 AND target_id = ? AND NOT EXISTS "
        "(SELECT 1 FROM user_tasks WHERE user_id = ? AND task_id = 3000 AND ? IN (target_id, next_target_id))",
        targetIdOf(3000, kDemoWalkingTarget), userId, formerlySeeded, userId, formerlySeeded)
      .run();
  // Any day record for the user means the records were seeded before, so none are added again.
  if (db.scalar(0, "SELECT COUNT(*) FROM task_days WHERE user_id = ?", userId)) return;
  // i = 0 is today's China day key, 1 yesterday, and so on.
  auto day = [&](std::int64_t i) { return tasks::chinaDay(now - i * 86400); };
  // d and c are derived from dv: yesterday's 9826 steps give d = 6.8782 and c = 393.04.
  auto record = [&](std::int64_t task, const std::string& key, int row, std::int64_t dv, double d, double c) {
    db.query("INSERT OR IGNORE INTO task_days (user_id, task_id, day, target_id, dv, d, c) VALUES (?, ?, ?, ?, ?, ?, ?)",
             userId, task, key, targetIdOf(task, row), dv, d, c)
        .run();
  };
  // A claim row marks that day's reward as taken.
  auto claim = [&](std::int64_t task, const std::string& key, std::int64_t coin) {
    db.query("INSERT OR IGNORE INTO coin_claims (user_id, task_id, day, coin, time) VALUES (?, ?, ?, ?, ?)", userId,
             task, key, coin, now)
        .run();
  };
  for (std::int64_t i = 1; i <= kDemoRegisteredDaysAgo; ++i) {
    // spread's lowest value, 3000, is above the demo target of 2000, so every seeded walking day
    // is met.
    std::int64_t steps = i == 1 ? 9826 : spread(i, 3000, 13000);
    record(3000, day(i), kDemoWalkingTarget, steps, steps * 0.0007, steps * 0.04);
    // Yesterday has no claim, leaving one reward for the user to collect.
    if (i > 1) claim(3000, day(i), 3);
  }
  // Running includes today (i = 0): 26 minutes against the 20-minute target.
  for (std::int64_t i = 0; i < 30; ++i) {
    std::int64_t minutes = i == 0 ? 26 : spread(i, 8, 45);
    db.query(
          "INSERT OR IGNORE INTO device_days (user_id, task_id, did, day, target_id, dv, d, c) "
          "VALUES (?, 3001, ?, ?, ?, ?, ?, ?)",
          userId, kRunningAppInUse, day(i), targetIdOf(3001, 0), minutes, minutes * 0.16, minutes * 11.5)
        .run();
  }
  // Riding comes from the same partner app: a task without a source has no figures to show.
  for (std::int64_t week = 0; week * 7 < kDemoRegisteredDaysAgo; ++week) {
    // Last week is fixed at 95 minutes, over the 60-minute target, and is left unclaimed.
    std::int64_t minutes = week == 1 ? 95 : spread(week, 20, 150);
    db.query(
          "INSERT OR IGNORE INTO device_days (user_id, task_id, did, day, target_id, dv, d, c) "
          "VALUES (?, 3004, ?, ?, ?, ?, ?, ?)",
          userId, kRunningAppInUse, tasks::chinaMonday(now - week * 7 * 86400), targetIdOf(3004, 0), minutes,
          minutes * 0.3, minutes * 8.0)
        .run();
    // Only weeks before last are claimed, and only those reaching row 0's 60 minutes, with that
    // row's 10 coins.
    if (week > 1 && minutes >= 60) claim(3004, tasks::chinaMonday(now - week * 7 * 86400), 10);
  }
  for (std::int64_t i = 1; i <= 30; ++i) {
    // Breakfast is skipped every third day and dinner every fourth, except yesterday: i = 12 gives
    // 0 + 1 + 0 = 1 meal, i = 4 gives 1 + 1 + 0 = 2.
    std::int64_t f = i == 1 || i % 3 != 0, s = 1, dinner = i == 1 || i % 4 != 0;
    db.query(
          "INSERT OR IGNORE INTO task_days (user_id, task_id, day, target_id, dv, f, s, dinner) "
          "VALUES (?, 3005, ?, ?, ?, ?, ?, ?)",
          userId, day(i), targetIdOf(3005, 0), f + s + dinner, f, s, dinner)
        .run();
  }
  // 0 to 2 eye exercises a day for two weeks, so only some days reach the target of 2.
  for (std::int64_t i = 1; i <= 14; ++i) record(3008, day(i), 0, spread(i, 0, 2), 0, 0);
  // Skipping days 3, 8, 13 and 18 leaves 16 of 20 days, matching the 16 target days joined for
  // task 3010.
  for (std::int64_t i = 1; i <= 20; ++i) {
    if (i % 5 != 3) record(3010, day(i), 0, 1, 0, 0);
  }
}

// The demo user's check-in panel tasks beside meals (3005) and eye exercises (3008): fruit twice a
// day, sleep by 23:00 on the sleep band, no staying up past midnight, snacks and spine exercises three
// a day, each with weeks of varied days before today and today not done. Added while the user has
// none of them, joined or recorded.
void seedDemoPanelTasks(Db& db, std::int64_t userId, std::int64_t now) {
  // Any join, day record or band night on these tasks means they were seeded before or the user
  // has touched them.
  if (db.scalar(0, "SELECT COUNT(*) FROM user_tasks WHERE user_id = ? AND task_id BETWEEN 3015 AND 3019", userId) ||
      db.scalar(0, "SELECT COUNT(*) FROM task_days WHERE user_id = ? AND task_id BETWEEN 3015 AND 3019", userId) ||
      db.scalar(0, "SELECT COUNT(*) FROM device_days WHERE user_id = ? AND task_id = 3016", userId)) {
    return;
  }
  // lastDays sets how far back the task was joined, targetDays the met days credited to it.
  const struct {
    std::int64_t task, coin, lastDays, targetDays;
  } joined[] = {{3015, 22, 35, 21}, {3016, 33, 28, 12}, {3017, 14, 21, 15}, {3018, 40, 33, 22}, {3019, 27, 18, 9}};
  // seedDemoTasks has already joined its tasks, so these follow them in position order.
  std::int64_t position = db.scalar(0, "SELECT MAX(position) FROM user_tasks WHERE user_id = ?", userId);
  for (const auto& j : joined) {
    db.query(
          "INSERT INTO user_tasks (user_id, task_id, target_id, joined_day, last_days, target_days, coin, position) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          userId, j.task, targetIdOf(j.task, 0), tasks::chinaDay(now - j.lastDays * 86400), j.lastDays, j.targetDays,
          j.coin, ++position)
        .run();
  }
  // The sleep band becomes 3016's data source; its name is copied from the devices row if one
  // exists.
  db.query(
        "INSERT OR IGNORE INTO task_sources (user_id, task_id, did, name) "
        "VALUES (?, 3016, ?, (SELECT name FROM devices WHERE id = ?))",
        userId, kSleepBand, kSleepBand)
      .run();
  auto day = [&](std::int64_t i) { return tasks::chinaDay(now - i * 86400); };
  auto record = [&](std::int64_t task, std::int64_t i, std::int64_t dv) {
    // A zero value writes no row, so that day reads as not done.
    if (dv == 0) return;
    db.query("INSERT OR IGNORE INTO task_days (user_id, task_id, day, target_id, dv) VALUES (?, ?, ?, ?, ?)", userId,
             task, day(i), targetIdOf(task, 0), dv)
        .run();
  };
  // The band's bedtimes (HHMM): some before 23:00, some after, some past midnight.
  const std::int64_t bedtimes[] = {2330, 45, 2245, 2250, 2310, 2215, 130, 2255, 2240};
  // Starts at 1, so today never gets a record.
  for (std::int64_t i = 1; i <= 35; ++i) {
    // 0 to 3 photos against a target of 2.
    record(3015, i, spread(i, 0, 3));  // three photos on some days: more than the target
    // The bool becomes 0 or 1: days 1, 5, 9, … get nothing, yesterday included.
    record(3017, i, i % 4 != 1);
    // Days 2, 5, 8, … are missed.
    record(3018, i, i % 3 != 2);
    // The +5 offset gives spine exercises a pattern different from fruit.
    record(3019, i, spread(i + 5, 0, 3));
    // 28 days of band nights, matching 3016's 28 joined days; i = 1 picks bedtimes[1] = 45, i = 9
    // wraps to 2330.
    if (i <= 28) {
      db.query(
            "INSERT OR IGNORE INTO device_days (user_id, task_id, did, day, target_id, dv) "
            "VALUES (?, 3016, ?, ?, ?, ?)",
            userId, kSleepBand, day(i), targetIdOf(3016, 0), bedtimes[i % std::size(bedtimes)])
          .run();
    }
    // Days 29 to 35 are filled with a plain 1 instead.
    if (i > 28) record(3016, i, 1);  // phone check-ins before the band was chosen
  }
}

// The demo world's other users, the PK's opponents: each has joined every task, with met days on the
// check-in panels' tasks and today's value on the others (riding: this week's). Joined only while the
// user has no task.
void seedOpponents(Db& db, std::int64_t friendId, std::int64_t now) {
  const struct {
    std::string_view phone, name, sex, portrait;
  } others[] = {
      {"13800000002", "早睡的阿杰", "1", "/u/demo/user2.png"},
      {"13800000003", "水果控小美", "0", "/u/demo/user3.png"},
      {"13800000004", "健身达人老周", "1", "/u/demo/user4.png"},
      {"13800000005", "护眼小能手", "0", "/u/demo/user5.png"},
      {"13800000006", "骑行的阿伟", "1", "/u/demo/user6.png"},
      {"13800000007", "自律的晴天", "0", "/u/demo/user7.png"},
  };
  // The friend is handled like the six others, so everyone here gets every task.
  std::vector<std::int64_t> ids = {friendId};
  for (std::size_t n = 0; n < std::size(others); ++n) {
    const auto& o = others[n];
    ensureImage(db, o.portrait, now);
    // Invite codes come out as "BEXO70" to "BEXO75".
    ids.push_back(ensureUser(db,
                             {o.phone, o.name, o.sex, "19930101", "170", "60", o.portrait, 50,
                              "20160101080000", "BEXO7" + std::to_string(n)},
                             now));
  }
  for (std::size_t n = 0; n < ids.size(); ++n) {
    std::int64_t id = ids[n];
    // Any joined task means this user was seeded before or has chosen tasks, so the user is left
    // alone.
    if (db.scalar(0, "SELECT COUNT(*) FROM user_tasks WHERE user_id = ?", id)) continue;
    std::int64_t position = 0;
    for (const TaskSeed& t : catalogue()) {
      // Mixing user index and task id gives each pair its own values: user 1 on walking uses salt
      // 3031.
      const std::int64_t salt = static_cast<std::int64_t>(n) * 31 + t.id;
      // All joined 60 days ago on target row 0, with 1 to 40 met days.
      db.query(
            "INSERT INTO user_tasks (user_id, task_id, target_id, joined_day, last_days, target_days, coin, position) "
            "VALUES (?, ?, ?, ?, 60, ?, 0, ?)",
            id, t.id, targetIdOf(t.id, 0), tasks::chinaDay(now - 60 * 86400), spread(salt, 1, 40), ++position)
          .run();
      // Tasks whose first target is a panel type get no day row here.
      if (tasks::isPanelType(t.targets[0].typeId)) continue;
      // Walking uses a step range; other tasks 3 to 90.
      std::int64_t dv = t.id == 3000 ? spread(salt, 1500, 16000) : spread(salt, 3, 90);
      // Riding is kept per week under the Monday's key, as the demo user's riding records are.
      std::string key = t.id == tasks::kRidingTask ? tasks::chinaMonday(now) : tasks::chinaDay(now);
      db.query("INSERT OR IGNORE INTO task_days (user_id, task_id, day, target_id, dv) VALUES (?, ?, ?, ?, ?)", id,
               t.id, key, targetIdOf(t.id, 0), dv)
          .run();
    }
  }
}

// Six habit labels of the first-run picker, each suggesting two to four tasks with a target.
void seedHabitLabels(Db& db) {
  // Targets are named by task and row: label 1's first entry, targetIdOf(3000, 1), is the
  // 8000-step walk.
  const struct {
    std::int64_t id;
    std::string_view name, colour;
    std::vector<std::int64_t> targets;
  } labels[] = {
      {1, "想减肥", "F08A24", {targetIdOf(3000, 1), targetIdOf(3001, 0), targetIdOf(3003, 0)}},
      {2, "久坐族", "7C59C4", {targetIdOf(3013, 0), targetIdOf(3002, 0)}},
      {3, "睡不好", "2F80ED", {targetIdOf(3009, 0), targetIdOf(3012, 0), targetIdOf(3010, 0)}},
      {4, "用眼多", "27AE60", {targetIdOf(3008, 0), targetIdOf(3011, 0)}},
      {5, "吃不好", "F2C94C", {targetIdOf(3005, 0), targetIdOf(3006, 0), targetIdOf(3007, 0)}},
      {6, "压力大", "EB5757", {targetIdOf(3012, 0), targetIdOf(3014, 0), targetIdOf(3004, 0), targetIdOf(3013, 0)}},
  };
  for (std::size_t i = 0; i < std::size(labels); ++i) {
    db.query("INSERT OR IGNORE INTO habit_labels (id, name, colour, position) VALUES (?, ?, ?, ?)", labels[i].id,
             labels[i].name, labels[i].colour, static_cast<std::int64_t>(i))
        .run();
    // Each label's suggestions keep their listed order as position.
    for (std::size_t r = 0; r < labels[i].targets.size(); ++r) {
      db.query("INSERT OR IGNORE INTO label_targets (label_id, target_id, position) VALUES (?, ?, ?)", labels[i].id,
               labels[i].targets[r], static_cast<std::int64_t>(r))
          .run();
    }
  }
}

// The demo user's tasks, sign-ins, reminders, banners and flags. Each kind is added only while the
// user has none of it, so what the user changed survives a restart with the seed.
void seedDemoTasks(Db& db, std::int64_t userId, std::int64_t now) {
  // Walking uses the demo's 2000-step row; lastDays and targetDays feed joined_day and the met-day
  // count as in seedDemoPanelTasks.
  const struct {
    std::int64_t task;
    int targetRow;
    std::int64_t coin, lastDays, targetDays;
  } joined[] = {{3000, kDemoWalkingTarget, 120, 15, 15}, {3001, 0, 45, 9, 5}, {3004, 0, 30, 4, 3}, {3005, 0, 60, 12, 10},
                {3008, 0, 18, 6, 4},     {3010, 0, 25, 20, 16}};
  // Everything in this block is skipped once the user has any task, so the task sources too are
  // set only once.
  if (!db.scalar(0, "SELECT COUNT(*) FROM user_tasks WHERE user_id = ?", userId)) {
    std::int64_t position = 1;
    for (const auto& j : joined) {
      db.query(
          "INSERT INTO user_tasks (user_id, task_id, target_id, joined_day, last_days, target_days, coin, position) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          userId, j.task, targetIdOf(j.task, j.targetRow), tasks::chinaDay(now - j.lastDays * 86400), j.lastDays,
          j.targetDays, j.coin, position++)
          .run();
    }
    // The phone itself is walking's source under a fixed device id and name.
    db.query("INSERT OR IGNORE INTO task_sources (user_id, task_id, did, name) VALUES (?, 3000, 1000000, '手机')",
             userId)
        .run();
    for (std::int64_t task : {3001, 3004}) {
      db.query(
            "INSERT OR IGNORE INTO task_sources (user_id, task_id, did, name) "
            "VALUES (?, ?, ?, (SELECT name FROM devices WHERE id = ?))",
            userId, task, kRunningAppInUse, kRunningAppInUse)
          .run();
    }
  }
  // The same all-or-nothing rule for the user's devices.
  if (!db.scalar(0, "SELECT COUNT(*) FROM user_devices WHERE user_id = ?", userId)) {
    for (std::int64_t did : {kSleepBand, kRunningAppInUse, kRunningAppIdle}) {
      db.query("INSERT INTO user_devices (user_id, did, time) VALUES (?, ?, ?)", userId, did, now).run();
    }
  }
  seedDemoRecords(db, userId, now);
  // Must run after the joins above so its positions follow theirs.
  seedDemoPanelTasks(db, userId, now);
  if (!db.scalar(0, "SELECT COUNT(*) FROM sign_ins WHERE user_id = ?", userId)) {
    for (std::int64_t run = 1; run <= 6; ++run) {
      // run 1 is six days ago and run 6 yesterday: a six-day streak with today not yet signed in.
      std::int64_t at = now - (7 - run) * 86400;
      db.query("INSERT INTO sign_ins (user_id, day, run, coin, time) VALUES (?, ?, ?, ?, ?)", userId,
               tasks::chinaDay(at), run, tasks::signInCoin(run), at)
          .run();
    }
  }
  if (!db.scalar(0, "SELECT COUNT(*) FROM reminders WHERE user_id = ?", userId)) {
    const struct {
      std::string_view ct, days, time, status;
    } reminders[] = {{"201603010830001", "1111111", "2100", "1"}, {"201603010830002", "0000011", "0930", "0"}};
    for (std::size_t i = 0; i < std::size(reminders); ++i) {
      // The message is copied from task 3000's row, which seedCatalogue has already inserted; the
      // created times differ by one second to keep the two apart.
      db.query(
          "INSERT OR IGNORE INTO reminders (ct, user_id, task_id, target_id, voice_id, days, time, status, msg, "
          "created) VALUES (?, ?, 3000, ?, -1, ?, ?, ?, (SELECT remind_msg FROM tasks WHERE id = 3000), ?)",
          reminders[i].ct, userId, targetIdOf(3000, kDemoWalkingTarget), reminders[i].days, reminders[i].time, reminders[i].status,
          now - 86400 + static_cast<std::int64_t>(i))
          .run();
    }
  }
  // The walking banner names this month and the second this season; a second seeding in
  // another month brings them up to date.
  const int month = season::chinaMonth(now);
  const struct {
    std::int64_t id;
    std::string image, title, content;
  } banners[] = {{1, season::walkingBanner(month), "健走挑战赛", "连续七天每天一万步，赢取双倍金币。"},
                 {2, "/u/banner/2.png", std::string(season::seasonName(month)) + "养生季",
                  "早睡早起、按时三餐，和小贝一起养成好习惯。"},
                 {3, "/u/banner/3.png", "邀请好友得金币",
                  "好友填写您的邀请码，您得100金币（每日最多1000金币），好友得10金币。"}};
  for (const auto& b : banners) {
    ensureImage(db, b.image, now);
    // Inserted once, then image and title are overwritten on each seeding; content is left as the
    // database holds it.
    db.query("INSERT OR IGNORE INTO banners (id, image, title, content, position) VALUES (?, ?, ?, ?, ?)", b.id,
             b.image, b.title, b.content, b.id)
        .run();
    db.query("UPDATE banners SET image = ?, title = ? WHERE id = ?", b.image, b.title, b.id).run();
  }
  // Added only when the user has no flags row.
  db.query("INSERT OR IGNORE INTO user_flags (user_id, info, activity, aio) VALUES (?, 1, 1, 2)", userId).run();
}

}  // namespace

void ensureImage(Db& db, std::string_view path, std::int64_t now) {
  // The path is expected to start with '/', dropped to join it under the art directory; an empty
  // path makes substr throw.
  const std::filesystem::path file = std::filesystem::path(BEXO_DEMO_ART_DIR) / std::string(path.substr(1));
  std::ifstream in(file, std::ios::binary);
  // In one read: a character at a time took most of a sanitized server's start.
  std::ostringstream bytes;
  // Streams the whole file into the string.
  bytes << in.rdbuf();
  const std::string png = std::move(bytes).str();
  // A missing file or an empty one stops the seed with the path in the message.
  if (!in || png.empty()) throw std::runtime_error("no demo picture " + file.string() + " (built by make_demo_art)");
  // Owned rows are users' uploads; unowned ones the seed's, earlier drawings included.
  if (db.scalar(0, "SELECT COUNT(*) FROM images WHERE path = ? AND (owner IS NOT NULL OR data = ?)", path, Blob{png})) {
    return;
  }
  // Otherwise a changed drawing replaces the older row at that path.
  db.query("INSERT OR REPLACE INTO images (path, content_type, data, time) VALUES (?, 'image/png', ?, ?)", path,
           Blob{png}, now)
      .run();
}

std::int64_t ensureNamedUser(Db& db, std::string_view phone, std::string_view name, std::string_view sex,
                             std::string_view portrait, std::string_view inviteCode, std::int64_t now) {
  // Same fixed profile defaults as the opponents, for callers outside this file.
  return ensureUser(db, {phone, name, sex, "19930101", "170", "60", portrait, 50, "20160101080000", inviteCode}, now);
}

DemoWorld seedDemo(Context& context) {
  // Read once, so every row seeded in this run shares one timestamp.
  std::int64_t now = context.now();
  DemoWorld world = context.store.transact([&](Db& db) {
    // Drawn before the users and circle that point at these paths.
    ensureImage(db, "/u/demo/portrait.png", now);
    ensureImage(db, "/u/demo/friend.png", now);
    ensureImage(db, "/u/demo/circle.png", now);

    DemoWorld w;
    // Registration is backdated by kDemoRegisteredDaysAgo, the same span seedDemoRecords fills
    // with walking days.
    std::string registered = chinaTimeDigits(now - kDemoRegisteredDaysAgo * 86400);
    w.demoUserId = ensureUser(db,
                              {kDemoPhone, "健康小贝", "1", "19900615", "175", "68", "/u/demo/portrait.png", kDemoCoins,
                               registered, kDemoInviteCode},
                              now);
    w.friendUserId = ensureUser(db,
                                {kFriendPhone, "跑步小王", "0", "19920308", "163", "50", "/u/demo/friend.png", 80,
                                 "20160305190000", "BEXO66"},
                                now);

    // Fixed ids with INSERT OR IGNORE: these rows are created once and never rewritten.
    db.query("INSERT OR IGNORE INTO promo_codes (code, coin) VALUES (?, ?)", kPromoCode, kPromoCoin).run();
    db.query("INSERT OR IGNORE INTO circles (id, name, description, icon) VALUES (?, ?, ?, ?)", kCircleId, "健走圈",
             "每天一万步，一起走出健康", "/u/demo/circle.png")
        .run();
    db.query("INSERT OR IGNORE INTO messages (id, circle_id, user_id, content, time) VALUES (?, ?, ?, ?, ?)",
             kMessageId, kCircleId, w.demoUserId, "今天走了一万二千步，打卡成功！[得意]", now - 3600)
        .run();
    db.query("INSERT OR IGNORE INTO comments (id, message_id, user_id, content, time) VALUES (?, ?, ?, ?, ?)",
             kCommentId, kMessageId, w.friendUserId, "太棒了，明天一起走！", now - 600)
        .run();
    db.query("INSERT OR IGNORE INTO activities (id, title, content, coin, time) VALUES (?, ?, ?, ?, ?)", kActivityId,
             "金币翻倍周", "活动期间每日签到可获得双倍金币，坚持七天再送20金币。", 20, now)
        .run();
    const season::Tip tip = season::tip(season::chinaMonth(now));
    db.query("INSERT OR IGNORE INTO notices (id, type, title, content, time) VALUES (?, 12, ?, ?, ?)", kNoticeId,
             tip.title, tip.content, now)
        .run();
    // Rewritten on each run so the tip follows the current season.
    db.query("UPDATE notices SET title = ?, content = ? WHERE id = ?", tip.title, tip.content, kNoticeId).run();
    db.query(
        "INSERT OR IGNORE INTO system_messages (id, user_id, type, title, content, url, time) "
        "VALUES (?, 0, 14, ?, ?, ?, ?)",
        kSystemMessageId, "系统消息", "欢迎使用Bexo！完善个人资料，开启健康生活。",
        "system/info/" + std::to_string(kSystemMessageId) + "/", now)
        .run();
    db.query(
        "INSERT OR IGNORE INTO system_messages (id, user_id, type, title, content, url, time) "
        "VALUES (?, ?, 11, ?, ?, ?, ?)",
        kCoinMessageId, w.demoUserId, "金币活动", "金币翻倍周开始啦，每日签到可获得双倍金币。",
        "activity/" + std::to_string(kActivityId) + "/", now)
        .run();
    // The catalogue and devices go first: the demo tasks copy a task's reminder text and device
    // names by subquery.
    seedCatalogue(db, now);
    seedDevices(db, now);
    seedHabitLabels(db);
    seedDemoTasks(db, w.demoUserId, now);
    seedBloodPressure(db, w.demoUserId, now);
    seedOpponents(db, w.friendUserId, now);
    seedCircles(db, w, now);
    seedDiscovery(db, w, now);
    seedMine(db, w, now);
    return w;
  });
  context.log.write("seed demo: user " + std::to_string(world.demoUserId) + " (" + std::string(kDemoPhone) +
                    ", code " + std::string(kDemoCode) + "), friend " + std::to_string(world.friendUserId));
  // Logs the payloads that point the app at the seeded circle message, activity, notice and system
  // message.
  for (const std::string& payload : demoPushPayloads()) context.log.detail("seed demo push: " + payload);
  return world;
}

std::vector<std::string> demoPushPayloads() {
  using nlohmann::json;
  // Every value is a string; the types and urls match the rows seedDemo writes under the same
  // constants.
  return {
      json{{"type", "10"}, {"cid", std::to_string(kCircleId)}, {"mid", std::to_string(kMessageId)}}.dump(),
      json{{"type", "11"}, {"url", "activity/" + std::to_string(kActivityId) + "/"}}.dump(),
      json{{"type", "12"}, {"url", "notice/" + std::to_string(kNoticeId) + "/"}}.dump(),
      json{{"type", "14"}, {"url", "system/info/" + std::to_string(kSystemMessageId) + "/"}}.dump(),
  };
}

}  // namespace bexo::server::seed
