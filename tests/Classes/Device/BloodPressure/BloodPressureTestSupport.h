#pragma once
// A host for the blood-pressure page: a signed-in account, the fixture server in the app server's
// place answering the history and the upload like the real one (the history holds what was
// uploaded), the simulated Bluetooth back to its start, and the page pushed on a navigation stack.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/QVAccount.h"
#include "Device/BloodPressureCell.h"
#include "Device/BloodPressureController.h"
#include "Device/HeartChangeCell.h"
#include "Device/MeasuringProcessCell.h"
#include "Device/Mhealth37.h"
#include "Device/TopView.h"
#include "ScreenTestHost.h"
#include "ViewLookup.h"
#include "foundation/NotificationCenter.h"
#include "net/Config.h"
#include "services/Bluetooth.h"
#include "widgets/ProgressHUD.h"

namespace bp_world {

using json = nlohmann::json;

inline constexpr const char* kToken = "tokBP";

// A record of the history's lists; `dt` as the server sends it (a number).
inline json record(long long dt, json hv, json lv, json hr) {
  json r = {{"dt", dt}};
  if (!hv.is_null()) r["hv"] = std::move(hv);
  if (!lv.is_null()) r["lv"] = std::move(lv);
  if (!hr.is_null()) r["hr"] = std::move(hr);
  return r;
}

}  // namespace bp_world

class BloodPressureTest : public ScreenTestHost {
 protected:
  using json = nlohmann::json;

  void prepare() override {
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    QVAccount::accountWithDict({{"token", bp_world::kToken}, {"user_id", 7}, {"user_name", "小明"}})->save();
    svc::ble::sim::reset();
    // The history answers with the newest upload (none yet: 120/80/70) and one older record.
    server.on("GET", BloodPressureController::kHistoryPath, [this](const FixtureServer::Request&) {
      std::lock_guard<std::mutex> lock(mutex_);
      json bps = json::array({bp_world::record(201612010805LL, 120, 80, nullptr)});
      json hrs = json::array({bp_world::record(201612010805LL, nullptr, nullptr, 70)});
      json latest = {{"hv", 120}, {"lv", 80}, {"hr", 70}};
      for (const auto& u : uploads_) {
        bps.push_back(bp_world::record(201612011230LL, u[0], u[1], nullptr));
        hrs.push_back(bp_world::record(201612011230LL, nullptr, nullptr, u[2]));
        latest = {{"hv", u[0]}, {"lv", u[1]}, {"hr", u[2]}};
      }
      json result = latest;
      result["bps"] = bps;
      result["hrs"] = hrs;
      return FixtureServer::Reply{200, "application/json",
                                  json{{"status", 0}, {"msg", ""}, {"type", false}, {"result", result}}.dump()};
    });
    server.on("POST", BloodPressureController::kUploadPath, [this](const FixtureServer::Request& r) {
      std::lock_guard<std::mutex> lock(mutex_);
      uploads_.push_back({std::stoi(r.param("hv")), std::stoi(r.param("lv")), std::stoi(r.param("hr"))});
      return FixtureServer::Reply{200, "application/json", json{{"status", 0}, {"msg", ""}}.dump()};
    });
  }

  void TearDown() override {
    page.reset();
    ScreenTestHost::TearDown();
    svc::ble::sim::reset();
    ui::ProgressHUD::dismiss();
  }

  // Pushes a new page and lets the first history reply and the manager's first state arrive.
  void open() {
    page = std::make_shared<BloodPressureController>();
    nav->pushViewController(page, false);
    settle();
    runFor(0.2);
  }

  void tap(const std::string& identifier) {
    headless->settle();
    auto outcome = headless->tapIdentifier(identifier);
    ASSERT_TRUE(outcome) << outcome.why;
  }

  ui::TableView* table() { return viewNamed<ui::TableView>(*page, "tableview"); }
  // The meter's driver, a view of the page's while the page is on screen.
  Mhealth37* driver() {
    for (const auto& v : page->view()->subviews())
      if (auto* d = dynamic_cast<Mhealth37*>(v.get())) return d;
    return nullptr;
  }
  // The tip bar and its text, on the key window.
  ui::View* tipBar() const { return viewNamed(*window, "tipView"); }
  ui::Label* tipLabel() const { return viewNamed<ui::Label>(*window, "label"); }

  std::shared_ptr<MeasuringProcessCell> measuringCell() {
    return std::dynamic_pointer_cast<MeasuringProcessCell>(table()->cellForRowAtIndexPath({0, 0}));
  }
  std::shared_ptr<BloodPressureCell> barCell() {
    return std::dynamic_pointer_cast<BloodPressureCell>(table()->cellForRowAtIndexPath({1, 0}));
  }
  std::shared_ptr<HeartChangeCell> pulseCell() {
    return std::dynamic_pointer_cast<HeartChangeCell>(table()->cellForRowAtIndexPath({2, 0}));
  }
  // The measuring cell's (high, low, heart rate) texts.
  std::vector<std::string> shownReading() {
    auto cell = measuringCell();
    if (!cell) return {};
    return {cell->highLabel.lock()->text(), cell->lowLabel.lock()->text(), cell->heartRateLabel.lock()->text()};
  }
  bool tipBarInWindow() const {
    auto* bar = tipBar();
    return bar && bar->superview() == window.get();
  }
  static std::string hudError() {
    auto hud = ui::ProgressHUD::current();
    return hud && ui::ProgressHUD::isVisible() && hud->style() == ui::ProgressHUDStyle::Error ? hud->status() : "";
  }
  std::size_t historyCount() const { return server.count("GET", BloodPressureController::kHistoryPath); }
  std::size_t uploadCount() const { return server.count("POST", BloodPressureController::kUploadPath); }

  std::shared_ptr<BloodPressureController> page;

 private:
  std::mutex mutex_;
  std::vector<std::vector<int>> uploads_;
};
