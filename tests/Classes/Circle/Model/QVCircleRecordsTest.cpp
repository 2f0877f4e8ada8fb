#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "Circle/Emotion/QVTextAttachment.h"
#include "Circle/Model/QVCircleMessage.h"
#include "Circle/Model/QVCircleModel.h"
#include "Circle/Model/QVCircleTime.h"
#include "Circle/Model/QVCommentModel.h"
#include "Circle/Model/QVNotiListModel.h"
#include "Circle/Model/QVPraiseModel.h"
#include "UiTestSupport.h"
#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "render/TextLayout.h"
#include "ui/Application.h"
#include "ui/Label.h"

using nlohmann::json;

namespace {

std::string photos(int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += (k ? "," : "") + std::string("/p/") + std::to_string(k) + ".jpg";
  return out;
}

class CircleRecords : public UiTest {};

TEST_F(CircleRecords, PhotoGridAndRowHeightFollowPhotosTagsAndText) {
  const json tag = json::array({{{"tid", 3000}, {"tn", "走路"}, {"tgid", 1}, {"tgd", "每天8000步"}}});
  struct Case {
    int photos;
    bool tags;
    double width, height;  // grid
  };
  const std::vector<Case> cases = {
      {0, false, 0, 0},     {0, true, 0, 0},      {1, false, 150, 150}, {2, false, 190, 90},
      {3, true, 290, 90},   {4, false, 250, 250}, {5, false, 290, 190}, {8, false, 290, 290},
      {9, true, 290, 290},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.photos) + (c.tags ? " photos, tagged" : " photos"));
    auto post = QVCircleMessage::fromJson({{"m", ""}, {"i", photos(c.photos)}, {"ti", c.tags ? tag : json::array()}});
    EXPECT_EQ(post->CollectionSize(), (ui::Size{c.width, c.height}));
    // No text: 53, then the grid (or 5 without photos), 25 for tags, 45 for the bottom bar.
    const double grid = c.photos == 0 ? 5 : c.height + 25;
    EXPECT_DOUBLE_EQ(post->cellHeight(), 53 + grid + (c.tags ? 25 : 0) + 45);
  }
}

TEST_F(CircleRecords, TextAddsItsMeasuredHeightAtTheScreenWidth) {
  const std::string text(400, 'x');
  auto wide = QVCircleMessage::fromJson({{"m", text}, {"i", ""}});
  const double measured = ui::textSize(wide->attributedText(), {375 - 22, 1e9}).height;
  EXPECT_GT(measured, 30);  // wraps onto several lines
  EXPECT_DOUBLE_EQ(wide->cellHeight(), 53 + measured + 15 + 5 + 45);

  // A narrower phone wraps the same text onto more lines; the comment row uses width − 20.
  ui::Application::setScreenSize({320, 568});
  auto narrow = QVCircleMessage::fromJson({{"m", text}, {"i", ""}});
  EXPECT_GT(narrow->cellHeight(), wide->cellHeight());
  auto comment = QVCommentModel::fromJson({{"com", text}});
  EXPECT_DOUBLE_EQ(comment->cellHeight(), 60 + ui::textSize(comment->attributedText(), {300, 1e9}).height + 15);
  ui::Application::setScreenSize(ui::Application::kDefaultScreenSize);

  EXPECT_DOUBLE_EQ(QVCommentModel::fromJson({{"com", ""}})->cellHeight(), 75);  // empty still adds 15
}

TEST_F(CircleRecords, RowHeightIsKeptOnceRead) {
  auto post = QVCircleMessage::fromJson({{"m", "一段文字"}, {"i", photos(2)}, {"pc", 3}});
  const double first = post->cellHeight();
  post->pc += 1;
  post->hp = 1;
  post->cc -= 1;
  post->i = photos(9);
  EXPECT_DOUBLE_EQ(post->cellHeight(), first);
  post->setCellHeight(42);
  EXPECT_DOUBLE_EQ(post->cellHeight(), 42);
}

// A feed page that comes again (a refresh, the next page overlapping) brings posts whose texts
// were parsed and measured before: their rich texts and heights are not made again, and their
// rows draw the text already laid out.
TEST_F(CircleRecords, PostsWithTextsSeenBeforeReuseTheirRichTextsAndHeights) {
  const json page = json::array({{{"mid", 1}, {"m", "晨走五公里[微笑][跑步]"}, {"i", ""}},
                                 {{"mid", 2}, {"m", "跳绳五百下完成[鼓掌][鼓掌] @小明 #打卡#"}, {"i", photos(2)}},
                                 {{"mid", 3}, {"m", "晚霞太美了[太阳][爱心]"}, {"i", ""}}});
  std::vector<double> heights;
  for (auto& post : QVCircleMessage::arrayFromJson(page)) heights.push_back(post->cellHeight());
  const auto laidOut = gfx::textLayoutCacheStats().misses;

  auto again = QVCircleMessage::arrayFromJson(page);
  ASSERT_EQ(again.size(), heights.size());
  for (std::size_t k = 0; k < again.size(); ++k) EXPECT_DOUBLE_EQ(again[k]->cellHeight(), heights[k]) << k;
  EXPECT_EQ(gfx::textLayoutCacheStats().misses, laidOut);
}

// A page of new texts is parsed and measured on the text thread: the main thread lays nothing out
// for it, and the rows come back with the heights the main thread would have measured, their
// emoticons drawn as pictures. A page seen before takes its rows at once.
TEST_F(CircleRecords, NewTextsAreMeasuredOffTheMainThreadWithTheSameHeights) {
  const std::string longText = "坚持第三十一天，步数终于稳定在一万以上了[微笑]，明天继续，后天也继续，一直走下去，直到走遍这座城市的每一条街道和小巷。";
  const json page = json::array({{{"mid", 1}, {"m", "离线测量的第一条[微笑]"}, {"i", ""}},
                                 {{"mid", 2}, {"m", longText}, {"i", photos(2)}},
                                 {{"mid", 3}, {"m", longText}, {"i", ""}},
                                 {{"mid", 4}, {"m", ""}, {"i", ""}}});
  auto posts = QVCircleMessage::arrayFromJson(page);
  const auto mainMisses = gfx::textLayoutCacheStats().misses;
  bool done = false;
  QVCircleMessage::prepareRows(posts, [&] { done = true; });
  EXPECT_FALSE(done) << "new texts are not measured on the main thread";
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return done; }, 10));
  std::vector<double> heights;
  for (auto& post : posts) heights.push_back(post->cellHeight());
  EXPECT_EQ(gfx::textLayoutCacheStats().misses, mainMisses);

  // What the main thread measures for the same texts, built afresh there.
  for (std::size_t k = 0; k < posts.size(); ++k) {
    const auto& rich = posts[k]->attributedText();
    const double text = rich.empty() ? 0 : ui::textSize(rich, {ui::Application::screenSize().width - 22, 1e9}, ui::Font::system(13)).height;
    EXPECT_GT(heights[k], 0) << k;
    if (k == 1 || k == 2) {
      EXPECT_GT(text, 40) << "several lines";
    }
    const double grid = posts[k]->CollectionSize().height;
    EXPECT_DOUBLE_EQ(heights[k], 53 + (rich.empty() ? 0 : text + 15) + (grid ? grid + 25 : 5) + 45) << k;
  }
  EXPECT_EQ(posts[1]->attributedText().string(), posts[2]->attributedText().string());
  const auto picture = std::dynamic_pointer_cast<const QVTextAttachment>(posts[0]->attributedText().attachments().at(0).second);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->emotion().face_name, "[微笑]");
  auto drawn = gfx::Bitmap::create(40, 40);
  {
    gfx::Painter painter(drawn, 1);
    picture->drawInline(painter, {0, 0, 40, 40});
  }
  int inked = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) inked += drawn->pixel(x, y).a > 0;
  EXPECT_GT(inked, 100) << "the emoticon's image is drawn";

  // The same page again: nothing to measure, the rows at once.
  auto again = QVCircleMessage::arrayFromJson(page);
  done = false;
  QVCircleMessage::prepareRows(again, [&] { done = true; });
  EXPECT_TRUE(done);
  for (std::size_t k = 0; k < again.size(); ++k) EXPECT_DOUBLE_EQ(again[k]->cellHeight(), heights[k]) << k;
}

TEST_F(CircleRecords, PhotoArraySplitsPathsOnFirstRead) {
  auto three = QVCircleMessage::fromJson({{"i", "/a.jpg,/b.jpg,/c.jpg"}});
  EXPECT_EQ(three->photoArray(), (std::vector<std::string>{"/a.jpg", "/b.jpg", "/c.jpg"}));
  three->photoArray().pop_back();  // the same array comes back, not a new split
  EXPECT_EQ(three->photoArray().size(), 2u);

  // An empty text gives one empty part (and no grid); a post without "i" gives none.
  auto empty = QVCircleMessage::fromJson({{"i", ""}});
  EXPECT_EQ(empty->photoArray(), std::vector<std::string>{""});
  EXPECT_EQ(empty->CollectionSize(), (ui::Size{0, 0}));
  auto absent = QVCircleMessage::fromJson(json::object());
  EXPECT_TRUE(absent->photoArray().empty());
  EXPECT_EQ(absent->CollectionSize(), (ui::Size{0, 0}));
  EXPECT_DOUBLE_EQ(absent->cellHeight(), 103);
}

TEST_F(CircleRecords, MappingIsLenientAndKeepsTaskInfosAsAnArray) {
  auto post = QVCircleMessage::fromJson({{"pid", "9007199254740993"},
                                         {"mid", 12.0},
                                         {"mseq", "1012"},
                                         {"cid", "3"},
                                         {"hp", true},
                                         {"pn", 42},
                                         {"ti", "not an array"},
                                         {"unknown", 1}});
  EXPECT_EQ(post->pid, 9007199254740993LL);
  EXPECT_EQ(post->mid, 12);
  EXPECT_EQ(post->mseq, 1012);
  EXPECT_EQ(post->cid, 3);
  EXPECT_EQ(post->hp, 1);
  EXPECT_EQ(post->pn, "42");
  EXPECT_TRUE(post->ti.is_array());
  EXPECT_TRUE(post->ti.empty());
  EXPECT_TRUE(post->attributedText().empty());  // absent "m"
  EXPECT_EQ(post->pt(), "");                     // absent "pt"

  EXPECT_TRUE(QVCircleMessage::arrayFromJson({{"mid", 1}}).empty());  // an object, not an array
  const auto list = QVCircleMessage::arrayFromJson(json::array({{{"mid", 1}}, 5, {{"mid", 3}}}));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1]->mid, 0);  // a non-object keeps its place as an empty record
  EXPECT_EQ(list[2]->mid, 3);

  auto circle = QVCircleModel::fromJson({{"cid", 2}, {"cn", "早睡圈"}, {"ti", nullptr}});
  EXPECT_EQ(circle->cn, "早睡圈");
  EXPECT_TRUE(circle->ti.is_array());
  auto title = QVMineTitle::fromJson({{"cid", 2}, {"ti", json::array({{{"tid", 5}, {"tn", "早睡"}}})}});
  ASSERT_EQ(title->ti.size(), 1u);
  EXPECT_EQ(title->ti[0].tn, "早睡");

  auto comment = QVCommentModel::fromJson({{"cid", 7}, {"rid", -1}, {"cern", "用户"}, {"ct", "202601010930"}});
  EXPECT_EQ(comment->rid, -1);
  auto notice = QVNotiListModel::fromJson({{"mc", "[微笑]"}, {"rs", "<b>赞了</b>"}, {"rerid", "21"}});
  EXPECT_EQ(notice->rs, "<b>赞了</b>");
  EXPECT_EQ(notice->rerid, 21);
  EXPECT_EQ(notice->attributedText().length(), 1u);
  auto praiser = QVPraiseModel::fromJson({{"perid", 30}, {"pern", "赞友"}});
  EXPECT_EQ(praiser->perid, 30);
}

// 2026-03-15 10:00 on the device's clock.
fnd::Date march15() { return *fnd::makeDate(2026, 3, 15, 10, 0); }

TEST(QVCircleTime, RelativeTextByDay) {
  struct Case {
    const char* digits;
    fnd::Date now;
    const char* shown;
  };
  const fnd::Date firstOfMarch = *fnd::makeDate(2026, 3, 1, 8, 0);
  const std::vector<Case> cases = {
      {"202603150905", march15(), "09:05"},
      {"20260315090512345", march15(), "09:05"},  // further digits are ignored
      {"202603141000", march15(), "昨天 10:00"},
      {"202603130000", march15(), "03-13 00:00"},
      {"202602151000", march15(), "02-15 10:00"},  // same day of an earlier month
      {"202512311230", march15(), "2025-12-31 12:30"},
      {"202703150905", march15(), "2027-03-15 09:05"},
      {"202602282230", firstOfMarch, "02-28 22:30"},  // "昨天" only within one month
      {"202603010001", firstOfMarch, "00:01"},
      {"2026031509", march15(), ""},
      {"", march15(), ""},
      {"2026-3-15 9:5", march15(), ""},
      {"20260315 905", march15(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(QVCircleTime::relativeText(c.digits, c.now), c.shown);
  }
}

TEST_F(CircleRecords, TimeTextIsComputedAtEachRead) {
  const fnd::Date lateEvening = *fnd::makeDate(2026, 3, 15, 23, 30);
  clock->set(lateEvening);
  auto post = QVCircleMessage::fromJson({{"pt", "202603152310"}});
  auto comment = QVCommentModel::fromJson({{"ct", "202603152310"}});
  auto praiser = QVPraiseModel::fromJson({{"pt", "202603152310"}});
  auto notice = QVNotiListModel::fromJson({{"rt", "202603152310"}});
  EXPECT_EQ(post->pt(), "23:10");
  clock->advance(3600);  // past midnight
  EXPECT_EQ(post->pt(), "昨天 23:10");
  EXPECT_EQ(comment->ct(), "昨天 23:10");
  EXPECT_EQ(praiser->pt(), "昨天 23:10");
  EXPECT_EQ(notice->rt(), "昨天 23:10");
}

}  // namespace
