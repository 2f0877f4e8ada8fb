/*
 * Tests the partner binding web page: how it pulls a code out of an address's query, which
 * addresses it catches instead of loading, and what each bind reply shows. It also covers where
 * the page goes after a reply, its plain-page use with only an address, and what leaving it
 * clears. The fixture sets a successful bind reply by default. openPage resets the stack to the
 * task page, pushes the page with the fields a detail page would set, and waits until the partner
 * page is in. The parameterised suite sends binds through a fault proxy, spoils the first one, and
 * then checks the retry.
 */
#include "PartnerTestSupport.h"
#include "WriteFaults.h"

#include "net/CookieStorage.h"
#include "net/URLCache.h"
#include "widgets/WebProgressView.h"

#include <optional>

namespace {

using Fault = FixtureServer::Fault;

class QVBindingWebControllerTest : public PartnerDeviceTest {
 protected:
  void SetUp() override {
    PartnerDeviceTest::SetUp();
    // Tests that need another bind reply replace this one with server.on before agreeing.
    server.on("POST", kBindPath, envelope({}, 0, "绑定成功"));
  }
  // The page pushed over the task page with what a detail page would set.
  std::shared_ptr<QVBindingWebController> openPage(const std::string& devicename, const std::string& paramName) {
    // Starting from the task page alone gives every call the same stack, whatever an earlier loop
    // pass left pushed.
    nav->setViewControllers({taskPage}, false);
    settleScreens();
    auto web = std::make_shared<QVBindingWebController>();
    web->setDevice_id(1300001);
    web->setUrlstr("/partner/1300001/auth");
    web->setTitle(devicename);
    web->setParam_name(paramName);
    web->setDevicename(devicename);
    push(web);
    // The agree button appearing shows the partner page has rendered. Settling the network and the
    // headless view afterwards lets trailing loads and layout finish before the caller taps.
    EXPECT_TRUE(headless->waitFor("同意授权", 5));
    settleNetwork();
    headless->settle();
    return web;
  }
};

// The key must equal a whole parameter name, so xcode and authcode do not match. Only the query
// counts: the fragment and the path are never searched. A value runs to the next & or #, so it may
// hold '='. A bare key, or a key with '=', gives an empty string, and an empty name finds nothing.
TEST_F(QVBindingWebControllerTest, TheCodeIsTheValueOfTheParameterNamedExactly) {
  struct Case {
    const char* url;
    const char* name;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"http://h/back?code=AB12&state=s", "code", "AB12"},
      {"http://h/back?state=s&code=AB12#top", "code", "AB12"},
      {"http://h/back?xcode=1&code=2", "code", "2"},
      {"http://h/back?code=a=b&x=1", "code", "a=b"},
      {"http://h/back?code=", "code", ""},
      {"http://h/back?code", "code", ""},
      {"http://h/back?authcode=AB12", "code", std::nullopt},
      {"http://h/back#code=AB12", "code", std::nullopt},
      {"http://h/code=AB12", "code", std::nullopt},
      {"http://h/back?code=AB12", "", std::nullopt},
      {"http://h/back?auth_code=X9&code=Y", "auth_code", "X9"},
  };
  // Streaming the address names the failing case in the output.
  for (const auto& c : cases) EXPECT_EQ(QVBindingWebController::queryValue(c.url, c.name), c.code) << c.url;
}

// The partner brings its code back by a link on its page or by a redirect after the agreement;
// both are looked at the same way.
TEST_F(QVBindingWebControllerTest, AddressesCarryingTheCodeAreCaughtOnLinksAndRedirects) {
  struct Case {
    const char* name;
    std::string devicename, paramName, returnPath, query;
    std::optional<std::string> code;  // none: the address loads
  };
  const std::string back = kReturnPath;
  // Catching is stricter than queryValue. An empty value loads the page instead of binding, and so
  // does a missing param_name. The device named 乐心运动 is expected to load its return address even
  // though that address carries a code.
  const std::vector<Case> cases = {
      {"key first, more after", "乐跑", "code", back, "code=AB12&state=s1", "AB12"},
      {"key alone", "乐跑", "code", back, "code=AB12", "AB12"},
      {"a longer name first", "乐跑", "code", back, "xcode=1&code=2", "2"},
      {"only a longer name, no &", "乐跑", "code", back, "authcode=AB12", std::nullopt},
      {"empty value", "乐跑", "code", back, "code=&state=s1", std::nullopt},
      {"no query, key in the path", "乐跑", "code", back + "/code=AB12", "", std::nullopt},
      {"乐心运动", "乐心运动", "code", back, "code=AB12&state=s1", std::nullopt},
      {"no param_name", "乐跑", "", back, "code=AB12&state=s1", std::nullopt},
  };
  // The case with the key in the path needs a page served at that exact path, so its load shows
  // the completion text the load branch waits for.
  server.on("GET", back + "/code=AB12", [](const FixtureServer::Request&) { return page("回到应用", "<p>授权完成</p>"); });
  for (const auto& c : cases) {
    // Each case runs twice: once by the direct return link, and once by the agree button, which
    // goes through kAgreePath (counted at the end of the pass).
    for (const char* way : {"直接返回", "同意授权"}) {
      SCOPED_TRACE(std::string(c.name) + " by " + way);
      partnerReturns(c.query, c.returnPath);
      auto web = openPage(c.devicename, c.paramName);
      // Clearing requests after the page is in means every count below reflects only what the tap
      // caused.
      server.clearRequests();
      ASSERT_TRUE(headless->tapText(way));
      if (c.code) {
        // A caught address must post exactly one bind with the code, device id and token, and must
        // never be fetched itself.
        ASSERT_TRUE(pumpUntil([&] { return server.count("POST", kBindPath) == 1; }));
        settleNetwork();
        EXPECT_EQ(server.lastRequest("POST", kBindPath)->param("code"), *c.code);
        EXPECT_EQ(server.lastRequest("POST", kBindPath)->param("device_id"), "1300001");
        EXPECT_EQ(server.lastRequest("POST", kBindPath)->param("token"), "tokR");
        EXPECT_EQ(server.count("GET", c.returnPath), 0u);
      } else {
        EXPECT_TRUE(headless->waitFor("授权完成", 5));
        settleNetwork();
        EXPECT_EQ(server.count("GET", c.returnPath), 1u);
        EXPECT_EQ(server.count("POST", kBindPath), 0u);
      }
      EXPECT_EQ(server.count("GET", kAgreePath), std::string(way) == "同意授权" ? 1u : 0u);
      // Dismissing the message and running 1.5 seconds lets any delayed step of this pass finish
      // before the next pass resets the stack.
      ui::ProgressHUD::dismiss();
      runFor(1.5);
    }
  }
}

// What the user reads after the bind reply, and where the page goes, by the reply and by the
// screen two below the page.
TEST_F(QVBindingWebControllerTest, TheBindReplyShowsItsMessageAndReturnsToTheListOrTheSourcePage) {
  // made is true only when the server created the binding; answered is false only when the
  // transport lost the reply.
  struct Reply {
    const char* name;
    nlohmann::json body;
    Fault fault;
    const char* shown;
    ui::ProgressHUDStyle style;
    bool made;  // the server bound the partner
    bool answered;
  };
  // An already-bound reply uses the same Info style as success, while a refusal uses Error. A lost
  // reply shows the page's own failure text rather than a server message.
  const Reply replies[] = {
      {"bound", envelope({}, 0, "绑定成功"), Fault::None, "绑定成功", ui::ProgressHUDStyle::Info, true, true},
      {"already bound", envelope({}, 490201, "该设备已绑定"), Fault::None, "该设备已绑定", ui::ProgressHUDStyle::Info,
       false, true},
      {"refused", envelope({}, 490202, "授权码无效"), Fault::None, "授权码无效", ui::ProgressHUDStyle::Error, false,
       true},
      {"transport failure", envelope({}), Fault::Drop, "绑定设备失败", ui::ProgressHUDStyle::Error, false, false},
  };
  // Each value is what lies under the detail page. ShallowStack puts nothing under it, so the
  // stack is only the detail page and this page.
  enum class Below { List, SourcePage, OtherScreen, ShallowStack };
  const std::pair<Below, const char*> belows[] = {{Below::List, "list"},
                                                  {Below::SourcePage, "data-source page"},
                                                  {Below::OtherScreen, "another screen"},
                                                  {Below::ShallowStack, "a stack two deep"}};
  // Broadcasts of the source-list notification are collected into posted, which is cleared on
  // every pass.
  recordBroadcasts(kTaskSourceDeviceListNotification);
  for (const auto& [below, belowName] : belows) {
    for (const auto& reply : replies) {
      SCOPED_TRACE(std::string(reply.name) + " over " + belowName);
      nav->setViewControllers({taskPage}, false);
      settleScreens();
      server.on("POST", kBindPath, reply.body);
      server.setFault("POST", kBindPath, reply.fault);
      posted.clear();

      std::shared_ptr<QVBindingWebController> web;
      switch (below) {
        case Below::List: web = bindFromList(); break;
        case Below::SourcePage: web = bindFromSourcePage(); break;
        case Below::OtherScreen: web = bindFromDetailOver(taskPage); break;
        case Below::ShallowStack: web = bindFromDetailOver(nullptr); break;
      }
      ASSERT_TRUE(web);
      const auto stackBefore = stack();
      ASSERT_GE(stackBefore.size(), 2u);
      // The page leaves only when the server answered and the screen below is the list or the
      // source page. Over another screen, or after a lost reply, it stays.
      const bool returns = reply.answered && (below == Below::List || below == Below::SourcePage);

      agree();
      EXPECT_EQ(server.lastRequest("POST", kBindPath)->param("code"), "AB12");
      EXPECT_EQ(hudText(), reply.shown);
      EXPECT_EQ(hudStyle(), reply.style);
      EXPECT_EQ(ui::ProgressHUD::current() ? ui::ProgressHUD::current()->maskType() : ui::ProgressHUDMaskType::None,
                ui::ProgressHUDMaskType::Black);
      // Only a newly made binding announces itself, and only to the source page; an already-bound
      // reply announces nothing.
      const bool announces = reply.made && below == Below::SourcePage;
      ASSERT_EQ(posted.size(), announces ? 1u : 0u);
      if (announces) {
        EXPECT_EQ(posted[0], (nlohmann::json{{"devicename", "乐跑"}, {"device_id", 1300001}}));
      }

      // The 0.9 second and 0.2 second runs bracket the one-second wait before the page leaves.
      runFor(0.9);
      EXPECT_EQ(stack().back(), web);  // not before a second
      runFor(0.2);
      settleScreens();
      if (returns) {
        // The stack ends with the screen below, the detail page, then this page, so size minus
        // three is the screen below. For example, with four screens that is index 1.
        EXPECT_EQ(stack().back(), stackBefore[stackBefore.size() - 3]);
        EXPECT_EQ(hudText(), "");  // leaving took the message away
      } else {
        EXPECT_EQ(stack().back(), web);
      }
      if (below == Below::List) {
        // The list says what the server now holds.
        auto list = std::dynamic_pointer_cast<QVDeviceListController>(stackBefore[stackBefore.size() - 3]);
        ASSERT_TRUE(list);
        // The list counts an already-bound reply as bound, just as it does a new binding.
        const bool bound = reply.made || reply.body.value("status", 0) == QVBindingWebController::kAlreadyBound;
        EXPECT_EQ(cellOf(*list, 0, 0)->bindingBtn.lock()->currentTitle(), bound ? "已绑定" : "去绑定");
      }
      if (below == Below::SourcePage && returns) {
        // The source page asks whether to start using the partner only after a new binding.
        // Dismissing that alert keeps it from blocking the next pass.
        EXPECT_EQ(alertMessage(), reply.made ? "绑定成功是否立即开启使用" : "");
        if (reply.made) {
          tapAlert("暂不开启");
        }
      }
      // Checking again after returning confirms the return does not post a second broadcast.
      EXPECT_EQ(posted.size(), announces ? 1u : 0u);
      ui::ProgressHUD::dismiss();
      runFor(1);
    }
  }
}

TEST_F(QVBindingWebControllerTest, APartnerWithoutANameIsAnnouncedWithAnEmptyOne) {
  // Erasing device_name from the third source means its broadcast must carry an empty name, not
  // omit the key.
  auto nameless = source(1300001, "乐跑", "跑步应用", 0);
  nameless.erase("device_name");
  recordBroadcasts(kTaskSourceDeviceListNotification);
  server.on("GET", kListPath,
            listReply(nlohmann::json::array({source(1000000, "手机", "手机计步", 1), source(1203001, "睡眠带", "记录睡眠", 2),
                                             nameless})));
  sourcePage = openSourcePage();
  // Row 2 is the nameless source; its button opens the detail page, and that page's bind button
  // opens the binding page.
  tapRowButton(*sourcePage, 2);
  settleScreens();
  ASSERT_TRUE(headless->tapText("立即绑定"));
  settleScreens();
  ASSERT_TRUE(headless->waitFor("同意授权", 5));
  settleNetwork();
  agree();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], (nlohmann::json{{"devicename", ""}, {"device_id", 1300001}}));
}

// The coins page's use: an address alone.
TEST_F(QVBindingWebControllerTest, WithOnlyAnAddressItIsAPlainPageWithProgressBusyIndicatorAndTitle) {
  const std::string auth = "/partner/1300001/auth";
  // Holding the auth request keeps the load pending, so the busy message and the bar can be
  // checked in their starting state.
  server.hold("GET", auth);
  auto web = std::make_shared<QVBindingWebController>();
  web->setUrlstr(server.baseUrl() + auth);
  nav->pushViewController(web, true);
  runFor(0.5);
  headless->settle();
  ASSERT_TRUE(server.waitForHeld("GET", auth, 1));
  EXPECT_EQ(hudText(), "正在加载中...");
  EXPECT_EQ(hudStyle(), ui::ProgressHUDStyle::Busy);
  EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Black);
  ASSERT_TRUE(web->progressBar());
  EXPECT_EQ(web->progressBar()->superview(), nav->navigationBar().get());
  // The bar lies along the bottom of the navigation bar (y 42, 2 high, 375 wide) and starts at 0.1
  // before any progress is reported.
  EXPECT_EQ(web->progressBar()->frame(), (ui::Rect{0, 42, 375, 2}));
  EXPECT_DOUBLE_EQ(web->progressBar()->progress(), 0.1);

  server.unhold("GET", auth);
  ASSERT_TRUE(headless->waitFor("同意授权", 5));
  settleNetwork();
  runFor(0.5);
  EXPECT_EQ(hudText(), "");
  // The title comes from the loaded partner page, since none was set on the controller.
  EXPECT_EQ(web->title(), "乐跑授权");

  // Nothing is caught: the return address loads like any page.
  ASSERT_TRUE(headless->tapText("直接返回"));
  EXPECT_TRUE(headless->waitFor("授权完成", 5));
  settleNetwork();
  EXPECT_EQ(server.count("GET", kReturnPath), 1u);
  EXPECT_EQ(server.count("POST", kBindPath), 0u);
  // The title follows each newly loaded page.
  EXPECT_EQ(web->title(), "回到应用");
}

TEST_F(QVBindingWebControllerTest, LeavingEmptiesTheCacheAndTheCookiesAndTakesItsIndicatorAndBarAway) {
  auto& cache = net::URLCache::shared();
  // Non-zero capacities, a cookie and one fresh cached response give leaving something to clear,
  // so the zero checks below mean something.
  cache.setMemoryCapacity(10u << 20);
  cache.setDiskCapacity(100u << 20);
  net::CookieStorage::shared().setCookieFromHeader("sid=partner; Path=/", server.baseUrl() + "/partner/");
  net::Response fresh;
  fresh.statusCode = 200;
  fresh.headers = {{"Cache-Control", "max-age=600"}};
  fresh.body = "<p>x</p>";
  cache.storeResponse(server.baseUrl() + "/cached", fresh);
  ASSERT_EQ(cache.cachedResponseCount(), 1u);

  auto web = openPage("乐跑", "code");
  // The busy message is shown just before popping, so the test can see that leaving dismisses it.
  ui::ProgressHUD::showBusy("正在加载中...", ui::ProgressHUDMaskType::Black);
  nav->popViewController(true);
  settleScreens();
  EXPECT_EQ(cache.cachedResponseCount(), 0u);
  EXPECT_EQ(cache.memoryCapacity(), 0u);
  EXPECT_EQ(cache.diskCapacity(), 0u);
  EXPECT_TRUE(net::CookieStorage::shared().cookies().empty());
  EXPECT_EQ(hudText(), "");
  EXPECT_FALSE(web->progressBar()->superview());
}

}  // namespace

// The partner's binding under each way its reply goes wrong: the failure is said, the page stays
// for the user to agree again, the list below shows what the server holds, and a second agreement
// is the same submission, after which the list shows the partner bound.
class DeviceBindWriteFaultsTest : public QVBindingWebControllerTest,
                                  public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  // Pointing the network at the proxy sends every request through the proxy, which forwards to the
  // fixture server unless a spoil applies.
  void SetUp() override {
    QVBindingWebControllerTest::SetUp();
    net::setServerAddress(faults.proxy.baseUrl());
  }
  // Agrees on the partner's page and waits for the `sent`th bind to be answered or lost.
  void agreeThroughProxy(std::size_t sent) {
    ASSERT_TRUE(headless->tapText("同意授权"));
    // First wait until the proxy has seen the sent-th bind. Then wait until no request is in
    // flight and a non-busy message shows the outcome.
    ASSERT_TRUE(pumpUntil([&] { return faults.proxy.calls("POST", kBindPath).size() >= sent; }));
    pumpUntil([] { return net::networkActivityCount() == 0 && ui::ProgressHUD::current() &&
                          ui::ProgressHUD::current()->style() != ui::ProgressHUDStyle::Busy; });
    headless->settle();
  }
  // The proxy wraps the fixture server and is constructed with the fixture, before SetUp points
  // the network at it.
  WriteFaultProxy faults{server};
};

TEST_P(DeviceBindWriteFaultsTest, BindFromTheList) {
  const WriteSpoil spoil = GetParam().spoil;
  WriteLedger ledger;
  // The ledger records each bind the server actually stores, and every stored bind is answered
  // with success.
  ledger.serve(server, "POST", kBindPath,
               [](const FixtureServer::Request&, std::size_t) { return envelope({}, 0, "绑定成功"); });
  auto web = bindFromList();
  ASSERT_TRUE(web);
  const auto stackBefore = stack();
  auto list = std::dynamic_pointer_cast<QVDeviceListController>(stackBefore[stackBefore.size() - 3]);
  ASSERT_TRUE(list);
  const WriteLedger* held = &ledger;
  // The list reply derives the partner's status from the ledger, so the list shows bound only once
  // a bind has reached the server. The captured pointer relies on the ledger living for the whole
  // test.
  server.on("GET", kListPath, [held](const FixtureServer::Request&) {
    const int status = held->rows() > 0 ? QVDeviceModel::kBound : QVDeviceModel::kNotBound;
    const auto reply = envelope(
        nlohmann::json::array({group("跑步", nlohmann::json::array({partner(1300001, "乐跑", status)}), true)}));
    return FixtureServer::Reply{200, "application/json", reply.dump()};
  });
  // Only the first bind is spoiled; the proxy passes later ones through unchanged.
  faults.spoilFirst(spoil, "POST", kBindPath);
  agreeThroughProxy(1);
  EXPECT_EQ(hudText(), "绑定设备失败") << "never silent";
  // reachesServer tells whether this spoil lets the bind be stored before the reply is lost. In
  // that case the ledger holds one row even though the user saw a failure.
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);
  runFor(1.2);
  settleNetwork();
  settleScreens();
  EXPECT_EQ(stack().back(), web) << "still offered";
  EXPECT_EQ(cellOf(*list, 0, 0)->bindingBtn.lock()->currentTitle(), reachesServer(spoil) ? "已绑定" : "去绑定")
      << "the list below, gone back to, shows what the server holds";

  ui::ProgressHUD::dismiss();
  faults.heal();
  agreeThroughProxy(2);
  EXPECT_EQ(hudText(), "绑定成功");
  runFor(1.2);
  settleScreens();
  // Even when the spoiled first bind was stored, the retry must leave only one stored bind.
  expectStoredOnceWithOneId(faults, ledger, "POST", kBindPath);
  EXPECT_EQ(stack().back(), list);
  EXPECT_EQ(cellOf(*list, 0, 0)->bindingBtn.lock()->currentTitle(), "已绑定") << "what the server holds";
}

// Each instance is named by its spoil, so a failure names the fault.
INSTANTIATE_TEST_SUITE_P(Spoils, DeviceBindWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });
