/*
 * Tests the PK arena card and its host through the pkarena fixture's host, server replies and
 * helpers: open, enter, tap, shows, text and the HUD readers. The card passes through three views
 * in order. The intro shows the quota (firestView), the enter button shows the opponent cards
 * (secondView), and a pick shows the result (thirdView), while onceBtn goes back to the cards. The
 * host fetches the quota on opening, the opponent list on entering and on each pick, and posts a
 * report per counted pick, each with the token and task_id. Each case scripts the replies and
 * faults for these paths, then reads the host's lefttimes, the labels, their attributed runs, the
 * HUD and the requests sent.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "PkArenaTestSupport.h"
#include "Core/QVPalette.h"
#include "foundation/Paths.h"
#include "render/Bitmap.h"
#include "ui/Image.h"
#include "widgets/TextHUD.h"

namespace pkarena {
namespace {

// ---- The card ----

TEST_F(PkArenaTest, NewCardShowsItsIntroWithTheEnterButtonOff) {
  // CreatpkBgView builds a new card on every call.
  auto card = QVPkBgView::CreatpkBgView();
  ASSERT_TRUE(card);
  EXPECT_NE(card, QVPkBgView::CreatpkBgView()) << "each opening makes its own card";
  EXPECT_TRUE(shows(card->firestView));
  EXPECT_FALSE(shows(card->secondView));
  EXPECT_FALSE(shows(card->thirdView));
  EXPECT_TRUE(shows(card->onceBtn));
  EXPECT_FALSE(shows(card->outOfLabel));
  auto enter = card->enterbtn.lock();
  ASSERT_TRUE(enter);
  EXPECT_FALSE(enter->isEnabled()) << "no attempt is known before the quota";
  EXPECT_EQ(enter->backgroundColor(), QVPalette::kInactive);
  struct Ring {
    std::weak_ptr<ui::ImageView> view;
    ui::Color color;
  } rings[] = {{card->myiconView, ui::Color::hex(0xfc5151)}, {card->othericonView, ui::Color::white()}};
  for (const auto& ring : rings) {
    auto view = ring.view.lock();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->borderWidth(), 1.0);
    EXPECT_EQ(view->borderColor(), ring.color);
    EXPECT_EQ(view->cornerRadius(), 35.0);
    EXPECT_TRUE(view->clipsToBounds());
  }
}

TEST_F(PkArenaTest, CloseInEveryStageTakesTheCoverAwayAndTheCoverIgnoresTaps) {
  // Stage 0 closes from the intro, 1 from the cards and 2 from the result.
  for (int stage = 0; stage < 3; ++stage) {
    SCOPED_TRACE(stage);
    QVPkBgView& card = open();
    auto cover = host->pkCoverView;
    ASSERT_TRUE(cover && cover->superview() == window.get());
    ASSERT_TRUE(headless->tap({10, 10}));  // the dimmed area
    settle();
    EXPECT_EQ(cover->superview(), window.get());
    if (stage >= 1) tap("enterbtn");
    if (stage >= 2) tap("pickerBtn2000");
    tap("closeBtn");
    EXPECT_FALSE(cover->superview());
    // The card stays a subview of the cover, so removing the cover removes both.
    EXPECT_EQ(card.superview(), cover.get()) << "the card leaves with its cover";
  }
}

TEST_F(PkArenaTest, OnceMoreShowsTheCardsAgainKeepingTheResult) {
  QVPkBgView& card = enter();
  tap("pickerBtn2000");
  ASSERT_TRUE(shows(card.thirdView));
  tap("onceBtn");
  EXPECT_TRUE(shows(card.secondView));
  EXPECT_FALSE(shows(card.thirdView));
  // The opponent name from the first pick stays while the cards show again.
  EXPECT_EQ(text(card.otherNameLabel), "阿甲");
}

// ---- Opening and the quota ----

TEST_F(PkArenaTest, JoinRuleRefusesWithoutOpeningAnything) {
  // Two met days fall below the panel's three-day rule, so nothing opens and no request is sent.
  host->model.target_days = 2;
  ASSERT_TRUE(headless->tapIdentifier("startPKBtn"));
  settle();
  EXPECT_TRUE(headless->findText("至少达标三次才可以参加哦～"));
  EXPECT_FALSE(host->pkBgView());
  EXPECT_FALSE(host->pkCoverView);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(PkArenaTest, OpeningPutsTheCardOnADimCoverAndAsksTheQuota) {
  QVPkBgView& card = open();
  auto cover = host->pkCoverView;
  ASSERT_TRUE(cover);
  // The cover fills the 375 by 667 window. The card is placed by fractions of it: x 54.375, y
  // 123.395, width 266.25, height 400.2, compared within 1e-9 because the products are floating
  // point.
  EXPECT_EQ(cover->frame(), (ui::Rect{0, 0, 375, 667}));
  EXPECT_EQ(cover->backgroundColor(), ui::Color::black().withAlpha(0.6f));
  EXPECT_EQ(card.superview(), cover.get());
  const ui::Rect frame = card.frame(), expected{0.145 * 375, 0.185 * 667, 0.71 * 375, 0.6 * 667};
  for (auto [got, want] : {std::pair{frame.x(), expected.x()}, {frame.y(), expected.y()},
                           {frame.width(), expected.width()}, {frame.height(), expected.height()}})
    EXPECT_NEAR(got, want, 1e-9);
  EXPECT_EQ(text(card.pkTaskLabel), "办公运动竞技场");
  auto quota = server.lastRequest("GET", kQuota);
  ASSERT_TRUE(quota);
  EXPECT_EQ(quota->param("task_id"), "1008");
  EXPECT_EQ(quota->param("token"), "tokK");
  // The fixture's quota reply fills both labels. A count above zero turns the enter button on and
  // gives it the accent colour.
  EXPECT_EQ(text(card.everydayLabel), "3");
  EXPECT_EQ(text(card.remainderLabel), "2");
  EXPECT_EQ(host->lefttimes(), 2);
  auto enterBtn = card.enterbtn.lock();
  EXPECT_TRUE(enterBtn->isEnabled());
  EXPECT_EQ(enterBtn->backgroundColor(), QVPalette::kAccent);
}

// Quota replies that do not open the cards: the enter button stays off and grey, and a refused
// or failed one tells why over the mask without touching the labels.
TEST_F(PkArenaTest, QuotaRepliesThatLeaveTheEnterButtonOff) {
  // With none left, the labels show the limit, lefttimes becomes 0 and there is no HUD. A refusal
  // or a failure leaves the labels empty and keeps the earlier 5, and shows an error HUD over a
  // black mask.
  struct Case {
    const char* name;
    Json reply;
    FixtureServer::Fault fault;
    const char* everyday;
    const char* hud;
  } cases[] = {
      {"none left", ok({{"limit", 3}, {"left", 0}}), FixtureServer::Fault::None, "3", ""},
      {"refused", {{"status", 500001}, {"msg", "PK暂停"}}, FixtureServer::Fault::None, "", "PK暂停"},
      {"refused without msg", {{"status", 1}}, FixtureServer::Fault::None, "", "网络不给力"},
      {"dropped", ok({{"limit", 3}, {"left", 2}}), FixtureServer::Fault::Drop, "", "网络不给力"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier count from a good quota: only a quota that arrives may change it.
    server.on("GET", kQuota, ok({{"limit", 5}, {"left", 5}}));
    server.setFault("GET", kQuota, FixtureServer::Fault::None);
    open();
    ASSERT_EQ(host->lefttimes(), 5);
    // The first cover is removed and its HUD dismissed before the second opening, so only the
    // second reply is read.
    host->pkCoverView->removeFromSuperview();
    ui::ProgressHUD::dismiss();
    runFor(1);
    server.on("GET", kQuota, c.reply);
    server.setFault("GET", kQuota, c.fault);
    QVPkBgView& card = open();
    EXPECT_EQ(text(card.everydayLabel), c.everyday);
    auto enterBtn = card.enterbtn.lock();
    EXPECT_FALSE(enterBtn->isEnabled());
    EXPECT_EQ(enterBtn->backgroundColor(), QVPalette::kInactive);
    // A nonempty HUD text marks the cases that must keep the earlier count.
    EXPECT_EQ(host->lefttimes(), *c.hud ? 5 : 0);
    EXPECT_EQ(hudText(), c.hud);
    if (*c.hud) {
      auto hud = ui::ProgressHUD::current();
      ASSERT_TRUE(hud);
      EXPECT_EQ(hud->style(), ui::ProgressHUDStyle::Error);
      EXPECT_EQ(hudMask(), ui::ProgressHUDMaskType::Black);
    }
    EXPECT_TRUE(shows(card.firestView));
    host->pkCoverView->removeFromSuperview();
    server.setFault("GET", kQuota, FixtureServer::Fault::None);
  }
}

// ---- Entering and the opponent list ----

TEST_F(PkArenaTest, EnterShowsTheCardsAndAsksTheListWithTheTaskData) {
  struct Case {
    std::optional<Json> taskData;
    const char* sent;  // "" when left out
  } cases[] = {{Json(2), "2"}, {std::nullopt, ""}};
  // An absent taskData leaves task_data out of the request entirely, and param then reads it as
  // "".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    host->taskData = c.taskData;
    server.clearRequests();
    QVPkBgView& card = enter();
    EXPECT_FALSE(shows(card.firestView));
    EXPECT_TRUE(shows(card.secondView));
    auto list = server.lastRequest("GET", kUsers);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->param("task_id"), "1008");
    EXPECT_EQ(list->param("token"), "tokK");
    EXPECT_EQ(list->hasParam("task_data"), *c.sent != '\0');
    EXPECT_EQ(list->param("task_data"), c.sent);
    EXPECT_EQ(names(host->pkUserArray()), kFourNames);
    host->pkCoverView->removeFromSuperview();
  }
}

// A refused or dropped list keeps the four names held from the good entry. It shows a HUD over a
// black mask and leaves the cards on show.
TEST_F(PkArenaTest, ARefusedOrFailedListKeepsTheListHeld) {
  struct Case {
    const char* name;
    Json reply;
    FixtureServer::Fault fault;
    const char* hud;
  } cases[] = {
      {"refused", {{"status", 3}, {"msg", "对手不足"}}, FixtureServer::Fault::None, "对手不足"},
      {"dropped", ok(Json::array()), FixtureServer::Fault::Drop, "网络不给力"},
  };
  // A list held from a good entry.
  enter();
  ASSERT_EQ(names(host->pkUserArray()), kFourNames);
  host->pkCoverView->removeFromSuperview();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ProgressHUD::dismiss();
    runFor(1);
    server.on("GET", kUsers, c.reply);
    server.setFault("GET", kUsers, c.fault);
    QVPkBgView& card = enter();
    EXPECT_EQ(names(host->pkUserArray()), kFourNames);
    EXPECT_EQ(hudText(), c.hud);
    EXPECT_EQ(hudMask(), ui::ProgressHUDMaskType::Black);
    EXPECT_TRUE(shows(card.secondView));
    host->pkCoverView->removeFromSuperview();
    server.setFault("GET", kUsers, FixtureServer::Fault::None);
  }
}

// ---- Picking ----

TEST_F(PkArenaTest, TwoAttemptsThenOutOfAttemptsEachReported) {
  // The first pick takes the remainder from 2 to 1, posts one report, and asks the list again, for
  // two list GETs in all.
  QVPkBgView& card = enter();
  tap("pickerBtn2000");
  EXPECT_EQ(text(card.remainderLabel), "1");
  EXPECT_TRUE(shows(card.onceBtn));
  EXPECT_FALSE(shows(card.outOfLabel));
  EXPECT_TRUE(shows(card.thirdView));
  EXPECT_FALSE(shows(card.secondView));
  EXPECT_EQ(server.count("POST", kReport), 1u);
  EXPECT_EQ(server.count("GET", kUsers), 2u) << "each pick asks the list again";

  // The second pick uses the last attempt, so the outOfLabel replaces onceBtn and the report is
  // still posted.
  tap("onceBtn");
  tap("pickerBtn3000");
  EXPECT_EQ(text(card.remainderLabel), "0");
  EXPECT_FALSE(shows(card.onceBtn));
  EXPECT_TRUE(shows(card.outOfLabel));
  EXPECT_EQ(server.count("POST", kReport), 2u) << "the last attempt is reported too";
  EXPECT_EQ(host->lefttimes(), 0);

  // No attempt left: a card does nothing more.
  auto* fourth = dynamic_cast<ui::Button*>(card.viewWithTag(4000));
  ASSERT_TRUE(fourth);
  host->qvpkBgView(card, QVPkPickerBtn{}, fourth);
  settle();
  EXPECT_EQ(server.count("POST", kReport), 2u);
  EXPECT_EQ(host->lefttimes(), 0);
  EXPECT_EQ(text(card.otherNameLabel), "阿乙");
}

// An opponent without a nickname goes by the app's name for one, as the own side does, and the
// label draws it.
TEST_F(PkArenaTest, AnOpponentWithoutANameShowsTheFallbackName) {
  // An empty name, a missing name and a null name are each tried on a different card.
  Json users = fourUsers();
  users[0]["name"] = "";
  users[1].erase("name");
  users[2]["name"] = nullptr;
  server.on("GET", kUsers, ok(users));
  // A quota of nine keeps the three picks from running out.
  server.on("GET", kQuota, ok({{"limit", 9}, {"left", 9}}));
  QVPkBgView& card = enter();
  for (const char* pick : {"pickerBtn2000", "pickerBtn3000", "pickerBtn4000"}) {
    SCOPED_TRACE(pick);
    tap(pick);
    EXPECT_EQ(text(card.otherNameLabel), "未完善");
    auto label = card.otherNameLabel.lock();
    ASSERT_TRUE(label);
    // The label is rendered at scale 2. More than 20 pixels with alpha over 128 means the fallback
    // text was drawn, not just set.
    const auto shot = label->snapshotImage(2)->bitmap();
    int ink = 0;
    for (int y = 0; y < shot->height(); ++y)
      for (int x = 0; x < shot->width(); ++x) ink += shot->pixel(x, y).a > 128;
    EXPECT_GT(ink, 20) << "the name is drawn";
    tap("onceBtn");
  }
}

// My 12 met days against each card: a tie wins; the report names the card's user as received.
TEST_F(PkArenaTest, TheHigherOrEqualValueWinsAndIsReported) {
  struct Case {
    const char* card;
    const char* name;
    const char* uid;
    bool win;
  } cases[] = {{"pickerBtn2000", "阿甲", "101", false},
               {"pickerBtn3000", "阿乙", "102", true},
               {"pickerBtn4000", "阿丙", "103", true},
               {"pickerBtn5000", "阿丁", "104", true}};
  // Nine attempts let all four cards be picked. The first card's value is above the own 12, and
  // the others are at or below it.
  server.on("GET", kQuota, ok({{"limit", 9}, {"left", 9}}));
  QVPkBgView& card = enter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    tap(c.card);
    EXPECT_EQ(text(card.otherNameLabel), c.name);
    EXPECT_EQ(shows(card.mywinHatView), c.win);
    EXPECT_EQ(shows(card.wintipView), c.win);
    EXPECT_EQ(shows(card.otherwinHatView), !c.win);
    EXPECT_EQ(shows(card.losetipView), !c.win);
    auto report = server.lastRequest("POST", kReport);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->param("pk_user"), c.uid);
    // uid and is_win go out as text.
    EXPECT_EQ(report->param("is_win"), c.win ? "1" : "0");
    EXPECT_EQ(report->param("task_id"), "1008");
    EXPECT_EQ(report->param("token"), "tokK");
    tap("onceBtn");
  }
}

// The number characters stand apart (counted in characters); the words keep the label's look.
TEST_F(PkArenaTest, ValueTextsHighlightTheirNumbers) {
  // The fifth card's opponent has 7 met days, giving a one-digit highlight at character 4.
  QVPkBgView& card = enter();
  tap("pickerBtn5000");
  struct Case {
    std::weak_ptr<ui::Label> label;
    const char* text;
    ui::TextRange number;
    ui::Color color;
  } cases[] = {{card.myStepsLabel, "累计达标12次", {4, 2}, QVPalette::kAccent},
               {card.otherStepsLabel, "累计达标7次", {4, 1}, QVPalette::kTextHint}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto label = c.label.lock();
    ASSERT_TRUE(label && label->attributedText());
    const auto& attributed = *label->attributedText();
    EXPECT_EQ(attributed.string(), c.text);
    ASSERT_EQ(attributed.runs().size(), 2u);
    EXPECT_EQ(attributed.runs()[0].attributes.color, label->textColor());
    EXPECT_EQ(attributed.runs()[1].range, c.number);
    EXPECT_EQ(attributed.runs()[1].attributes.color, c.color);
    EXPECT_EQ(attributed.runs()[1].attributes.font, ui::Font::system(18));
  }
}

// A card whose record has not come (a short list, or none yet) does nothing at all.
TEST_F(PkArenaTest, ACardWithoutItsRecordDoesNothing) {
  // The third card needs a third record. A two-row list, or no list at all, leaves it without one.
  struct Case {
    const char* name;
    Json list;
  } cases[] = {{"short list", Json::array({user(101, "阿甲", "1"), user(102, "阿乙", "1")})},
               {"no list yet", Json()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", kUsers, ok(c.list));
    QVPkBgView& card = enter();
    server.clearRequests();
    tap("pickerBtn4000");
    // The ignored pick uses no attempt, sends no request and stays on the cards.
    EXPECT_EQ(host->lefttimes(), 2);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(shows(card.secondView));
    EXPECT_EQ(text(card.remainderLabel), "2");
    host->pkCoverView->removeFromSuperview();
  }
}

// Report replies: 500101 gives the attempt back from the next pick on; every other refusal and a
// failure only say so; the result stays either way.
TEST_F(PkArenaTest, RefusedOrFailedReportsKeepTheResult) {
  struct Case {
    const char* name;
    Json reply;
    FixtureServer::Fault fault;
    const char* hud;
    int lefttimes;
  } cases[] = {
      {"accepted", ok(Json::object()), FixtureServer::Fault::None, "", 0},
      {"quota used up", {{"status", 500101}, {"msg", "今日PK次数已用完"}}, FixtureServer::Fault::None, "今日PK次数已用完", 1},
      {"other refusal", {{"status", 500102}, {"msg", "对手无效"}}, FixtureServer::Fault::None, "对手无效", 0},
      {"refusal without msg", {{"status", 2}}, FixtureServer::Fault::None, "网络不给力", 0},
      {"dropped", ok(Json::object()), FixtureServer::Fault::Drop, "网络不给力", 0},
  };
  // One attempt left makes the single pick the last one. The first card's value beats mine, so
  // every case shows the lose tip.
  server.on("GET", kQuota, ok({{"limit", 3}, {"left", 1}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ProgressHUD::dismiss();
    runFor(1);
    server.on("POST", kReport, c.reply);
    server.setFault("POST", kReport, c.fault);
    QVPkBgView& card = enter();
    tap("pickerBtn2000");
    // Only 500101 gives the attempt back, leaving lefttimes at 1. The remainder label still reads
    // 0 and onceBtn stays hidden.
    EXPECT_EQ(host->lefttimes(), c.lefttimes);
    EXPECT_EQ(hudText(), c.hud);
    if (*c.hud) {
      // Report HUDs use no mask, unlike the quota and list ones.
      EXPECT_EQ(hudMask(), ui::ProgressHUDMaskType::None);
    }
    EXPECT_EQ(text(card.remainderLabel), "0");
    EXPECT_FALSE(shows(card.onceBtn));
    EXPECT_TRUE(shows(card.thirdView));
    EXPECT_TRUE(shows(card.losetipView));
    host->pkCoverView->removeFromSuperview();
    server.setFault("POST", kReport, FixtureServer::Fault::None);
  }
}

// ---- My side ----

TEST_F(PkArenaTest, MyNameFromTheSavedNicknameThenTheAccount) {
  struct Case {
    const char* saved;  // nullptr: none
    const char* account;
    const char* shown;
  } cases[] = {{nullptr, "", "未完善"}, {"", "", "未完善"}, {nullptr, "阿明", "阿明"}, {"小红", "阿明", "小红"}};
  server.on("GET", kQuota, ok({{"limit", 9}, {"left", 9}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    auto& defaults = fnd::UserDefaults::standard();
    if (c.saved)
      defaults.setString("user_name", c.saved);
    else
      defaults.removeObjectForKey("user_name");
    QVAccount::accountWithDict({{"token", "tokK"}, {"user_name", c.account}, {"portrait", "/p/me.png"}})->save();
    QVPkBgView& card = enter();
    tap("pickerBtn2000");
    EXPECT_EQ(text(card.myNameLabel), c.shown);
    host->pkCoverView->removeFromSuperview();
  }
}

TEST_F(PkArenaTest, MyAvatarFromTheSavedFileOtherwiseFromTheImageHost) {
  server.on("GET", kQuota, ok({{"limit", 9}, {"left", 9}}));
  enter();
  tap("pickerBtn2000");
  // Only the path of each image request is collected, and a set ignores order and repeats.
  auto paths = [this] {
    std::set<std::string> p;
    for (auto& r : imageRequests()) p.insert(r.path);
    return p;
  };
  // Both portraits are asked for with the "!portrait" suffix added to the reply's path.
  EXPECT_EQ(paths(), (std::set<std::string>{"/p/me.png!portrait", "/p/阿甲.png!portrait"}));

  // A saved usericon.png in the documents folder replaces the request for the own portrait.
  const auto file = fnd::Paths::documents() / "usericon.png";
  {
    const auto png = ui::Image::fromColor(ui::Color::white(), {8, 8})->pngData();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  host->pkCoverView->removeFromSuperview();
  server.clearRequests();
  QVPkBgView& again = enter();
  tap("pickerBtn3000");
  EXPECT_EQ(paths(), (std::set<std::string>{"/p/阿乙.png!portrait"})) << "no image is asked for me";
  auto mine = again.myiconView.lock();
  ASSERT_TRUE(mine && mine->image());
  // The 8 by 8 size proves the shown image came from the saved file.
  EXPECT_EQ(mine->image()->size(), (ui::Size{8, 8}));
}

}  // namespace
}  // namespace pkarena
