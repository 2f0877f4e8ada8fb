#pragma once
// A small host for the PK arena: a plain view playing a check-in panel (its own rules, its own
// cover member, a PK button), on a 375 × 667 key window, with a signed-in account in a temporary
// home and a fixture server in the app server's and the image host's place. The quota answers
// {"limit": 3, "left": 2} and the opponent list four users unless a test says otherwise.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVAccount.h"
#include "FixtureServer.h"
#include "ReplySettle.h"
#include "Task/PK/QVPkHost.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "foundation/UserDefaults.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "widgets/ProgressHUD.h"

namespace pkarena {

using fnd::Json;

inline constexpr const char* kQuota = "/rest/3.0/task/pk/num/";
inline constexpr const char* kUsers = "/rest/3.0/task/pk/user/";
inline constexpr const char* kReport = "/rest/3.0/task/pk/";

inline Json ok(const Json& result) { return {{"status", 0}, {"msg", "成功"}, {"result", result}}; }
inline Json user(const Json& uid, const std::string& name, const std::string& data) {
  return {{"uid", uid}, {"name", name}, {"portrait", "/p/" + name + ".png"}, {"data", data}};
}
inline Json fourUsers() {
  return Json::array({user(101, "阿甲", "13"), user("102", "阿乙", "12"), user(103, "阿丙", "9"), user(104, "阿丁", "7")});
}

// The names of a held opponent list, "" for an element that plays no card.
inline std::vector<std::string> names(const std::optional<QVPkOpponents>& list) {
  std::vector<std::string> out;
  if (list)
    for (const auto& opponent : *list) out.push_back(opponent ? opponent->name : "");
  return out;
}
inline const std::vector<std::string> kFourNames{"阿甲", "阿乙", "阿丙", "阿丁"};

class TestPkHost : public ui::View, public QVPkHost {
 public:
  using ui::View::View;
  QVTaskUserModel model;
  std::optional<Json> taskData;
  std::shared_ptr<ui::View> pkCoverView;
  void startPKBtn(ui::Button*) { pkOpen(); }
  void getUserArray() { pkRequestUsers(); }

 protected:
  QVPkRules pkRules() const override { return QVPkRules::panel(model, QVPkRules::kTitleOffice, taskData); }
  std::shared_ptr<ui::View>& pkCover() override { return pkCoverView; }
};

class PkArenaTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::Application::setScreenSize({375, 667});
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    QVAccount::accountWithDict({{"token", "tokK"}, {"user_id", 7}, {"user_name", ""}, {"portrait", "/p/me.png"}})
        ->save();
    server.on("GET", kQuota, ok({{"limit", 3}, {"left", 2}}));
    server.on("GET", kUsers, ok(fourUsers()));
    server.on("POST", kReport, ok(Json::object()));
    showKeyWindow()->setBackgroundColor(ui::Color::white());
    headless = std::make_unique<host::Headless>();
    host = std::make_shared<TestPkHost>(ui::Rect{0, 400, 375, 267});
    host->model.task_id = 1008;
    host->model.target_days = 12;
    auto button = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{20, 200, 80, 40}), "startPKBtn");
    button->setTitle("PK");
    button->addTarget(host.get(), &TestPkHost::startPKBtn, ui::ControlEvents::TouchUpInside);
    host->addSubview(button);
    window->addSubview(host);
    headless->settle();
  }
  void TearDown() override {
    if (host && host->pkCoverView) host->pkCoverView->removeFromSuperview();
    host.reset();
    settle();
    headless.reset();
    UiTest::TearDown();
  }

  // Replies, the requests they send and their replies, then a layout pass.
  void settle() {
    settleReplies();
    if (headless) headless->settle();
  }
  // Opens the arena by the PK button and lets the quota arrive.
  QVPkBgView& open() {
    EXPECT_TRUE(headless->tapIdentifier("startPKBtn"));
    settle();
    EXPECT_TRUE(host->pkBgView());
    return *host->pkBgView();
  }
  void tap(const std::string& identifier) {
    EXPECT_TRUE(headless->tapIdentifier(identifier)) << identifier;
    settle();
  }
  // Opens, enters and lets the opponent list arrive.
  QVPkBgView& enter() {
    QVPkBgView& card = open();
    tap("enterbtn");
    return card;
  }

  static std::string text(const std::weak_ptr<ui::Label>& label) {
    auto l = label.lock();
    return l ? l->text() : "?";
  }
  template <class V>
  static bool shows(const std::weak_ptr<V>& view) {
    auto v = view.lock();
    return v && !v->isHidden();
  }
  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud && ui::ProgressHUD::isVisible() ? hud->status() : "";
  }
  static ui::ProgressHUDMaskType hudMask() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->maskType() : ui::ProgressHUDMaskType::None;
  }
  std::vector<FixtureServer::Request> imageRequests() const {
    std::vector<FixtureServer::Request> images;
    for (auto& r : server.requests())
      if (r.path.ends_with("!portrait")) images.push_back(r);
    return images;
  }

  TempHome home_;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<TestPkHost> host;
};

}  // namespace pkarena
