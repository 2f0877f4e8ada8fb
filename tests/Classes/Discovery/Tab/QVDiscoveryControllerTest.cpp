// The older discovery page, which no screen opens: pushed here directly.
#include "Circle/QVHealthCircleController.h"
#include "Device/BloodPressureController.h"
#include "Discovery/Diet/DietPlanVC.h"
#include "Discovery/QVDisHeaderview.h"
#include "Discovery/QVDiscoveryController.h"
#include "ViewLookup.h"
#include "Discovery/QVDiscoveryModels.h"
#include "Discovery/QVHeaderView.h"
#include "Discovery/QVScrollViewInfoController.h"
#include "DiscoveryTabTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <numbers>

namespace dw = discovery_world;
using json = nlohmann::json;

namespace {

// Serves the given found reply, then shows a new discovery page as the stack's root, which makes
// it fetch.
class QVDiscoveryControllerTest : public DiscoveryTabTest {
 protected:
  void open(const json& reply) {
    server.on("GET", dw::kFoundPath, reply);
    page = std::make_shared<QVDiscoveryController>();
    show(page);
  }
  // The table and banner carousel are looked up by identifier inside the page.
  ui::TableView& table() { return *viewNamed<ui::TableView>(*page, "tableview"); }
  ui::BannerCarousel& carousel() { return *viewNamed<ui::BannerCarousel>(*page, "topScrollview"); }
  int rows(int section) { return table().numberOfRowsInSection(section); }

  std::shared_ptr<QVDiscoveryController> page;
};

// The first group has one service for each kind of link: a device code, a diet-plan code, an empty
// link, a null link (service() then leaves out "u"), a phone-marked device code, and a web address
// with a space. The second banner's link "x" is not an address.
json olderWorld(const std::string& base) {
  return dw::found(
      json::array(), json::array(),
      json::array({dw::group("常用服务", json::array({dw::service("血压计", "37_blood_pressure"),
                                                      dw::service("饮食方案", "tamsor_diet_plan"),
                                                      dw::service("敬请期待", ""), dw::service("无链接", nullptr),
                                                      dw::service("绑定后用", "37_blood_pressure", "phone"),
                                                      dw::service("网页服务", base + "/page/a b")})),
                   dw::group("更多服务", json::array({dw::service("问诊", base + "/page/a")}))}),
      json::array({json{{"i", "/banners/1.png"}, {"u", base + "/page/a b"}}, json{{"i", "/banners/2.png"}, {"u", "x"}}}));
}

// The fetch carries the account token. Only the first group starts unfolded (6 rows against 0).
// The arrow turns −π/2 when a group is open and −3π/2 when folded. Banner images are prefixed with
// the image host.
TEST_F(QVDiscoveryControllerTest, OnlyTheFirstGroupStartsOpenAndHeadersFoldTheirGroup) {
  open(olderWorld(server.baseUrl()));
  auto request = server.lastRequest("GET", dw::kFoundPath);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->param("token"), dw::kToken);
  EXPECT_EQ(page->title(), "发现");
  ASSERT_EQ(table().numberOfSections(), 2);
  EXPECT_EQ(rows(0), 6);
  EXPECT_EQ(rows(1), 0);
  EXPECT_EQ(carousel().imageURLs(),
            (std::vector<std::string>{server.baseUrl() + "/banners/1.png", server.baseUrl() + "/banners/2.png"}));

  auto arrowAngle = [&](int section) {
    // Scrolls the header to 100 points below the top so the table creates its view.
    table().setContentOffset({0, table().rectForHeaderInSection(section).y() - 100});
    headless->settle();
    auto header = std::dynamic_pointer_cast<QVHeaderView>(table().headerViewForSection(section));
    EXPECT_TRUE(header);
    return header ? header->arrowImageView.lock()->transform() : ui::AffineTransform{};
  };
  EXPECT_EQ(arrowAngle(0), ui::AffineTransform::rotation(-std::numbers::pi / 2));
  EXPECT_EQ(arrowAngle(1), ui::AffineTransform::rotation(-3 * std::numbers::pi / 2));
  // The first tap on the second header's bgView opens it to one row, and the second folds it back
  // to none.
  for (bool open : {true, false}) {
    arrowAngle(1);
    auto header = std::dynamic_pointer_cast<QVHeaderView>(table().headerViewForSection(1));
    ASSERT_TRUE(header);
    header->bgView.lock()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
    headless->settle();
    EXPECT_EQ(rows(1), open ? 1 : 0);
    EXPECT_EQ(arrowAngle(1), ui::AffineTransform::rotation(open ? -std::numbers::pi / 2 : -3 * std::numbers::pi / 2));
  }
}

TEST_F(QVDiscoveryControllerTest, ServiceTapsFollowTheirLinkValues) {
  const std::string base = server.baseUrl();
  // The blood-pressure page's history and the diet plan's constitution, lest their failures'
  // messages be taken for the tap's.
  server.on("GET", "/rest/3.0/device/indicator/37/", dw::ok(json::object()));
  server.on("GET", "/rest/3.0/user/info/index/", dw::ok({{"physical", ""}}));
  struct Case {
    std::string service;
    int row;
    std::string opens;  // class of the pushed page, "alert", or "" for none
    std::string hud;
  };
  const std::vector<Case> cases = {
      {"血压计", 0, "BloodPressureController", ""},
      {"饮食方案", 1, "DietPlanVC", ""},
      {"敬请期待", 2, "", "该服务暂未开放，尽请期待……"},
      {"无链接", 3, "", "该服务暂未开放，尽请期待……"},  // no link at all counts as the empty one
      {"绑定后用", 4, "alert", ""},  // the phone mark comes before the link's own meaning
      {"网页服务", 5, "QVScrollViewInfoController", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service);
    open(olderWorld(base));
    // Brings the row into the middle of the screen so tapText can find its name.
    table().scrollToRowAtIndexPath({0, c.row}, ui::TableViewScrollPosition::Middle, false);
    tapText(c.service);
    if (c.opens == "alert") {
      auto a = alert();
      ASSERT_TRUE(a);
      EXPECT_EQ(a->message(), "请您到我的账号绑定手机号");
      EXPECT_EQ(nav->viewControllers().size(), 1u);
      a->dismissViewController(false);
      settle();
    } else if (c.opens.empty()) {
      EXPECT_EQ(nav->viewControllers().size(), 1u);
    } else {
      ASSERT_EQ(nav->viewControllers().size(), 2u);
      EXPECT_EQ(nav->topViewController()->className(), c.opens);
    }
    EXPECT_EQ(hudText(), c.hud);
    // The Info style is checked only for the cases that expect a message.
    if (auto hud = ui::ProgressHUD::current(); hud && !c.hud.empty()) {
      EXPECT_EQ(hud->style(), ui::ProgressHUDStyle::Info);
    }
    // Only the web service case pushes this screen. Its space arrives escaped as %20.
    if (auto web = top<QVScrollViewInfoController>()) {
      EXPECT_EQ(web->urlstr(), base + "/page/a%20b");  // a service link escaped
    }
    ui::ProgressHUD::dismiss();
    // Dismisses the HUD and runs the loop, so the next case's hudText starts empty.
    runFor(2);
  }
}

TEST_F(QVDiscoveryControllerTest, BannerAndEntriesOpenTheirPages) {
  const std::string base = server.baseUrl();
  open(olderWorld(base));
  tap("topScrollview");
  // The banner passes its link unchanged, keeping the raw space.
  auto banner = top<QVScrollViewInfoController>();
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->urlstr(), base + "/page/a b");  // a banner link unchanged

  open(olderWorld(base));
  tap("ActivityView");
  auto activity = top<QVScrollViewInfoController>();
  ASSERT_TRUE(activity);
  // The activity entry opens the activity list with the account token appended.
  EXPECT_EQ(activity->urlstr(), base + "/rest/3.0/activity/list/?token=" + dw::kToken);

  open(olderWorld(base));
  tap("healthCircleView");
  EXPECT_TRUE(top<QVHealthCircleController>());
}

// A reply with status 1 is refused silently, and a dropped connection shows "网络不给力" as a
// black-masked error HUD. In both cases the groups and banners from the first load stay.
TEST_F(QVDiscoveryControllerTest, RefusalsAndFailuresKeepTheLastBannersAndGroups) {
  open(olderWorld(server.baseUrl()));
  const auto groups = page->typeGroupArray();
  const auto banners = carousel().imageURLs();
  struct Case {
    json reply;
    FixtureServer::Fault fault;
    std::string hud;
  };
  const std::vector<Case> cases = {
      {{{"status", 1}, {"msg", "x"}, {"result", {{"banners", json::array()}, {"healths", json::array()}}}},
       FixtureServer::Fault::None, ""},
      {json::object(), FixtureServer::Fault::Drop, "网络不给力"},
  };
  for (const auto& c : cases) {
    server.on("GET", dw::kFoundPath, c.reply);
    server.setFault("GET", dw::kFoundPath, c.fault);
    // getdisData is called directly to fetch again on the page already shown.
    page->getdisData();
    settleNetwork();
    EXPECT_EQ(page->typeGroupArray(), groups);
    EXPECT_EQ(carousel().imageURLs(), banners);
    EXPECT_EQ(hudText(), c.hud);
    if (auto hud = ui::ProgressHUD::current(); hud && !c.hud.empty()) {
      EXPECT_EQ(hud->style(), ui::ProgressHUDStyle::Error);
      EXPECT_EQ(hud->maskType(), ui::ProgressHUDMaskType::Black);
    }
    ui::ProgressHUD::dismiss();
    runFor(1);
  }
}

// raise stands in for the tab frame adding one to the stored count on each push broadcast.
// Registering it before or after the page opens swaps which observer runs first. Either way, the
// badge must show 4 + 1 = 5.
TEST_F(QVDiscoveryControllerTest, CounterShowsTheRaisedStoredCountWhicheverObserverRunsFirst) {
  auto& defaults = fnd::UserDefaults::standard();
  auto& center = fnd::NotificationCenter::defaultCenter();
  // The tab frame's raise of the stored count for the same broadcast.
  auto raise = [&defaults](const fnd::Notification&) {
    defaults.setInteger("discoverySumCount", defaults.integerForKey("discoverySumCount") + 1);
  };
  for (bool frameFirst : {true, false}) {
    SCOPED_TRACE(frameFirst ? "tab frame observes first" : "header observes first");
    defaults.setInteger("discoverySumCount", 4);
    fnd::NotificationCenter::Token frame;
    if (frameFirst) frame = center.addObserver("pushNotification", raise);
    open(olderWorld(server.baseUrl()));
    if (!frameFirst) frame = center.addObserver("pushNotification", raise);
    auto header = page->disHeaderView();
    ASSERT_TRUE(header);
    auto badge = header->discoveryIdentify.lock();
    EXPECT_TRUE(badge->isHidden());
    // The badge starts hidden, with a corner radius of 7.
    EXPECT_EQ(badge->cornerRadius(), 7);

    center.post("pushNotification", nullptr, json{{"type", "10"}});
    // The badge is checked only after drain, whereas the hide posted next is checked at once.
    drain();
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(header->dicoveryLabelIdentify.lock()->text(), "5");

    center.post("hiddenDiscoveryIdentifiry");
    EXPECT_TRUE(badge->isHidden());
    center.post("pushNotification", nullptr, json{{"type", "10"}});
    center.post("hiddenDiscoveryIdentifiry");  // a hide right after the push wins
    drain();
    EXPECT_TRUE(badge->isHidden());
    center.post("pushNotification", nullptr, json{{"type", "10"}});
    drain();
    EXPECT_FALSE(badge->isHidden());
    // A push of type "11" leaves the badge hidden rather than showing it.
    center.post("pushNotification", nullptr, json{{"type", "11"}});
    drain();
    EXPECT_TRUE(badge->isHidden());
  }
}

}  // namespace
