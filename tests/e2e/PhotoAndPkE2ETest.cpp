// Photo check-ins, the snack share card, the exercise players and the PK arena against the
// stand-in server's demo world, in China time from a chosen start: the server's clock sits in the
// breakfast window, the app's is moved by each script.
#include "E2ESupport.h"
#include "TestPaths.h"

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::textOf;
using screen::title;

const char* kServerStart = "2026-03-04 07:30";  // on kTodayKey
// The home list is long: a tap while it still glides only stops it, hence the long waits.
const std::string kToMeals = kHomeReady + "swipe 187 500 187 300\nwait 10\ntap 吃好三餐\n" + kPastCommonGuide;
const std::string kToFruit = kHomeReady + "swipe 187 500 187 200\nwait 10\ntap 水果早晚餐\n" + kPastCommonGuide;
// These pages have no guide.
const std::string kToEye = kHomeReady + "swipe 187 500 187 300\nwait 10\ntap 眼保健操\nwait-idle 10\nwait 1\n";
const std::string kToSnacks = kHomeReady + "swipe 187 600 187 100\nwait 10\ntap 少吃零食\nwait-idle 10\nwait 1\n";
const std::string kToSpine = kHomeReady + "swipe 187 600 187 100\nwait 10\ntap 护脊操\nwait-idle 10\nwait 1\n";

class PhotoAndPkE2ETest : public AppE2ETest {
 protected:
  PhotoAndPkE2ETest() {
    childEnv["TZ"] = "Asia/Shanghai";
    serverArgs = {"--clock", kServerStart};
  }
  AppRun appAt(const std::string& clock, const std::string& script) { return app("home", script, {"--clock", clock}); }
};

// A frame's position as (x, y, width, height), from a dump line with that text before it.
std::vector<double> frameAfter(const std::string& dump, const std::string& before) {
  std::smatch m;
  if (!std::regex_search(dump, m, std::regex(before + R"( \(([-0-9.]+),([-0-9.]+),([-0-9.]+),([-0-9.]+)\))"))) return {};
  return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

// The share card's "+10", drawn in 666666.
bool badgeColour(int r, int g, int b) { return std::abs(r - 102) < 25 && std::abs(g - 102) < 25 && std::abs(b - 102) < 25; }

// The breakfast bar's yellow, ffc11b, give or take the edges' blending.
bool breakfastColour(int r, int g, int b) { return r > 245 && g > 183 && g < 203 && b < 40; }

TEST_F(PhotoAndPkE2ETest, BreakfastPhotoIsPostedAndTheRebuiltPanelMovesOnToLunch) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string breakfast = "SELECT f FROM task_days WHERE user_id = 10001 AND task_id = 3005 AND day = '" +
                            kTodayKey + "'";
  ASSERT_NE(db.value(breakfast), "1") << "the demo world must not hold today's breakfast already";
  const std::string before = (tmp / "before.png").string(), after = (tmp / "after.png").string();

  AppRun run = appAt("2026-03-04 07:30",
                     kSignInDemoUser + kToMeals + "dump\nshot " + before + "\nphoto " + samplePhoto("breakfast.jpg") +
                         "\ntap #threeMealsImg\nwait 1\ndump\ntap #shutterButton\nwait 1\ndump\n"
                         "tap #usePhotoButton\n" + kSettle1s + "dump\ntap 发布\nwait-for 每日首次发布动态 +5 金币 10\n"
                         "wait 2\n" + kSettle1s + "dump\nshot " + after + "\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 5u) << run.out;
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 5 + i]; };

  // In the breakfast window with nothing counted: the camera.
  EXPECT_EQ(textOf(mine(0), "mealsTopLabel"), "餐点拍照");
  EXPECT_EQ(textOf(mine(0), "takePhotoMealsLabel"), "拍早餐");
  EXPECT_EQ(textOf(mine(0), "bottomTimeLabel"), "6:00-9:00");
  // The camera, then the framing step the meals panel asks for, then the compose page with the
  // task's tag and the one photo.
  EXPECT_TRUE(contains(mine(1), "#cameraPreview")) << mine(1);
  EXPECT_TRUE(contains(mine(2), "#usePhotoButton")) << mine(2);
  EXPECT_TRUE(contains(mine(3), title("发动态"))) << mine(3);
  EXPECT_EQ(textOf(mine(3), "userTaskInfolabel"), "#吃好三餐 - 按时吃三餐");
  EXPECT_EQ(count(mine(3), "#photoCell"), 1u) << mine(3);

  // Back on the task page, rebuilt from the server's count: breakfast done, lunch next.
  const std::string& done = mine(4);
  EXPECT_TRUE(contains(done, title("吃好三餐"))) << done;
  EXPECT_EQ(textOf(done, "mealsTopLabel"), "早餐已拍");
  EXPECT_EQ(textOf(done, "takePhotoMealsLabel"), "拍午餐");
  EXPECT_EQ(textOf(done, "bottomTimeLabel"), "11:00-13:00");
  EXPECT_TRUE(contains(done, "#threeMealsImgDisable"));
  EXPECT_FALSE(contains(done, "#threeMealsImg "));

  // The server holds the post as a check-in with its picture, and counted breakfast.
  auto post = db.row("SELECT from_check_in, task_info, images FROM messages WHERE user_id = 10001 ORDER BY id DESC", 3);
  ASSERT_TRUE(post);
  EXPECT_EQ((*post)[0], "1");
  const auto info = nlohmann::json::parse((*post)[1], nullptr, false);
  ASSERT_TRUE(info.is_array() && info.size() == 1u) << (*post)[1];
  EXPECT_EQ(info[0].value("tid", 0), 3005);
  EXPECT_EQ(info[0].value("tgid", 0), 300501);
  ASSERT_FALSE((*post)[2].empty());
  EXPECT_GT(std::stoll(db.value("SELECT COALESCE(SUM(length(data)), 0) FROM images WHERE path = '" + (*post)[2] + "'")),
            1000)
      << "the picture itself";
  EXPECT_EQ(db.value(breakfast), "1");

  // Today's strip cell (its day label below is drawn in a like colour): no bar before; after, the
  // breakfast bar at the base and nothing stacked on it.
  std::smatch cell;
  ASSERT_TRUE(std::regex_search(done, cell, std::regex(R"re(QVThreeMealsCell \(([-0-9.]+),([-0-9.]+),50,120\)\n.*\n.*"今日")re")))
      << done;
  const int x = int(2 * std::stod(cell[1])), y = int(2 * std::stod(cell[2]));
  Picture empty(before), filled(after);
  ASSERT_TRUE(empty.ok() && filled.ok());
  EXPECT_EQ(empty.count(x + 40, y, x + 58, y + 205, breakfastColour), 0);
  EXPECT_GT(filled.count(x + 40, y + 150, x + 58, y + 205, breakfastColour), 600) << "a 7 x 26 point bar";
  EXPECT_EQ(filled.count(x + 40, y, x + 58, y + 150, breakfastColour), 0);
}

TEST_F(PhotoAndPkE2ETest, AnIncompleteProfileIsAskedToCompleteItBeforeTheCamera) {
  execute("UPDATE users SET user_name = '' WHERE id = 10001");
  AppRun run = appAt("2026-03-04 07:30", kSignInDemoUser + kToMeals + "photo " + samplePhoto("breakfast.jpg") +
                                             "\ntap #threeMealsImg\nwait 1\ndump\ntap 去完善\nwait 1\ndump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  const auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 2u);
  const std::string &alert = dumps[dumps.size() - 2], &profile = dumps.back();
  EXPECT_TRUE(contains(alert, "\"亲，您还未完善个人资料，完善后就可以拍照了~\"")) << alert;
  EXPECT_TRUE(contains(alert, "\"取消\""));
  EXPECT_FALSE(contains(alert, "#cameraPreview"));
  EXPECT_TRUE(contains(profile, title("完善信息"))) << profile;
  EXPECT_FALSE(contains(profile, "#cameraPreview"));
  Database db(tmp / "server.sqlite");
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM messages WHERE user_id = 10001 AND from_check_in = 1"), "0");
}

TEST_F(PhotoAndPkE2ETest, TwoFruitPhotosThisMorningCloseTheMorning) {
  // Both photos posted from elsewhere already: more than the morning's one.
  execute("INSERT OR REPLACE INTO task_days (user_id, task_id, day, target_id, dv) VALUES (10001, 3015, '" + kTodayKey +
          "', 301501, 2)");
  AppRun run = appAt("2026-03-04 09:00", kSignInDemoUser + kToFruit + "dump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  const auto dumps = dumpsOf(run.out);
  ASSERT_FALSE(dumps.empty());
  const std::string& page = dumps.back();
  EXPECT_TRUE(contains(page, title("水果早晚餐"))) << page;
  EXPECT_EQ(textOf(page, "daysLabel"), "上午已拍");
  EXPECT_EQ(textOf(page, "takePhotoLable"), "下午再来");
  EXPECT_TRUE(contains(page, "#fruitGreyImgView"));
  EXPECT_FALSE(contains(page, "#fruitYellowImgView")) << "no camera for a morning already counted";
}

TEST_F(PhotoAndPkE2ETest, PkFromThePanelPlaysTheServersAttemptsToTheEnd) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // One PK played already today: two left of three.
  execute("INSERT INTO pk_results (user_id, task_id, day, opponent_id, is_win, time) VALUES (10001, 3005, '" + kTodayKey +
          "', 10002, 1, 0)");
  const std::string pkPlayed = "SELECT COUNT(*) FROM pk_results WHERE user_id = 10001 AND task_id = 3005 AND day = '" +
                               kTodayKey + "'";
  AppRun run = appAt("2026-03-04 09:00",
                     kSignInDemoUser + kToMeals + "tap #pkBtnClick\n" + kSettle1s + "dump\n"
                         "tap #enterbtn\n" + kSettle1s + "dump\ntap #pickerBtn3000\n" + kSettle1s + "dump\n"
                         "tap #onceBtn\n" + kSettle1s + "tap #pickerBtn2000\n" + kSettle1s + "dump\n"
                         "tap #closeBtn\nwait 1\ntap #pkBtnClick\n" + kSettle1s + "dump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 5u) << run.out;
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 5 + i]; };

  // The arena's quota as the server counts it.
  EXPECT_EQ(textOf(mine(0), "pkTaskLabel"), "饮食健康竞技场") << mine(0);
  EXPECT_EQ(textOf(mine(0), "everydayLabel"), "3");
  EXPECT_EQ(textOf(mine(0), "remainderLabel"), "2");
  EXPECT_EQ(count(mine(1), "#pickerBtn"), 4u) << mine(1);

  // Each card is one of the task's other users, drawn by the server; both sides show their met
  // days, the hat goes to the winner (a tie wins) and the server keeps the same verdict.
  const std::string myDays = db.value("SELECT target_days FROM user_tasks WHERE user_id = 10001 AND task_id = 3005");
  const struct {
    const std::string& shown;
    bool last;
  } picks[] = {{mine(2), false}, {mine(3), true}};
  for (const auto& pick : picks) {
    SCOPED_TRACE(pick.last);
    const std::string& shown = pick.shown;
    auto other = db.row("SELECT u.id, u.user_name, ut.target_days FROM user_tasks ut JOIN users u ON u.id = "
                        "ut.user_id WHERE ut.task_id = 3005 AND u.id <> 10001 AND u.user_name = '" +
                            textOf(shown, "otherNameLabel") + "'",
                        3);
    ASSERT_TRUE(other) << shown;
    EXPECT_EQ(textOf(shown, "myStepsLabel"), "累计达标" + myDays + "次") << shown;
    EXPECT_EQ(textOf(shown, "otherNameLabel"), (*other)[1]);
    EXPECT_EQ(textOf(shown, "otherStepsLabel"), "累计达标" + (*other)[2] + "次");
    const bool win = std::stoll(myDays) >= std::stoll((*other)[2]);
    EXPECT_EQ(contains(shown, "#mywinHatView"), win);
    EXPECT_EQ(contains(shown, "#wintipView"), win);
    EXPECT_EQ(contains(shown, "#otherwinHatView"), !win);
    EXPECT_EQ(contains(shown, "#losetipView"), !win);
    EXPECT_EQ(db.value("SELECT is_win FROM pk_results WHERE user_id = 10001 AND task_id = 3005 AND opponent_id = " +
                       (*other)[0] + " AND time > 0"),  // not the one played before the run
              win ? "1" : "0");
    // Playing on while attempts are left; the last one ends on the out-of-attempts label.
    EXPECT_EQ(contains(shown, "#onceBtn"), !pick.last);
    EXPECT_EQ(textOf(shown, "outOfLabel"), pick.last ? "今日PK次数已用完，明天再来吧" : "<none>");
  }
  EXPECT_EQ(db.value(pkPlayed), "3") << "each pick reported once";
  EXPECT_EQ(textOf(mine(4), "remainderLabel"), "0") << "the server's count on the next opening";
}

TEST_F(PhotoAndPkE2ETest, PanelPkWantsThreeMetDays) {
  const struct {
    int metDays;
    bool opens;
  } cases[] = {{2, false}, {3, true}};
  bool signedIn = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.metDays);
    execute("UPDATE user_tasks SET target_days = " + std::to_string(c.metDays) +
            " WHERE user_id = 10001 AND task_id = 3005");
    AppRun run = appAt("2026-03-04 09:00",
                       (signedIn ? "" : kSignInDemoUser) + kHomeReady +
                           "swipe 187 500 187 300\nwait 10\ntap 吃好三餐\n" +
                           (signedIn ? "wait-idle 10\nwait 1\n" : kPastCommonGuide) + "tap #pkBtnClick\n" +
                           (c.opens ? kSettle1s : "wait-for 至少达标三次才可以参加哦～ 5\n") + "dump\n");
    signedIn = true;
    ASSERT_EQ(run.code, 0) << run.err;
    const auto dumps = dumpsOf(run.out);
    ASSERT_FALSE(dumps.empty());
    EXPECT_EQ(contains(dumps.back(), "QVPkBgView"), c.opens) << dumps.back();
    if (c.opens) {
      EXPECT_EQ(textOf(dumps.back(), "remainderLabel"), "3");
    }
  }
}

TEST_F(PhotoAndPkE2ETest, WalkingPkWantsFiveHundredStepsToday) {
  const std::string toWalking = "tap 健走\nwait-idle 10\nwait 1\n";
  AppRun run = appAt("2026-03-04 09:00",
                     kSignInDemoUser + kHomeReady + "steps 499\n" + toWalking +
                         "wait-for #stepCoverView 10\ntap 187 600\nwait 1\n"
                         "tap #pkBtn\nwait-for 至少要500步才可以参加哦～ 5\ndump\nwait 3\ntap 16 42\nwait 1\n"
                         "steps 500\n" + toWalking + "tap #pkBtn\n" + kSettle1s + "dump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 2u) << run.out;
  const std::string &refused = dumps[dumps.size() - 2], &opened = dumps.back();
  EXPECT_EQ(textOf(refused, "stepsStr"), "499");
  EXPECT_FALSE(contains(refused, "QVPkBgView"));
  EXPECT_EQ(textOf(opened, "stepsStr"), "500");
  EXPECT_TRUE(contains(opened, "QVPkBgView")) << opened;
  EXPECT_EQ(textOf(opened, "everydayLabel"), "3");
  EXPECT_EQ(textOf(opened, "remainderLabel"), "3");
}

TEST_F(PhotoAndPkE2ETest, SnackShareCardGoesToTheCircleWeChatAndQq) {
  const std::string card = (tmp / "card.png").string();
  AppRun run = appAt("2026-03-04 09:00",
                     kSignInDemoUser + kToSnacks + "tap #shareBtn\nwait 1\ndump\nshot " + card + "\n"
                         "tap #shareBtnClick0\n" + kSettle1s + "dump\ntap 16 42\nwait 1\ntap 确定\n" + kSettle1s +
                         "tap #shareBtn\nwait 1\ntap #shareBtnClick1\n" + kSettle1s +
                         "tap #shareBtn\nwait 1\ntap #shareBtnClick2\n" + kSettle1s + "dump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 3u) << run.out;
  const std::string &open = dumps[dumps.size() - 3], &compose = dumps[dumps.size() - 2], &after = dumps.back();

  // The card on its cover, with its four platforms and the "+10" where the card has it.
  ASSERT_TRUE(contains(open, "#coverView")) << open;
  EXPECT_EQ(count(open, "#shareBtnClick"), 4u);
  const auto frame = frameAfter(open, "#shareCardView");
  ASSERT_EQ(frame.size(), 4u) << open;
  const int bx = int(2 * (frame[0] + 0.39 * frame[2])), by = int(2 * (frame[1] + 0.475 * frame[3]));
  Picture shot(card);
  ASSERT_TRUE(shot.ok());
  EXPECT_GT(shot.count(bx, by, bx + 80, by + 52, badgeColour), 100) << "the badge at " << bx << "," << by;

  // The circle: a plain post with the one card and the task's one tag.
  EXPECT_TRUE(contains(compose, title("发动态"))) << compose;
  EXPECT_EQ(count(compose, "#photoCell"), 1u) << compose;
  EXPECT_EQ(textOf(compose, "userTaskInfolabel"), "#少吃零食 - 今天不吃零食");
  // WeChat and QQ each take the card to the share layer, and the card goes each time.
  EXPECT_EQ(count(run.err, "分享成功！"), 2u) << run.err;
  EXPECT_TRUE(contains(after, title("少吃零食")));
  EXPECT_FALSE(contains(after, "#coverView"));
}

TEST_F(PhotoAndPkE2ETest, ExercisePlayersCountDownToTheirAlerts) {
  const struct {
    std::string toPage, howTo, taskTitle, playerTitle, opening, aSecondLater;
    int alertAt;  // seconds after opening
  } players[] = {
      {kToEye, "howToDoEyeExercises", "眼保健操", "眼睛保健操", "还剩(20)秒", "还剩(19秒)", 20 + 20 + 60 + 60},
      {kToSpine, "howToDoSpineExerciseLabel", "护脊操", "颈椎操", "还有15次 （13秒）", "还剩15次 (12秒)",
       16 * 13 + 10 * 16 + 2 * 16 * 10},
  };
  bool signedIn = false;
  for (const auto& p : players) {
    SCOPED_TRACE(p.playerTitle);
    const std::string a = (tmp / "a.png").string(), b = (tmp / "b.png").string();
    // Dumps half a second into the second: the countdown ticks on whole seconds from opening.
    AppRun run = appAt("2026-03-04 09:00",
                       (signedIn ? "" : kSignInDemoUser) + p.toPage + "tap #" + p.howTo + "\nwait 0.5\ndump\n"
                           "shot " + a + "\nwait 0.25\nshot " + b + "\nwait 0.75\ndump\n"
                           "wait " + std::to_string(p.alertAt - 2) + "\ndump\nwait 1\ndump\n"
                           "tap 马上去打卡\nwait 1\ndump\n");
    signedIn = true;
    ASSERT_EQ(run.code, 0) << run.err;
    auto dumps = dumpsOf(run.out);
    ASSERT_GE(dumps.size(), 5u) << run.out;
    auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 5 + i]; };
    EXPECT_TRUE(contains(mine(0), title(p.playerTitle))) << mine(0);
    EXPECT_TRUE(contains(mine(0), "\"" + p.opening + "\""));
    EXPECT_TRUE(contains(mine(1), "\"" + p.aSecondLater + "\"")) << mine(1);
    EXPECT_FALSE(contains(mine(2), "恭喜完成！")) << "half a second early";
    EXPECT_TRUE(contains(mine(3), "\"恭喜完成！\"")) << mine(3);
    EXPECT_TRUE(contains(mine(3), "\"再做一遍\""));
    EXPECT_TRUE(contains(mine(4), title(p.taskTitle))) << mine(4);

    // The animation plays: the picture changes within a quarter second.
    const auto view = frameAfter(mine(0), "WebView");
    ASSERT_EQ(view.size(), 4u) << mine(0);
    Picture first(a), second(b);
    ASSERT_TRUE(first.ok() && second.ok());
    int changed = 0;
    for (int y = int(2 * view[1]); y < int(2 * (view[1] + view[3])); ++y)
      for (int x = int(2 * view[0]); x < int(2 * (view[0] + view[2])); ++x) changed += first.at(x, y) != second.at(x, y);
    EXPECT_GT(changed, 500);
  }
}

}  // namespace
