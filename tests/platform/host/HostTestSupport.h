/*
 * Shared support for the host tests. TempDir gives each test a scratch folder, slurp reads a whole
 * file, and HostTest builds the screen drawn above with a Headless host on it. CodeCatcher records
 * camera metadata reports. HostTest's SetUp makes the window key and visible before it creates the
 * host, and the screen's callbacks write to the counters and panEnd that the tests then check.
 */
#pragma once
// A small screen for the host tests, on a manual clock:
//
//   Window (0,0,375,667)
//     View #root (0,0,375,667)
//       Label #title (20,40,200,30) "你好"
//       Button #loginBtn (20,100,120,40) "登录"        counts taps in loginTaps
//       Button #registerBtn (200,100,120,40) "注册"    hidden
//       TextField #phone (20,160,300,40)               return counted in returns, ends editing
//       View #strip (0,300,375,100), clips
//         Label (10,10,100,20) "看得见"
//         Label (0,150,100,20) "藏起来"                 outside the strip: not visible
//       View #pad (0,500,375,100)                       a pan recogniser records its end
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "host/Headless.h"
#include "host/Overlays.h"
#include "services/Camera.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Label.h"
#include "ui/TextField.h"

// A fresh folder under the system's temporary directory, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // Two random_device draws make up the name, and create_directories does not fail if the folder
    // already exists.
    path_ = std::filesystem::temp_directory_path() / ("bexo-host-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  // Joins a name onto the folder, so dir / "out.txt" names a file inside it.
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A whole file's bytes ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class HostTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_shared<ui::Window>();
    window->setBackgroundColor(ui::Color::white());
    auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 667});
    root->setIdentifier("root");
    window->addSubview(root);

    auto title = std::make_shared<ui::Label>(ui::Rect{20, 40, 200, 30});
    title->setText("你好");
    title->setIdentifier("title");
    root->addSubview(title);

    login = std::make_shared<ui::Button>(ui::Rect{20, 100, 120, 40});
    login->setTitle("登录");
    login->setIdentifier("loginBtn");
    // Counts every TouchUpInside, which is what a completed tap delivers.
    login->addAction([this](ui::Control&) { ++loginTaps; }, ui::ControlEvents::TouchUpInside);
    root->addSubview(login);

    reg = std::make_shared<ui::Button>(ui::Rect{200, 100, 120, 40});
    reg->setTitle("注册");
    reg->setIdentifier("registerBtn");
    reg->setHidden(true);
    root->addSubview(reg);

    phone = std::make_shared<ui::TextField>(ui::Rect{20, 160, 300, 40});
    phone->setIdentifier("phone");
    phone->addAction(
        [this](ui::Control&) {
          ++returns;
          // Return ends editing, so the field stops being first responder.
          phone->resignFirstResponder();
        },
        ui::ControlEvents::EditingDidEndOnExit);
    root->addSubview(phone);

    auto strip = std::make_shared<ui::View>(ui::Rect{0, 300, 375, 100});
    strip->setIdentifier("strip");
    // Clipping puts the label at y 150 outside the 100-high strip, so taps and dumps treat it as
    // not visible.
    strip->setClipsToBounds(true);
    auto seen = std::make_shared<ui::Label>(ui::Rect{10, 10, 100, 20});
    seen->setText("看得见");
    strip->addSubview(seen);
    auto hidden = std::make_shared<ui::Label>(ui::Rect{0, 150, 100, 20});
    hidden->setText("藏起来");
    strip->addSubview(hidden);
    root->addSubview(strip);

    pad = std::make_shared<ui::View>(ui::Rect{0, 500, 375, 100});
    pad->setIdentifier("pad");
    // Only the Ended state is recorded: the translation of the whole drag, plus a count of ends.
    auto pan = std::make_shared<ui::PanGestureRecognizer>([this](ui::GestureRecognizer& g) {
      if (g.state() == ui::GestureState::Ended)
        panEnd = static_cast<ui::PanGestureRecognizer&>(g).translationInView(nullptr), ++panEnds;
    });
    pad->addGestureRecognizer(pan);
    root->addSubview(pad);

    // The window is already key when the host is made, so the host works on it instead of making
    // its own.
    window->makeKeyAndVisible();
    headless = std::make_unique<host::Headless>();
  }

  void TearDown() override {
    // Torn down in the reverse of SetUp's order: the host first, then the base fixture.
    headless.reset();
    UiTest::TearDown();
  }

  std::shared_ptr<ui::Button> login;
  std::shared_ptr<ui::Button> reg;
  std::shared_ptr<ui::TextField> phone;
  std::shared_ptr<ui::View> pad;
  std::unique_ptr<host::Headless> headless;
  int loginTaps = 0;
  int returns = 0;
  int panEnds = 0;
  ui::Point panEnd;
};

// Collects what a camera session reports.
struct CodeCatcher : svc::camera::MetadataOutputDelegate {
  // One entry per report, each holding the objects as delivered, in arrival order.
  std::vector<std::vector<svc::camera::MetadataObject>> reports;
  void didOutputMetadataObjects(svc::camera::MetadataOutput&,
                                const std::vector<svc::camera::MetadataObject>& o) override {
    reports.push_back(o);
  }
};
