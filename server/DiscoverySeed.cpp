// The demo world of the discovery tab. Like the rest of the seed it adds only what is missing.
#include "Seed.h"

#include "Season.h"
#include "resources/Discovery.h"

#include <nlohmann/json.hpp>


namespace bexo::server::seed {

namespace {

constexpr std::int64_t kOneHour = 3600;
constexpr std::int64_t kOneDay = 24 * kOneHour;
// One health-assistant notice every 33 hours back from the newest.
constexpr std::int64_t kNoticeSpacing = 33 * kOneHour;

// A discovery_groups row; open is bound as 1 or 0, and position follows the order in
// kServiceGroups.
struct ServiceGroupSeed {
  std::int64_t id;
  std::string_view name;
  bool open;
};

// A discovery_entries row; entries of group 0 are stored with ot 1 and all others with ot 2, and
// mp is stored as given.
struct EntrySeed {
  std::int64_t id;
  std::int64_t group;  // 0: a questionnaire of the header
  std::string_view icon;
  std::string_view name;
  std::string_view url;
  std::string_view mp;
  std::string_view description;
  std::string_view body;
};

// The "{origin}" token stays in the stored links as text.
constexpr std::string_view kService = "{origin}/rest/3.0/page/discovery/service/";

const ServiceGroupSeed kServiceGroups[] = {
    {1, "健康监测", true}, {2, "饮食调理", false}, {3, "健康服务", false}, {4, "更多服务", false}};

std::vector<EntrySeed> entries() {
  std::string s(kService);
  // Built once, on the first call. Each service below picks the link with its own number, so 209
  // takes links[8] and 210 takes links[7].
  static const std::vector<std::string> links = {
      s + "202/", s + "203/?title=减脂餐单&desc=一周减脂餐单，吃饱也能瘦&from=found",
      s + "204/", s + "205/",
      s + "206/", s + "207/",
      s + "208/", s + "210/", s + "209/"};
  // Order sets position: the three header questionnaires take 0 to 2, and the services count on
  // from 3 across all groups, not per group.
  return {
      // The left tile opens its link; the right one always runs the constitution test.
      {1001, 0, "/u/discovery/q1001.png", "控糖食谱",
       "page/discovery/questionnaire/1001/?title=控糖食谱&desc=糖友一日三餐这样吃，稳住血糖&from=found", "",
       "糖友一日三餐这样吃", "主食粗细搭配，先吃菜再吃饭，每餐七分饱。"},
      {1000, 0, "/u/discovery/q1000.png", "体质测评", "page/discovery/questionnaire/1000/", "", "七道题测出您的体质",
       "回答七个问题，了解自己属于哪种体质。"},
      {1002, 0, "/u/discovery/q1002.png", "睡眠质量自测", "page/discovery/questionnaire/1002/", "", "你睡得好吗？",
       "十道题看看你的睡眠质量。"},
      {201, 1, "/u/discovery/s201.png", "血压管理", "37_blood_pressure", "", "蓝牙血压计，随时掌握血压", ""},
      {202, 1, "/u/discovery/s202.png", "睡眠报告", links[0], "", "看看你昨晚睡得好不好",
       "入睡时间、深睡比例和夜醒次数一目了然。"},
      {203, 2, "/u/discovery/s203.png", "减脂餐单", links[1], "", "一周减脂餐单，吃饱也能瘦",
       "七天早中晚三餐搭配，每天约1500千卡。"},
      {204, 3, "/u/discovery/s204.png", "在线问诊", links[2], "phone", "三甲医生在线解答",
       "描述症状、上传检查单，医生会在线为你解答。"},
      {205, 3, "/u/discovery/s205.png", "预约挂号", links[3], "", "附近医院一键预约",
       "选择医院、科室和医生，预约就诊时间。"},
      {206, 3, "/u/discovery/s206.png", "体检报告", links[4], "", "体检报告专家解读",
       "上传体检报告，专家帮你解读各项指标。"},
      {207, 3, "/u/discovery/s207.png", "健康档案", links[5], "", "你的健康数据都在这里",
       "身高、体重、血压和运动记录汇总。"},
      {208, 4, "/u/discovery/s208.png", "运动康复", links[6], "", "术后与运动损伤康复指导",
       "专业康复师的居家训练计划。"},
      {209, 4, "/u/discovery/s209.png", "中医理疗", links[8], "", "即将上线", "中医理疗服务尚未开通，敬请期待。"},
      {210, 4, "/u/discovery/s210.png", "心理咨询", links[7], "", "和咨询师聊一聊", "情绪、压力与睡眠问题的在线咨询。"},
  };
}

struct NoticeSeed {
  std::string_view title;
  std::string_view content;
};

// Health-assistant notices after the seed's notice 1 (the season's tip), newest first.
const NoticeSeed kHealthNotices[] = {
    {"饭后百步走", "饭后半小时再散步，每次二十分钟，有助于控制血糖。"},
    {"喝水也有讲究", "少量多次饮水，每天一千五百到一千七百毫升，起床后先喝一杯温水。"},
    {"护眼从二十秒开始", "每看屏幕二十分钟，抬头看六米外的地方二十秒。"},
    {"睡前一小时放下手机", "蓝光会推迟入睡，睡前一小时放下手机，读几页书。"},
    {"每天一把坚果", "一小把坚果约二十五克，补充不饱和脂肪酸，别吃太多。"},
    {"久坐要起身", "每坐一小时起来活动五分钟，伸伸腰、转转脖子。"},
    {"早餐要吃好", "早餐搭配主食、蛋白质和蔬果，上午精力更充沛。"},
    {"控盐小妙招", "用限盐勺，多用醋、葱姜蒜调味，每天盐不超过六克。"},
    {"运动前要热身", "跑步前做五到十分钟的动态拉伸，减少运动损伤。"},
    {"午睡别太久", "午睡二十到三十分钟最好，睡太久反而更困。"},
    {"蔬菜吃够一斤", "每天蔬菜三百到五百克，深色蔬菜占一半。"},
    {"血压早晚各量一次", "固定时间测量血压，测量前安静休息五分钟。"},
    {"踮脚也是运动", "排队等车时踮踮脚，锻炼小腿肌肉，促进血液循环。"},
    {"少喝含糖饮料", "一瓶含糖饮料约含五十克糖，口渴时首选白开水。"},
    {"快走的正确姿势", "抬头挺胸，步幅适中，手臂自然摆动，微微出汗为宜。"},
    {"吃饭细嚼慢咽", "每口饭嚼二十次左右，吃饭时间不少于二十分钟。"},
    {"换季注意保暖", "早晚温差大，外出带件外套，注意颈部和脚部保暖。"},
    {"每周称一次体重", "固定在早上空腹、排便后称重，记录变化趋势。"},
    {"好好刷牙", "早晚刷牙各两分钟，配合牙线清洁牙缝。"},
    {"少熬夜", "长期熬夜影响免疫力，尽量在十一点前入睡。"},
    {"水果怎么吃", "两餐之间吃水果，每天二百到三百五十克。"},
    {"深呼吸放松", "紧张时做几次腹式呼吸，吸气四秒、屏气四秒、呼气六秒。"},
    {"爬楼梯的好处", "能爬楼梯就少坐电梯，膝盖不好的人下楼要慢。"},
    {"定期体检", "成年人每年做一次体检，四十岁以后关注血压、血糖和血脂。"},
};

// A coin, activity or system notice. demoUserOnly rows go to the demo user and the rest get
// user_id 0; daysAgo sets how far back its time lies.
struct OtherNotice {
  std::int64_t id;
  int type;
  bool demoUserOnly;
  std::string_view title;
  std::string_view content;
  std::int64_t coin;
  std::int64_t daysAgo;
};

// Ids run in hundreds by type: 1xx coin, 2xx activity, 3xx system.
const OtherNotice kOtherNotices[] = {
    {101, discovery::kCoinNotice, true, "每日签到奖励", "连续签到第六天，获得15金币。", 15, 1},
    {102, discovery::kCoinNotice, true, "每日签到奖励", "连续签到第五天，获得15金币。", 15, 2},
    {103, discovery::kCoinNotice, true, "每日签到奖励", "连续签到第四天，获得10金币。", 10, 3},
    {104, discovery::kCoinNotice, true, "任务达标奖励", "健走3000步达标，获得5金币。", 5, 3},
    {105, discovery::kCoinNotice, true, "每日签到奖励", "连续签到第三天，获得10金币。", 10, 4},
    {106, discovery::kCoinNotice, true, "发布动态奖励", "今天第一次发布动态，获得5金币。", 5, 5},
    {107, discovery::kCoinNotice, true, "每日签到奖励", "连续签到第二天，获得5金币。", 5, 5},
    {108, discovery::kCoinNotice, true, "每日签到奖励", "签到第一天，获得5金币。", 5, 6},
    {109, discovery::kCoinNotice, true, "邀请好友奖励", "好友填写了你的邀请码，获得20金币。", 20, 9},
    {110, discovery::kCoinNotice, true, "任务达标奖励", "早睡早起达标，获得10金币。", 10, 12},
    {111, discovery::kCoinNotice, true, "任务达标奖励", "护眼操达标，获得5金币。", 5, 15},
    {112, discovery::kCoinNotice, true, "注册奖励", "欢迎加入，获得20金币。", 20, 100},
    {201, discovery::kActivityNotice, false, "金币翻倍周", "活动期间每日签到可获得双倍金币。", 0, 1},
    {202, discovery::kActivityNotice, false, "万步挑战赛", "连续七天每天一万步，赢取健康好礼。", 0, 8},
    {203, discovery::kActivityNotice, false, "早睡打卡月", "十一点前睡觉打卡满二十天，奖励100金币。", 0, 20},
    {204, discovery::kActivityNotice, false, "晒早餐活动", "在健康饮食圈晒出你的早餐。", 0, 35},
    {301, discovery::kSystemNotice, false, "版本更新", "新版本上线了发现页，快去看看。", 0, 2},
    {302, discovery::kSystemNotice, false, "服务升级通知", "本周日凌晨两点到四点服务升级，期间可能无法访问。", 0, 10},
    {303, discovery::kSystemNotice, false, "隐私政策更新", "我们更新了隐私政策，请在设置中查看。", 0, 40},
};

// Links cycle absolute, relative to the API root, none.
std::string noticeLink(std::int64_t id, std::size_t index) {
  // The link depends on the position, not the id: index 4 gives 4 % 3 = 1, the relative
  // "notice/<id>/".
  std::string path = "notice/" + std::to_string(id) + "/";
  switch (index % 3) {
    case 0:
      return "{origin}/rest/3.0/" + path;
    case 1:
      return path;
    default:
      return "";
  }
}

// Each health notice and activity has a picture of what it speaks of; coin and system notices
// share one of their kind.
std::string noticeImage(const OtherNotice& n) {
  if (n.type == discovery::kCoinNotice) return "/u/notice/coin.png";
  if (n.type == discovery::kSystemNotice) return "/u/notice/system.png";
  return "/u/notice/" + std::to_string(n.id) + ".png";
}

// Seeds the season's tip as notice 1 and the 24 fixed health notices as ids 2 to 25, then the
// coin, activity and system notices.
void seedNotices(Db& db, std::int64_t demoUserId, std::int64_t now) {
  const season::Tip tip = season::tip(season::chinaMonth(now));
  std::vector<NoticeSeed> health = {{tip.title, tip.content}};
  health.insert(health.end(), std::begin(kHealthNotices), std::end(kHealthNotices));
  std::size_t index = 0;
  for (const NoticeSeed& n : health) {
    // Ids follow list order from 1, and the tip is put first, so it is always notice 1.
    std::int64_t id = static_cast<std::int64_t>(index) + 1;
    // Notice 1 takes the tip's picture; the others take "/u/notice/<id>.png".
    std::string image = index == 0 ? tip.image : "/u/notice/" + std::to_string(id) + ".png";
    ensureImage(db, image, now);
    // Notice 1's link is always relative. From id 2 on the link cycles: id 2 (index 1) is
    // relative, id 3 has none and id 4 is absolute.
    std::string url = index == 0 ? "notice/1/" : noticeLink(id, index);
    // Times step back 33 hours per index, so id 25 (index 24) lies 792 hours, or 33 days, before
    // now; an existing row keeps its first time.
    db.query("INSERT OR IGNORE INTO notices (id, type, title, content, time) VALUES (?, ?, ?, ?, ?)", id,
             discovery::kHealthNotice, n.title, n.content, now - static_cast<std::int64_t>(index) * kNoticeSpacing)
        .run();
    // The first seeds' notice 1 has no picture or link yet.
    db.query("UPDATE notices SET image = ?, url = ? WHERE id = ? AND image = '' AND url = ''", image, url, id).run();
    ++index;
  }
  // The season's tip shows the season's picture.
  db.query("UPDATE notices SET image = ? WHERE id = 1 AND image LIKE '/u/notice/%'", tip.image).run();
  // The link cycle restarts here, so 101 gets an absolute link, 102 a relative one and 103 none.
  index = 0;
  for (const OtherNotice& n : kOtherNotices) {
    // Coin and system notices share one picture each, so the same path is ensured several times.
    ensureImage(db, noticeImage(n), now);
    // Minute offsets by index keep same-day notices apart: 103 and 104, both three days back, lie
    // a further 2 and 3 minutes back.
    db.query(
          "INSERT OR IGNORE INTO notices (id, type, user_id, title, content, image, url, coin, time) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
          n.id, n.type, n.demoUserOnly ? demoUserId : 0, n.title, n.content,
          noticeImage(n), noticeLink(n.id, index), n.coin,
          now - n.daysAgo * kOneDay - static_cast<std::int64_t>(index) * 60)
        .run();
    ++index;
  }
}

}  // namespace

// Seeds the service groups, entries, notices, the friend's constitution answer and the partner
// pictures. Every insert ignores ids already present, so a second run adds only what is missing.
void seedDiscovery(Db& db, const DemoWorld& world, std::int64_t now) {
  int position = 0;
  for (const ServiceGroupSeed& g : kServiceGroups) {
    db.query("INSERT OR IGNORE INTO discovery_groups (id, name, position, open) VALUES (?, ?, ?, ?)", g.id, g.name,
             position++, g.open)
        .run();
  }
  position = 0;
  for (const EntrySeed& e : entries()) {
    db.query(
          "INSERT OR IGNORE INTO discovery_entries (id, group_id, position, ot, icon, name, url, mp, description, "
          "body) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          e.id, e.group, position, e.group == 0 ? 1 : 2, e.icon, e.name, e.url, e.mp, e.description, e.body)
        .run();
    // A world seeded before a service had its page gets the link.
    db.query("UPDATE discovery_entries SET url = ?, body = ? WHERE id = ? AND url = ''", e.url, e.body, e.id).run();
    ensureImage(db, e.icon, now);
    ++position;
  }
  seedNotices(db, world.demoUserId, now);

  // Runs only when the friend has no answer yet, so a second run stores no second answer.
  if (!db.scalar(0, "SELECT COUNT(*) FROM constitution_answers WHERE user_id = ?", world.friendUserId)) {
    nlohmann::json answer = {{"1", 4}, {"2", 3}, {"3", 3}, {"4", 1}, {"5", 1}, {"6", 1}, {"7", 1}};
    discovery::storeAnswer(db, world.friendUserId, answer, now);
  }

  for (const std::string& path : partner::picturePaths()) ensureImage(db, path, now);
}

}  // namespace bexo::server::seed
