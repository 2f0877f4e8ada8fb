#pragma once
// A host for the questionnaire and the diet plan: a signed-in user ("tokD") and the fixture server
// standing in for the app's server, the image host and the diet-content partner.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "Core/QVAccount.h"
#include "ScreenTestHost.h"
#include "net/Config.h"
#include "ui/NavigationController.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

class DietTest : public ScreenTestHost {
 protected:
  static constexpr const char* kQuestionnaire = "/rest/3.0/solutions/questionnaire/1000/";
  static constexpr const char* kUserInfo = "/rest/3.0/user/info/index/";

  void prepare() override {
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    net::setPartnerAddress(server.baseUrl());
    QVAccount::accountWithDict({{"token", "tokD"}, {"user_id", 9}, {"user_name", "小食"}})->save();
  }

  static nlohmann::json envelope(nlohmann::json result, int status = 0, const std::string& msg = "成功") {
    return {{"status", status}, {"msg", msg}, {"result", std::move(result)}};
  }

  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud && ui::ProgressHUD::isVisible() ? hud->status() : "";
  }
};
