/*
 * Exercises QVNewDiscoveryController end to end against a fixture server. The found request is
 * sent with the token and fills the header plus one table section per group, with a cell type
 * chosen by the group's service count. The tests also cover tile widths in a strip, the left half
 * of a two-service row, and the phone-binding prompt on marked tiles. They cover a fresh request
 * with an indicator on each appearance, refusals and failures that keep the old screen, malformed
 * replies, the scan button, and the retry view after a failed first load. Helpers register the
 * reply before showing the tab and reach the table and header by identifier.
 */
#include "ViewLookup.h"
#include "Device/BloodPressureController.h"
#include "Device/QVQRCodeScanController.h"
#include "Discovery/QVDisTreatmentServerCell.h"
#include "Discovery/QVDiscoverySingleCell.h"
#include "Discovery/QVDiscoveryView.h"
#include "Discovery/QVLentivirusManagerCell.h"
#include "Discovery/QVNewDiscoveryController.h"
#include "Discovery/QVNewDiscoveryHeaderView.h"
#include "Discovery/QVScrollViewInfoController.h"
#include "DiscoveryTabTestSupport.h"
#include "FaultyReplies.h"
#include "Core/QVLoadFailure.h"
#include "Mine/QVAccountBindingController.h"
#include "ui/CollectionView.h"
#include "ui/CollectionViewCell.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"

namespace dw = discovery_world;
using json = nlohmann::json;

namespace {

class QVNewDiscoveryControllerTest : public DiscoveryTabTest {
 protected:
  // Each call makes a new controller, so earlier tabs' state never carries into a case.
  std::shared_ptr<QVNewDiscoveryController> open(const json& reply) {
    server.on("GET", dw::kFoundPath, reply);
    tab = std::make_shared<QVNewDiscoveryController>();
    show(tab);
    return tab;
  }
  std::shared_ptr<ui::TableView> table() const {
    auto* t = viewNamed<ui::TableView>(*tab, "discoveryTableView");
    return t ? t->sharedAs<ui::TableView>() : nullptr;
  }
  std::shared_ptr<QVDiscoveryView> header() const {
    return std::dynamic_pointer_cast<QVDiscoveryView>(table()->tableHeaderView());
  }
  static std::string text(const std::weak_ptr<ui::Label>& l) { return l.lock() ? l.lock()->text() : "<none>"; }
  static std::string text(ui::View& root, const char* name) {
    auto* l = viewNamed<ui::Label>(root, name);
    return l ? l->text() : "<none>";
  }
  // The phone is stored exactly as given, so cases can set it as the number -1, the string "-1" or
  // a real number.
  static void signInWithPhone(const json& phone) {
    QVAccount::accountWithDict({{"token", dw::kToken}, {"user_id", 7}, {"phone", phone}})->save();
  }

  std::shared_ptr<QVNewDiscoveryController> tab;
};

TEST_F(QVNewDiscoveryControllerTest, ShowsTheHeaderAndEachGroupInTheCellItsServiceCountCalls) {
  open(dw::standardWorld(server.baseUrl()));
  auto request = server.lastRequest("GET", dw::kFoundPath);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->param("token"), dw::kToken);
  EXPECT_EQ(tab->title(), "发现");

  auto h = header();
  ASSERT_TRUE(h);
  // The header spans the 375-point width and its 407-point height ends below the last separator
  // (355.2 + 40 + 12).
  EXPECT_EQ(h->frame(), (ui::Rect{0, 0, 375, 407}));
  EXPECT_EQ(text(*h, "firstTitleLabel"), "控糖小知识");
  EXPECT_EQ(text(*h, "firstTimeLabel"), "2016-05-20");
  EXPECT_EQ(text(*h, "twoTitleLabel"), "少盐饮食");
  EXPECT_EQ(text(*h, "twoTimeLabel"), "2016-04-18");
  EXPECT_EQ(text(*h, "leftTitleLabel"), "健康评估");
  EXPECT_EQ(text(*h, "rightTitleLabel"), "体质测评");
  EXPECT_EQ(text(*h, "rightDescLabel"), "体质测评说明");
  EXPECT_EQ(text(*h, "bottomTitleLabel"), "睡眠测评");

  auto t = table();
  ASSERT_EQ(t->numberOfSections(), 4);
  struct Row {
    const char* cell;
    double height;
  };
  // In the standard world, section 0 uses the single cell, section 1 the two-service cell, and
  // sections 2 and 3 the strip cell. Section 3's group is empty yet still gets a strip cell, with
  // no tiles.
  const std::vector<Row> rows = {{"QVDiscoverySingleCell", 55}, {"QVLentivirusManagerCell", 92.6},
                                 {"QVDisTreatmentServerCell", 103}, {"QVDisTreatmentServerCell", 103}};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(t->numberOfRowsInSection(s), 1);
    EXPECT_DOUBLE_EQ(t->rectForRowAtIndexPath({s, 0}).height(), rows[std::size_t(s)].height);
    EXPECT_DOUBLE_EQ(t->rectForHeaderInSection(s).height(), 40);
    EXPECT_DOUBLE_EQ(t->rectForFooterInSection(s).height(), 12);
    // Each row is scrolled onto the screen and settled before its cell and section header are
    // asked for.
    t->scrollToRowAtIndexPath({s, 0}, ui::TableViewScrollPosition::Middle, false);
    headless->settle();
    auto cell = t->cellForRowAtIndexPath({s, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->className(), rows[std::size_t(s)].cell);
    auto sectionHeader = std::dynamic_pointer_cast<QVNewDiscoveryHeaderView>(t->headerViewForSection(s));
    ASSERT_TRUE(sectionHeader);
    // The expected title is read from the same world. An empty base URL is enough there because
    // only the group names are compared.
    EXPECT_EQ(text(sectionHeader->headerTitleLabel), dw::standardWorld("")["result"]["healths"][s]["tn"]);
  }
  // The empty group's strip has no tiles.
  auto empty = std::dynamic_pointer_cast<QVDisTreatmentServerCell>(t->cellForRowAtIndexPath({3, 0}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->treatMentCollectionView.lock()->numberOfItemsInSection(0), 0);
}

TEST_F(QVNewDiscoveryControllerTest, TilesShareTheRowWidthOfTheListLastGiven) {
  // Each tile takes 375 / n of the row: n = 3 gives widths of 125 at x = 0, 125 and 250, and n = 4
  // gives 93.75.
  for (int n : {3, 4, 5}) {
    json ss = json::array();
    for (int k = 0; k < n; ++k) ss.push_back(dw::service("服务" + std::to_string(k), "http://x/" + std::to_string(k)));
    // The three arrays of found are the header items, the questionnaire entries and the groups;
    // only the groups are filled here.
    open(dw::found(json::array(), json::array(), json::array({dw::group("多", ss)})));
    auto cell = std::dynamic_pointer_cast<QVDisTreatmentServerCell>(table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell) << n;
    auto strip = cell->treatMentCollectionView.lock();
    strip->layoutIfNeeded();
    ASSERT_EQ(strip->numberOfItemsInSection(0), n);
    for (int k = 0; k < n; ++k) {
      auto attributes = strip->layoutAttributesForItemAtIndexPath(ui::IndexPath::forItem(k, 0));
      ASSERT_TRUE(attributes);
      EXPECT_NEAR(attributes->frame.width(), 375.0 / n, 1e-6) << n;
      EXPECT_DOUBLE_EQ(attributes->frame.height(), 103) << n;
      EXPECT_NEAR(attributes->frame.x(), k * 375.0 / n, 1e-6) << n;
      EXPECT_DOUBLE_EQ(attributes->frame.y(), 0) << n;
    }
  }
}

// A group of exactly two services gets the two-service cell, and its left description must wrap
// inside the left half.
TEST_F(QVNewDiscoveryControllerTest, ATwoServiceRowWrapsALongDescriptionInsideItsHalf) {
  const std::string longText = "蓝牙血压计，随时掌握血压";
  open(dw::found(json::array(), json::array(),
                 json::array({dw::group("二", json::array({dw::service("血压管理", "37_blood_pressure", "", longText),
                                                           dw::service("睡眠报告", "http://x/1")}))})));
  auto cell = std::dynamic_pointer_cast<QVLentivirusManagerCell>(table()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  cell->layoutIfNeeded();
  auto desc = cell->leftDescLabel.lock();
  ASSERT_TRUE(desc);
  EXPECT_EQ(desc->text(), longText);
  const ui::Rect f = desc->frame();
  EXPECT_GE(f.height() + 0.5, ui::textSize(longText, desc->font(), {f.width(), 1e9}).height) << "nothing cut";
  EXPECT_LE(f.maxX(), cell->leftView.lock()->bounds().width() - QVDiscoveryView::kDescRightMargin);
  EXPECT_LE(f.maxY(), cell->leftView.lock()->bounds().height());
}

// The left half ignores its own link: the page at "/page/a" is never fetched, and the blood
// pressure page opens instead.
TEST_F(QVNewDiscoveryControllerTest, TwoServiceRowLeftHalfAlwaysOpensBloodPressure) {
  open(dw::found(json::array(), json::array(),
                 json::array({dw::group("二", json::array({dw::service("网页", server.baseUrl() + "/page/a"),
                                                           dw::service("右", server.baseUrl() + "/page/b")}))})));
  auto cell = std::dynamic_pointer_cast<QVLentivirusManagerCell>(table()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  // The right half still shows its own service's title.
  EXPECT_EQ(cell->rightTitleLabel.lock()->text(), "右");
  tapView(cell->leftView.lock());
  auto page = top<BloodPressureController>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), "血压管理");
  EXPECT_EQ(server.count("GET", "/page/a"), 0u);
}

TEST_F(QVNewDiscoveryControllerTest, PhoneMarkedTileWithALinkAsksForAPhoneOnlyWhenNoneIsBound) {
  struct Case {
    json u;
    std::string mp;
    json phone;  // the account's
    bool prompt;
  };
  // The prompt appears only when mp is exactly "phone" (so "Phone" does not count), u is a string
  // (an empty one too), and the account's phone is -1 as a number or a string. A null u opens the
  // page with an empty link. A bound phone, as a string or a number, opens the service.
  const std::vector<Case> cases = {
      {"", "phone", -1, true},
      {server.baseUrl() + "/page/c", "phone", -1, true},
      {server.baseUrl() + "/page/c", "phone", "-1", true},
      {nullptr, "phone", -1, false},  // no link at all: the page, not the prompt
      {server.baseUrl() + "/page/c", "", -1, false},
      {server.baseUrl() + "/page/c", "Phone", -1, false},
      // A bound phone opens the service.
      {server.baseUrl() + "/page/c", "phone", "13800000000", false},
      {server.baseUrl() + "/page/c", "phone", 13800000000LL, false},
      {"", "phone", "13800000000", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u.dump() + " " + c.mp + " " + c.phone.dump());
    signInWithPhone(c.phone);
    // Three tiles put the group in the strip cell. All three carry the same link and mark, so
    // whichever icon the tap finds behaves the same.
    json tiles = json::array({dw::service("甲", c.u, c.mp), dw::service("乙", c.u, c.mp), dw::service("丙", c.u, c.mp)});
    open(dw::found(json::array(), json::array(), json::array({dw::group("多", tiles)})));
    tap("iconImgView");
    if (!c.prompt) {
      auto page = top<QVScrollViewInfoController>();
      ASSERT_TRUE(page);
      // A link that is not a string reaches the page as an empty address.
      EXPECT_EQ(page->urlstr(), c.u.is_string() ? c.u.get<std::string>() : "");
      EXPECT_FALSE(alert());
      continue;
    }
    auto a = alert();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->title(), "提示");
    EXPECT_EQ(a->message(), "请您到我的账号绑定手机号");
    ASSERT_EQ(a->actions().size(), 2u);
    EXPECT_EQ(a->actions()[0]->title(), "以后再说");
    EXPECT_EQ(a->actions()[0]->style(), ui::AlertActionStyle::Cancel);
    EXPECT_EQ(a->actions()[1]->title(), "绑定手机");
    // While the prompt shows, nothing is pushed.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
  }
  // "以后再说" stays on the tab; "绑定手机" opens the binding page.
  signInWithPhone(-1);
  open(dw::found(json::array(), json::array(),
                 json::array({dw::group("多", json::array({dw::service("甲", "", "phone"), dw::service("乙", ""),
                                                          dw::service("丙", "")}))})));
  tap("iconImgView");
  tapText("以后再说");
  EXPECT_FALSE(alert());
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  tap("iconImgView");
  tapText("绑定手机");
  auto binding = top<QVAccountBindingController>();
  ASSERT_TRUE(binding);
  EXPECT_EQ(binding->title(), "账号绑定");
}

// Each return to the tab sends the found request again, and the indicator shows only while that
// request has no reply.
TEST_F(QVNewDiscoveryControllerTest, EveryAppearanceAsksAgainWithTheIndicatorUntilTheReply) {
  open(dw::standardWorld(server.baseUrl()));
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  EXPECT_EQ(server.count("GET", dw::kFoundPath), 1u);
  tap("titleLabel");
  ASSERT_TRUE(top<QVScrollViewInfoController>());
  // Holding the request before popping back keeps the reply from arriving at once.
  server.hold("GET", dw::kFoundPath);
  nav->popViewController(false);
  headless->settle();
  // The test waits until the held request has reached the server before it checks the indicator,
  // so the check cannot run too early.
  ASSERT_TRUE(server.waitForHeld("GET", dw::kFoundPath, 1));
  EXPECT_TRUE(ui::GifIndicator::isShowing());
  server.unhold("GET", dw::kFoundPath);
  settle();
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  // The second appearance counts as a second request.
  EXPECT_EQ(server.count("GET", dw::kFoundPath), 2u);
}

TEST_F(QVNewDiscoveryControllerTest, RefusalsAndFailuresLeaveTheScreenAsItWas) {
  open(dw::standardWorld(server.baseUrl()));
  auto first = header();
  ASSERT_TRUE(first);
  struct Case {
    json reply;
    FixtureServer::Fault fault;
    std::string hud;
  };
  // A refusal with status 1 comes with a valid but empty result, and it still must not replace the
  // four loaded groups. A dropped connection shows "网络不给力".
  const std::vector<Case> cases = {
      {{{"status", 1}, {"msg", "拒绝"}, {"result", dw::found({}, {}, json::array())["result"]}},
       FixtureServer::Fault::None, "拒绝"},
      {json::object(), FixtureServer::Fault::Drop, "网络不给力"},
  };
  for (const auto& c : cases) {
    server.on("GET", dw::kFoundPath, c.reply);
    server.setFault("GET", dw::kFoundPath, c.fault);
    // Calling viewWillAppear directly sends a new request without leaving the tab.
    tab->viewWillAppear(false);
    settleNetwork();
    // The same header object must remain, not a rebuilt one.
    EXPECT_EQ(header(), first);
    EXPECT_EQ(table()->numberOfSections(), 4);
    EXPECT_EQ(hudText(), c.hud);
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    ui::ProgressHUD::dismiss();
    runFor(1);
  }
}

TEST_F(QVNewDiscoveryControllerTest, HostileRepliesShowWhatTheyCanWithoutACrash) {
  json many = json::array();
  // There are 500 groups of g % 7 services, from 0 to 6, so every cell type appears. Each group's
  // third service, when it has one, is marked "phone".
  for (int g = 0; g < 500; ++g) {
    json ss = json::array();
    for (int k = 0; k < g % 7; ++k) ss.push_back(dw::service("s", "http://x/" + std::to_string(k), k == 2 ? "phone" : ""));
    many.push_back(dw::group("组" + std::to_string(g), ss));
  }
  // The replies run from empty lists and a very long list, to containers of the wrong type, to
  // lists with nulls, numbers and mistyped fields among their elements.
  const std::vector<json> replies = {
      dw::found(json::array(), json::array(), json::array()),
      dw::found(json::array(), json::array(), many),
      {{"status", 0}, {"result", {{"infos", "x"}, {"questionnaires", 3}, {"healths", json::object()}}}},
      {{"status", 0},
       {"result",
        {{"infos", json::array({json{{"i", 1}, {"u", json::array()}, {"c", json::object()}, {"t", "abcdefgh1430"}}, 3})},
         {"questionnaires", json::array({nullptr, json{{"n", json::array()}, {"u", 5}}})},
         {"healths", json::array({json{{"tn", 4}, {"ss", "x"}}, json{{"ss", json::array({nullptr, 1})}}, nullptr})}}}},
  };
  for (const auto& reply : replies) {
    SCOPED_TRACE(reply.dump().substr(0, 200));
    open(reply);
    ASSERT_TRUE(header());
    const int sections = table()->numberOfSections();
    // The step is sections / 20, with a minimum of 1. So 500 sections are visited at every 25th,
    // 20 scrolls in all, and 4 sections at every one.
    for (int s = 0; s < sections; s += std::max(1, sections / 20)) {
      table()->scrollToRowAtIndexPath({s, 0}, ui::TableViewScrollPosition::Top, false);
      headless->settle();
    }
    // Every area of the header takes its tap; the ones the reply left blank do nothing.
    for (const char* id : {"firstView", "twoView", "leftView", "testBottomView"}) {
      // The table is scrolled back to the top so each header area is on screen when it is tapped.
      table()->setContentOffset({0, 0});
      headless->settle();
      headless->tapIdentifier(id);
      settle();
      while (nav->viewControllers().size() > 1) nav->popViewController(false);
      settle();
    }
  }
  open(dw::found(json::array(), json::array(), many));
  // None of the 500 groups is dropped.
  EXPECT_EQ(table()->numberOfSections(), 500);
}

TEST_F(QVNewDiscoveryControllerTest, ScanButtonPresentsTheScannerInItsOwnNavigationController) {
  open(dw::standardWorld(server.baseUrl()));
  // The scan button carries the "ic_home_sweep" image with no tint color.
  auto scan = tab->navigationItem().rightBarButtonItem();
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->image(), ui::Image::named("ic_home_sweep"));
  ASSERT_TRUE(scan->image());
  EXPECT_FALSE(scan->tintColor());
  tab->scanQRClick();
  settle();
  auto scannerNav = std::dynamic_pointer_cast<ui::NavigationController>(presented());
  ASSERT_TRUE(scannerNav);
  // The scanner is wrapped in a plain NavigationController, not a QVNavigationController.
  EXPECT_FALSE(std::dynamic_pointer_cast<QVNavigationController>(scannerNav));
  auto scanner = std::dynamic_pointer_cast<QVQRCodeScanController>(scannerNav->topViewController());
  ASSERT_TRUE(scanner);
  EXPECT_EQ(scanner->title(), "扫一扫");
  // Going back from the scanner dismisses the whole presented controller.
  scanner->back();
  settle();
  EXPECT_FALSE(presented());
}

// A first load that fails leaves nothing to read: the screen says why and its empty table loads
// again when tapped.
class DiscoveryFailedLoadTest : public QVNewDiscoveryControllerTest,
                                public ::testing::WithParamInterface<FaultyReply> {
 protected:
  ui::View* retryView() const { return QVLoadFailure::retryView(*table()); }
  // Only labels that the headless host can find as on-screen text are collected, in subview order.
  std::vector<std::string> retryTexts() const {
    std::vector<std::string> out;
    if (auto* v = retryView())
      for (const auto& sub : v->subviews())
        if (auto* l = dynamic_cast<ui::Label*>(sub.get()); l && headless->findText(l->text())) out.push_back(l->text());
    return out;
  }
  // The server is switched to a good reply before the tap, so the retry must end with the full
  // screen.
  void tapRetryAndSeeTheServices() {
    server.setFault("GET", dw::kFoundPath, FixtureServer::Fault::None);
    server.on("GET", dw::kFoundPath, dw::standardWorld(server.baseUrl()));
    // The failure message is dismissed and the loop runs a second before the retry view is tapped.
    ui::ProgressHUD::dismiss();
    runFor(1);
    const auto asked = server.count("GET", dw::kFoundPath);
    ASSERT_TRUE(retryView());
    tapText(QVLoadFailure::kRetryText);
    // The tap must send exactly one new request.
    EXPECT_EQ(server.count("GET", dw::kFoundPath), asked + 1);
    ASSERT_TRUE(header());
    EXPECT_EQ(table()->numberOfSections(), 4);
    // After a successful retry the retry view is gone.
    EXPECT_FALSE(retryView());
  }
};

TEST_P(DiscoveryFailedLoadTest, AFailedFirstLoadSaysSoAndATapLoadsAgain) {
  server.on("GET", dw::kFoundPath, dw::standardWorld(server.baseUrl()));
  // Each parameter makes the found request fail in a different way, set up with an object-shaped
  // result.
  serveFaulty(server, "GET", dw::kFoundPath, GetParam(), ResultKind::Object);
  tab = std::make_shared<QVNewDiscoveryController>();
  show(tab);
  EXPECT_FALSE(header());
  // With no header and no sections, the retry view is the only content.
  EXPECT_EQ(table()->numberOfSections(), 0);
  EXPECT_EQ(hudText(), "网络不给力");
  ASSERT_TRUE(retryView());
  EXPECT_EQ(retryTexts(), (std::vector<std::string>{"网络不给力", "点击重试"}));
  tapRetryAndSeeTheServices();
}

// One case is made for each faulty reply, each named by faultyReplyName.
INSTANTIATE_TEST_SUITE_P(Faults, DiscoveryFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

TEST_F(DiscoveryFailedLoadTest, ARefusedFirstLoadSaysTheServersWordsAndATapLoadsAgain) {
  // A non-zero status with no result counts as a refused first load, and the server's message
  // appears both in the indicator and in the retry view.
  open({{"status", 500001}, {"msg", "服务器开小差了"}});
  EXPECT_FALSE(header());
  EXPECT_EQ(hudText(), "服务器开小差了");
  ASSERT_TRUE(retryView());
  EXPECT_EQ(retryTexts(), (std::vector<std::string>{"服务器开小差了", "点击重试"}));
  tapRetryAndSeeTheServices();
}

}  // namespace

