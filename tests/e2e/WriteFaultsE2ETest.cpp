// Every write a user makes, each under each way its reply can go wrong (dropped after the server
// answered, cut short, later than the app waits, a gateway's 502 without the server), through the
// fault proxy on the real programs: the app says the write failed, the user sends it again where
// the screen still offers it, and in the end the server holds the write once and the screen
// shows what the server holds.
#include "E2ESupport.h"
#include "net/WebView.h"

#include <functional>
#include <memory>
#include <ostream>

namespace {
// Named, as the end-to-end files are compiled together.
namespace write_faults {

using namespace e2e;
using screen::dumpsOf;
using screen::textOf;

const std::string kUser = std::to_string(kDemoUser);
const std::string kTodayDigits = kTodayKey;

// What a finished walk left behind, for a row's checks.
struct Outcome {
  const std::string& failed;  // the screen once the failure was said
  const std::string& last;    // the screen at the end
  Database& db;
  FaultProxy::Action fault;
  std::size_t sent;  // the write's requests the proxy saw
};

struct Write {
  const char* name;
  const char* method;
  const char* path;   // the write's path: the proxy spoils the first request holding it
  std::string to;     // from the signed-in home to where the write is made
  std::string make;   // the user's steps that make the write
  std::string said;   // the failure the app says (waited for)
  std::string retry;  // the user's retry; "" where the screen shows the server's state instead
  std::string done;   // waited for once the retry is through ("" : the screen at rest)
  std::string stored;           // SQL: how many of the write's rows the server holds
  double replyLimit = 15;       // how long the app waits for the reply (seconds)
  std::function<void(const Outcome&)> check;  // the screen matches the server
  bool addsARow = true;  // else `check` reads the rows itself
};

void PrintTo(const Write& w, std::ostream* os) { *os << w.name; }

struct Spoil {
  const char* name;
  FaultProxy::Action action;
};

const Spoil kSpoils[] = {{"Drop", FaultProxy::Action::Drop},
                         {"Cut", FaultProxy::Action::Cut},
                         {"Delay", FaultProxy::Action::Delay},
                         {"Fail", FaultProxy::Action::Fail}};

// Whether the server took the first request (every fault but the gateway's own 502).
bool reachedServer(FaultProxy::Action a) { return a != FaultProxy::Action::Fail; }

const std::string kToMe = "tap 我的\nwait-for 我的体检报告 30\n" + kSettle;
const std::string kToCircle = "tap 圈子\nwait-for #contentLabel 30\n" + kSettle;
// The shop's first goods (the 150-coin towel; 260 coins in the demo world).
const std::string kToFirstGoods = kToMe + "tap 兑换商城\nwait-for \"• 速干运动毛巾：150 金币\" 30\n" + kSettle +
                                  "tap 90 321\nwait-for \"兑换价格：150 金币\" 30\n" + kSettle;
const std::string kToHandRecord =
    "tap 发现\nwait-for 健康小助手 30\n" + kSettle + "tap 血压管理\nwait-for 请您链接设备 30\n" + kSettle +
    "tap 手动记录\nwait-for #hv 30\n" + kSettle;
const std::string kDrag = "swipe 187 550 187 250\nwait 6\n";

const std::string kFormFailed = net::WebView::kSubmissionFailedText;
const std::string kComment = "表格里的评论";
const std::string kFeedback = "表格里的反馈";
const std::string kPost = "表格里的动态";

// The praise button's title in the cell of post `mid` (its text up to the first emoticon finds it).
std::string praiseTitleOf(const std::string& dump, Database& db, int mid) {
  std::string text = db.value("SELECT content FROM messages WHERE id = " + std::to_string(mid));
  text = text.substr(0, text.find('['));
  const auto post = dump.find("\"" + text);
  if (post == std::string::npos) return "no post";
  const auto button = dump.find("#zanBtn (", post);
  if (button == std::string::npos) return "no button";
  return textOf(dump.substr(button, dump.find('\n', button) - button), "zanBtn");
}

const std::vector<Write>& writes() {
  static const std::vector<Write> all = {
      {"SignIn", "POST", "/incentive/signin/", "", "tap #signLabel\n", "签到失败",
       // Signed in already (the home asked the server): the label takes no tap and nothing goes.
       // Else the reward shows for 3 s of the app's clock before the label moves on.
       "tap #signLabel\nwait-idle 20\nwait 3.5\n", "明日+20",
       "SELECT COUNT(*) FROM sign_ins WHERE user_id = " + kUser + " AND day = '" + kTodayDigits + "'", 15,
       [](const Outcome& o) {
         EXPECT_EQ(textOf(o.last, "signLabel"), "明日+20") << o.last;
         EXPECT_EQ(o.sent, reachedServer(o.fault) ? 1u : 2u);
       }},
      {"CheckIn", "POST", "/task/bool/data/", kDrag + kDrag + "tap 少吃零食\nwait 1\nwait-idle 10\nwait 1\n",
       "tap #unPunchCardView\n", "打卡失败", "tap #unPunchCardView\n", "成功打卡",
       "SELECT COUNT(*) FROM check_ins WHERE user_id = " + kUser + " AND task_id = 3018 AND day = '" + kTodayDigits + "'",
       15,
       [](const Outcome& o) {
         EXPECT_TRUE(contains(o.failed, "#unPunchCardView")) << o.failed;
         EXPECT_TRUE(contains(o.last, "#punchCardView") && !contains(o.last, "#unPunchCardView")) << o.last;
         EXPECT_EQ(o.sent, 2u);
       }},
      {"Comment", "POST", "/message/comment/",
       kToCircle + "tap #commentBtn\nwait-for 详情 15\nwait-idle 15\n" + kSettle,
       "tap #bottomTextView\ntype " + kComment + "\ntap #bottomSendBtn\n", "网络不给力", "tap #bottomSendBtn\n", "",
       "SELECT COUNT(*) FROM comments WHERE user_id = " + kUser + " AND content = '" + kComment + "'", 15,
       [](const Outcome& o) {
         EXPECT_TRUE(contains(textOf(o.failed, "bottomTextView"), kComment)) << "the draft is kept\n" << o.failed;
         EXPECT_FALSE(contains(textOf(o.last, "bottomTextView"), kComment)) << o.last;
         // The first post of the feed is 102.
         EXPECT_EQ(textOf(o.last, "commentCountLabel"),
                   o.db.value("SELECT COUNT(*) FROM comments WHERE message_id = 102") + "条评论")
             << o.last;
         EXPECT_EQ(o.sent, 2u);
       }},
      // The first post of the feed is one the demo user praised: the tap withdraws the praise.
      {"Unpraise", "DELETE", "/message/praise/", kToCircle, "tap #zanBtn\n", "取消点赞失败", "", "",
       "SELECT COUNT(*) FROM praises WHERE user_id = " + kUser + " AND message_id = 102", 15,
       // No retry: after a lost reply the post is asked for again and shows what the server holds.
       [](const Outcome& o) {
         const bool held = o.db.value("SELECT COUNT(*) FROM praises WHERE user_id = " + kUser +
                                      " AND message_id = 102") == "1";
         EXPECT_EQ(held, !reachedServer(o.fault)) << "withdrawn once the server had the request";
         const std::string count = o.db.value("SELECT COUNT(*) FROM praises WHERE message_id = 102");
         EXPECT_EQ(praiseTitleOf(o.last, o.db, 102), count == "0" ? "赞" : "(" + count + ")") << o.last;
         EXPECT_EQ(o.sent, 1u);
       },
       false},
      {"Feedback", "POST", "/system/feedback/",
       kToMe + "tap Quovia客服\nwait-for #customerServiceTextView 10\n" + kSettle,
       "tap #customerServiceTextView\ntype " + kFeedback + "\ntap #submitBtn\n", "网络不给力", "tap #submitBtn\n",
       "感谢您的反馈，我们会尽快处理",
       "SELECT COUNT(*) FROM feedback WHERE user_id = " + kUser + " AND text = '" + kFeedback + "'", 15,
       [](const Outcome& o) {
         EXPECT_TRUE(contains(textOf(o.failed, "customerServiceTextView"), kFeedback)) << o.failed;
         EXPECT_FALSE(contains(textOf(o.last, "customerServiceTextView"), kFeedback)) << "sent: cleared\n" << o.last;
         EXPECT_EQ(o.sent, 2u);
       }},
      {"Post", "POST", "/rest/3.0/message/",
       kToCircle + "tap #publishBtn\n" + kSettle, "tap #textView\ntype " + kPost + "\ntap 发布\n", "发布失败",
       "tap 发布\n", "",
       "SELECT COUNT(*) FROM messages WHERE user_id = " + kUser + " AND content = '" + kPost + "'", 15,
       [](const Outcome& o) {
         EXPECT_TRUE(contains(o.failed, screen::title("发动态"))) << "still composing\n" << o.failed;
         EXPECT_TRUE(contains(o.last, screen::title("健康圈"))) << "back on the feed\n" << o.last;
         EXPECT_EQ(o.sent, 2u);
       }},
      {"PostPhotoUpload", "POST", "/upload/",
       kToCircle + "tap #publishBtn\n" + kSettle + "tap #addPhotoCell\n" + kSettle + "tap 手机相册选择\n" + kSettle +
           "tap #photoPickerCell0\ntap #photoPickerCell1\ntap #photoPickerDone\n" + kSettle,
       "tap #textView\ntype " + kPost + "\ntap 发布\n", "发布失败", "tap 发布\n", "每日首次发布动态 +5 金币",
       // An upload waits 60 s for its reply.
       "SELECT COUNT(*) FROM messages WHERE user_id = " + kUser + " AND content = '" + kPost + "'", 60,
       [](const Outcome& o) {
         // Two photos: the one stored is not sent again, the spoiled one goes once more.
         EXPECT_EQ(o.sent, o.fault == FaultProxy::Action::Delay ? 2u : 3u);
         EXPECT_TRUE(contains(o.last, screen::title("健康圈"))) << "back on the feed\n" << o.last;
         EXPECT_EQ(o.db.value("SELECT LENGTH(images) - LENGTH(REPLACE(images, ',', '')) FROM messages WHERE user_id = " +
                              kUser + " AND content = '" + kPost + "'"),
                   "1")
             << "two photos";
       }},
      {"Exchange", "POST", "/goods/", kToFirstGoods, "tap 兑换\n", kFormFailed, "tap 兑换\n", "兑换成功",
       "SELECT COUNT(*) FROM goods_exchanges WHERE user_id = " + kUser, 60,
       [](const Outcome& o) {
         EXPECT_TRUE(contains(o.last, "\"我的金币：110\"")) << o.last;
         EXPECT_FALSE(contains(o.last, "请勿重复提交")) << o.last;
         EXPECT_FALSE(contains(o.last, "金币不足")) << o.last;
         EXPECT_EQ(o.db.value("SELECT coin FROM users WHERE id = " + kUser), "110");
         EXPECT_EQ(o.sent, o.fault == FaultProxy::Action::Delay ? 1u : 2u);
       }},
      {"HandRecord", "POST", "/page/device/hand.html", kToHandRecord,
       "tap #hv\ntype 131\ntap #lv\ntype 80\ntap #hr\ntype 70\ntap 保存\n", kFormFailed, "tap 保存\n",
       "\"已保存：收缩压 131 舒张压 80\u00a0mmHg 心率 70\u00a0次/分\"",
       "SELECT COUNT(*) FROM bp_readings WHERE user_id = " + kUser + " AND hv = 131 AND lv = 80 AND hr = 70", 60,
       [](const Outcome& o) {
         EXPECT_FALSE(contains(o.last, "请勿重复提交")) << o.last;
         EXPECT_EQ(o.sent, o.fault == FaultProxy::Action::Delay ? 1u : 2u);
       }},
  };
  return all;
}

class WriteFaultsE2ETest : public ProxiedAppE2ETest,
                           public ::testing::WithParamInterface<std::tuple<Write, Spoil>> {
 protected:
  WriteFaultsE2ETest() { serverArgs = {"--clock", kToday}; }
};

TEST_P(WriteFaultsE2ETest, TheWriteIsStoredOnceSaidTruthfullyAndShownAsTheServerHoldsIt) {
  const auto& [w, spoil] = GetParam();
  const int before = std::stoi(db->value(w.stored));
  // A late reply: 20 s, past the API's 15 s, within a web page's 60 s (the page then waits it out).
  constexpr double kLate = 20;
  proxy->setRule(FaultProxy::writes({spoil.action, kLate}, 1, w.path));
  const bool webLate = spoil.action == FaultProxy::Action::Delay && w.replyLimit > kLate;
  const std::string wait = std::to_string(int(w.replyLimit) + 15);

  std::string script = kSignInDemoUser + kHomeReady + w.to + w.make;
  if (webLate) {
    // A web page waits out the late reply: nothing failed, and it shows.
    script += "wait-for " + w.done + " " + wait + "\nwait-idle 15\nwait 3\n" + kSettle + "dump\ndump\n";
  } else {
    script += "wait-for " + w.said + " " + wait + "\nwait-idle 20\ndump\nwait 3\n" + kSettle + w.retry;
    if (!w.retry.empty()) script += "wait-idle 20\n";
    if (!w.done.empty()) script += "wait-for " + w.done + " 30\n";
    // What the reply put up (a reward popup 1.5 s, a message) has gone.
    script += "wait-idle 15\nwait 3\n" + kSettle + "dump\n";
  }
  AppRun r = app("home", script, {"--clock", kToday});
  ASSERT_EQ(r.code, 0) << r.err << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 4000));
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 3u);
  const std::string &failed = dumps[dumps.size() - 2], &last = dumps.back();

  // Never sent again by the app itself: what the proxy saw is the user's doing.
  const std::size_t sent = proxy->count(w.method, w.path);
  if (w.addsARow) {
    EXPECT_EQ(std::stoi(db->value(w.stored)), before + 1) << "stored once";
  }
  if (!webLate) {
    EXPECT_TRUE(contains(failed, w.said)) << failed;
    EXPECT_FALSE(contains(last, w.said)) << "the failure is not left standing\n" << last;
  }
  w.check(Outcome{failed, last, *db, spoil.action, sent});
}

std::string rowName(const ::testing::TestParamInfo<std::tuple<Write, Spoil>>& info) {
  return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
}

// Split by area, so the suites run side by side.
std::vector<Write> rows(std::initializer_list<const char*> names) {
  std::vector<Write> out;
  for (const auto& w : writes())
    for (const char* n : names)
      if (std::string(w.name) == n) out.push_back(w);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Tasks, WriteFaultsE2ETest,
                         ::testing::Combine(::testing::ValuesIn(rows({"SignIn", "CheckIn"})),
                                            ::testing::ValuesIn(kSpoils)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(Circle, WriteFaultsE2ETest,
                         ::testing::Combine(::testing::ValuesIn(rows({"Comment", "Unpraise", "Post", "PostPhotoUpload"})),
                                            ::testing::ValuesIn(kSpoils)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(Mine, WriteFaultsE2ETest,
                         ::testing::Combine(::testing::ValuesIn(rows({"Feedback", "Exchange", "HandRecord"})),
                                            ::testing::ValuesIn(kSpoils)),
                         rowName);

// The rest of the table runs at the screen level against the fixture server behind the fault
// proxy (tests/support/WriteFaults.h), each write under the same four faults: praise and the
// deletion of an own post (Circle/CircleWriteFaultsTest) and of an own comment (the same file), the
// nickname, the avatar's portrait save and an invitation code (Mine/MineWriteFaultsTest), the phone
// and WeChat account bindings (Mine/Binding/QVAccountBindingControllerTest), a partner device bound
// from the list (Device/Partner/QVBindingWebControllerTest), the profile editors' sex, birthday,
// height and weight (Mine/Wizard/ProfileEditorsTest), the diet questionnaire's answers
// (Discovery/Diet/Question/QuestionVCTest), joining a task, the reward claim, a new target,
// quitting a task, the data-source choice, a reminder made, changed, switched off or deleted and
// the guide's habit labels (Task/TaskWriteFaultsTest), and the phone and WeChat sign-ins
// (App/QVLoginControllerTest).
//
// Out of the table, and why:
// - The PK report: a report that meets no reply is not offered again (the result stays on the
//   card), so there is no retry to be the same submission.
// - The phone sign-in against this server: it keeps replies by request id only for a signed-in
//   user's writes, and a sign-in code works once, so a retry after a lost reply is refused as a
//   used code; the row above it runs against a server that keeps them.
// - The meter's readings keep their own request id with them and are sent again by the app itself
//   (Device/BloodPressure/BloodPressureControllerTest, App/AppDelegateTest).
// - The step upload and the push registration: the app sends them by itself, with nothing for
//   the user to retry or see.
// - The avatar's picture upload: it goes to the picture storage, which keeps no request ids; a lost
//   upload starts no portrait save, gives the row and the file back and is said
//   (Mine/Profile/QVPersonalInfoControllerTest).
// - Unbinding a partner or an account: no screen of the app sends an unbind.
// - Not yet in a table: the profile-completion page (its lost save is left unsaid on purpose), and
//   a partner bound from the data-source page (it hears the binding by a broadcast, not a reload).

}  // namespace write_faults
}  // namespace
