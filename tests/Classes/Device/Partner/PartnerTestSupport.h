#pragma once
// Fixture for the partner pages: the data-source pages' fixture (signed-in account, a plain task
// page at the root of a navigation stack, the fixture server as API server and image host) with
// a partner list of three groups answered, the partner's authorisation pages, and the roads a
// user takes to the list, a detail page and a binding page.
#include "../../Task/Pages/DataSourceTestSupport.h"

#include "Device/QVBindingWebController.h"
#include "Device/QVDeviceGroup.h"
#include "Device/QVDeviceHeaderView.h"
#include "Device/QVDeviceInfoController.h"
#include "Device/QVDeviceListCell.h"
#include "Device/QVDeviceListController.h"
#include "ViewLookup.h"
#include "ui/NavigationBar.h"

#include <memory>
#include <optional>
#include <string>

class PartnerDeviceTest : public DataSourceTest {
 protected:
  static constexpr const char* kAgreePath = "/partner/agree";  // redirects to the return address
  static constexpr const char* kReturnPath = "/partner/back";

  void SetUp() override {
    DataSourceTest::SetUp();
    ui::ProgressHUD::dismiss();
    partnerReturns("code=AB12&state=s1");
    server.on("GET", kReturnPath, [](const FixtureServer::Request&) { return page("回到应用", "<p>授权完成</p>"); });
  }

 public:
  static FixtureServer::Reply page(const std::string& title, const std::string& body) {
    return {200, "text/html; charset=utf-8",
            "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>"};
  }
  static nlohmann::json partner(int id, const std::string& name, int status) {
    auto p = source(id, name, name + "的一句话", status);
    p["app_addr"] = std::to_string(id) + "77";
    return p;
  }
  // A group as the reply gives it; "open" only when `open` is set.
  static nlohmann::json group(const std::string& name, const nlohmann::json& devices,
                              std::optional<bool> open = std::nullopt) {
    nlohmann::json g = {{"task_type_id", 1}, {"task_type_name", name}, {"device", devices}};
    if (open) g["open"] = *open;
    return g;
  }
  // Three groups without "open": two partners, one, none.
  static nlohmann::json threeGroups() {
    return nlohmann::json::array({group("步数", nlohmann::json::array({partner(1300001, "乐跑", 0),
                                                                       partner(1300002, "走呗", 1)})),
                                  group("睡眠", nlohmann::json::array({partner(1300003, "睡眠带", 2)})),
                                  group("血压", nlohmann::json::array())});
  }

 protected:
  // Every partner's authorisation page ("/partner/<id>/auth"): a link that goes straight back
  // with `query` and one that goes through a redirect to the same address.
  void partnerReturns(const std::string& query, const std::string& returnPath = kReturnPath) {
    const std::string back = returnPath + (query.empty() ? "" : "?" + query);
    for (int id : {1300001, 1300002, 1300003}) {
      server.on("GET", "/partner/" + std::to_string(id) + "/auth", [back](const FixtureServer::Request&) {
        return page("乐跑授权", "<p>乐跑将读取你的跑步记录</p><p><a href=\"" + std::string(kAgreePath) +
                                    "\">同意授权</a></p><p><a href=\"" + back + "\">直接返回</a></p>");
      });
    }
    server.redirect("GET", kAgreePath, back);
  }

  // The list pushed over the top page, its load answered (the clock stops when the reply is in,
  // so what it shows is still up).
  std::shared_ptr<QVDeviceListController> openList(const nlohmann::json& reply = envelope(threeGroups())) {
    server.on("GET", kListPath, reply);
    auto list = std::make_shared<QVDeviceListController>();
    const size_t loads = server.count("GET", kListPath);
    nav->pushViewController(list, true);
    runFor(0.5);
    EXPECT_TRUE(server.waitForRequests("GET", kListPath, loads + 1));
    settleNetwork();
    headless->settle();
    return list;
  }
  static ui::TableView& table(QVDeviceListController& list) { return *viewNamed<ui::TableView>(list, "tableView"); }
  int rows(QVDeviceListController& list, int section) { return table(list).numberOfRowsInSection(section); }
  std::shared_ptr<QVDeviceHeaderView> headerOf(QVDeviceListController& list, int section) {
    table(list).layoutIfNeeded();
    return std::dynamic_pointer_cast<QVDeviceHeaderView>(table(list).headerViewForSection(section));
  }
  std::shared_ptr<QVDeviceListCell> cellOf(QVDeviceListController& list, int section, int row) {
    table(list).layoutIfNeeded();
    return std::dynamic_pointer_cast<QVDeviceListCell>(table(list).cellForRowAtIndexPath({section, row}));
  }
  // A finger on the middle of a view.
  void tapView(const std::shared_ptr<ui::View>& view) {
    ASSERT_TRUE(view);
    ASSERT_TRUE(headless->tap(view->convertToScreen({view->bounds().midX(), view->bounds().midY()})));
    runFor(0.4);  // a push comes to rest
    headless->settle();
  }
  void tapHeader(QVDeviceListController& list, int section) {
    auto header = headerOf(list, section);
    ASSERT_TRUE(header);
    tapView(header->bgView.lock());
  }

  // The detail page's bind button and the partner's page it opens, loaded.
  std::shared_ptr<QVBindingWebController> bindFromDetail() {
    EXPECT_TRUE(std::dynamic_pointer_cast<QVDeviceInfoController>(stack().back()));
    EXPECT_TRUE(headless->tapText("立即绑定"));
    settleScreens();
    auto web = std::dynamic_pointer_cast<QVBindingWebController>(stack().back());
    EXPECT_TRUE(web);
    EXPECT_TRUE(headless->waitFor("同意授权", 5));
    settleNetwork();
    headless->settle();
    return web;
  }
  // The partner list, the first partner's detail and its binding page.
  std::shared_ptr<QVBindingWebController> bindFromList() {
    auto list =
        openList(envelope(nlohmann::json::array({group("跑步", nlohmann::json::array({partner(1300001, "乐跑", 0)}), true)})));
    tapView(cellOf(*list, 0, 0)->deviceName.lock());
    settleScreens();
    return bindFromDetail();
  }
  // The data-source page, its unbound partner's detail and binding page.
  std::shared_ptr<QVBindingWebController> bindFromSourcePage() {
    server.on("GET", kListPath, listReply(sleepSources()));
    sourcePage = openSourcePage();
    tapRowButton(*sourcePage, 2);
    settleScreens();
    return bindFromDetail();
  }
  // A detail page pushed straight over `below` (none: alone on the stack) and its binding page.
  std::shared_ptr<QVBindingWebController> bindFromDetailOver(std::shared_ptr<ui::ViewController> below) {
    auto detail = std::make_shared<QVDeviceInfoController>();
    QVDeviceModel device;
    fnd::mapInto(device, partner(1300001, "乐跑", 0));
    detail->setTitleName(device.device_name);
    detail->setDevice(device);
    if (below) nav->setViewControllers({below, detail}, false);
    else nav->setViewControllers({detail}, false);
    settleScreens();
    return bindFromDetail();
  }

  // Agrees on the partner's page and waits for the code to be sent.
  void agree(size_t binds = 1) {
    ASSERT_TRUE(headless->tapText("同意授权"));
    // A redirect comes back through the main loop before it is looked at.
    ASSERT_TRUE(pumpUntil([&] { return server.count("POST", kBindPath) >= binds; }));
    pumpUntil([] { return net::networkActivityCount() == 0 && ui::ProgressHUD::current() &&
                          ui::ProgressHUD::current()->style() != ui::ProgressHUDStyle::Busy; });
    headless->settle();
  }

  static ui::ProgressHUDStyle hudStyle() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->style() : ui::ProgressHUDStyle::Busy;
  }

  std::shared_ptr<QVTaskDataSourceController> sourcePage;
};
