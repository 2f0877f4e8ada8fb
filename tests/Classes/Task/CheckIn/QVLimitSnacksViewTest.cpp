/*
 * Checks the limit-snacks panel through the headless screen. A tap on its check-in target posts
 * once at any hour and switches the panel to its done views and disabled ring. The model setter
 * rebuilds the single task-info record. The share button either pushes the profile page or lays a
 * full-window cover holding a card with four buttons. Button 0 pushes a compose page with the
 * circle card, while buttons 1 to 3 hand the third-party card to the share service. Other tests
 * read the card pictures and their SVG sources to check the drawn "+10" badge and the words each
 * card carries.
 */
#include <algorithm>
#include "ViewLookup.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <vector>

#include "PanelHostScreen.h"

#include "Circle/QVPulishController.h"
#include "Mine/QVPerfectInfoController.h"
#include "Task/CheckIn/QVLimitSnacksView.h"
#include "TestPaths.h"
#include "render/Bitmap.h"
#include "services/Share.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

namespace {

using nlohmann::json;

class LimitSnacksTest : public PanelHostTest {
 protected:
  void SetUp() override {
    PanelHostTest::SetUp();
    // Every check-in post gets an ok reply, so any hour's tap can end in success.
    server.on("POST", kCheckIn, ok());
  }
  std::shared_ptr<QVLimitSnacksView> open(const json& days = json::object()) {
    auto model = task(1007, "1", 1007, "少吃零食");
    model.target_desc = "不吃零食";
    return openPanel<QVLimitSnacksView>(model, days, 3);
  }
  // The share card's cover, on the key window while it shows.
  ui::View* cover() const { return viewNamed(*window, "coverView"); }
  bool coverShows() const { return cover() != nullptr; }
  void settleScreens() {
    runFor(0.6);
    headless->settle();
  }
};

TEST_F(LimitSnacksTest, TapAtAnyHourChecksIn) {
  // Hours 0, 3 and 23 cover both ends of the day; this panel has no time window, unlike the
  // bedtime panels.
  for (int hour : {0, 3, 23}) {
    SCOPED_TRACE(hour);
    clock->set(local(2026, 3, 5, hour, 10));
    // Cleared per hour so the count of 1 belongs to this iteration alone.
    server.clearRequests();
    auto panel = open();
    ASSERT_TRUE(headless->tapIdentifier("unPunchCardView"));
    settleNetwork();
    headless->settle();
    EXPECT_EQ(requestsTo(kCheckIn).size(), 1u);
    EXPECT_EQ(hudText(), "成功打卡");
    EXPECT_TRUE(viewNamed(*panel, "unPunchCardView")->isHidden());
    EXPECT_FALSE(viewNamed(*panel, "punchCardView")->isHidden());
    EXPECT_EQ(viewNamed<ui::ImageView>(*panel, "bgImageView")->image()->name(), QVLimitSnacksView::kDisabledRing);
    // The tap target is gone: nothing more is sent.
    EXPECT_FALSE(headless->tapIdentifier("unPunchCardView"));
    settleNetwork();
    EXPECT_EQ(requestsTo(kCheckIn).size(), 1u);
    // Clears the HUD so the next hour's success text is its own.
    clearMessage();
  }
}

TEST_F(LimitSnacksTest, DoneTodayOpensDone) {
  // A done record for 20260305 in the days passed in makes the panel open already done, with no
  // tap.
  auto panel = open({{"20260305", day("1", 1)}});
  EXPECT_TRUE(viewNamed(*panel, "unPunchCardView")->isHidden());
  EXPECT_FALSE(viewNamed(*panel, "punchCardView")->isHidden());
  EXPECT_EQ(viewNamed<ui::ImageView>(*panel, "bgImageView")->image()->name(), QVLimitSnacksView::kDisabledRing);
}

TEST_F(LimitSnacksTest, ModelSetterReplacesTheTaskInfoRecord) {
  auto panel = open();
  // One record built from the task's id and name and the target_desc set in open(); 10071 is
  // compared as given.
  const json expected = json::array({{{"tid", 1007}, {"tn", "少吃零食"}, {"tgid", 10071}, {"tgd", "不吃零食"}}});
  EXPECT_EQ(panel->limitSnacksArrayM(), expected);
  EXPECT_EQ(panel->limitSnacksCircleID(), 42);
  auto other = task(1007, "1", 2007, "不吃甜食");
  // The setter replaces the record instead of appending to it, so the size stays 1 and the new id
  // and name are read back.
  panel->setSnacksViewModel(other);
  ASSERT_EQ(panel->limitSnacksArrayM().size(), 1u);
  EXPECT_EQ(panel->limitSnacksArrayM()[0]["tid"], 2007);
  EXPECT_EQ(panel->limitSnacksArrayM()[0]["tn"], "不吃甜食");
}

TEST_F(LimitSnacksTest, IncompleteProfileOpensTheProfilePageInsteadOfTheCard) {
  // An account with an empty user_name, with no name default written here, sends the share tap to
  // the profile page.
  QVAccount::accountWithDict({{"token", "tokP"}, {"user_id", 7}, {"user_name", ""}})->save();
  auto panel = open();
  ASSERT_TRUE(headless->tapIdentifier("shareBtn"));
  settleScreens();
  EXPECT_FALSE(coverShows());
  auto profile = std::dynamic_pointer_cast<QVPerfectInfoController>(nav->topViewController());
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->title(), "完善信息");
}

TEST_F(LimitSnacksTest, CardWithFourPlatformButtons) {
  auto panel = open();
  ASSERT_TRUE(headless->tapIdentifier("shareBtn"));
  settleScreens();
  ASSERT_TRUE(coverShows());
  // The cover spans the whole 375 by 667 window.
  EXPECT_EQ(cover()->frame(), (ui::Rect{0, 0, 375, 667}));
  auto* card = dynamic_cast<ui::ImageView*>(cover()->viewWithIdentifier("shareCardView"));
  ASSERT_TRUE(card);
  // The card is inset 30 points on each side, so its width is 375 − 2 × 30 = 315, and it runs from
  // 15% to 85% of the height.
  EXPECT_NEAR(card->x(), 30, 1e-9);
  EXPECT_NEAR(card->y(), 667 * 0.15, 1e-9);
  EXPECT_NEAR(card->width(), 315, 1e-9);
  EXPECT_NEAR(card->height(), 667 * 0.7, 1e-9);
  // g = (315 - 180) / 5 = 27.
  const char* images[] = {"ic_task_share_quovia.png", "ic_task_share_weixin.png", "ic_task_share_qq.png",
                          "ic_task_share_circle.png"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto* button = dynamic_cast<ui::Button*>(card->viewWithIdentifier("shareBtnClick" + std::to_string(i)));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->tag(), i);
    // Each step is 45 points of button plus a 27-point gap, which is 72; button 3 starts at 27 +
    // 216 = 243 and ends at 288, leaving 27 points to the card's edge at 315.
    EXPECT_NEAR(button->x(), 27 + 72 * i, 1e-9);
    // Buttons sit 70 points above the card's bottom, each 45 by 45.
    EXPECT_NEAR(button->y(), card->height() - 70, 1e-9);
    EXPECT_EQ(button->size(), (ui::Size{45, 45}));
    EXPECT_EQ(button->backgroundImage(ui::ControlState::Normal)->name(), images[i]);
  }
}

TEST_F(LimitSnacksTest, PlusTenIsDrawnOnTheCards) {
  // Where the badge goes the card differs from its base picture; above it, it does not.
  struct Case {
    ui::ImagePtr card;
    const char* base;
    const char* measure;  // the picture whose size places the badge
    double fx, fy;
  };
  // The circle card is drawn on its own base picture, but its badge is placed by the third-party
  // picture's size at different fractions.
  const Case cases[] = {
      {QVLimitSnacksView::coverCard(), "bg_snacks_share", "bg_snacks_share", 0.39, 0.475},
      {QVLimitSnacksView::thirdPartyCard(), "bg_snacks_thirdparty", "bg_snacks_thirdparty", 0.39, 0.475},
      {QVLimitSnacksView::circleCard(), "bg_snacks_quovia", "bg_snacks_thirdparty", 0.42, 0.51},
  };
  auto decode = [](const ui::ImagePtr& image) {
    const auto png = image->pngData();
    return gfx::Bitmap::decode(png.data(), png.size());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    ASSERT_TRUE(c.card);
    auto base = ui::Image::named(c.base);
    EXPECT_EQ(c.card->size(), base->size());
    auto drawn = decode(c.card);
    auto plain = decode(base);
    ASSERT_TRUE(drawn && plain);
    ASSERT_EQ(drawn->width(), plain->width());
    // Converts points to bitmap pixels; a 2x picture gives scale 2, so a 40-point badge spans 80
    // pixels.
    const double scale = double(drawn->width()) / base->size().width;
    // Compares the two bitmaps pixel by pixel over a point rect and stops at the first difference.
    auto differsIn = [&](double x0, double y0, double w, double h) {
      for (int y = int(y0 * scale); y < int((y0 + h) * scale); ++y)
        for (int x = int(x0 * scale); x < int((x0 + w) * scale); ++x)
          if (drawn->pixel(x, y) != plain->pixel(x, y)) return true;
      return false;
    };
    const ui::Size measure = ui::Image::named(c.measure)->size();
    // For the cover card at 0.39 and 0.475 the badge's top-left is 39% across and 47.5% down the
    // measure picture.
    const double x = measure.width * c.fx, y = measure.height * c.fy;
    EXPECT_TRUE(differsIn(x, y, 40, 26));
    // Everything from the top down to 2 points above the badge must match the base, so the badge
    // is the only change in that band.
    EXPECT_FALSE(differsIn(0, 0, base->size().width, y - 2));
  }
}

// The cards name the reward as the rest of the app does.
TEST_F(LimitSnacksTest, CardsCallTheRewardCoins) {
  // Reads each SVG source as plain text; ">金币<" only matches the word as the whole text between
  // two tags.
  const auto images = std::filesystem::path(testpaths::resourceDir()) / "Images";
  for (const char* name : {"bg_snacks_share.svg", "bg_snacks_thirdparty.svg", "bg_snacks_quovia.svg"}) {
    SCOPED_TRACE(name);
    std::ifstream f(images / name);
    ASSERT_TRUE(f);
    std::stringstream art;
    art << f.rdbuf();
    EXPECT_NE(art.str().find(">金币<"), std::string::npos);
    EXPECT_EQ(art.str().find("健康币"), std::string::npos);
  }
}

// A card is a whole picture: a headline, the reward's name beside "+10" and a line to read, not
// flat colour around the badge.
TEST_F(LimitSnacksTest, EveryCardCarriesItsWords) {
  struct Card {
    const char* name;
    ui::ImagePtr image;
    double badgeX, badgeY;  // where "+10" goes, in points
  };
  // Two card pictures give the points that place the badges, the same fractions the badge test
  // uses.
  const ui::Size third = ui::Image::named("bg_snacks_thirdparty")->size();
  const ui::Size cover = ui::Image::named("bg_snacks_share")->size();
  const Card cards[] = {
      {"cover", QVLimitSnacksView::coverCard(), cover.width * 0.39, cover.height * 0.475},
      {"WeChat and QQ", QVLimitSnacksView::thirdPartyCard(), third.width * 0.39, third.height * 0.475},
      {"circle", QVLimitSnacksView::circleCard(), third.width * 0.42, third.height * 0.51},
  };
  // The share of a rect's pixels that stand out from its most common colour: letters.
  auto ink = [](const ui::Image& image, ui::Rect r) {
    const auto& b = *image.bitmap();
    const double s = image.scale();
    std::map<std::uint32_t, int> counts;
    std::vector<gfx::Pixel> pixels;
    for (int y = int(r.y() * s); y < int(r.maxY() * s); ++y)
      for (int x = int(r.x() * s); x < int(r.maxX() * s); ++x) {
        gfx::Pixel p = b.pixel(x, y);
        pixels.push_back(p);
        // Packs red, green and blue into one 24-bit key, leaving alpha out, so equal colours count
        // together.
        ++counts[std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b];
      }
    // The most frequent colour in the rect is taken as its background.
    auto common = std::max_element(counts.begin(), counts.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    int off = 0;
    for (const gfx::Pixel& p : pixels) {
      // The summed per-channel distance from the background; for example (200,200,200) against
      // white is 55 × 3 = 165, above 60, so that pixel counts as ink.
      int d = std::abs(int(p.r) - int(common >> 16)) + std::abs(int(p.g) - int(common >> 8 & 0xff)) +
              std::abs(int(p.b) - int(common & 0xff));
      if (d > 60) ++off;
    }
    // An empty rect yields 0 rather than dividing by zero.
    return pixels.empty() ? 0.0 : double(off) / double(pixels.size());
  };
  for (const Card& c : cards) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.image);
    const ui::Size size = c.image->size();
    // The headline band spans 15% to 85% of the width and 6% to 20% of the height.
    const ui::Rect headline{size.width * 0.15, size.height * 0.06, size.width * 0.7, size.height * 0.14};
    // The reward word is looked for 45 points to the right of the badge, in a 55 by 24 point rect.
    const ui::Rect reward{c.badgeX + 45, c.badgeY, 55, 24};
    const ui::Rect lines{size.width * 0.25, size.height * 0.58, size.width * 0.5, size.height * 0.12};
    // Each area must have more than 3% of its pixels away from its background.
    EXPECT_GT(ink(*c.image, headline), 0.03);
    EXPECT_GT(ink(*c.image, reward), 0.03);
    EXPECT_GT(ink(*c.image, lines), 0.03);
  }
}

TEST_F(LimitSnacksTest, TapOnTheCoverOrTheCardClosesWithoutSharing) {
  auto panel = open();
  // (10, 20) lies on the cover outside the card, which starts at x 30; (187, 200) lies inside the
  // card, which spans y 100.05 to 566.95.
  for (ui::Point where : {ui::Point{10, 20}, ui::Point{187, 200}}) {
    ASSERT_TRUE(headless->tapIdentifier("shareBtn"));
    settleScreens();
    ASSERT_TRUE(coverShows());
    ASSERT_TRUE(headless->tap(where));
    settleScreens();
    EXPECT_FALSE(coverShows());
  }
  // Neither tap shares anything or pushes a page.
  EXPECT_TRUE(svc::Share::history().empty());
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// Button 0 skips the share service and pushes a compose page holding the circle card, publishFrom
// 1 and the panel's record.
TEST_F(LimitSnacksTest, CircleButtonComposesAPlainPostWithTheCard) {
  auto panel = open();
  ASSERT_TRUE(headless->tapIdentifier("shareBtn"));
  settleScreens();
  ASSERT_TRUE(headless->tapIdentifier("shareBtnClick0"));
  settleScreens();
  EXPECT_FALSE(coverShows());
  auto compose = std::dynamic_pointer_cast<QVPulishController>(nav->topViewController());
  ASSERT_TRUE(compose);
  EXPECT_EQ(compose->circle_id(), 42);
  EXPECT_EQ(compose->publishFrom(), 1);
  EXPECT_EQ(compose->ti(), panel->limitSnacksArrayM());
  EXPECT_EQ(compose->ti().size(), 1u);
  ASSERT_EQ(compose->selectedPhotos().size(), 1u);
  EXPECT_EQ(compose->selectedPhotos()[0]->size(), ui::Image::named("bg_snacks_quovia")->size());
  EXPECT_TRUE(svc::Share::history().empty());

  // Again: the photo list is refilled, not added to.
  nav->popViewController(false);
  ASSERT_TRUE(headless->tapIdentifier("shareBtn"));
  settleScreens();
  ASSERT_TRUE(headless->tapIdentifier("shareBtnClick0"));
  settleScreens();
  auto again = std::dynamic_pointer_cast<QVPulishController>(nav->topViewController());
  ASSERT_TRUE(again);
  // A second round still gives one photo, so the card is not appended to what the previous compose
  // page held.
  EXPECT_EQ(again->selectedPhotos().size(), 1u);
}

TEST_F(LimitSnacksTest, PlatformButtonsShareTheCard) {
  struct Case {
    int tag;
    const char* platform;
    int messageType;
  };
  // Tags 1 to 3 map to their platforms; messageType 2 is expected for both WeChat targets and 1
  // for QQ.
  const Case cases[] = {{1, "wxsession", 2}, {2, "qq", 1}, {3, "wxtimeline", 2}};
  auto panel = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform);
    ASSERT_TRUE(headless->tapIdentifier("shareBtn"));
    settleScreens();
    ASSERT_TRUE(headless->tapIdentifier("shareBtnClick" + std::to_string(c.tag)));
    settleScreens();
    EXPECT_FALSE(coverShows());
    const auto history = svc::Share::history();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().platform, c.platform);
    EXPECT_EQ(history.back().messageType, c.messageType);
    EXPECT_TRUE(history.back().content.text.empty());
    auto picture = gfx::Bitmap::decode(history.back().content.image.data(), history.back().content.image.size());
    ASSERT_TRUE(picture);
    // Every platform gets the third-party card, told apart here from the others by its pixel
    // width.
    EXPECT_EQ(picture->width(), ui::Image::named("bg_snacks_thirdparty")->pixelWidth());
  }
  EXPECT_EQ(svc::Share::history().size(), 3u);
  // Platforms without their application are hidden from then on.
  EXPECT_TRUE(svc::Share::isPlatformHidden("qq") || svc::Share::isInstalled("qq"));
}

}  // namespace
