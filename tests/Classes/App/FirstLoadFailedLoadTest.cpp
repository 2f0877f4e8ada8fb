// Every screen's first load under each faulty reply a user meets: the reply dropped after the
// server answered, cut short, held past the time-out, a gateway's 502, a 404 page, a body that is
// no envelope (pages of HTML have none to miss). Each ends in what went wrong said in the
// screen's place over "点击重试", never in a blank or false screen; with the server back, the
// retry shows the screen's real content. The replies go through the fault proxy in front of the
// fixture server, as bexo-fault-proxy does by hand; the diet partner's documents too.
//
// Screens with a failed-load suite of their own (faultyReplies) are not repeated here: the tasks
// home (Task/Home/TaskHomeFailedLoadTest), the circle tab (Circle/Feed/CircleFailedLoadTest), a
// post's page and its praise list (Circle/Detail/DetailFailedLoadTest), a poster's trends
// (Circle/Trends/TrendsFailedLoadTest), the coin records (Mine/Coins/CoinRecordsFailedLoadTest),
// the messages, notice lists and health assistant (Mine/Message/PagedListsFailedLoadTest), the
// discovery tab (Discovery/Tab/QVNewDiscoveryControllerTest) and the sport page
// (Task/Pages/SportPageFailedLoadTest).
//
// Screens that load and stay out: the me tab (its name and portrait come from the kept account; the
// profile it reads on appearing only refreshes them), the questionnaire (its questions are the
// app's own; the answers it reads only mark earlier choices) and the ride page, which no screen
// opens.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../Task/PK/PkArenaTestSupport.h"
#include "Circle/Feed/QVNotiListController.h"
#include "Core/QVAccount.h"
#include "Core/QVHealthListDetailController.h"
#include "Core/QVLoadFailure.h"
#include "Device/BloodPressureController.h"
#include "Discovery/Diet/DietPlanVC.h"
#include "Discovery/QVDiscoveryController.h"
#include "Device/QVDeviceEntry.h"
#include "Device/QVDeviceListController.h"
#include "Device/QVScanWebController.h"
#include "Discovery/QVDiscoveryEntry.h"
#include "FaultProxy.h"
#include "Mine/Coins/QVPhysicalReportController.h"
#include "Mine/Invite/QVInvitationFriendsController.h"
#include "Mine/QVMineEntry.h"
#include "Mine/QVMyGoldController.h"
#include "ScreenTestHost.h"
#include "Task/Home/QVDataSourceModel.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/Library/QVGetTaskController.h"
#include "Task/Library/QVTaskLibController.h"
#include "Task/Pages/QVCheckInPanelFeed.h"
#include "Task/Pages/QVTaskCommonController.h"
#include "Task/Pages/QVTaskDataSourceController.h"
#include "Task/Remind/QVRemindListController.h"
#include "Task/Select/QVSelectController.h"
#include "foundation/Mapper.h"
#include "net/Config.h"
#include "net/HTTPClient.h"
#include "ui/Label.h"
#include "widgets/ProgressHUD.h"
#include "ViewLookup.h"
#include "Replies.h"

namespace firstload {

using nlohmann::json;

// The six ways a first load is spoiled. The first four are done by the fault proxy and the last
// two by replacing the fixture server's reply.
enum class Kind { Drop, Cut, Delay, Fail502, NotFoundPage, NotEnvelope };

// Short names used in the test names; Delay shows as DelayPastTimeOut.
const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::Drop: return "Drop";
    case Kind::Cut: return "Cut";
    case Kind::Delay: return "DelayPastTimeOut";
    case Kind::Fail502: return "Fail502";
    case Kind::NotFoundPage: return "NotFoundPage";
    case Kind::NotEnvelope: return "NotEnvelope";
  }
  // Reached only for a value outside the enum's six cases.
  return "?";
}

using replies::ok;

// An HTML reply with a title. The Page screens count as loaded when their top controller takes
// this title.
FixtureServer::Reply page(const std::string& title, const std::string& body) {
  return {200, "text/html; charset=utf-8",
          "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>"};
}

// Fixed clock time handed to ScreenTestHost in the constructor, so every case starts at the same
// moment.
constexpr double kNow = 1767751200;  // 2026-01-07 02:00 UTC
constexpr const char* kTaskAll = "/rest/3.0/task/all/";
constexpr const char* kInvite = "/rest/3.0/invite/code/";
constexpr const char* kTaskData = "/rest/3.0/task/data/";
constexpr const char* kHabits = "/rest/3.0/task/label/";
constexpr const char* kReminders = "/rest/3.0/task/user/remind/";
constexpr const char* kShop = "/rest/3.0/goods/list/";
constexpr const char* kActivities = "/rest/3.0/activity/list/";
constexpr const char* kReport = "/rest/3.0/device/aio/report/list/";
constexpr const char* kNotice = "/page/notice/7.html";
constexpr const char* kGainCoin = "/page/coin/gain_coin.html";
constexpr const char* kTaskTargets = "/rest/3.0/task/target/";
constexpr const char* kTaskIntro = "/page/task/3000.html";
constexpr const char* kScanned = "/page/scan/9.html";
constexpr const char* kRecipes = "/open/scene/recipe";

// What a first load brings: the app's envelope, a page of HTML, or a partner's document (which has
// no envelope to miss).
enum class Body { Envelope, Page, Document };

// Declared ahead because Screen's openers and checks take the test by reference.
class FirstLoadFailedLoadTest;

// One screen under test: which route's first load is spoiled, what kind of body that route
// returns, how to open the screen and how to tell that its real content shows.
struct Screen {
  const char* name;
  const char* path;  // the first load spoiled
  Body body;
  std::function<void(FirstLoadFailedLoadTest&)> open;
  std::function<bool(FirstLoadFailedLoadTest&)> loaded;  // its real content shows
};

// Holds a pointer into the static list from screens(). That list lives until the program ends, so
// the pointer stays valid for every case.
struct Case {
  const Screen* screen;
  Kind kind;
};

class FirstLoadFailedLoadTest : public ScreenTestHost, public ::testing::WithParamInterface<Case> {
 public:
  // Every case starts its host at the same fixed time.
  FirstLoadFailedLoadTest() : ScreenTestHost(kNow) {}
  // For the screens' openers and checks.
  using ScreenTestHost::headless;
  using ScreenTestHost::root;
  using ScreenTestHost::settle;

  // The good answers of every screen's routes.
  void serve() {
    // The task library's reply holds a group, a type and one task, "每天走路", which the TaskLibrary
    // check looks for.
    server.on("GET", kTaskAll,
              ok({{"groups", json::array({{{"gid", "1"}}})},
                  {"types", {{"1", json::array({{{"tid", "10"}, {"tname", "运动"}}})}}},
                  {"tasks", {{"10", json::array({{{"task_name", "每天走路"}, {"icon", "/i.png"},
                                                  {"is_doing", "0"}, {"is_new", "0"}}})}}}}));
    // The partner list and a task's data sources are the same list.
    server.on("GET", QVDeviceListController::kListPath,
              ok(json::array({{{"task_type_id", 1},
                               {"task_type_name", "步数"},
                               {"device", json::array({{{"device_id", 1300001}, {"device_name", "乐跑"},
                                                        {"app_name", "乐跑"}, {"status", 0}}})}}})));
    // The Invitations check expects "BEXO88" and a count of "3" from this reply.
    server.on("GET", kInvite, ok({{"count", 3}, {"coin", 300}, {"code", "BEXO88"}, {"hic", 0}}));
    server.on("GET", "/rest/3.0/task/single/", ok({{"task_name", "眼睛保健操"}, {"is_doing", 1}}));
    server.on("GET", kReminders,
              ok(json::array({{{"task_id", 3000}, {"target_id", 30001}, {"voice_id", -1}, {"days", "1111111"},
                               {"path", ""}, {"ct", "kEvery"}, {"msg", "该走路了"}, {"time", "2100"},
                               {"status", "1"}}})));
    server.on("GET", kTaskData, ok(json::object()));
    server.on("GET", kTaskTargets,
              ok({{"groups", json::array({{{"gid", "1"}, {"gname", "每天"}}})},
                  {"targets", {{"1", json::array({{{"task_id", "3000"}, {"target_id", "30001"},
                                                   {"target_desc", "一万步"}, {"coin", "10"}}})}}}}));
    server.on("GET", QVDiscoveryController::kFoundPath,
              ok({{"banners", json::array()},
                  {"healths", json::array({{{"tid", 1}, {"tn", "健康服务"},
                                            {"ss", json::array({{{"sid", 1}, {"n", "血压测量"},
                                                                 {"u", "37_blood_pressure"}}})}}})}}));
    // The partner's scene documents come back bare, with no envelope, which is why DietTiles is a
    // Document screen.
    for (const char* scene : {kRecipes, "/open/scene/soup", "/open/scene/shuiguo", "/open/scene/rou"})
      server.on("GET", scene, json{{"scene", scene}, {"list", json::array()}});
    // A balance of 260, which the MyCoins check reads from the gold label.
    server.on("GET", QVMyGoldController::kBalancePath, ok({{"coin", 260}}));
    server.on("GET", QVCoinRecordsController::kEarnPath, ok(json::array()));
    server.on("GET", QVCoinRecordsController::kSpendPath, ok(json::array()));
    // A limit of 3 and 2 left, shown as the PK every-day label "3" and remainder label "2".
    server.on("GET", pkarena::kQuota, pkarena::ok({{"limit", 3}, {"left", 2}}));
    server.on("GET", pkarena::kUsers, pkarena::ok(pkarena::fourUsers()));
    server.on("GET", QVNotiListController::kRemindPath,
              ok(json::array({{{"rern", "小明"}, {"rerp", "/p/1.png"}, {"content", "赞了你的动态"}}})));
    server.on("GET", kHabits, ok(json::array({{{"lid", 1}, {"lcolor", "#7c59c4"}, {"lname", "早睡"}}})));
    server.on("GET", BloodPressureController::kHistoryPath,
              ok({{"hv", 120}, {"lv", 80}, {"hr", 70}, {"bps", json::array()}, {"hrs", json::array()}}));
    server.on("GET", DietPlanVC::kConstitutionPath, ok({{"physical", "平和质"}}));
    // HTML routes are answered through handlers that build a page whose title the Page checks
    // compare.
    server.on("GET", kShop, [](const FixtureServer::Request&) { return page("金币商城", "<p>计步手环</p>"); });
    server.on("GET", kActivities, [](const FixtureServer::Request&) { return page("有奖活动", "<p>走一万步</p>"); });
    server.on("GET", kReport, [](const FixtureServer::Request&) { return page("体检报告", "<p>血压</p>"); });
    server.on("GET", kNotice, [](const FixtureServer::Request&) { return page("系统通知", "<p>新版本</p>"); });
    server.on("GET", kGainCoin, [](const FixtureServer::Request&) { return page("如何赚取金币", "<p>签到</p>"); });
    server.on("GET", kTaskIntro, [](const FixtureServer::Request&) { return page("走路", "<p>每天走一万步</p>"); });
    server.on("GET", kScanned, [](const FixtureServer::Request&) { return page("扫描结果", "<p>血压计</p>"); });
  }

  // Pushes with animation and runs 0.5 so that the transition ends before any check.
  void push(std::shared_ptr<ui::ViewController> screen) {
    nav->pushViewController(std::move(screen), true);
    runFor(0.5);
  }
  template <class T>
  std::shared_ptr<T> topAs() {
    return std::dynamic_pointer_cast<T>(top());
  }
  // False when there is no top controller, so a screen that never appeared does not pass.
  bool titled(const std::string& title) { return top() && top()->title() == title; }

  std::shared_ptr<pkarena::TestPkHost> pkHost;

 protected:
  // Points the server and partner addresses at the proxy so their replies can be spoiled. Images
  // go straight to the fixture server and are never spoiled.
  void prepare() override {
    net::setServerAddress(proxy.baseUrl());
    net::setImageHost(server.baseUrl());
    net::setPartnerAddress(proxy.baseUrl());
    QVAccount::accountWithDict({{"token", "tokF"}, {"user_id", 7}, {"register_time", "20260105093000"}})->save();
    serve();
  }
  // The PK cover view is removed from its superview before the host is released, so no case leaves
  // it on the root for the next one.
  void TearDown() override {
    if (pkHost && pkHost->pkCoverView) pkHost->pkCoverView->removeFromSuperview();
    pkHost.reset();
    ScreenTestHost::TearDown();
  }

  // Applies one kind of fault to the screen's route only. The proxy rule returns an empty Fault
  // for every other path, so the rest of the screen loads normally.
  void spoil(const Screen& screen, Kind kind) {
    const std::string path = screen.path;
    auto only = [path](FaultProxy::Fault fault) {
      return [path, fault](const FaultProxy::Seen& seen) { return seen.path == path ? fault : FaultProxy::Fault{}; };
    };
    using A = FaultProxy::Action;
    switch (kind) {
      case Kind::Drop: proxy.setRule(only({A::Drop})); break;
      case Kind::Cut: proxy.setRule(only({A::Cut})); break;
      case Kind::Delay:
        // The app's own time-outs are not waited out here; the held reply outlasts a shorter one.
        net::HTTPClient::shared().limitTimeouts(1);
        proxy.setRule(only({A::Delay, 4}));
        break;
      case Kind::Fail502: proxy.setRule(only({A::Fail})); break;
      case Kind::NotFoundPage:
        // A 404 HTML page replaces the route's good reply on the fixture server; the proxy passes
        // it through unchanged.
        server.on("GET", path, [](const FixtureServer::Request&) {
          return FixtureServer::Reply{404, "text/html", "<html><head><title>404 Not Found</title></head>"
                                                        "<body><h1>404 Not Found</h1></body></html>"};
        });
        break;
      // A JSON body shaped unlike the app's envelope; cases() gives this kind only to Envelope
      // screens.
      case Kind::NotEnvelope: server.on("GET", path, json{{"code", 200}, {"data", json::object()}}); break;
    }
  }
  // Undoes every fault kind: the time-out limit, the proxy rule, and through serve() the good
  // replies on any route replaced by spoil().
  void heal() {
    net::HTTPClient::shared().limitTimeouts(0);
    proxy.setRule({});
    serve();
  }

  // Listens on the loopback address and forwards to the fixture server's port, so every spoiled
  // request passes through it first.
  FaultProxy proxy{"127.0.0.1", server.port()};
};

// Builds the eye-exercise task page from a mapped task model with no bound data sources, then
// pushes it; its first load is the task data route.
std::shared_ptr<QVTaskCommonController> openEyePage(FirstLoadFailedLoadTest& t) {
  auto page = std::make_shared<QVTaskCommonController>();
  const auto model = fnd::map<QVTaskUserModel>({{"task_id", 3008},
                                                {"target_id", 30081},
                                                {"target_type_id", kTargetTypeEyeExercise},
                                                {"target_desc", "上午、下午各做一次"},
                                                {"task_name", "眼睛保健操"},
                                                {"coin", 40},
                                                {"last_days", 12},
                                                {"target_group_id", 77}});
  // The model's target_desc, "上午、下午各做一次", is what the EyeTaskPage check expects on the target
  // label.
  page->setTaskUserModel(model);
  page->setCommonDeviceBindingArray(std::vector<QVDataSourceModel>{});
  t.push(page);
  return page;
}

void openTaskIntro(FirstLoadFailedLoadTest& t) {
  auto page = std::make_shared<QVGetTaskController>();
  page->setTask_id(3000);
  page->setUrl(net::serverAddress() + kTaskIntro);
  t.push(page);
}

// Each overload returns "" when the label is gone, is not a Label or is not found, so a check
// compares unequal instead of dereferencing null.
std::string labelText(const std::weak_ptr<ui::Label>& label) {
  auto l = label.lock();
  return l ? l->text() : "";
}
std::string labelText(ui::View* view) {
  auto* l = dynamic_cast<ui::Label*>(view);
  return l ? l->text() : "";
}
std::string labelText(ui::ViewController& page, std::string_view identifier) {
  auto* l = viewNamed<ui::Label>(page, identifier);
  return l ? l->text() : "";
}

// Places the PK host across the bottom of the root view: y 400 plus height 267 reaches the
// 667-point bottom edge. pkOpen then starts its quota load.
void openPk(FirstLoadFailedLoadTest& t) {
  t.pkHost = std::make_shared<pkarena::TestPkHost>(ui::Rect{0, 400, 375, 267});
  t.pkHost->model.task_id = 1008;
  t.pkHost->model.target_days = 12;
  t.root->view()->addSubview(t.pkHost);
  t.pkHost->pkOpen();
}

// Built once, on first call, and shared by every case through the pointers in Case.
const std::vector<Screen>& screens() {
  static const std::vector<Screen> all = {
      {"TaskLibrary", kTaskAll, Body::Envelope, [](auto& t) { t.push(std::make_shared<QVTaskLibController>()); },
       [](auto& t) { return t.headless->findText("每天走路") != nullptr; }},
      {"DeviceList", QVDeviceListController::kListPath, Body::Envelope, [](auto& t) { t.push(QVMakeDeviceListPage()); },
       [](auto& t) { return t.headless->findText("步数") != nullptr; }},
      {"Invitations", kInvite, Body::Envelope, [](auto& t) { t.push(std::make_shared<QVInvitationFriendsController>()); },
       [](auto& t) {
         auto page = t.template topAs<QVInvitationFriendsController>();
         return page && labelText(*page, "myInvitationCodeLabel") == "BEXO88" &&
                labelText(*page, "invitationFriendsLabel") == "3";
       }},
      {"EyeTaskPage", kTaskData, Body::Envelope, [](auto& t) { openEyePage(t); },
       [](auto& t) {
         auto page = t.template topAs<QVTaskCommonController>();
         return page && page->isViewLoaded() && labelText(page->view()->viewWithIdentifier("commonTargetLabel")) == "上午、下午各做一次";
       }},
      {"MyCoins", QVMyGoldController::kBalancePath, Body::Envelope, [](auto& t) { t.push(QVMakeCoinsPage(0)); },
       [](auto& t) {
         auto page = t.template topAs<QVMyGoldController>();
         return page && labelText(*page, "goldLabel") == "260";
       }},
      {"PkQuota", pkarena::kQuota, Body::Envelope, [](auto& t) { openPk(t); },
       [](auto& t) {
         return t.pkHost->pkBgView() && labelText(t.pkHost->pkBgView()->remainderLabel) == "2" &&
                labelText(t.pkHost->pkBgView()->everydayLabel) == "3";
       }},
      {"PkArena", pkarena::kUsers, Body::Envelope,
       [](auto& t) {
         openPk(t);
         t.settle();
         // An ASSERT inside the opener ends only this lambda on failure; the test body still goes
         // on to its own checks.
         ASSERT_TRUE(t.headless->tapIdentifier("enterbtn"));
       },
       [](auto& t) { return t.pkHost->pkUserArray() && t.pkHost->pkUserArray()->size() == 4; }},
      {"CircleNotices", QVNotiListController::kRemindPath, Body::Envelope,
       [](auto& t) { t.push(std::make_shared<QVNotiListController>()); },
       [](auto& t) {
         auto page = t.template topAs<QVNotiListController>();
         return page && page->notiListArray().size() == 1;
       }},
      {"DataSources", QVDeviceListController::kListPath, Body::Envelope,
       [](auto& t) {
         auto page = std::make_shared<QVTaskDataSourceController>();
         page->setTaskIDStr(3000);
         t.push(page);
       },
       [](auto& t) {
         auto page = t.template topAs<QVTaskDataSourceController>();
         return page && page->datasourceList().size() == 1;
       }},
      {"Reminders", kReminders, Body::Envelope,
       [](auto& t) {
         auto list = std::make_shared<QVRemindListController>();
         list->setTask_id(3000);
         list->setTarget_id(30001);
         t.push(list);
       },
       [](auto& t) {
         auto page = t.template topAs<QVRemindListController>();
         return page && page->tableView()->numberOfRowsInSection(0) == 1;
       }},
      {"HabitPicker", kHabits, Body::Envelope, [](auto& t) { t.push(std::make_shared<QVSelectController>()); },
       [](auto& t) {
         auto page = t.template topAs<QVSelectController>();
         return page && page->habitArray().size() == 1;
       }},
      {"BloodPressure", BloodPressureController::kHistoryPath, Body::Envelope,
       [](auto& t) { t.push(QVMakeBloodPressurePage()); },
       [](auto& t) {
         auto page = t.template topAs<BloodPressureController>();
         return page && page->hasHistory();
       }},
      {"DietPlan", DietPlanVC::kConstitutionPath, Body::Envelope, [](auto& t) { t.push(std::make_shared<DietPlanVC>()); },
       [](auto& t) {
         auto page = t.template topAs<DietPlanVC>();
         return page && page->physiqueString() == "平和质";
       }},
      {"CoinShop", kShop, Body::Page, [](auto& t) { t.push(QVMakeShopPage()); }, [](auto& t) { return t.titled("金币商城"); }},
      {"Activities", kActivities, Body::Page,
       [](auto& t) { t.push(QVMakeArticlePage(net::serverAddress() + kActivities + "?token=tokF")); },
       [](auto& t) { return t.titled("有奖活动"); }},
      {"Report", kReport, Body::Page, [](auto& t) { t.push(std::make_shared<QVPhysicalReportController>()); },
       [](auto& t) { return t.titled("体检报告"); }},
      {"Notice", kNotice, Body::Page,
       [](auto& t) {
         auto notice = std::make_shared<QVHealthListDetailController>();
         notice->setHealthListURLString(net::serverAddress() + kNotice);
         t.push(notice);
       },
       [](auto& t) { return t.titled("系统通知"); }},
      {"ServerPage", kGainCoin, Body::Page, [](auto& t) { t.push(QVMakeWebPage(net::serverAddress() + kGainCoin)); },
       [](auto& t) { return t.titled("如何赚取金币"); }},
      {"TaskIntroTargets", kTaskTargets, Body::Envelope, [](auto& t) { openTaskIntro(t); },
       [](auto& t) {
         auto page = t.template topAs<QVGetTaskController>();
         auto* join = page ? viewNamed<ui::Button>(*page, "getTaskBtn") : nullptr;
         // The join button must be enabled and the target groups must offer targets; a failed
         // targets load must leave neither true.
         return join && join->isEnabled() && page->targetGroups().offersTargets();
       }},
      {"TaskIntroPage", kTaskIntro, Body::Page, [](auto& t) { openTaskIntro(t); },
       [](auto& t) { return t.headless->findText("每天走一万步") != nullptr; }},
      {"DietTiles", kRecipes, Body::Document, [](auto& t) { t.push(std::make_shared<DietPlanVC>()); },
       [](auto& t) {
         auto page = t.template topAs<DietPlanVC>();
         return page && page->oneJsonDict().is_object();
       }},
      {"OlderDiscovery", QVDiscoveryController::kFoundPath, Body::Envelope,
       [](auto& t) { t.push(std::make_shared<QVDiscoveryController>()); },
       [](auto& t) { return t.headless->findText("血压测量") != nullptr; }},
      {"ScannedLink", kScanned, Body::Page,
       [](auto& t) {
         auto page = std::make_shared<QVScanWebController>();
         const std::string link = net::serverAddress() + kScanned;
         page->setScanString(link);
         page->setUrlString(link);
         t.push(page);
       },
       [](auto& t) { return t.titled("扫描结果"); }},
  };
  return all;
}

// Every screen gets all six kinds except NotEnvelope, which only Envelope screens get. With 15
// Envelope and 8 other screens that makes 15 × 6 + 8 × 5 = 130 cases.
std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Screen& screen : screens())
    for (Kind kind : {Kind::Drop, Kind::Cut, Kind::Delay, Kind::Fail502, Kind::NotFoundPage, Kind::NotEnvelope})
      if (screen.body == Body::Envelope || kind != Kind::NotEnvelope) out.push_back({&screen, kind});
  return out;
}

// Joins the screen name and the fault name, for example "Reminders_Drop" or
// "MyCoins_DelayPastTimeOut".
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.screen->name) + "_" + nameOf(info.param.kind);
}

TEST_P(FirstLoadFailedLoadTest, EndsInAMessageWithARetryThatLoads) {
  const Screen& screen = *GetParam().screen;
  // The fault is set before the screen opens, so the very first request meets it.
  spoil(screen, GetParam().kind);
  screen.open(*this);
  settle();
  // Waits until the proxy has seen at least one request on the spoiled path, so the check below
  // follows a real failed load.
  ASSERT_TRUE(proxy.waitFor("GET", screen.path, 1));
  settle();
  EXPECT_FALSE(screen.loaded(*this));
  // Exactly two lines in the screen's place: a non-empty message about what went wrong, then the
  // retry text.
  const auto lines = retryTexts();
  ASSERT_EQ(lines.size(), 2u) << "no retry in the screen's place";
  EXPECT_FALSE(lines[0].empty()) << "what went wrong";
  EXPECT_EQ(lines[1], QVLoadFailure::kRetryText);

  // The message goes as the user reads the screen; the server is back.
  runFor(6);
  settle();
  heal();
  // Counts requests before the tap, so exactly one more request proves the retry itself reloaded
  // the route.
  const auto asked = proxy.count("GET", screen.path);
  ASSERT_TRUE(headless->tapText(QVLoadFailure::kRetryText));
  runFor(0.5);
  settle();
  EXPECT_EQ(proxy.count("GET", screen.path), asked + 1);
  EXPECT_TRUE(screen.loaded(*this));
  // After a good retry the failure lines are gone from the screen.
  EXPECT_TRUE(retryTexts().empty());
}

// Runs one test per entry from cases(), named by caseName.
INSTANTIATE_TEST_SUITE_P(Screens, FirstLoadFailedLoadTest, ::testing::ValuesIn(cases()), caseName);

}  // namespace firstload
