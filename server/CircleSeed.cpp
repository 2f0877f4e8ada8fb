// The demo world's health circle: five circles, each task of the catalogue in one of them, users
// with portraits, posts from today back to last year (emoticon codes, mentions, topics, links, a
// long text, task tags, photo-only posts, one to five and nine photos), comments and replies,
// praises and the notices they make. Posts, comments and praises are added once, with the circles
// beside circle 1 (a post the user deleted stays deleted); users and the tasks' circles are filled
// in on every seeding.
#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Accounts.h"
#include "Seed.h"
#include "resources/Posts.h"
#include "resources/Tasks.h"

namespace bexo::server::seed {

namespace {

// Post k of postSeeds gets id kFirstPost + k, so seed index 0 is post 101. The indexes in others
// and praised are counted from here.
constexpr std::int64_t kFirstPost = 101;
// comment() hands out ids upward from here, one per call.
constexpr std::int64_t kFirstComment = 101;
constexpr std::int64_t kMinute = 60, kHour = 3600, kDay = 86400;

// position comes from the entry's index in circleSeeds, and tasks lists the task ids whose
// circle_id is set to this circle.
struct CircleSeed {
  std::int64_t id;
  std::string_view name, initial;
  std::vector<std::int64_t> tasks;
};

// Built once, on first call, as a function-local static; seedCircles calls this on each loop step
// without rebuilding the list.
const std::vector<CircleSeed>& circleSeeds() {
  static const std::vector<CircleSeed> circles = {
      {kCircleId, "健走圈", "J", {3000, 3002, 3001, 3004, 3003}},
      {2, "健康饮食", "Y", {3005, 3006, 3007, 3015, 3018}},
      {3, "早睡早起", "Z", {3009, 3010, 3016, 3017}},
      {4, "护眼护脊", "H", {3008, 3011, 3019}},
      {5, "身心放松", "S", {3012, 3013, 3014}},
  };
  return circles;
}

// The circle's users beside the demo user and the friend (the PK's opponents come first).
struct UserSeed {
  // sex is stored as given, "0" or "1" in kCircleUsers.
  std::string_view phone, name, sex, portrait;
};
// These are appended after the demo user, the friend and the six opponents, so entry n sits at
// place 8 + n. The last entry is place 12, kLurker.
const UserSeed kCircleUsers[] = {
    {"13800000008", "爱喝水的小雨", "0", "/u/demo/user8.png"},
    {"13800000009", "早起的鸟儿", "1", "/u/demo/user9.png"},
    {"13800000010", "瑜伽小静", "0", "/u/demo/user10.png"},
    {"13800000011", "吃货阿明", "1", "/u/demo/user11.png"},
    // Posts nothing; comments on and praises a post of circle 1.
    {"13800000012", "潜水的小林", "0", "/u/demo/user12.png"},
};

// Users by their place: 0 the demo user, 1 the friend, 2-7 the opponents, 8-12 the circle's own.
enum : int { kDemo = 0, kFriend = 1, kLurker = 12 };

// The posts' photos, each drawn for the posts that show it (tools/make_demo_art): 1-18 walking and
// riding, 19-34 meals and fruit, 35-40 sleep, 41-48 eyes and spine, 49-53 stretching and yoga.
constexpr int kPhotoCount = 53;
// photoPath(7) gives "/u/demo/photo/7.png".
std::string photoPath(int n) { return "/u/demo/photo/" + std::to_string(n) + ".png"; }

// The photos' paths joined by ",".
std::string photos(std::initializer_list<int> numbers) {
  // photos({1, 2}) gives the two paths joined by a single comma, with no trailing comma; an empty
  // list gives "".
  std::string joined;
  for (int n : numbers) {
    if (!joined.empty()) joined += ',';
    joined += photoPath(n);
  }
  return joined;
}

const std::string& longText() {
  static const std::string text = [] {
    const char* sentences[] = {
        "坚持健走整整一百天了，想把这段时间的感受好好写下来，也给刚开始的朋友们一点参考。",
        "刚开始的时候每天六千步都觉得很累，下班回家只想躺着，脚底也经常酸痛。",
        "后来我换了一双合脚的运动鞋，把健走安排在晚饭后半小时，沿着小区外面的河边走一大圈。",
        "第一周最难熬，好几次都想放弃，是圈子里大家每天的打卡和鼓励让我坚持了下来。",
        "第二个月开始，我把目标提高到每天一万步，早上提前两站下车，午饭后也在公司楼下走十分钟。",
        "慢慢地，睡眠变好了，以前要翻来覆去一个小时才能睡着，现在躺下没多久就睡着了。",
        "体重从七十四公斤降到了六十八公斤，腰围小了一圈，以前的裤子又能穿上了。",
        "最大的变化其实是心情，走路的时候可以听播客、想事情，工作上的烦恼好像也没那么重了。",
        "分享几个小经验：一是步子不用太快，保持微微出汗、还能说话的速度就好；",
        "二是走之前活动一下脚踝和膝盖，走完做几分钟拉伸，第二天腿就不会那么酸；",
        "三是记得补水，夏天出门带一瓶水，冬天注意保暖，下雨天可以在商场里走；",
        "四是别和别人比步数，和昨天的自己比就好，哪怕只多走五百步也是进步。",
        "还要谢谢圈子里的跑步小王和健身达人老周，每次我偷懒的时候都会被你们的打卡刺激到。",
        "接下来的目标是再坚持一百天，争取下一次城市健走活动和大家一起参加。",
        "也欢迎新朋友加入健走圈，我们每天晚上八点在圈子里打卡，互相监督，一起变得更健康！",
        "对了，很多朋友问我用什么记录步数，其实手机自带的计步就够用了，每天睡前看一眼，第二天再接再厉。",
        "最后附上我这一百天的心得总结：健康没有捷径，但每一步都算数。",
    };
    // The sentences are joined with nothing between them, into one long post body.
    std::string joined;
    for (const char* s : sentences) joined += s;
    return joined;
  }();
  return text;
}

struct PostSeed {
  std::int64_t circle;
  // author is a place in seedPosts' users vector (0 the demo user, 1 the friend, and so on), not a
  // user id.
  int author;
  std::int64_t age;  // seconds before the seeding
  std::string text;
  std::string images;
  std::vector<std::int64_t> tags;  // task ids
};

// Posts kFirstPost, kFirstPost + 1, … in this order.
std::vector<PostSeed> postSeeds() {
  // The order fixes each post's id. Inserting an entry anywhere but the end shifts the ids, and
  // with them the meaning of every index in others and praised.
  return {
      // Circle 1: with post 1, 26 posts (pages of ten: 10, 10, 6).
      {1, 1, 5 * kHour, "今天和@健康小贝 一起走了两万步，晚霞太美了[太阳][爱心] #健走打卡#", photos({1, 2}), {3000}},
      {1, 2, 2 * kMinute, "刚到家，今天走了12000步[得意]", "", {3000}},
      {1, 4, 20 * kMinute, "", photos({3}), {}},
      {1, 0, 50 * kMinute, "晨走五公里，空气真好[微笑][跑步]", photos({4, 5, 6}), {3000}},
      {1,
       5,
       2 * kHour,
       "有人知道怎么选健走鞋吗？求推荐[疑问] 我看了这篇 https://health.example.com/tips/shoes 还是拿不定主意",
       "",
       {}},
      {1, 3, 3 * kHour, "爬了二十层楼梯，腿已经不是自己的了[流汗][流汗]", "", {3002}},
      {1, 8, kDay + 2 * kHour, "昨天下雨没走成，今天补上[加油]", photos({7, 8, 9, 3}), {3000}},
      {1, 9, kDay + 5 * kHour, "#早起健走# 六点出门，路上只有我和清洁工阿姨[月亮][太阳]", "", {3000, 3001}},
      {1, 6, 2 * kDay, "周末骑行六十公里，打卡！@骑行的阿伟 下次一起[胜利]", photos({10, 11, 12, 17, 43}), {3004}},
      {1, 0, 3 * kDay, longText(), "", {3000}},
      {1, 7, 4 * kDay, "跳绳五百下完成[鼓掌][鼓掌][鼓掌]", "", {3003}},
      {1, 10, 5 * kDay, "", photos({1, 3, 4, 5, 8, 15, 16, 13, 6}), {}},
      {1, 2, 7 * kDay, "坚持第30天，步数终于稳定在一万以上了[点赞]", "", {3000}},
      {1, 11, 9 * kDay, "吃完饭走一走，消化好多了[OK]", photos({13}), {}},
      {1, 4, 12 * kDay, "夜跑十公里，配速六分[酷] #夜跑#", "", {3001}},
      {1, 1, 16 * kDay, "新买的运动手环到了，步数和手机差不多[握手]", photos({14, 6}), {}},
      {1, 3, 20 * kDay, "公园里的花开了[花][花]", photos({15, 16, 5}), {3000}},
      {1, 8, 35 * kDay, "第一次走满一万五千步，脚底起泡了[大哭]", "", {3000}},
      {1, 9, 50 * kDay, "分享一个健走歌单 https://music.example.com/list/walk 节奏刚好[开心]", "", {}},
      {1, 5, 80 * kDay, "休息了一个月，重新开始健走计划[加油][加油]", "", {3000}},
      {1, 6, 120 * kDay, "骑车去郊外看油菜花[骑车][太阳]", photos({17, 11, 10, 15}), {3004}},
      {1, 0, 200 * kDay, "第一百次健走打卡，继续加油[星星]", "", {3000}},
      {1, 7, 380 * kDay, "去年今天，第一次加入健走圈[害羞]", "", {}},
      {1, 2, 450 * kDay, "#健走打卡# 第一天，从六千步开始", "", {3000}},
      {1, 10, 500 * kDay, "雪地里走路要小心[睡觉]", photos({18}), {}},
      // Circle 2: 12 posts.
      {2, 11, 30 * kMinute, "今天的早餐：燕麦、鸡蛋、一杯牛奶[苹果] #健康早餐#", photos({19, 20, 21}), {3005}},
      {2, 0, 3 * kHour, "", photos({22, 23}), {3006}},
      {2, 3, 6 * kHour, "下午的水果：西瓜和香蕉[西瓜][香蕉]", photos({24, 25}), {3015}},
      {2, 8, kDay + kHour, "第八杯水完成[喝水][喝水]", "", {3007}},
      {2, 10, 2 * kDay, "今天忍住没吃零食[得意]，@吃货阿明 你呢？", "", {3018}},
      {2, 11, 4 * kDay, "忍不住吃了一包薯片[尴尬]", photos({26}), {3018}},
      {2, 5, 6 * kDay, "少油少盐的一周食谱分享 https://health.example.com/recipes/week", photos({27, 28, 29, 30, 31}), {3005}},
      {2, 1, 10 * kDay, "午饭七分饱，下午不犯困[微笑]", "", {3005}},
      {2, 2, 25 * kDay, "", photos({32, 33, 34, 22}), {3006}},
      {2, 0, 60 * kDay, "自己做的蔬菜沙拉[花]", photos({27}), {3005}},
      {2, 7, 150 * kDay, "#多喝水# 每天八杯，皮肤都变好了", "", {3007}},
      {2, 9, 400 * kDay, "去年的减脂餐打卡[咖啡]", "", {}},
      // Circle 3: 10 posts.
      {3, 9, 40 * kMinute, "五点半自然醒，早睡早起真的会上瘾[太阳]", "", {3009}},
      {3, 0, 9 * kHour, "昨晚22:40就睡了，今天精神特别好[开心] #早睡打卡#", "", {3010}},
      {3, 2, kDay + 3 * kHour, "熬夜到一点，今天困成狗[困][困]", "", {3017}},
      {3, 6, 3 * kDay, "睡前不看手机的第七天[月亮][星星]", photos({35}), {3016}},
      {3, 1, 6 * kDay, "@早起的鸟儿 求分享早起秘诀[疑问]", "", {}},
      {3, 4, 11 * kDay, "", photos({36, 38, 37}), {3010}},
      {3, 8, 30 * kDay, "一周都在23点前睡觉[胜利]", "", {3016}},
      {3, 10, 70 * kDay, "睡不着的时候试试这个呼吸法 https://health.example.com/sleep/4-7-8", "", {}},
      {3, 5, 180 * kDay, "#早睡早起# 打卡第一百天[鼓掌]", "", {3009}},
      {3, 3, 420 * kDay, "去年的作息表，现在看来真是太乱了[晕]", photos({39, 40}), {}},
      // Circle 4: 8 posts.
      {4, 5, 10 * kMinute, "做完眼保健操，眼睛舒服多了[眨眼]", "", {3008}},
      {4, 0, 5 * kHour, "护脊操第三遍完成[健身]", photos({41}), {3019}},
      {4, 7, kDay + 6 * kHour, "远眺五分钟，看看窗外的绿色[花]", photos({42, 43}), {3011}},
      {4, 10, 5 * kDay, "", photos({44, 45, 46, 47, 41}), {3019}},
      {4, 2, 14 * kDay, "颈椎不舒服，大家有什么好办法吗[难过]", "", {}},
      {4, 9, 45 * kDay, "#护眼# 二十分钟看一次远处，二十秒就好", "", {3008}},
      {4, 11, 100 * kDay, "新换的护眼台灯[OK]", photos({48}), {}},
      {4, 6, 390 * kDay, "办公室护脊操教程 https://health.example.com/spine", "", {3019}},
      // Circle 5: 6 posts.
      {5, 10, kHour, "冥想十分钟，心静下来了[微笑]", "", {3012}},
      {5, 0, 2 * kDay, "拉伸完全身都松了[OK] @瑜伽小静 谢谢教程", photos({49, 51}), {3013}},
      {5, 8, 8 * kDay, "深呼吸三组，焦虑少了一点[心碎]", "", {3014}},
      {5, 3, 40 * kDay, "", photos({51}), {3013}},
      {5, 7, 130 * kDay, "#冥想# 第五十天，推荐这个引导音频 https://health.example.com/meditation", "", {3012}},
      {5, 9, 410 * kDay, "去年开始练瑜伽，今年继续[加油]", photos({50, 52, 53}), {}},
  };
}

// A praise and a comment as the routes store them, with the notices they make.
void praise(Db& db, std::int64_t post, std::int64_t user, std::int64_t at) {
  // When the insert is ignored, changes() is 0 and no notice is added, so a repeated praise makes
  // no second notice.
  db.query("INSERT OR IGNORE INTO praises (message_id, user_id, time) VALUES (?, ?, ?)", post, user, at).run();
  if (db.changes() == 0) return;
  std::int64_t author = db.scalar(0, "SELECT user_id FROM messages WHERE id = ?", post);
  posts::addNotice(db, author, post, user, posts::NoticeKind::Praise, 0, at);
}

void comment(Db& db, std::int64_t& nextId, std::int64_t post, std::int64_t user, std::string_view text,
             std::int64_t replyTo, std::int64_t at) {
  // nextId advances even when the insert is ignored. The nth call therefore always uses
  // kFirstComment + n - 1, and a reseeding meets the same ids.
  std::int64_t id = nextId++;
  db.query(
        "INSERT OR IGNORE INTO comments (id, message_id, user_id, content, time, reply_to) VALUES (?, ?, ?, ?, ?, ?)",
        id, post, user, text, at, replyTo)
      .run();
  if (db.changes() == 0) return;
  std::int64_t author = db.scalar(0, "SELECT user_id FROM messages WHERE id = ?", post);
  // replyTo is the user id being answered, not a comment id; -1 marks a plain comment.
  if (replyTo != -1) posts::addNotice(db, replyTo, post, user, posts::NoticeKind::Reply, id, at);
  // That user gets a Reply notice, and the post's author gets a Comment notice unless the reply is
  // to the author. Replying to the author thus gives the author one notice, not two.
  if (replyTo == -1 || replyTo != author) posts::addNotice(db, author, post, user, posts::NoticeKind::Comment, id, at);
}

// A task id with no row is skipped, and a task without a matching target gets an empty
// description. No tasks gives "[]".
std::string taskTags(Db& db, const std::vector<std::int64_t>& tasks) {
  nlohmann::json tags = nlohmann::json::array();
  for (std::int64_t task : tasks) {
    auto st = db.query(
        "SELECT t.name, t.default_target, COALESCE(g.description, '') FROM tasks t "
        "LEFT JOIN targets g ON g.id = t.default_target WHERE t.id = ?",
        task);
    // Each tag has the form {"tid": task, "tn": name, "tgid": default target, "tgd": its
    // description}.
    if (st.step()) tags.push_back({{"tid", task}, {"tn", st.text(0)}, {"tgid", st.i64(1)}, {"tgd", st.text(2)}});
  }
  return tags.dump();
}

// Today's and yesterday's posts keep their hours before the seeding; older ones fall on their day at
// a waking time of their own (07:00-22:59 China time), the same on every seeding.
std::int64_t postedAt(std::size_t post, std::int64_t age, std::int64_t now) {
  const std::int64_t at = now - age;
  // A post under two days old keeps its exact offset from now.
  if (age < 2 * kDay) return at;
  // Subtracts the second of the China day that tasks::chinaSecondOfDay reports for at.
  const std::int64_t midnight = at - tasks::chinaSecondOfDay(at);
  const auto k = static_cast<std::int64_t>(post);
  // The minute offset is taken modulo 960 (sixteen hours), added to 07:00, so it falls between
  // 07:00 and 22:59. For k = 9: (9 * 7919 + 4099) % 960 = 75370 % 960 = 490 minutes, which gives
  // 15:10. The offset depends only on k, so a post keeps its hour from one seeding to the next.
  return midnight + 7 * kHour + (k * 7919 + 4099) % (16 * 60) * kMinute;
}

void seedPosts(Db& db, const std::vector<std::int64_t>& users, std::int64_t now) {
  std::vector<PostSeed> seeds = postSeeds();
  std::vector<std::int64_t> times;
  // All posts go in before any comment or praise, because those are timed from their post's time
  // in times.
  for (std::size_t k = 0; k < seeds.size(); ++k) {
    const PostSeed& p = seeds[k];
    times.push_back(postedAt(k, p.age, now));
    // With an explicit id and OR IGNORE, a post that already exists is left unchanged.
    db.query(
          "INSERT OR IGNORE INTO messages (id, circle_id, user_id, content, images, task_info, time) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          kFirstPost + static_cast<std::int64_t>(k), p.circle, users[p.author], p.text, p.images, taskTags(db, p.tags),
          times.back())
        .run();
  }
  // Turns a post id back into its seed index to read its recorded time.
  auto postTime = [&](std::int64_t post) { return times[post - kFirstPost]; };
  std::int64_t nextComment = kFirstComment;

  // The busy post: the friend's walk with the demo user, 28 comments and replies, 12 praisers.
  const std::int64_t busy = kFirstPost;
  const struct {
    int user;
    std::string_view text;
    // user and replyTo are places in users; a negative replyTo is turned into -1 when calling
    // comment().
    int replyTo;  // -1: a plain comment
  } thread[] = {
      {0, "那条河边的路线太舒服了[爱心]", -1},
      {2, "两万步！厉害[点赞]", -1},
      {1, "@早睡的阿杰 下次一起来呀", 2},
      {3, "晚霞好美，求定位", -1},
      {1, "就在滨江公园，东门进去一直走", 3},
      {4, "明天我也去[加油]", -1},
      {0, "明天晚上七点东门集合？", -1},
      {4, "好！", 0},
      {5, "走完记得拉伸[OK]", -1},
      {6, "我骑车过去找你们[骑车]", -1},
      {8, "带上水[喝水]", -1},
      {9, "早上去人更少，空气也好", -1},
      {0, "早上起不来[大哭]", 9},
      {9, "那就先从早睡开始[月亮]", 0},
      {10, "羡慕你们有伴一起走", -1},
      {11, "走完一起去吃东西？[西瓜]", -1},
      {1, "@吃货阿明 走完再吃就白走了[尴尬]", 11},
      {11, "[大哭][大哭]", 1},
      {12, "潜水很久了，忍不住冒个泡[害羞]", -1},
      {1, "欢迎欢迎！", 12},
      {7, "打卡第一天的我瑟瑟发抖", -1},
      {2, "坚持就是胜利[胜利]", 7},
      {3, "照片里的是哪座桥？", -1},
      {0, "是新修的步行桥，晚上有灯", 3},
      {5, "周末有空也去", -1},
      {6, "算我一个[握手]", -1},
      {8, "大家一起加油[鼓掌]", -1},
      {0, "好的，我建个群[OK]", -1},
  };
  // Each comment comes nine minutes after the one before it, counting from the post's time. The 28
  // comments span 252 minutes, within the busy post's five-hour age, so none is later than now.
  std::int64_t at = postTime(busy);
  for (const auto& c : thread) {
    at += 9 * kMinute;
    comment(db, nextComment, busy, users[c.user], c.text, c.replyTo < 0 ? -1 : users[c.replyTo], at);
  }
  // Place 1, the friend and this post's author, is left out. Each praise is timed u minutes after
  // the post.
  for (int u : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) praise(db, busy, users[u], postTime(busy) + u * kMinute);

  // Notices for the demo user on a text post and on a photo-only post, and a few more everywhere.
  const struct {
    // An index into the seeds, added to kFirstPost to get the post id.
    std::int64_t post;  // index into the seeds
    int user;
    std::string_view text;
    int replyTo;
  } others[] = {
      {3, 1, "早起真好[太阳]", -1},     {3, 5, "空气确实好[微笑]", -1},
      {3, 0, "@跑步小王 明天一起", 1},  {9, 4, "写得太好了，收藏[点赞]", -1},
      {9, 8, "一百天！佩服", -1},       {26, 11, "这是什么水果？", -1},
      {26, 0, "葡萄和橙子[开心]", 11},  {26, 3, "看起来好新鲜", -1},
      {6, 0, "下雨天也要加油", -1},     {2, 1, "这张照片好看", -1},
      {27, 10, "西瓜季到了[西瓜]", -1}, {37, 2, "五点半太早了吧[晕]", -1},
      {39, 0, "少熬夜[生气]", -1},      {38, 9, "早睡的感觉真好", -1},
      {47, 0, "眼保健操我也在做", -1},  {55, 5, "冥想很有用", -1},
      {56, 10, "不客气[害羞]", -1},
  };
  for (std::size_t k = 0; k < std::size(others); ++k) {
    const auto& c = others[k];
    std::int64_t post = kFirstPost + c.post;
    comment(db, nextComment, post, users[c.user], c.text, c.replyTo < 0 ? -1 : users[c.replyTo],
            std::min(postTime(post) + static_cast<std::int64_t>(k + 1) * kMinute, now - kMinute));
  }
  const struct {
    std::int64_t post;
    std::vector<int> users;
  } praised[] = {
      {3, {1, 2, 5, 9}}, {9, {1, 4, 8, 11}}, {26, {2, 3, 11}}, {4, {0, 7}}, {11, {0, 1, 3}},
      {25, {0, 8}},      {37, {3, 6}},       {47, {0, 9}},     {56, {10}},  {1, {0}},
  };
  for (const auto& p : praised) {
    std::int64_t post = kFirstPost + p.post;
    // A praise by place u is set u + 2 minutes after the post, with the same cap of one minute
    // before now.
    for (int u : p.users) praise(db, post, users[u], std::min(postTime(post) + (u + 2) * kMinute, now - kMinute));
  }
  // The friend's comment on post 1 (the circle-comment push's) tells the demo user too.
  if (!db.scalar(0, "SELECT COUNT(*) FROM circle_notices WHERE comment_id = ?", kCommentId)) {
    auto c = db.query("SELECT user_id, time FROM comments WHERE id = ? AND message_id = ?", kCommentId, kMessageId);
    if (c.step()) {
      posts::addNotice(db, users[kDemo], kMessageId, c.i64(0), posts::NoticeKind::Comment, kCommentId, c.i64(1));
    }
  }
}

}  // namespace

void seedCircles(Db& db, const DemoWorld& world, std::int64_t now) {
  // Worked out before any circle is inserted: true only when no circle other than kCircleId
  // exists. After one full seeding circles 2-5 exist, so posts, comments and praises are not added
  // again.
  const bool fresh = db.scalar(0, "SELECT COUNT(*) FROM circles WHERE id <> ?", kCircleId) == 0;
  for (std::size_t i = 0; i < circleSeeds().size(); ++i) {
    const CircleSeed& c = circleSeeds()[i];
    // Circle kCircleId takes "/u/demo/circle.png"; the others take "/u/circle/<id>.png".
    std::string image = c.id == kCircleId ? "/u/demo/circle.png" : "/u/circle/" + std::to_string(c.id) + ".png";
    ensureImage(db, image, now);
    // OR IGNORE keeps an existing circle's name and icon.
    db.query("INSERT OR IGNORE INTO circles (id, name, icon) VALUES (?, ?, ?)", c.id, c.name, image).run();
    // initial and position are written only while initial is empty, so a value already set
    // survives reseeding. position runs 0-4 in list order.
    db.query("UPDATE circles SET initial = ?, position = ? WHERE id = ? AND initial = ''", c.initial,
             static_cast<std::int64_t>(i), c.id)
        .run();
    for (std::int64_t task : c.tasks) {
      // A task is assigned only while its circle_id is 0, so an existing assignment is kept.
      db.query("UPDATE tasks SET circle_id = ? WHERE id = ? AND circle_id = 0", c.id, task).run();
    }
  }
  for (int n = 1; n <= kPhotoCount; ++n) {
    ensureImage(db, photoPath(n), now);
  }
  // The order here defines the places used by author, user and replyTo: 0 the demo user, 1 the
  // friend, 2-7 the opponents, 8-12 kCircleUsers.
  std::vector<std::int64_t> users = {world.demoUserId, world.friendUserId};
  for (int n = 2; n <= 7; ++n) {
    // The opponents are found by a phone number made by appending the digit n to a fixed prefix.
    users.push_back(db.scalar(0, "SELECT id FROM users WHERE phone = ?", "1380000000" + std::to_string(n)));
  }
  for (std::size_t n = 0; n < std::size(kCircleUsers); ++n) {
    const UserSeed& u = kCircleUsers[n];
    ensureImage(db, u.portrait, now);
    // The invite codes run from "BEXO80" to "BEXO84", one per entry.
    users.push_back(ensureNamedUser(db, u.phone, u.name, u.sex, u.portrait, "BEXO8" + std::to_string(n), now));
  }
  // Users, images and task circles are refreshed on every call; posts are added only when fresh.
  if (fresh) seedPosts(db, users, now);
}

}  // namespace bexo::server::seed
