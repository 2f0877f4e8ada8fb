// A photo check-in walked on the real clock: neither program's clock is pinned, so the near server's
// replies come while the app's animations still run, as they do for a user. The twice-a-day fruit
// task is the one whose camera is offered at any hour with nothing counted today.
#include "E2ESupport.h"

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::title;

class PhotoCheckInWalkE2ETest : public AppE2ETest {
 protected:
  // The server counts China days; the app's day must be the same one.
  PhotoCheckInWalkE2ETest() { childEnv["TZ"] = "Asia/Shanghai"; }
};

TEST_F(PhotoCheckInWalkE2ETest, FruitPhotoReachesComposeAndItsPostIsCountedAndShown) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string checkIns = "SELECT COUNT(*) FROM messages WHERE user_id = 10001 AND from_check_in = 1";
  ASSERT_EQ(db.value(checkIns), "0");

  // Taps follow what shows: the camera's buttons are taken while it still slides in, the compose
  // page's "发布" as soon as it is there.
  const std::string script =
      kSignInDemoUser + kHomeReady +
      "swipe 187 500 187 200\n"
      "# a tap while the list still coasts only stops it\n"
      "wait-still 15\n"
      "tap 水果早晚餐\n"
      "# the first visit's guide comes with the day data\n"
      "wait-for #mealsCoverView 20\ntap 187 600\n"
      "wait-for #fruitYellowImgView 10\ndump\n"
      "photo " + samplePhoto("fruit-bowl.jpg") + "\n"
      "tap #fruitYellowImgView\n"
      "wait-for #shutterButton 10\ntap #shutterButton\n"
      "wait-for #usePhotoButton 10\ntap #usePhotoButton\n"
      "wait-for 发动态 15\ndump\n"
      "tap 发布\n"
      "wait-for 每日首次发布动态 +5 金币 30\n"
      "# back on the task page, whose panel is built from the server's count\n"
      "wait-for #fruitGreyImgView 20\nwait-idle 10\ndump\n"
      "tap #fruitCircleBtnClick\n"
      "wait-for 健康圈 10\nwait-for #taskTipsLabel 20\ndump\n";
  AppRun run = app("home", script);
  ASSERT_EQ(run.code, 0) << run.err;
  const auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 4u) << run.out;
  const std::string &panel = dumps[dumps.size() - 4], &compose = dumps[dumps.size() - 3],
                    &counted = dumps[dumps.size() - 2], &circle = dumps.back();

  // The camera offered, then the compose page with the photo and the task's tag.
  EXPECT_TRUE(contains(panel, title("水果早晚餐"))) << panel;
  EXPECT_EQ(screen::textOf(panel, "takePhotoLable"), "拍水果");
  EXPECT_TRUE(contains(compose, title("发动态"))) << compose;
  EXPECT_EQ(screen::textOf(compose, "userTaskInfolabel"), "#水果早晚餐 - 上午下午各吃一次水果");
  EXPECT_EQ(count(compose, "#photoCell"), 1u) << compose;

  // The server holds the post as the fruit check-in with its picture, and counted it today.
  auto post = db.row("SELECT circle_id, task_info, images, strftime('%Y%m%d', time + 8 * 3600, 'unixepoch') "
                     "FROM messages WHERE user_id = 10001 AND from_check_in = 1",
                     4);
  ASSERT_TRUE(post) << "no check-in post at the server";
  EXPECT_EQ(db.value(checkIns), "1");
  EXPECT_EQ((*post)[0], db.value("SELECT circle_id FROM tasks WHERE id = 3015"));
  const auto info = nlohmann::json::parse((*post)[1], nullptr, false);
  ASSERT_TRUE(info.is_array() && info.size() == 1u) << (*post)[1];
  EXPECT_EQ(info[0].value("tid", 0), 3015);
  EXPECT_EQ(info[0].value("tgid", 0), 301501);
  const std::string& image = (*post)[2];
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.find(','), std::string::npos) << "one picture: " << image;
  EXPECT_GT(std::stoll(db.value("SELECT COALESCE(length(data), 0) FROM images WHERE path = '" + image + "'")), 1000)
      << "the picture itself";
  const std::string& day = (*post)[3];
  EXPECT_EQ(db.value("SELECT dv FROM task_days WHERE user_id = 10001 AND task_id = 3015 AND day = '" + day + "'"), "1");

  // Back on the task page: today counts one photo and no camera is offered any more (after noon
  // only because the post's block marked the afternoon photo).
  EXPECT_TRUE(contains(counted, "#fruitGreyImgView")) << counted;
  EXPECT_FALSE(contains(counted, "#fruitYellowImgView")) << counted;
  EXPECT_TRUE(std::regex_search(counted, std::regex(R"re(#punchCardTimesLabel \([^)]*\) "1"\n.*#bottomTimeLabel \([^)]*\) "今日")re")))
      << counted;

  // The task's circle shows the post first: the user's own, with the task's tag.
  EXPECT_TRUE(contains(circle, title("健康圈"))) << circle;
  const auto names = screen::textsOf(circle, "nameLabel");
  ASSERT_FALSE(names.empty()) << circle;
  EXPECT_EQ(names.front(), db.value("SELECT user_name FROM users WHERE id = 10001"));
  const auto tags = screen::textsOf(circle, "taskTipsLabel");
  ASSERT_FALSE(tags.empty()) << circle;
  EXPECT_EQ(tags.front(), "#水果早晚餐 - 上午下午各吃一次水果 ");
  EXPECT_TRUE(contains(circle, "#deletBtn")) << "the user's own post";
}

}  // namespace
