#pragma once
// A host screen for the check-in panels, playing the common task page's part without its own
// requests: a signed-in account, a fixture server in the app server's place, a 375 × 667 key
// window with a navigation stack, and a bottom area the panel is built into through the page's
// own feed (factory, then the setters in the page's order) from fixture day data. The device's
// calendar is pinned to Asia/Shanghai; the manual clock starts at the local time asked for.
//
//   class MyPanelTest : public PanelHostTest {};
//   clock->set(local(2026, 3, 5, 22, 30));
//   auto panel = openPanel<QVMendStayUpView>(task(1006, "2300"), {{"20260305", day("0", 0)}}, 7);
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVAccount.h"
#include "FixtureServer.h"
#include "ReplySettle.h"
#include "ScreenTestHost.h"
#include "Task/Home/QVDataSourceModel.h"
#include "Task/Home/QVQueryTaskData.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/Pages/QVCheckInPanelFeed.h"
#include "foundation/Date.h"
#include "foundation/Mapper.h"
#include "net/Config.h"
#include "ui/CollectionView.h"
#include "ui/FlowLayout.h"
#include "widgets/ProgressHUD.h"
#include "Replies.h"

class PanelHostTest : public ScreenTestHost {
 protected:
  static constexpr const char* kZone = "Asia/Shanghai";
  static constexpr const char* kCheckIn = "/rest/3.0/task/bool/data/";

  // A wall-clock time of the pinned zone.
  static double local(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    return *fnd::makeDate(year, month, day, hour, minute, second, kZone);
  }

  PanelHostTest() : ScreenTestHost(local(2026, 3, 5, 10, 0)) {}

  void prepare() override {
    if (const char* tz = std::getenv("TZ")) zone_ = tz;
    ::setenv("TZ", kZone, 1);
    fnd::resetDeviceTimeZone();
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    QVAccount::accountWithDict({{"token", "tokP"}, {"user_id", 7}, {"user_name", "小明"},
                                {"register_time", "20250101093000"}})
        ->save();
  }

  void SetUp() override {
    ScreenTestHost::SetUp();
    bottomView = std::make_shared<ui::View>(ui::Rect{0, 667 - kBottomHeight, 375, kBottomHeight});
    root->view()->addSubview(bottomView);
  }

  void TearDown() override {
    built = {};
    bottomView.reset();
    ScreenTestHost::TearDown();
    if (zone_)
      ::setenv("TZ", zone_->c_str(), 1);
    else
      ::unsetenv("TZ");
    fnd::resetDeviceTimeZone();
  }

  static nlohmann::json ok(const nlohmann::json& result = nlohmann::json::object()) { return replies::ok(result); }
  static nlohmann::json refusal(const std::string& msg, int status = 450201) {
    return {{"status", status}, {"msg", msg}, {"result", nlohmann::json::object()}};
  }
  // A day record as the day-data reply gives it.
  static nlohmann::json day(const std::string& a, const nlohmann::json& dv) { return {{"a", a}, {"dv", dv}}; }

  static QVTaskUserModel task(int targetType, const std::string& targetValue, int taskID = 1000,
                              const std::string& name = "任务") {
    return fnd::map<QVTaskUserModel>({{"task_id", taskID},
                                      {"target_id", taskID * 10 + 1},
                                      {"target_type_id", targetType},
                                      {"target_value", targetValue},
                                      {"target_desc", "每天23:00前睡"},
                                      {"task_name", name},
                                      {"circle_id", 42},
                                      {"target_days", 5}});
  }

  // Builds the panel of `model`'s type the way the common page does, with `sumDays` history
  // dates up to today and the given day records, lays it out, and returns it.
  template <class Panel>
  std::shared_ptr<Panel> openPanel(const QVTaskUserModel& model, const nlohmann::json& days, int sumDays,
                                   std::optional<std::vector<QVDataSourceModel>> bound = std::nullopt) {
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>(bottomView->subviews())) view->removeFromSuperview();
    dates = QVCheckInPanelFeed::historyDates(sumDays, fnd::now());
    values.clear();
    QVCheckInPanelFeed::fillDayValues(values, dates, days, sumDays);
    today.reset();
    if (!dates.empty())
      if (const fnd::Json* record = fnd::member(days, dates.front())) today = fnd::map<QVQueryTaskData>(*record);
    auto layout = std::make_shared<ui::FlowLayout>();
    hostStrip = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, 375, 90}, layout);
    built = QVCheckInPanelFeed::build({model, days, today, values, dates, hostStrip, bound}, *bottomView);
    headless->settle();
    return std::dynamic_pointer_cast<Panel>(built.panel);
  }

  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->status() : "";
  }
  // Runs until nothing is in flight and the blocks of the last replies have run.
  static void settleNetwork() { settleReplies(); }
  // Lets a shown message go away.
  void clearMessage() {
    runFor(6);
    headless->settle();
  }
  // The requests that reached `path`.
  std::vector<FixtureServer::Request> requestsTo(const std::string& path) const {
    std::vector<FixtureServer::Request> found;
    for (const auto& r : server.requests())
      if (r.path == path) found.push_back(r);
    return found;
  }

  static constexpr double kBottomHeight = 380;

  std::shared_ptr<ui::View> bottomView;
  std::shared_ptr<ui::CollectionView> hostStrip;
  QVHistoryDates dates;
  QVDayValueMap values;
  std::optional<QVQueryTaskData> today;
  QVCheckInPanelFeed::Built built;

 private:
  std::optional<std::string> zone_;
};
