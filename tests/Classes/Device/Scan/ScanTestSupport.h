#pragma once
// A host for the scanner and the scan web page: a signed-in account, a fixture server in the app
// server's place whose pages answer with a title of their own path, the discovery tab at the root
// of the stack (it opens the scanner), and pictures of codes held to the stand-in camera.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Core/QVAccount.h"
#include "Discovery/QVNewDiscoveryController.h"
#include "ScreenTestHost.h"
#include "net/Config.h"
#include "services/Camera.h"
#include "services/CodeImages.h"

class ScanScreenTest : public ScreenTestHost {
 protected:
  static constexpr const char* kToken = "tokS";

  void prepare() override {
    ::unsetenv("BEXO_CAMERA");
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    QVAccount::accountWithDict({{"token", kToken}, {"user_id", 7}})->save();
    const nlohmann::json empty = {{"status", 0},
                                  {"msg", ""},
                                  {"result",
                                   {{"infos", nlohmann::json::array()},
                                    {"questionnaires", nlohmann::json::array()},
                                    {"healths", nlohmann::json::array()},
                                    {"banners", nlohmann::json::array()}}}};
    server.on("GET", "/rest/3.0/found/", empty);
    server.on("GET", "/rest/3.0/user/info/index/", nlohmann::json{{"status", 0}, {"msg", ""}, {"result", {}}});
    for (const char* p : {"/page/scan", "/page/扫码", "/rest/3.0/device/aio/1001/scan/", "/rest/3.0/bp/37/scan/"})
      server.on("GET", p, [p = std::string(p)](const FixtureServer::Request&) {
        FixtureServer::Reply page;
        page.contentType = "text/html; charset=utf-8";
        page.body = "<html><head><title>page " + p + "</title></head><body>scan</body></html>";
        return page;
      });
  }

  void TearDown() override {
    tab.reset();
    ScreenTestHost::TearDown();
    ::unsetenv("BEXO_CAMERA");
  }

  // Presenting and dismissing are animated on the clock.
  void settle() {
    ScreenTestHost::settle();
    runFor(1);
    ScreenTestHost::settle();
  }

  // The discovery tab at the root of the stack, its scanner presented.
  void openScanner() {
    tab = std::make_shared<QVNewDiscoveryController>();
    nav->setViewControllers({tab}, false);
    settle();
    tab->scanQRClick();
    settle();
  }

  // The screen presented last over the stack, if any.
  std::shared_ptr<ui::ViewController> presented() const {
    std::shared_ptr<ui::ViewController> last;
    for (auto vc = nav->presentedViewController(); vc; vc = vc->presentedViewController()) last = vc;
    return last;
  }

  // Holds a picture (PNG bytes) to the camera and lets its report and what follows run.
  bool holdPicture(const std::string& png) {
    const auto file = home.path() / ("held" + std::to_string(held_++) + ".png");
    std::ofstream(file, std::ios::binary) << png;
    const bool ok = svc::camera::hold(file);
    settle();
    return ok;
  }
  bool holdQR(const std::string& text) { return holdPicture(svc::camera::qrCodePng(text)); }

  std::shared_ptr<QVNewDiscoveryController> tab;

 private:
  int held_ = 0;
};
