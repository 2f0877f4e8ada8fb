#include "QVBindingWebController.h"

#include "../Task/Pages/DataSourceTestSupport.h"
#include "QVDeviceInfoController.h"
#include "net/CookieStorage.h"
#include "net/URLCache.h"
#include "ui/ImageView.h"

namespace {

using Fault = FixtureServer::Fault;
constexpr const char* kAuthPath = "/partner/1300001/auth";
constexpr const char* kReturnPath = "/partner/back";

class QVBindingWebControllerTest : public DataSourceTest {
 protected:
  void SetUp() override {
    DataSourceTest::SetUp();
    // The partner's page: agreeing sends the browser back with the code.
    server.on("GET", kAuthPath, [](const FixtureServer::Request&) {
      return FixtureServer::Reply{200, "text/html",
                                  "<html><head><title>乐跑授权</title></head><body><p>乐跑将读取你的跑步记录</p>"
                                  "<p><a href=\"/partner/back?code=AB12&state=s1\">同意授权</a></p></body></html>"};
    });
    server.on("GET", kReturnPath, envelope({}));
    server.on("POST", kBindPath, envelope({}, 0, "绑定成功"));
  }

  // The user's road from the data-source page to the partner's page: the unbound row, its
  // detail page, its bind button.
  std::shared_ptr<QVBindingWebController> openPartnerPage() {
    sourcePage = openSourcePage();
    tapRowButton(*sourcePage, 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVDeviceInfoController>(stack().back()));
    EXPECT_TRUE(headless->tapText("立即绑定"));
    settleScreens();
    auto web = std::dynamic_pointer_cast<QVBindingWebController>(stack().back());
    EXPECT_TRUE(web);
    EXPECT_TRUE(server.waitForRequests("GET", kAuthPath, 1));
    EXPECT_TRUE(headless->waitFor("同意授权", 5));
    return web;
  }
  void agree() {
    ASSERT_TRUE(headless->tapText("同意授权"));
    ASSERT_TRUE(server.waitForRequests("POST", kBindPath, 1));
    pumpUntil([] { return !hudText().empty(); });
  }

  std::shared_ptr<QVTaskDataSourceController> sourcePage;
};

TEST_F(QVBindingWebControllerTest, CodeIsTheValueOfTheNamedQueryParameter) {
  struct Case {
    const char* url;
    const char* name;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"http://h/back?code=AB12&state=s", "code", "AB12"},
      {"http://h/back?state=s&code=AB12#top", "code", "AB12"},
      {"http://h/back?code=", "code", ""},
      {"http://h/back?authcode=AB12", "code", std::nullopt},  // another parameter's tail
      {"http://h/back#code=AB12", "code", std::nullopt},
      {"http://h/code=AB12", "code", std::nullopt},
      {"http://h/back?code=AB12", "", std::nullopt},
      {"http://h/back?auth_code=X9&code=Y", "auth_code", "X9"},
  };
  for (const auto& c : cases) EXPECT_EQ(QVBindingWebController::queryValue(c.url, c.name), c.code) << c.url;
}

TEST_F(QVBindingWebControllerTest, DetailPageShowsThePartnerAndHandsItToTheBindingPage) {
  sourcePage = openSourcePage();
  tapRowButton(*sourcePage, 2);
  auto detail = std::dynamic_pointer_cast<QVDeviceInfoController>(stack().back());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->title(), "乐跑");
  EXPECT_EQ(detail->deviceTitle.lock()->text(), "乐跑");
  EXPECT_EQ(detail->deviceSubTitle.lock()->text(), "跑步应用");
  EXPECT_EQ(detail->devicedescLabel.lock()->text(), "乐跑的介绍");
  EXPECT_TRUE(server.waitForRequests("GET", "/logo/1300001.png", 1));

  ASSERT_TRUE(headless->tapText("立即绑定"));
  settleScreens();
  auto web = std::dynamic_pointer_cast<QVBindingWebController>(stack().back());
  ASSERT_TRUE(web);
  EXPECT_EQ(web->title(), "乐跑");
  EXPECT_EQ(web->device_id(), 1300001);
  EXPECT_EQ(web->param_name(), "code");
  EXPECT_EQ(web->devicename(), "乐跑");
  EXPECT_EQ(web->urlstr(), "/partner/1300001/auth");
}

TEST_F(QVBindingWebControllerTest, TheReturnLinkBindsAnnouncesAndGoesBackToTheSourcePage) {
  recordBroadcasts(kTaskSourceDeviceListNotification);
  auto web = openPartnerPage();
  agree();
  auto bind = server.lastRequest("POST", kBindPath);
  EXPECT_EQ(bind->param("token"), "tokR");
  EXPECT_EQ(bind->param("device_id"), "1300001");
  EXPECT_EQ(bind->param("code"), "AB12");
  EXPECT_EQ(server.count("GET", kReturnPath), 0u);  // caught, never loaded
  EXPECT_EQ(hudText(), "绑定成功");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], (nlohmann::json{{"devicename", "乐跑"}, {"device_id", 1300001}}));
  EXPECT_EQ(stack().back(), web);

  runFor(1);
  settleScreens();
  EXPECT_EQ(stack().back(), sourcePage);
  EXPECT_EQ(alertMessage(), "绑定成功是否立即开启使用");
}

TEST_F(QVBindingWebControllerTest, ABindingTheServerDidNotMakeStaysOnThePartnerPage) {
  struct Case {
    const char* name;
    nlohmann::json reply;
    Fault fault;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"refused", envelope({}, 490201, "授权码无效"), Fault::None, "授权码无效"},
      {"refused silently", envelope({}, 490202), Fault::None, "绑定设备失败"},
      {"dropped", envelope({}), Fault::Drop, "绑定设备失败"},
  };
  recordBroadcasts(kTaskSourceDeviceListNotification);
  auto web = openPartnerPage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", kBindPath, c.reply);
    server.setFault("POST", kBindPath, c.fault);
    server.clearRequests();
    agree();
    EXPECT_EQ(hudText(), c.shown);
    runFor(2);
    settleScreens();
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(stack().back(), web);
    clearMessage();
  }
}

TEST_F(QVBindingWebControllerTest, LeavingEmptiesTheCacheAndTheCookies) {
  auto& cache = net::URLCache::shared();
  cache.setMemoryCapacity(10u << 20);
  cache.setDiskCapacity(100u << 20);
  net::CookieStorage::shared().setCookieFromHeader("sid=partner; Path=/", server.baseUrl() + "/partner/");
  net::Response fresh;
  fresh.statusCode = 200;
  fresh.headers = {{"Cache-Control", "max-age=600"}};
  fresh.body = "<p>x</p>";
  cache.storeResponse(server.baseUrl() + "/cached", fresh);
  ASSERT_EQ(cache.cachedResponseCount(), 1u);

  openPartnerPage();
  nav->popViewController(true);
  settleScreens();
  EXPECT_EQ(cache.cachedResponseCount(), 0u);
  EXPECT_EQ(cache.memoryCapacity(), 0u);
  EXPECT_EQ(cache.diskCapacity(), 0u);
  EXPECT_TRUE(net::CookieStorage::shared().cookies().empty());
}

}  // namespace
