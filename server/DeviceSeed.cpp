// The partner devices and applications with their groups, and the demo user's meter readings.
// Like the rest of the seed it adds only what is missing.
#include "Seed.h"

#include "resources/Tasks.h"

namespace bexo::server::seed {

namespace {

struct DeviceSeed {
  std::int64_t id;
  std::string_view name, title, desc, param;
  std::string_view callback;  // the return link's query, see devices.callback
  std::vector<std::int64_t> tasks;  // the phone serves every task
  std::int64_t group;               // a group of its own beside those of its tasks; 0: none
  std::string_view appName, appAddr, function;
};

// Return links put the code first, in the middle, last, and once after a longer name ending in
// the partner's param_name, so the app's catch meets each layout.
constexpr std::string_view kCodeFirst = "{param}={code}&state=bexo&from=partner";
constexpr std::string_view kCodeBetween = "state=bexo&{param}={code}&from=partner";
constexpr std::string_view kCodeLast = "from=partner&{param}={code}";
constexpr std::string_view kCodeAfterLongerName = "x{param}=1&{param}={code}&from=partner";

const std::vector<DeviceSeed>& devices() {
  static const std::vector<DeviceSeed> list = {
      {tasks::kPhoneDevice, "手机", "使用手机自带的计步功能", "无需绑定，手机随身携带即可自动记录每天的步数。", "code",
       kCodeFirst, {}, 0, "", "", "计步"},
      {kSleepBand, "眠眠睡眠带", "智能睡眠监测带，自动记录入睡时间", "戴上睡眠带入睡，第二天醒来即可同步入睡与起床时间。",
       "code", kCodeBetween, {3010, 3009, 3016}, 0, "眠眠", "1020304051", "睡眠"},
      {kRunningAppInUse, "乐跑圈", "跑步记录应用，记录每次跑步的时长与距离",
       "用乐跑圈记录跑步与骑行，运动时长和距离会同步到Bexo。", "auth_code", kCodeFirst, {3000, 3001, 3004},
       0, "乐跑圈", "1020304052", "步数、跑步、骑行"},
      {kRunningAppIdle, "飞跑", "专业跑步训练应用", "飞跑的训练记录可同步跑步与骑行时长。", "code", kCodeLast,
       {3000, 3001, 3004}, 0, "飞跑", "1020304053", "步数、跑步、骑行"},
      {kStepPartner, "走走计步", "计步达人，全天记录你的每一步", "绑定走走计步，步数和运动时长会自动同步。", "ticket",
       kCodeFirst, {3000, 3001}, 0, "走走计步", "1020304054", "步数、跑步"},
      {kBandPartner, "乐心运动", "智能手环，全天记录你的步数", "在乐心运动中授权后，手环记录的步数会同步到Bexo。", "code",
       kCodeBetween, {3000}, 0, "乐心运动", "1020304055", "步数"},
      {kSleepApp, "好眠", "睡眠记录应用，记录每晚的入睡时间", "打开好眠的睡眠记录，入睡与起床时间会同步到Bexo。", "code",
       kCodeAfterLongerName, {3010}, 0, "好眠", "1020304056", "睡眠"},
      {kMeterPartner, "37血压计", "蓝牙血压计，测量结果自动上传", "用37血压计测量，收缩压、舒张压和心率自动记录。",
       "auth", kCodeBetween, {}, kBloodPressureGroup, "37健康", "1020304057", "血压、心率"},
      {kDiaryApp, "血压日记", "记录每天的血压变化", "在血压日记中记下的血压会同步到Bexo，和测量结果一起看趋势。", "bp_code",
       kCodeLast, {}, kBloodPressureGroup, "血压日记", "1020304058", "血压"},
  };
  return list;
}

struct GroupSeed {
  std::int64_t id;
  std::string_view name;
  std::int64_t task;  // whose sources it lists
  bool open;
};

constexpr GroupSeed kGroups[] = {{kStepsGroup, "步数", tasks::kWalkingTask, true},
                                 {kRunningGroup, "跑步", tasks::kRunningTask, false},
                                 {kSleepGroup, "睡眠", 3010, false},
                                 {kBloodPressureGroup, "血压", 0, false}};

// A spread of values for reading `i`: the same on every seeding.
std::int64_t spread(std::int64_t i, std::int64_t salt, std::int64_t low, std::int64_t high) {
  return low + (i * 7919 + salt * 104729 + 13) % (high - low + 1);
}

}  // namespace

void seedDevices(Db& db, std::int64_t now) {
  const auto& list = devices();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const DeviceSeed& d = list[i];
    std::string logo = "/u/device/" + std::to_string(d.id) + ".png";
    ensureImage(db, logo, now);
    db.query(
          "INSERT OR IGNORE INTO devices (id, name, title, description, logo, param_name, position) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          d.id, d.name, d.title, d.desc, logo, d.param, static_cast<std::int64_t>(i))
        .run();
    // A store seeded before the partners had store identifiers gets them now.
    db.query(
          "UPDATE devices SET app_name = ?, app_addr = ?, bind_type = 1, function = ?, callback = ? "
          "WHERE id = ? AND app_name = '' AND function = ''",
          d.appName, d.appAddr, d.function, d.callback, d.id)
        .run();
    for (std::int64_t task : d.tasks) {
      db.query("INSERT OR IGNORE INTO device_tasks (did, task_id) VALUES (?, ?)", d.id, task).run();
    }
    if (d.group != 0) {
      db.query("INSERT OR IGNORE INTO device_group_members (group_id, did, position) VALUES (?, ?, ?)", d.group, d.id,
               static_cast<std::int64_t>(i))
          .run();
    }
  }
  for (std::size_t i = 0; i < std::size(kGroups); ++i) {
    const GroupSeed& g = kGroups[i];
    db.query("INSERT OR IGNORE INTO device_groups (id, name, task_id, open, position) VALUES (?, ?, ?, ?, ?)", g.id,
             g.name, g.task, static_cast<std::int64_t>(g.open), static_cast<std::int64_t>(i))
        .run();
  }
}

void seedBloodPressure(Db& db, std::int64_t userId, std::int64_t now) {
  if (db.scalar(0, "SELECT COUNT(*) FROM bp_readings WHERE user_id = ?", userId)) return;
  constexpr std::int64_t kChina = 8 * 3600;
  std::int64_t today = (now + kChina) / 86400 * 86400 - kChina;  // China-time midnight
  for (std::int64_t day = kDemoReadingDays; day >= 1; --day) {
    std::int64_t midnight = today - day * 86400;
    // Mornings (07:00-08:29) run a little higher than evenings (20:30-21:59).
    struct {
      std::int64_t at, hv, lv, hr;
    } readings[] = {
        {midnight + 7 * 3600 + spread(day, 1, 0, 89) * 60, spread(day, 2, 122, 148), spread(day, 3, 78, 96),
         spread(day, 4, 64, 88)},
        {midnight + 20 * 3600 + 1800 + spread(day, 5, 0, 89) * 60, spread(day, 6, 112, 138), spread(day, 7, 70, 88),
         spread(day, 8, 58, 80)},
    };
    for (const auto& r : readings) {
      db.query("INSERT INTO bp_readings (user_id, time, hv, lv, hr) VALUES (?, ?, ?, ?, ?)", userId, r.at, r.hv, r.lv,
               r.hr)
          .run();
    }
  }
}

}  // namespace bexo::server::seed
