/*
 * Tests the diet plan page against the fixture server. On each appearance the page asks the
 * user-info endpoint for a constitution text, requests the four scene documents after that reply,
 * and keeps each scene's document for its grid tile. SetUp gives every test the constitution
 * "A,C", four distinct scene replies and an empty questionnaire reply; constitution() re-serves
 * the user info before open() pushes a fresh page. The helpers read the cover, the retest button
 * and the grid through their view names, and tapTile taps a tile where it shows on screen, so the
 * page's own tap handling runs. The tests check the requests, the shown text and layout, which
 * replies are kept, and navigation to the meal, fruit and questionnaire pages.
 */
#include "Discovery/Diet/DietPlanVC.h"

#include "Core/QVPalette.h"
#include "DietTestHost.h"
#include "ViewLookup.h"

#include "Discovery/Diet/DietPlanCollectionCell.h"
#include "Discovery/Diet/FruitController.h"
#include "Discovery/Diet/MealListVC.h"
#include "Discovery/Diet/QuestionVC.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"

namespace {

using nlohmann::json;

// Scene paths in tile order: entry i is the path of tile i. sceneCount sums the requests over all
// four.
const char* const kScenes[4] = {"/open/scene/recipe", "/open/scene/soup", "/open/scene/shuiguo", "/open/scene/rou"};

// Each name gives a different document, so a test can tell whose reply a page holds. For example,
// "scene0" gives the image ".../scene0.png" and one list titled "scene0" whose only item is
// "scene01".
json sceneDocument(const std::string& name) {
  return {{"image", "http://img.example/" + name + ".png"},
          {"list", json::array({{{"listTitle", name},
                                  {"list", json::array({{{"name", name + "1"}, {"image", "http://img.example/1.png"}}})}}})}};
}

class DietPlanVCTest : public DietTest {
 protected:
  void SetUp() override {
    DietTest::SetUp();
    constitution("A,C");
    // Scene i is served the document of "scene"+i, which later tests compare against oneJsonDict,
    // twoJsonDict, fourJsonDict and condic.
    for (int i = 0; i < 4; ++i) server.on("GET", kScenes[i], sceneDocument("scene" + std::to_string(i)));
    server.on("GET", kQuestionnaire, envelope(json::object()));
  }

  // An empty text stands for a user who has not taken the test. Any other JSON value is passed
  // through unchanged, so a test can serve numbers or null as "physical".
  void constitution(const json& physical) { server.on("GET", kUserInfo, envelope({{"physical", physical}})); }

  // `wait` false: a held reply is still out, so only the screen settles.
  std::shared_ptr<DietPlanVC> open(bool wait = true) {
    // Each call builds a new page, so a loop of cases never carries state from an earlier case
    // into the next one.
    page = std::make_shared<DietPlanVC>();
    nav->pushViewController(page, false);
    if (wait) settle();
    else headless->settle();
    return page;
  }

  // clearRequests resets these counts, so a test either clears them first or compares a value
  // taken before an action with one taken after it.
  std::size_t sceneCount() const {
    std::size_t n = 0;
    for (const char* s : kScenes) n += server.count("GET", s);
    return n;
  }
  bool coverShown() const { return !viewNamed(*page, "topCoverView")->isHidden(); }
  bool retestShown() const { return !page->retestButton()->isHidden(); }
  // Items fill the two-column grid row by row: tiles 0 and 1 form the top row, tiles 2 and 3 the
  // bottom row. The tap lands on the middle of the tile's visible part and fails the test if the
  // tile is off screen.
  void tapTile(int i) {
    auto* grid = viewNamed<ui::CollectionView>(*page, "dietCollectionView");
    auto cell = grid->cellForItemAtIndexPath(ui::IndexPath::forItem(i, 0));
    ASSERT_TRUE(cell);
    auto rect = host::Headless::visibleRect(*cell);
    ASSERT_TRUE(rect) << "tile " << i;
    ASSERT_TRUE(headless->tap({rect->midX(), rect->midY()})) << "tile " << i;
    headless->settle();
  }

  std::shared_ptr<DietPlanVC> page;
};

TEST_F(DietPlanVCTest, AConstitutionShowsTheResultLineAndAsksForTheFourScenes) {
  open();
  EXPECT_EQ(page->title(), "测试结果");
  EXPECT_FALSE(nav->navigationBar()->isTranslucent());
  ASSERT_EQ(server.count("GET", kUserInfo), 1u);
  auto info = server.lastRequest("GET", kUserInfo);
  EXPECT_EQ(info->param("token"), "tokD");
  EXPECT_TRUE(info->hasHeader("sign"));

  auto* label = viewNamed<ui::Label>(*page, "physiqueLabel");
  ASSERT_TRUE(label->attributedText());
  const auto& text = *label->attributedText();
  EXPECT_EQ(text.string(), "您的体质属于A,C");
  ASSERT_FALSE(text.runs().empty());
  // The first run covers only the fixed six-character lead-in. The constitution text after it
  // carries no colour of its own, which the loop below checks.
  EXPECT_EQ(text.runs()[0].range, (ui::TextRange{0, 6}));
  EXPECT_EQ(text.runs()[0].attributes.color, QVPalette::kTextPrimary);
  for (std::size_t r = 1; r < text.runs().size(); ++r) EXPECT_FALSE(text.runs()[r].attributes.color);
  EXPECT_FALSE(coverShown());
  EXPECT_TRUE(retestShown());
  EXPECT_EQ(page->physiqueString(), "A,C");

  // The partner's requests: the platform client, unsigned, exactly as it encodes the query.
  const char* targets[4] = {"/open/scene/recipe?&tizhi=A%2CC", "/open/scene/soup?&tizhi=A%2CC", "/open/scene/shuiguo",
                            "/open/scene/rou"};
  // Only the recipe and soup scenes carry the constitution, with the comma encoded as %2C after a
  // leading "&". The fruit and meat scenes go without a query. All four are unsigned form
  // requests.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kScenes[i]);
    ASSERT_EQ(server.count("GET", kScenes[i]), 1u);
    auto r = server.lastRequest("GET", kScenes[i]);
    EXPECT_EQ(r->target, targets[i]);
    EXPECT_FALSE(r->hasHeader("sign"));
    EXPECT_EQ(r->header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  }
  // Tile 0's document is kept as oneJsonDict and tile 3's as fourJsonDict.
  EXPECT_EQ(page->oneJsonDict(), sceneDocument("scene0"));
  EXPECT_EQ(page->fourJsonDict(), sceneDocument("scene3"));
}

// Each tile is half the grid width less 0.5 wide and half the width less 10 high. At a width of
// 375 that is 187 by 177.5, so the two rows fit in the grid's 365.
TEST_F(DietPlanVCTest, GridHasFourTilesInTwoColumnsLowerThanWide) {
  open();
  auto* grid = viewNamed<ui::CollectionView>(*page, "dietCollectionView");
  EXPECT_EQ(grid->frame().height(), 365);
  const char* labels[4] = {"应季食单", "汤粥补水", "水果超人", "无肉不欢"};
  const char* images[4] = {"ic_yingjishidan", "ic_tangzhoubushui", "ic_shuiguochaoren", "ic_buroubuhuan"};
  const double w = grid->bounds().width();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(labels[i]);
    auto cell = std::dynamic_pointer_cast<DietPlanCollectionCell>(grid->cellForItemAtIndexPath(ui::IndexPath::forItem(i, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->dietLabel.lock()->text(), labels[i]);
    EXPECT_EQ(cell->dietImage.lock()->image(), ui::Image::named(images[i]));
    EXPECT_TRUE(cell->dietImage.lock()->image()) << "the tile's picture is in the bundle";
    EXPECT_DOUBLE_EQ(cell->frame().width(), w * 0.5 - 0.5);
    EXPECT_DOUBLE_EQ(cell->frame().height(), w * 0.5 - 10);
    // x is above 0 only for the odd items and y only for items 2 and 3, which confirms that tiles
    // fill row by row.
    EXPECT_EQ(cell->frame().x() > 0, i % 2 == 1);
    EXPECT_EQ(cell->frame().y() > 0, i >= 2);
    // Both rows lie inside the grid, which is as high as the screen is wide less 10.
    EXPECT_LE(cell->frame().maxY(), grid->bounds().height());
  }
}

// With no constitution the scene requests still go out, with an empty tizhi. A tile then only
// shows the not-tested hint and requests and opens nothing.
TEST_F(DietPlanVCTest, NotTestedKeepsTheCoverAndTilesOnlySayWhy) {
  constitution("");
  open();
  EXPECT_TRUE(coverShown());
  EXPECT_FALSE(retestShown());
  EXPECT_FALSE(viewNamed<ui::Label>(*page, "physiqueLabel")->attributedText());
  EXPECT_EQ(server.lastRequest("GET", kScenes[0])->target, "/open/scene/recipe?&tizhi=");
  EXPECT_EQ(server.lastRequest("GET", kScenes[1])->target, "/open/scene/soup?&tizhi=");

  const std::size_t before = sceneCount();
  tapTile(0);
  EXPECT_TRUE(headless->findText("测完体质才可以查看哦~"));
  // The hint is still up at 1.9 s and gone by 2.9 s, so it lasts somewhere between these two
  // times.
  runFor(1.9);
  EXPECT_TRUE(headless->findText("测完体质才可以查看哦~"));
  runFor(1);
  headless->settle();
  EXPECT_FALSE(headless->findText("测完体质才可以查看哦~"));
  settleNetwork();
  EXPECT_EQ(sceneCount(), before) << "no scene request";
  EXPECT_EQ(top(), page);
}

TEST_F(DietPlanVCTest, AReplyWithoutAConstitutionTextChangesNothing) {
  struct Case {
    const char* name;
    json reply;
    FixtureServer::Fault fault;
  };
  // Each case either withholds a constitution text or delivers a usable one over a dropped
  // connection. The page must treat all of them alike: no scene requests, cover shown, retest
  // hidden, tiles silent.
  const Case cases[] = {
      {"error envelope", json{{"status", 1001}, {"msg", "用户不存在"}}, FixtureServer::Fault::None},
      {"no physical", envelope({{"sex", 1}}), FixtureServer::Fault::None},
      {"physical a number", envelope({{"physical", 5}}), FixtureServer::Fault::None},
      {"physical null", envelope({{"physical", nullptr}}), FixtureServer::Fault::None},
      {"result a text", envelope("A"), FixtureServer::Fault::None},
      {"transport failure", envelope({{"physical", "A"}}), FixtureServer::Fault::Drop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", kUserInfo, c.reply);
    server.setFault("GET", kUserInfo, c.fault);
    // Counts are cleared per case, so the zero scene count below refers only to this case's page.
    // The pop to the root discards the page before the next case.
    server.clearRequests();
    open();
    EXPECT_EQ(sceneCount(), 0u);
    EXPECT_FALSE(page->physiqueString());
    EXPECT_TRUE(coverShown());
    EXPECT_FALSE(retestShown());
    tapTile(2);
    settleNetwork();
    EXPECT_FALSE(headless->findText("测完体质才可以查看哦~")) << "a tile says nothing while the constitution is unknown";
    EXPECT_EQ(sceneCount(), 0u);
    EXPECT_EQ(top(), page);
    nav->popToRootViewController(false);
    settle();
  }

  // Once known, a later reply without the text keeps what the page had.
  server.setFault("GET", kUserInfo, FixtureServer::Fault::None);
  // The Drop fault is reset above, because otherwise it would still apply to this user-info
  // request.
  constitution("B");
  open();
  server.on("GET", kUserInfo, envelope({{"sex", 1}}));
  server.clearRequests();
  // Calling viewWillAppear directly repeats the request chain without any navigation.
  page->viewWillAppear(false);
  settle();
  EXPECT_EQ(server.count("GET", kUserInfo), 1u);
  EXPECT_EQ(sceneCount(), 0u);
  EXPECT_EQ(page->physiqueString(), "B");
  EXPECT_EQ(viewNamed<ui::Label>(*page, "physiqueLabel")->attributedText()->string(), "您的体质属于B");
  // The label keeps "B", but the retest button stays hidden, because it is hidden on each
  // appearance and only a reply with a constitution shows it again.
  EXPECT_FALSE(retestShown()) << "hidden on each appearance until a constitution arrives";
}

TEST_F(DietPlanVCTest, ATileOpensItsDocumentOnceItHasArrived) {
  server.hold("GET", kScenes[0]);
  // The held scene reply would block a full settle, so only the screen settles.
  open(false);
  // The scene requests follow the constitution reply, which the main loop must take in first.
  ASSERT_TRUE(runUntil([&] { return server.heldCount("GET", kScenes[0]) == 1; }));
  // The fourth scene being stored shows that the unheld scenes have arrived while scene 0 is still
  // out.
  ASSERT_TRUE(runUntil([&] { return !page->fourJsonDict().is_null(); })) << "the other scenes are in";
  tapTile(0);
  // Two held requests mean the tap re-requested scene 0 while the first request was still out.
  // Nothing is pushed, because no document has been stored yet.
  ASSERT_TRUE(runUntil([&] { return server.heldCount("GET", kScenes[0]) == 2; })) << "the tap asks again";
  EXPECT_EQ(top(), page) << "nothing to open yet";
  // Unholding releases both held requests. The settle below lets the document be stored before the
  // next tap.
  server.unhold("GET", kScenes[0]);
  settle();

  tapTile(0);
  auto meals = std::dynamic_pointer_cast<MealListVC>(top());
  ASSERT_TRUE(meals);
  EXPECT_EQ(meals->condic(), sceneDocument("scene0"));
  EXPECT_TRUE(server.waitForRequests("GET", kScenes[0], 3)) << "each tap asks again";
  nav->popViewController(false);
  settle();

  struct Case {
    int tile;
    bool meal;
  };
  // The soup tile opens a meal list like the recipe tile, while the fruit and meat tiles open a
  // FruitController. Each page receives its own scene's document.
  for (Case c : {Case{1, true}, Case{2, false}, Case{3, false}}) {
    SCOPED_TRACE(c.tile);
    tapTile(c.tile);
    const json expected = sceneDocument("scene" + std::to_string(c.tile));
    if (c.meal) {
      auto list = std::dynamic_pointer_cast<MealListVC>(top());
      ASSERT_TRUE(list);
      EXPECT_EQ(list->condic(), expected);
    } else {
      auto list = std::dynamic_pointer_cast<FruitController>(top());
      ASSERT_TRUE(list);
      EXPECT_EQ(list->condic(), expected);
    }
    nav->popViewController(false);
    settle();
  }
}

TEST_F(DietPlanVCTest, HtmlRepliesAreDocumentsAndRefusedRepliesAreFailures) {
  struct Case {
    const char* name;
    FixtureServer::Fault fault;
    bool stored;
  };
  const Case cases[] = {
      {"text/html", FixtureServer::Fault::Html, true},
      {"status 500", FixtureServer::Fault::Status500, false},
      {"invalid JSON", FixtureServer::Fault::InvalidJson, false},
      {"empty body", FixtureServer::Fault::EmptyBody, false},
      {"array", FixtureServer::Fault::TopLevelArray, false},
      {"dropped", FixtureServer::Fault::Drop, false},
  };
  // Each case spoils only the meat scene. Only the HTML case still counts as a document, so only
  // it fills fourJsonDict and lets tile 3 push a page.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.setFault("GET", kScenes[3], c.fault);
    open();
    EXPECT_EQ(!page->fourJsonDict().is_null(), c.stored);
    tapTile(3);
    EXPECT_EQ(std::dynamic_pointer_cast<FruitController>(top()) != nullptr, c.stored);
    nav->popToRootViewController(false);
    settle();
  }
  // text/plain is refused too.
  server.on("GET", kScenes[3], [](const FixtureServer::Request&) {
    return FixtureServer::Reply{200, "text/plain", sceneDocument("plain").dump()};
  });
  server.setFault("GET", kScenes[3], FixtureServer::Fault::None);
  open();
  EXPECT_TRUE(page->fourJsonDict().is_null());
}

TEST_F(DietPlanVCTest, AFailedSceneRequestKeepsTheEarlierDocument) {
  open();
  ASSERT_EQ(page->twoJsonDict(), sceneDocument("scene1"));
  server.setFault("GET", kScenes[1], FixtureServer::Fault::Status500);
  // The tile pushes at once with the document it already holds. The failed re-request that the tap
  // starts must not wipe that document afterwards.
  tapTile(1);
  auto list = std::dynamic_pointer_cast<MealListVC>(top());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->condic(), sceneDocument("scene1"));
  settle();
  EXPECT_EQ(page->twoJsonDict(), sceneDocument("scene1"));
}

TEST_F(DietPlanVCTest, EveryAppearanceRepeatsTheChain) {
  open();
  EXPECT_EQ(sceneCount(), 4u);
  constitution("D");
  // The new constitution "D" is served before the fruit page opens. It therefore takes effect on
  // the next appearance of the plan page.
  tapTile(2);
  ASSERT_TRUE(std::dynamic_pointer_cast<FruitController>(top()));
  settle();
  server.clearRequests();
  // Popping back makes the plan page reappear, which requests the user info again and then all
  // four scenes.
  nav->popViewController(false);
  EXPECT_FALSE(retestShown()) << "hidden until the reply";
  settle();
  EXPECT_EQ(server.count("GET", kUserInfo), 1u);
  EXPECT_EQ(sceneCount(), 4u);
  EXPECT_EQ(server.lastRequest("GET", kScenes[0])->param("tizhi"), "D");
  EXPECT_EQ(viewNamed<ui::Label>(*page, "physiqueLabel")->attributedText()->string(), "您的体质属于D");
  EXPECT_TRUE(retestShown());
}

// The cover, shown because no constitution is known, and the retest button, shown after "E"
// arrives, both push the questionnaire with type "diet".
TEST_F(DietPlanVCTest, RetestAndCoverOpenTheQuestionnaireAndBackPopsToTheRoot) {
  constitution("");
  open();
  ASSERT_TRUE(headless->tapIdentifier("topCoverView"));
  settle();
  auto questions = std::dynamic_pointer_cast<QuestionVC>(top());
  ASSERT_TRUE(questions);
  EXPECT_EQ(questions->type(), "diet");
  EXPECT_EQ(questions->pageTitle(), "体质测评");
  EXPECT_EQ(questions->title(), "体质测评");
  nav->popViewController(false);
  settle();

  constitution("E");
  page->viewWillAppear(false);
  settle();
  ASSERT_TRUE(retestShown());
  EXPECT_EQ(page->retestButton()->title(ui::ControlState::Normal), "重测");
  ASSERT_TRUE(headless->tapIdentifier("retestButton"));
  settle();
  questions = std::dynamic_pointer_cast<QuestionVC>(top());
  ASSERT_TRUE(questions);
  EXPECT_EQ(questions->type(), "diet");
  EXPECT_EQ(questions->pageTitle(), "体质测评");

  // A fresh diet plan above the questionnaire: its back leaves all three pages.
  nav->pushViewController(std::make_shared<DietPlanVC>(), false);
  settle();
  // The stack is the root, the first plan page, the questionnaire and the new plan page. The new
  // page's back button returns straight to the root.
  ASSERT_EQ(nav->viewControllers().size(), 4u);
  ASSERT_TRUE(headless->tapIdentifier("backButton"));
  settle();
  EXPECT_EQ(top(), root);
}

}  // namespace
