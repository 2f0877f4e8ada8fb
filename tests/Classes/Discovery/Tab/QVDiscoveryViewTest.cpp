/*
 * Drives the discovery tab's table header, QVDiscoveryView, against a fixture server. The tests
 * check the frames of its areas on a 375-point-wide screen and how entry descriptions wrap. They
 * also cover the constitution check, which asks the server and then opens a questionnaire or a
 * diet plan, the "more" entry, and areas the reply leaves empty. Each test registers the found
 * reply, shows a new QVNewDiscoveryController and finds the header inside the table named
 * "discoveryTableView".
 */
#include "ViewLookup.h"
#include "Discovery/Diet/DietPlanVC.h"
#include "Discovery/Diet/QuestionVC.h"
#include "Discovery/QVDiscoveryView.h"
#include "Discovery/QVHealthAssistantController.h"
#include "Discovery/QVNewDiscoveryController.h"
#include "DiscoveryTabTestSupport.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"

namespace dw = discovery_world;
using json = nlohmann::json;

namespace {

class QVDiscoveryViewTest : public DiscoveryTabTest {
 protected:
  // The reply is registered before the controller is shown, because showing the tab sends the
  // found request.
  void open(const json& reply) {
    server.on("GET", dw::kFoundPath, reply);
    tab = std::make_shared<QVNewDiscoveryController>();
    show(tab);
  }
  // Returns null when the table is missing or its header is not a QVDiscoveryView.
  std::shared_ptr<QVDiscoveryView> header() const {
    auto* t = viewNamed<ui::TableView>(*tab, "discoveryTableView");
    return t ? std::dynamic_pointer_cast<QVDiscoveryView>(t->tableHeaderView()) : nullptr;
  }
  std::shared_ptr<QVNewDiscoveryController> tab;
};

TEST_F(QVDiscoveryViewTest, PlacesItsAreasAsLaidOutForTheScreenWidth) {
  open(dw::standardWorld(server.baseUrl()));
  auto h = header();
  ASSERT_TRUE(h);
  h->layoutIfNeeded();
  struct Case {
    const char* name;
    ui::Rect frame;
  };
  // The frames stack down the header. twoView's y is 40 + 85.3 = 125.3, the separator's is 125.3 +
  // 85.3 = 210.6, testTopView's is 210.6 + 12 = 222.6, and testBottomView's is 262.6 + 92.6 =
  // 355.2. The last line ends at 407. moreView sits at 375 − 100 = 275, and the left and right
  // tiles each take half of 375.
  const std::vector<Case> cases = {
      {"healthTopView", {0, 0, 375, 40}},         {"moreView", {275, 0, 100, 40}},
      {"firstView", {0, 40, 375, 85.3}},          {"twoView", {0, 125.3, 375, 85.3}},
      {"seperateView", {0, 210.6, 375, 12}},      {"testTopView", {0, 222.6, 375, 40}},
      {"leftView", {0, 262.6, 187.5, 92.6}},      {"rightView", {187.5, 262.6, 187.5, 92.6}},
      {"testBottomView", {0, 355.2, 375, 40}},    {"testBottomLineView", {0, 395.2, 375, 12}},
      {"firstImgView", {10, 13, 66.6, 59.3}},     {"bottomIconImgView", {28.6, 9, 22, 22}},
  };
  for (const auto& c : cases) {
    auto* v = viewNamed(*h, c.name);
    ASSERT_TRUE(v) << c.name;
    const auto f = v->frame();
    // The 1e-9 tolerance means each frame must match to within rounding, not just roughly.
    EXPECT_NEAR(f.x(), c.frame.x(), 1e-9) << v->identifier();
    EXPECT_NEAR(f.y(), c.frame.y(), 1e-9) << v->identifier();
    EXPECT_NEAR(f.width(), c.frame.width(), 1e-9) << v->identifier();
    EXPECT_NEAR(f.height(), c.frame.height(), 1e-9) << v->identifier();
  }
}

// The third entry's icon and title stand in the columns of the two entries above it, and a
// description too long for one line wraps onto a second instead of ending in "…".
TEST_F(QVDiscoveryViewTest, EntriesLineUpAndALongDescriptionShowsWhole) {
  // This text is long enough to need a second line at the tile's width.
  const std::string longText = "蓝牙血压计，随时掌握血压";
  json world = dw::standardWorld(server.baseUrl());
  // The left entry shows the first questionnaire, so only its description changes.
  world["result"]["questionnaires"][0]["d"] = longText;
  open(world);
  auto h = header();
  ASSERT_TRUE(h);
  h->layoutIfNeeded();
  // The views sit in different tiles, so screen positions are compared instead of frames.
  auto screenX = [&](const char* name) { return viewNamed(*h, name)->convertToScreen({0, 0}).x; };
  EXPECT_DOUBLE_EQ(screenX("bottomIconImgView"), screenX("leftIconImgView"));
  EXPECT_DOUBLE_EQ(screenX("bottomTitleLabel"), screenX("leftTitleLabel"));

  struct Case {
    const char* name;
    const char* desc;
    std::string text;
    bool wraps;
  };
  const Case cases[] = {{"Long", "leftDescLabel", longText, true}, {"Short", "rightDescLabel", "体质测评说明", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* desc = viewNamed<ui::Label>(*h, c.desc);
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc->text(), c.text);
    const ui::Rect f = desc->frame();
    // This measures the text at the label's width with unlimited height. The 0.5 slack covers
    // rounding, and a needed height above 20 is taken to mean more than one line.
    const double needed = ui::textSize(c.text, desc->font(), {f.width(), 1e9}).height;
    EXPECT_GE(f.height() + 0.5, needed) << "nothing cut";
    EXPECT_EQ(needed > 20, c.wraps);
    // The description must end at least kDescRightMargin short of its tile's right edge.
    EXPECT_LE(f.maxX(), desc->superview()->bounds().width() - QVDiscoveryView::kDescRightMargin);
    EXPECT_LE(f.maxY(), desc->superview()->bounds().height()) << "inside its tile";
  }
}

TEST_F(QVDiscoveryViewTest, TheConstitutionCheckOpensAPageOnlyOnStatusZero) {
  struct Case {
    json reply;
    FixtureServer::Fault fault;
    std::string opens;  // "question", "plan" or ""
    std::string hud;
  };
  // A status of 0 opens the questionnaire when "physical" is empty, and the diet plan when it is
  // set or missing. A non-zero status shows only the server's message, even when a result comes
  // with it. A dropped connection opens nothing and shows no message.
  const std::vector<Case> cases = {
      {dw::ok({{"physical", ""}}), FixtureServer::Fault::None, "question", ""},
      {dw::ok({{"physical", "B,E"}}), FixtureServer::Fault::None, "plan", ""},
      {dw::ok(json::object()), FixtureServer::Fault::None, "plan", ""},
      {{{"status", 40001}, {"msg", "请先登录"}, {"result", {{"physical", ""}}}}, FixtureServer::Fault::None, "", "请先登录"},
      {{{"status", 40001}, {"msg", "请先登录"}}, FixtureServer::Fault::None, "", "请先登录"},
      {json::object(), FixtureServer::Fault::Drop, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.dump());
    server.on("GET", dw::kUserIndexPath, c.reply);
    server.setFault("GET", dw::kUserIndexPath, c.fault);
    open(dw::standardWorld(server.baseUrl()));
    // Requests are cleared after opening, so the request found below must come from the tap.
    server.clearRequests();
    tap("rightView");
    auto request = server.lastRequest("GET", dw::kUserIndexPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("token"), dw::kToken);
    EXPECT_EQ(hudText(), c.hud);
    // The questionnaire is opened as type "diet" with its page title.
    if (c.opens == "question") {
      auto q = top<QuestionVC>();
      ASSERT_TRUE(q);
      EXPECT_EQ(q->type(), "diet");
      EXPECT_EQ(q->pageTitle(), "体质测评");
    } else if (c.opens == "plan") {
      EXPECT_TRUE(top<DietPlanVC>());
    } else {
      EXPECT_EQ(nav->viewControllers().size(), 1u);
    }
    // The right entry's own link is never opened.
    EXPECT_EQ(server.count("GET", "/rest/3.0/page/ignored"), 0u);
    // The indicator is dismissed and the loop runs a second so the next case starts without a
    // leftover message.
    ui::ProgressHUD::dismiss();
    runFor(1);
  }
}

TEST_F(QVDiscoveryViewTest, MoreOpensTheHealthAssistantListFromAnyOfItsParts) {
  // Each of the three parts of the "more" area opens the list, each on a freshly opened tab.
  for (const char* part : {"moreBtton", "arrowImgView", "moreView"}) {
    open(dw::standardWorld(server.baseUrl()));
    tap(part);
    auto list = top<QVHealthAssistantController>();
    ASSERT_TRUE(list) << part;
  }
}

TEST_F(QVDiscoveryViewTest, AreasWithoutAnItemOrEntryStayBlankAndDoNothing) {
  // The reply holds one item, one questionnaire entry and no groups. That leaves the second item,
  // the right entry and the bottom entry blank.
  open(dw::found(json::array({dw::item("唯一", "notice/1/", 20160520)}), json::array({dw::service("左", "page/assess")}),
                 json::array()));
  auto h = header();
  ASSERT_TRUE(h);
  EXPECT_EQ(viewNamed<ui::Label>(*h, "firstTitleLabel")->text(), "唯一");
  EXPECT_EQ(viewNamed<ui::Label>(*h, "twoTitleLabel")->text(), "");
  EXPECT_EQ(viewNamed<ui::Label>(*h, "twoTimeLabel")->text(), "");
  EXPECT_FALSE(viewNamed<ui::ImageView>(*h, "twoImgView")->image());
  EXPECT_EQ(viewNamed<ui::Label>(*h, "rightTitleLabel")->text(), "");
  EXPECT_FALSE(viewNamed<ui::ImageView>(*h, "rightIconImgView")->image());
  EXPECT_EQ(viewNamed<ui::Label>(*h, "bottomTitleLabel")->text(), "");
  server.clearRequests();
  // Taps on blank areas must push nothing.
  for (const char* blank : {"twoView", "rightView", "testBottomView"}) {
    tap(blank);
    EXPECT_EQ(nav->viewControllers().size(), 1u) << blank;
  }
  // The blank right area must not send the constitution request either.
  EXPECT_EQ(server.count("GET", dw::kUserIndexPath), 0u);
  // The areas that were given work.
  tap("leftView");
  EXPECT_EQ(nav->viewControllers().size(), 2u);
}

}  // namespace
