#pragma once
// The host of the profile pages' tests: a signed-in account (id 7), the fixture server in the
// app server's, image host's and image storage's place, the device zone pinned to Shanghai,
// photos the pickers offer, and readers for what the pages left behind.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Core/QVAccount.h"
#include "Mine/Profile/QVAvatarFile.h"
#include "Mine/Profile/QVPersonalInfoController.h"
#include "ScreenTestHost.h"
#include "foundation/Date.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "services/ImagePicker.h"
#include "services/Photos.h"
#include "services/Upload.h"
#include "ui/Image.h"
#include "ui/TableView.h"
#include "widgets/ProgressHUD.h"

class ProfileTestHost : public ScreenTestHost {
 protected:
  static constexpr const char* kUpload = "/upload/flhzyi";
  static constexpr const char* kZone = "Asia/Shanghai";

  void prepare() override {
    if (const char* tz = std::getenv("TZ")) zone_ = tz;
    ::setenv("TZ", kZone, 1);
    fnd::resetDeviceTimeZone();
    // 2016-06-01 10:00 in Shanghai.
    clock->set(*fnd::makeDate(2016, 6, 1, 10, 0, 0, kZone));
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    svc::UploadConfig::reset();
    signIn("小明");
    server.on("POST", kUpload, [](const FixtureServer::Request&) {
      const nlohmann::json reply = {{"message", "ok"}, {"url", "/u/a1/7/m/201606/p.png"}};
      return FixtureServer::Reply{200, "application/json", reply.dump()};
    });
  }
  void TearDown() override {
    ui::ProgressHUD::dismiss();
    svc::Photos::reset();
    ScreenTestHost::TearDown();
    if (zone_)
      ::setenv("TZ", zone_->c_str(), 1);
    else
      ::unsetenv("TZ");
    fnd::resetDeviceTimeZone();
  }

  static void signIn(const std::string& name, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json fields = {{"token", "tokA"}, {"user_id", 7}, {"user_name", name}};
    fields.update(extra);
    QVAccount::accountWithDict(fields)->save();
  }

  static nlohmann::json ok() { return {{"status", 0}, {"msg", ""}, {"result", nlohmann::json::object()}}; }
  static nlohmann::json refusal(const std::string& msg) {
    return {{"status", 400002}, {"msg", msg}, {"result", nlohmann::json::object()}};
  }

  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->status() : "";
  }
  void settleScreens() {
    runFor(1);
    headless->settle();
  }

  // A 640 × 480 photo, blue with a green band down its left 80 pixels (the part that the
  // centred square leaves out), offered to the pickers.
  std::filesystem::path offerPhoto() {
    auto image = ui::Image::render({640, 480}, 1, [](gfx::Painter& p) {
      p.fillRect({0, 0, 640, 480}, ui::Color::blue());
      p.fillRect({0, 0, 80, 480}, ui::Color::green());
    });
    const auto file = home.path() / "photo.png";
    image->bitmap()->writePNG(file);
    svc::Photos::offer(file);
    return file;
  }

  // The album's first photo picked for the avatar on `page`: the upload, then the portrait save
  // it starts.
  void pickAvatarPhoto(QVPersonalInfoController& page) {
    offerPhoto();
    page.didSelectRowAtIndexPath(page.tableView().get(), ui::IndexPath::forRow(0, 0));
    headless->settle();
    ASSERT_TRUE(headless->tapText("手机相册选择"));
    settleScreens();
    ASSERT_TRUE(headless->tapIdentifier("photoCell0"));
    settleScreens();
    settleNetwork();
    settleNetwork();
  }

  // The avatar file's picture, or null.
  static std::shared_ptr<gfx::Bitmap> avatarBitmap() {
    if (!QVAvatarFile::exists()) return nullptr;
    auto image = ui::Image::fromFile(QVAvatarFile::avatarPath());
    return image ? image->bitmap() : nullptr;
  }

  std::shared_ptr<svc::ImagePickerController> picker() {
    auto shown = nav->presentedViewController();
    if (!shown && top()) shown = top()->presentedViewController();
    return std::dynamic_pointer_cast<svc::ImagePickerController>(shown);
  }

 private:
  std::optional<std::string> zone_;
};
