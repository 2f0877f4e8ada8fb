#pragma once
// A host for the discovery screens: a signed-in account, a fixture server in the app server's and
// the image host's place, and a 375 × 667 key window whose navigation stack starts at the screen
// under test. Replies are built from small records (service, group, found).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "FixtureServer.h"
#include "ReplySettle.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "services/Share.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"
#include "Replies.h"

namespace discovery_world {

using json = nlohmann::json;

inline constexpr const char* kFoundPath = "/rest/3.0/found/";
inline constexpr const char* kUserIndexPath = "/rest/3.0/user/info/index/";
inline constexpr const char* kToken = "tokD";

inline json service(const std::string& n, const json& u, const std::string& mp = "", const std::string& d = "") {
  json s = {{"ot", 1}, {"sid", "s-" + n}, {"i", "/icons/" + n + ".png"}, {"n", n}, {"d", d.empty() ? n + "说明" : d}};
  if (!u.is_null()) s["u"] = u;
  if (!mp.empty()) s["mp"] = mp;
  return s;
}

inline json group(const std::string& tn, json ss) { return {{"tid", 1}, {"tn", tn}, {"ss", std::move(ss)}}; }

inline json item(const std::string& c, const json& u, const json& t) {
  return {{"i", "/pics/" + c + ".png"}, {"u", u}, {"c", c}, {"coin", 5}, {"t", t}};
}

using replies::ok;

inline json found(json infos, json questionnaires, json healths, json banners = json::array()) {
  return ok({{"infos", std::move(infos)},
             {"questionnaires", std::move(questionnaires)},
             {"healths", std::move(healths)},
             {"banners", std::move(banners)}});
}

// Two items, three entries (the right one a constitution check), and groups of 1, 2, 4 and 0.
inline json standardWorld(const std::string& base) {
  return found(json::array({item("控糖小知识", "notice/1/", 201605201430LL), item("少盐饮食", base + "/page/salt", 20160418)}),
               json::array({service("健康评估", "page/assess"), service("体质测评", "page/ignored"),
                            service("睡眠测评", base + "/page/sleep")}),
               json::array({group("单项服务", json::array({service("饮食指导", base + "/page/diet")})),
                            group("血压管理", json::array({service("血压计", "37_blood_pressure"),
                                                          service("控糖食谱", base + "/page/recipe")})),
                            group("健康服务", json::array({service("问诊", base + "/page/a"), service("体检", base + "/page/b"),
                                                          service("手机服务", base + "/page/c", "phone"),
                                                          service("随访", base + "/page/d")})),
                            group("空组", json::array())}));
}

}  // namespace discovery_world

class DiscoveryTabTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::Application::setScreenSize({375, 667});
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    QVAccount::accountWithDict({{"token", discovery_world::kToken}, {"user_id", 7}, {"user_name", "小明"}})->save();
    showKeyWindow()->setBackgroundColor(ui::Color::white());
    headless = std::make_unique<host::Headless>();
    headless->settle();
    // Every page the screens open answers with a title of its own path.
    for (const char* p : {"/page/salt", "/page/sleep", "/page/diet", "/page/recipe", "/page/a", "/page/b", "/page/c",
                          "/page/d", "/rest/3.0/page/assess", "/rest/3.0/notice/1/"})
      server.on("GET", p, [p = std::string(p)](const FixtureServer::Request&) {
        return FixtureServer::Reply{200, "text/html; charset=utf-8", "<html><head><title>" + p + "</title></head></html>"};
      });
  }

  void TearDown() override {
    nav.reset();
    settleNetwork();
    headless.reset();
    svc::Share::reset();
    UiTest::TearDown();
  }

  // `root` becomes the first screen of a tab's navigation stack and shows.
  void show(std::shared_ptr<ui::ViewController> root) {
    nav = std::make_shared<QVNavigationController>(std::move(root));
    window->setRootViewController(nav);
    settle();
  }
  void settleNetwork() {
    settleReplies();
    if (headless) headless->settle();
  }
  void settle() {
    if (headless) headless->settle();
    settleNetwork();
    runFor(1);
    settleNetwork();
  }
  void tap(const std::string& identifier) {
    auto outcome = headless->tapIdentifier(identifier);
    ASSERT_TRUE(outcome) << outcome.why;
    settle();
  }
  // Taps the middle of `view` where it shows (names such as "rightView" occur in more than one place).
  void tapView(const std::shared_ptr<ui::View>& view) {
    ASSERT_TRUE(view);
    headless->settle();
    auto rect = host::Headless::visibleRect(*view);
    ASSERT_TRUE(rect) << view->identifier() << " is not on screen";
    auto outcome = headless->tap({rect->x() + rect->width() / 2, rect->y() + rect->height() / 2});
    ASSERT_TRUE(outcome) << outcome.why;
    settle();
  }
  void tapText(const std::string& text) {
    auto outcome = headless->tapText(text);
    ASSERT_TRUE(outcome) << outcome.why;
    settle();
  }

  template <class T>
  std::shared_ptr<T> top() const {
    return std::dynamic_pointer_cast<T>(nav->topViewController());
  }
  std::shared_ptr<ui::AlertController> alert() const {
    return std::dynamic_pointer_cast<ui::AlertController>(presented());
  }
  // The screen presented last over the stack, if any.
  std::shared_ptr<ui::ViewController> presented() const {
    for (auto vc = std::static_pointer_cast<ui::ViewController>(nav); vc; vc = vc->presentedViewController())
      if (!vc->presentedViewController()) return vc == nav ? nullptr : vc;
    return nullptr;
  }
  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->status() : "";
  }
  // Targets (path and query as sent) of the requests that reached `path`.
  std::vector<std::string> targets(const std::string& path) const {
    std::vector<std::string> out;
    for (const auto& r : server.requests("GET", path)) out.push_back(r.target);
    return out;
  }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<QVNavigationController> nav;
};
