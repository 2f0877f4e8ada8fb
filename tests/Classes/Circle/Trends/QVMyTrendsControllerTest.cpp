/*
 * Tests the user trends page: its header, the circle tabs loaded from the circles reply, each
 * tab's child list, and the header collapse and navigation bar colouring driven by list scrolling.
 * open() pushes a QVMyTrendsController with a user id, portrait path, name and sex. When asked, it
 * first pushes QVMineController, which is what makes the page the user's own. Multi-case tests
 * reset account, defaults and the avatar file per case and pop to the root between cases.
 */
#include "Circle/Trends/QVMyTrendsController.h"

#include "TrendsTestSupport.h"

#include <fstream>

#include "Circle/Trends/QVMyTrendsHeaderView.h"
#include "Circle/Trends/QVUserInfoController.h"
#include "Mine/QVMineController.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/TableView.h"

namespace {

using nlohmann::json;

class QVMyTrendsControllerTest : public TrendsTest {
 protected:
  // fromMine pushes QVMineController below the page. Only then does isOwnPage hold, even for the
  // user's own id.
  std::shared_ptr<QVMyTrendsController> open(int64_t userid, const std::string& pn = "用户21", int psex = 1,
                                             bool fromMine = false) {
    if (fromMine) {
      nav->pushViewController(std::make_shared<QVMineController>(), false);
      headless->settle();
    }
    page = std::make_shared<QVMyTrendsController>();
    page->setUserid(userid);
    page->setPp("/portrait/21.png");
    page->setPn(pn);
    page->setPsex(psex);
    nav->pushViewController(page, false);
    settle();
    return page;
  }
  // The header keeps weak references to its views, so they are locked for each read.
  std::string name() const { return page->headerView()->userNameLabel.lock()->text(); }
  ui::ImagePtr sexIcon() const { return page->headerView()->userSexImageView.lock()->image(); }
  // Collects the title bar's buttons in subview order. It is empty when there is no title bar or
  // no circles.
  std::vector<ui::Button*> tabs() const {
    std::vector<ui::Button*> out;
    if (page->titlesScrollView())
      for (const auto& v : page->titlesScrollView()->subviews())
        if (auto* b = dynamic_cast<ui::Button*>(v.get())) out.push_back(b);
    return out;
  }
  std::shared_ptr<QVUserInfoController> list(std::size_t k) const {
    // at() throws for a tab index that has no child list.
    return std::dynamic_pointer_cast<QVUserInfoController>(page->childViewControllers().at(k));
  }
  std::string emptyText() const {
    // Returns "" when there is no empty view. Otherwise it reads the empty view's first subview as
    // a label.
    if (!page->emptyView()) return "";
    auto* label = dynamic_cast<ui::Label*>(page->emptyView()->subviews().front().get());
    return label ? label->text() : "";
  }

  std::shared_ptr<QVMyTrendsController> page;
};

TEST_F(QVMyTrendsControllerTest, HeaderFollowsTheOpener) {
  struct Case {
    const char* name;
    bool fromMine;
    bool avatarFile;
    const char* defaultsName;  // null: absent
    const char* accountName;
    const char* defaultsSex;
    int psex;
    const char* shownName;
    const char* shownSex;
    bool avatarRequested;
  };
  // On the user's own page, the name comes from defaults, then the account, then "未完善" when both
  // are empty. The sex comes from defaults "0"/"1" → woman/man, and falls back to woman with none.
  // Another user's page uses the opener's name and psex: 0 → woman, 1 → man.
  const Case cases[] = {
      {"own, avatar file", true, true, "阿明", "小明", "0", 1, "阿明", "ic_circle_woman", false},
      {"own, no avatar file", true, false, nullptr, "小明", "1", 0, "小明", "ic_circle_man", true},
      {"own, no name anywhere", true, false, "", "", nullptr, 1, "未完善", "ic_circle_woman", true},
      {"another user, woman", false, false, "阿明", "小明", "1", 0, "用户21", "ic_circle_woman", true},
      {"another user, man", false, false, nullptr, "小明", "0", 1, "用户21", "ic_circle_man", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVAccount::accountWithDict({{"token", "tokT"}, {"user_id", cw::kMyUserId}, {"user_name", c.accountName},
                                {"portrait", "/portrait/me.png"}})
        ->save();
    auto& defaults = fnd::UserDefaults::standard();
    defaults.removeObjectForKey("user_name");
    defaults.removeObjectForKey("sex");
    if (c.defaultsName) defaults.setString("user_name", c.defaultsName);
    if (c.defaultsSex) defaults.setString("sex", c.defaultsSex);
    // usericon.png in documents is removed each case. When it is written, the own page uses it and
    // requests no portrait.
    const auto file = fnd::Paths::documents() / "usericon.png";
    std::filesystem::remove(file);
    if (c.avatarFile) {
      auto png = ui::Image::render({20, 20}, 1, [](gfx::Painter&) {})->pngData();
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    // Requests from saving the account are settled and cleared, so only the page's own requests
    // are counted.
    settleNetwork();
    server.clearRequests();
    open(c.fromMine ? cw::kMyUserId : 21, "用户21", c.psex, c.fromMine);
    EXPECT_EQ(page->isOwnPage(), c.fromMine);
    EXPECT_EQ(name(), c.shownName);
    EXPECT_EQ(sexIcon(), ui::Image::named(c.shownSex));
    // The lists' post cells load their posters' portraits too: the own portrait has a path of its own.
    const bool requested = server.count("GET", c.fromMine ? "/portrait/me.png!portrait" : "/portrait/21.png!portrait") > 0;
    EXPECT_EQ(requested, c.avatarRequested);
    if (!c.fromMine) {
      EXPECT_GE(server.count("GET", "/portrait/21.png!portrait"), 1u);
    }
    nav->popToRootViewController(false);
    headless->settle();
  }
}

TEST_F(QVMyTrendsControllerTest, OwnUserReachingTheirPageFromACircleGetsThePostsForm) {
  fnd::UserDefaults::standard().setString("user_name", "阿明");
  open(cw::kMyUserId, "帖子上的名字", 0);
  EXPECT_FALSE(page->isOwnPage());
  EXPECT_EQ(name(), "帖子上的名字");
}

TEST_F(QVMyTrendsControllerTest, CirclesReplyDecidesTabsEmptyViewOrMessage) {
  struct Case {
    const char* name;
    int64_t userid;
    json reply;
    std::size_t tabs;
    const char* empty;  // "" : no empty view
    const char* hud;
  };
  // A circles list gives tabs. An empty list gives the empty view, with wording for the user's own
  // page or another user's. A non-array result or a refusal gives a HUD message and no tabs or
  // empty view.
  const Case cases[] = {
      {"circles", 21, cw::userCircles(), 3, "", ""},
      {"none, own", cw::kMyUserId, cw::ok(json::array()), 0, "您还没有发布过健康动态 ~", ""},
      {"none, other", 21, cw::ok(json::array()), 0, "TA还没有发布过健康动态 ~", ""},
      // A reply without a list is a failed load, not a user without posts.
      {"result not an array", 21, cw::ok(json::object()), 0, "", "您的网络不给力"},
      // A refusal is not an empty list: the header stays with the server's word.
      {"refused", 21, cw::refused("用户不存在"), 0, "", "用户不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", cw::kCircleMinePath, c.reply);
    open(c.userid);
    auto req = server.lastRequest("GET", cw::kCircleMinePath);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->param("token"), "tokT");
    EXPECT_EQ(req->param("user_id"), std::to_string(c.userid));
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    EXPECT_EQ(tabs().size(), c.tabs);
    EXPECT_EQ(emptyText(), c.empty);
    EXPECT_EQ(hudText(), c.hud);
    EXPECT_TRUE(page->headerView()->superview());
    nav->popToRootViewController(false);
    // Runs 6 so the HUD message from this case is gone before the next case reads hudText.
    runFor(6);
    headless->settle();
  }
}

TEST_F(QVMyTrendsControllerTest, ANetworkFailureKeepsTheHeaderAlone) {
  // A dropped connection shows the network message and leaves no empty view and no tabs.
  server.setFault("GET", cw::kCircleMinePath, FixtureServer::Fault::Drop);
  open(21);
  EXPECT_EQ(hudText(), "您的网络不给力");
  EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Error);
  EXPECT_FALSE(page->emptyView());
  EXPECT_TRUE(tabs().empty());
}

TEST_F(QVMyTrendsControllerTest, TabsSelectTheirListsAndLoadThemWhenFirstShown) {
  open(cw::kMyUserId);
  auto buttons = tabs();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0]->currentTitle(), "减肥圈");
  // The selected tab is marked by being disabled. Only list 0 is loaded, asking for circle 1.
  EXPECT_FALSE(buttons[0]->isEnabled()) << "the selected tab is the disabled one";
  EXPECT_TRUE(buttons[1]->isEnabled());
  EXPECT_EQ(page->selectedButton(), buttons[0]);
  ASSERT_EQ(page->childViewControllers().size(), 3u);
  EXPECT_TRUE(list(0)->isViewLoaded());
  EXPECT_FALSE(list(2)->isViewLoaded()) << "a list loads when its tab is first shown";
  auto first = server.lastRequest("GET", cw::kMinePath);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->param("circle_id"), "1");
  EXPECT_EQ(first->param("user_id"), std::to_string(cw::kMyUserId));

  ASSERT_TRUE(headless->tapText("饮食圈"));
  runFor(1);
  settle();
  buttons = tabs();
  // Tapping the third tab scrolls the pager to 2 × 375 and loads list 2 on first show, asking for
  // circle 3.
  EXPECT_DOUBLE_EQ(page->contentsScrollView()->contentOffset().x, 2 * 375.0);
  EXPECT_FALSE(buttons[2]->isEnabled());
  EXPECT_TRUE(buttons[0]->isEnabled());
  EXPECT_TRUE(list(2)->isViewLoaded());
  EXPECT_EQ(server.lastRequest("GET", cw::kMinePath)->param("circle_id"), "3");
  // Three tabs are narrower than the bar: centring stays at 0.
  EXPECT_DOUBLE_EQ(page->titlesScrollView()->contentOffset().x, 0);
}

TEST_F(QVMyTrendsControllerTest, TitleBarCentresTheTabWithinItsRange) {
  json many = json::array();
  for (int k = 1; k <= 6; ++k) many.push_back({{"cid", k}, {"cn", "圈" + std::to_string(k)}});
  server.on("GET", cw::kCircleMinePath, cw::ok(many));
  open(21);
  struct Case {
    double pagerX;
    std::size_t tab;
    double barX;
  };
  // Content 600 wide in a 375 bar: x = centre − 187.5, between 0 and 225.
  const Case cases[] = {{375 * 3, 3, 162.5}, {375 * 5, 5, 225}, {375 * 1.6, 1, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pagerX);
    page->contentsScrollView()->setContentOffset({c.pagerX, 0});
    page->scrollViewDidEndDecelerating(page->contentsScrollView().get());
    runFor(1);
    headless->settle();
    EXPECT_FALSE(tabs()[c.tab]->isEnabled());
    EXPECT_DOUBLE_EQ(page->titlesScrollView()->contentOffset().x, c.barX);
  }
}

TEST_F(QVMyTrendsControllerTest, ListScrollCollapsesTheHeaderAndColoursTheBar) {
  open(21);
  auto l = list(0);
  const auto& bar = nav->navigationBar();
  struct Case {
    int y;
    double outer;
    const char* title;
    float alpha;  // overlay alpha
    bool collapsedTable;
  };
  // The outer offset is min(y − 64, 80), and a negative y leaves it as it was. The overlay alpha
  // is max(0, outer − 22) / 64: y = 100 → outer 36 → 14/64. The title appears at full collapse
  // (80) and stays while outer remains above 22.
  const Case cases[] = {
      {86, 22, "", 0, false},   // still transparent
      {-30, 22, "", 0, false},  // pulling a list to refresh moves nothing
      {100, 36, "", 14.0f / 64, false},
      {143, 79, "", 57.0f / 64, false},
      {144, 80, "TA的动态", 58.0f / 64, false},
      {300, 80, "TA的动态", 58.0f / 64, true},
      {120, 56, "TA的动态", 34.0f / 64, false},  // the title stays above 22
      {50, -14, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    page->listDidScroll(*l, c.y);
    EXPECT_DOUBLE_EQ(page->bgScrollView()->contentOffset().y, c.outer);
    EXPECT_EQ(page->title(), c.title);
    ASSERT_TRUE(bar->overlayView());
    EXPECT_NEAR(bar->overlayView()->backgroundColor().a, c.alpha, 1e-4);
    if (c.collapsedTable) {
      // Fully collapsed, the list's table fills from the top with height 667 − 110.
      EXPECT_DOUBLE_EQ(l->tableView()->frame().y(), 0);
      EXPECT_DOUBLE_EQ(l->tableView()->frame().height(), 667 - 110);
    }
  }
  nav->popToRootViewController(false);
  headless->settle();
  // Popping removes the overlay and restores the bar background to fully opaque.
  EXPECT_FALSE(bar->overlayView()) << "the colouring goes with the page";
  EXPECT_FLOAT_EQ(bar->backgroundView()->alpha(), 1);
}

TEST_F(QVMyTrendsControllerTest, BackButtonPops) {
  open(21);
  EXPECT_EQ(page->backButton()->currentBackgroundImage(), ui::Image::named("ic_top_return_white"));
  // The page's back button carries the identifier "button". Tapping it returns to the root.
  ASSERT_TRUE(headless->tapIdentifier("button"));
  runFor(1);
  headless->settle();
  EXPECT_EQ(nav->topViewController(), root);
}

}  // namespace
