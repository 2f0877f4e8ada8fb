#pragma once
// What the circle screens' test hosts share: user 7 ("小明") signed in with the host's own token and
// the fixture server in the app server's and the image host's place. Each host adds the routes and
// helpers of its screens.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <utility>

#include "CircleWorld.h"
#include "Core/QVAccount.h"
#include "ScreenTestHost.h"
#include "net/Config.h"
#include "widgets/ProgressHUD.h"

namespace cw = circle_world;

class CircleScreenTest : public ScreenTestHost {
 protected:
  // `account` adds to (or replaces) the signed-in account's fields.
  explicit CircleScreenTest(std::string token, nlohmann::json account = nlohmann::json::object())
      : token_(std::move(token)), account_(std::move(account)) {}

  void prepare() override {
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    signIn(cw::kMyName);
  }

  void signIn(const std::string& name) const {
    nlohmann::json account = {{"token", token_}, {"user_id", cw::kMyUserId}, {"user_name", name}};
    account.update(account_);
    QVAccount::accountWithDict(account)->save();
  }

  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->status() : "";
  }
  static bool hudIsError() {
    auto hud = ui::ProgressHUD::current();
    return hud && hud->style() == ui::ProgressHUDStyle::Error && hud->maskType() == ui::ProgressHUDMaskType::Dark;
  }

 private:
  std::string token_;
  nlohmann::json account_;
};
