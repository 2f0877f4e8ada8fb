/*
 * Exercises the PK feature both from the sport page and through QVPkRules directly. The fixture
 * tests open a sport page for one task with given day records and tap its PK button. They then
 * check either the refusal text with no request sent, or the arena card on a cover attached to the
 * window, with its quota request and the value texts sent and shown. The PkRulesTest cases call
 * QVPkRules::panel, todayValue and sport with hand-built inputs. They compare the refusal, the own
 * value, each value text with its highlighted range, the task data to send and the title.
 */
#include "Task/PK/QVPkHost.h"
#include "Task/Pages/QVTaskDetailController.h"

#include "../Pages/SportPageTestSupport.h"

namespace {

using namespace sportpage;

// The attempts quota is fetched from this path, and the opponent list from the next.
inline constexpr const char* kQuota = "/rest/3.0/task/pk/num/";
inline constexpr const char* kUsers = "/rest/3.0/task/pk/user/";

// The sport page's PK button: the join rules of each task, then the arena on its cover.
class PKPlayTest : public SportPageTest {
 protected:
  // The default replies give three attempts and an empty opponent list, so opening succeeds unless
  // a test registers other replies.
  void SetUp() override {
    SportPageTest::SetUp();
    server.on("GET", kQuota, ok({{"limit", 3}, {"left", 3}}));
    server.on("GET", kUsers, ok(Json::array()));
  }
  void TearDown() override {
    // The cover sits on the window rather than on the page, so it is removed here before the page
    // goes, when one was shown.
    if (ui::View* cover = page && page->pkBgView() ? page->pkBgView()->superview() : nullptr) cover->removeFromSuperview();
    SportPageTest::TearDown();
  }
  // Walking gets an extra reload after opening. The request log is cleared afterwards, so a
  // refused join can be checked by an empty log.
  void openWith(int taskId, const Json& days) {
    dayRecords(days);
    open(task(taskId), std::vector{source(1000000, "手机", taskId)});
    if (taskId == kTaskIdWalkSteps) reload();
    server.clearRequests();
  }
};

TEST_F(PKPlayTest, JoinRulesByTask) {
  struct Case {
    int task;
    Json days;
    const char* refusal;  // "" joins
    const char* title;
  } cases[] = {
      {kTaskIdWalkSteps, {{"20260107", day(499)}}, "至少要500步才可以参加哦～", ""},
      {kTaskIdWalkSteps, {{"20260107", day(500)}}, "", "步行竞技场"},
      {kTaskIdRunning, {{"20260107", day(4)}}, "至少要跑步5分钟才可以参加哦～", ""},
      {kTaskIdRunning, {{"20260107", day(5)}}, "", "跑步竞技场"},
      {kTaskIdRiding, {{"20260105", day(29)}}, "本周骑行至少30分钟才可以参加哦～", ""},
      {kTaskIdRiding, {{"20260105", day(30)}}, "", "骑行竞技场"},
  };
  svc::Pedometer::setAvailable(false);  // walking's records come from the reply alone
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.task) + " " + fnd::compactJson(c.days));
    openWith(c.task, c.days);
    ASSERT_TRUE(headless->tapIdentifier("pkBtn"));
    settle();
    // Joined means the card exists and has been put on a cover.
    const bool joined = page->pkBgView() && page->pkBgView()->superview();
    EXPECT_EQ(joined, *c.refusal == '\0');
    if (joined) {
      EXPECT_EQ(page->pkBgView()->pkTaskLabel.lock()->text(), c.title);
      ui::View* shown = page->pkBgView()->superview();
      ASSERT_TRUE(shown) << "the card on its cover";
      auto cover = shown->shared();
      EXPECT_EQ(cover->superview(), window.get());
      auto quota = server.lastRequest("GET", kQuota);
      ASSERT_TRUE(quota);
      EXPECT_EQ(quota->param("task_id"), std::to_string(c.task));
      EXPECT_EQ(page->lefttimes(), 3);
      // A tap at (10, 10) lands on the dimmed cover outside the card.
      ASSERT_TRUE(headless->tap({10, 10}));
      headless->settle();
      EXPECT_TRUE(page->pkBgView()->superview()) << "the cover ignores taps";
      ASSERT_TRUE(headless->tapIdentifier("closeBtn"));
      headless->settle();
      EXPECT_FALSE(cover->superview());
    } else {
      EXPECT_TRUE(headless->findText(c.refusal));
      // A refusal is decided on the page, without asking the server anything.
      EXPECT_TRUE(server.requests().empty());
    }
    runFor(2);
  }
}

TEST_F(PKPlayTest, RidingBeforeItsFirstMondayJoinsWithoutATest) {
  saveAccount("20260106080000");  // a Tuesday: no Monday in the history yet
  open(task(kTaskIdRiding), std::vector{source(1000000, "手机", kTaskIdRiding)});
  // With no Monday in the history, riding has no week to test, so it joins. The rules test's last
  // riding case shows the same.
  ASSERT_TRUE(page->mondays().empty());
  ASSERT_TRUE(headless->tapIdentifier("pkBtn"));
  settle();
  ASSERT_TRUE(page->pkBgView() && page->pkBgView()->superview());
  EXPECT_EQ(page->pkBgView()->pkTaskLabel.lock()->text(), "骑行竞技场");
}

// What the page sends with the opponent list and shows for both sides, by task.
TEST_F(PKPlayTest, TaskDataAndValueTextsByTask) {
  struct Case {
    int task;
    Json days;
    const char* sent;  // "<none>" when left out
    const char* mine;
    const char* other;
  } cases[] = {
      // Riding's value is this week's, under its Monday.
      {kTaskIdRiding, {{"20260105", day(30)}, {"20251229", day(40)}}, "30", "30分钟", "9分钟"},
      {kTaskIdRiding, {{"20260105", day(45)}}, "45", "45分钟", "9分钟"},
      {kTaskIdRunning, {{"20260107", day(6)}}, "6", "6分钟", "9分钟"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.task) + " " + fnd::compactJson(c.days));
    server.on("GET", kUsers,
              ok(Json::array({{{"uid", 5}, {"name", "阿甲"}, {"portrait", "/p/a.png"}, {"data", "9"}},
                              {{"uid", 6}, {"name", "阿乙"}, {"portrait", "/p/b.png"}, {"data", "1"}},
                              {{"uid", 7}, {"name", "阿丙"}, {"portrait", "/p/c.png"}, {"data", "1"}},
                              {{"uid", 8}, {"name", "阿丁"}, {"portrait", "/p/d.png"}, {"data", "1"}}})));
    openWith(c.task, c.days);
    ASSERT_TRUE(headless->tapIdentifier("pkBtn"));
    settle();
    ASSERT_TRUE(headless->tapIdentifier("enterbtn"));
    settle();
    auto list = server.lastRequest("GET", kUsers);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->hasParam("task_data") ? list->param("task_data") : "<none>", c.sent);
    // The first card belongs to the first user, whose data is "9".
    ASSERT_TRUE(headless->tapIdentifier("pickerBtn2000"));
    settle();
    EXPECT_EQ(page->pkBgView()->myStepsLabel.lock()->text(), c.mine);
    EXPECT_EQ(page->pkBgView()->otherStepsLabel.lock()->text(), c.other);
    page->pkBgView()->superview()->removeFromSuperview();
  }
}

// ---- The hosts' rule tables ----

TEST(PkRulesTest, PanelsJoinOnThreeMetDays) {
  // Fewer than three met days refuse. The own text highlights from character 4 for as many
  // characters as the count has digits: 2 gives length 1, 12 gives 2, and 123 gives 3.
  struct Case {
    int targetDays;
    const char* refusal;
    QVPkValueText mine;
  } cases[] = {{2, "至少达标三次才可以参加哦～", {"累计达标2次", 4, 1}},
               {3, "", {"累计达标3次", 4, 1}},
               {12, "", {"累计达标12次", 4, 2}}};
  for (const auto& c : cases) {
    QVTaskUserModel model;
    model.task_id = 1003;
    model.target_days = c.targetDays;
    // The panel receives target_days both in the model and as the value to send.
    const QVPkRules rules = QVPkRules::panel(model, QVPkRules::kTitleDiet, Json(c.targetDays));
    EXPECT_EQ(rules.refusal, c.refusal);
    EXPECT_EQ(rules.myText, c.mine);
    EXPECT_EQ(rules.myValue, c.targetDays);
    EXPECT_EQ(rules.taskId, 1003);
    EXPECT_EQ(rules.title, "饮食健康竞技场");
    EXPECT_EQ(rules.otherText("123"), (QVPkValueText{"累计达标123次", 4, 3}));
  }
  // The other panels send today's value, or nothing.
  EXPECT_EQ(QVPkRules::todayValue({"20260305", "20260304"}, {{"20260305", 2}, {"20260304", 1}}), Json(2));
  EXPECT_EQ(QVPkRules::todayValue({"20260305"}, {{"20260304", 1}}), std::nullopt);
  EXPECT_EQ(QVPkRules::todayValue({}, {{"20260304", 1}}), std::nullopt);
}

// Walking and running use today's record and riding uses this week's Monday key. The highlight
// starts at 0 and spans the number's digits.
TEST(PkRulesTest, SportRulesByTask) {
  const std::string today = "20260107";
  auto dict = [](const Json& days) { return days; };
  struct Case {
    int task;
    Json days;
    std::vector<std::string> mondays;
    const char* refusal;
    int64_t myValue;
    QVPkValueText mine;
    std::optional<Json> taskData;
  } cases[] = {
      {3000, dict({{"20260107", {{"dv", 499}}}}), {}, "至少要500步才可以参加哦～", 499, {"499步", 0, 3}, Json(499)},
      {3000, dict({{"20260107", {{"dv", "500"}}}}), {}, "", 500, {"500步", 0, 3}, Json("500")},
      {3001, dict({{"20260107", {{"dv", 4}}}}), {}, "至少要跑步5分钟才可以参加哦～", 4, {"4分钟", 0, 1}, Json(4)},
      {3001, Json::object(), {}, "至少要跑步5分钟才可以参加哦～", 0, {"0分钟", 0, 1}, Json("0")},
      {3001, dict({{"20260106", {{"dv", 9}}}}), {}, "至少要跑步5分钟才可以参加哦～", 0, {"0分钟", 0, 1}, std::nullopt},
      {3004, dict({{"20260105", {{"dv", 29}}}}), {"20260105"}, "本周骑行至少30分钟才可以参加哦～", 29,
       {"29分钟", 0, 2}, Json(29)},
      {3004, dict({{"20260105", {{"dv", 30}}}, {"20251229", {{"dv", 40}}}}), {"20260105", "20251229"}, "", 30,
       {"30分钟", 0, 2}, Json(30)},
      {3004, Json::object(), {}, "", 0, {"0分钟", 0, 1}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.task) + " " + fnd::compactJson(c.days));
    // Riding's record of now is this week's, keyed by its Monday.
    const QVPkRules rules = QVPkRules::sport(c.task, c.days, c.mondays, c.task == 3004 ? "20260105" : today);
    EXPECT_EQ(rules.refusal, c.refusal);
    EXPECT_EQ(rules.myValue, c.myValue);
    EXPECT_EQ(rules.myText, c.mine);
    EXPECT_EQ(rules.taskData, c.taskData);
    EXPECT_EQ(rules.taskId, c.task);
  }
  // Other sides use the same unit rule: "8123" highlights four characters from 0.
  EXPECT_EQ(QVPkRules::sport(3000, Json::object(), {}, today).otherText("8123"), (QVPkValueText{"8123步", 0, 4}));
  EXPECT_EQ(QVPkRules::sport(3004, Json::object(), {}, today).otherText("75"), (QVPkValueText{"75分钟", 0, 2}));
  // sport gives no title for walking.
  EXPECT_EQ(QVPkRules::sport(3000, Json::object(), {}, today).title, std::nullopt);
}

}  // namespace
