/*
 * Builds the host's overlays: a timed banner, a share sheet, a timed share-result message, a
 * demo-push menu and a device menu. Each is a separate ui::Window at a level above the app's,
 * tracked through a weak_ptr slot in one function-static OverlayState. Showing an overlay first
 * dismisses the earlier one of its kind, and each is-showing query only checks whether its slot
 * still points at a live window. The share sheet keeps its caller's finish callback in that state
 * until a button, a replacement sheet or resetOverlays calls finishSheet, which hands it out at
 * most once. Timers close the banner and the share result, and resetOverlays, registered as a
 * host-layer process reset, takes everything down.
 */
#include "host/Overlays.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "host/LaunchImage.h"
#include "host/StatusBar.h"
#include "services/Bluetooth.h"
#include "services/Camera.h"
#include "services/Share.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Label.h"
#include "ui/Window.h"

namespace host {

namespace {

using ui::Color;
using ui::Rect;

// The banner level is ten above the sheet level, and the menus use kLevelSheet + 1, so a banner
// raised by a device-menu action appears above every other overlay here.
constexpr double kLevelBanner = ui::WindowLevelAlert + 30;
constexpr double kLevelSheet = ui::WindowLevelAlert + 20;
const Color kOverlayAccent = Color::hex(0x7c59c4);

// One slot per overlay kind. Windows are held weakly, so this state does not keep a closed window
// alive, while timers are held strongly so they can be invalidated. pushesSet tells an explicitly
// set empty push list apart from no list at all.
struct OverlayState {
  std::weak_ptr<ui::Window> banner;
  std::shared_ptr<fnd::Timer> bannerTimer;
  std::weak_ptr<ui::Window> sheet;
  std::function<void(int)> sheetFinish;
  std::weak_ptr<ui::Window> shareResult;
  std::shared_ptr<fnd::Timer> shareResultTimer;
  std::weak_ptr<ui::Window> menu;
  std::weak_ptr<ui::Window> deviceMenu;
  std::vector<DemoPush> pushes;
  bool pushesSet = false;
};

// Function-local static, built on first use and shared by every overlay call on the main thread.
OverlayState& overlayState() {
  static OverlayState s;
  return s;
}

// The clear background lets the app show through wherever the overlay's own subviews do not draw.
std::shared_ptr<ui::Window> overlayWindow(const Rect& frame, double level) {
  auto w = std::make_shared<ui::Window>(frame);
  w->setWindowLevel(level);
  w->setBackgroundColor(Color::clear());
  return w;
}

std::shared_ptr<ui::Label> label(const Rect& frame, std::string_view text, const ui::Font& font, const Color& color) {
  auto l = std::make_shared<ui::Label>(frame);
  l->setText(text);
  l->setFont(font);
  l->setTextColor(color);
  return l;
}

// The 16-point system title font is a default that callers may replace afterwards, as the device
// menu does with 14 points.
std::shared_ptr<ui::Button> button(const Rect& frame, std::string_view title, const Color& bg, const Color& fg) {
  auto b = std::make_shared<ui::Button>(frame);
  b->setTitle(title);
  b->setTitleColor(fg);
  b->setBackgroundColor(bg);
  b->setCornerRadius(6);
  b->titleLabel()->setFont(ui::Font::system(16));
  return b;
}

// The window is hidden before the weak reference is dropped, so the slot is empty afterwards even
// if something else still holds the window; an empty or expired slot is just reset.
void closeWindow(std::weak_ptr<ui::Window>& slot) {
  if (auto w = slot.lock()) w->setHidden(true);
  slot.reset();
}

// Maps four known platform ids to display names; any other id is shown exactly as given.
std::string platformName(const std::string& platform) {
  if (platform == "wxsession") return "微信好友";
  if (platform == "wxtimeline") return "微信朋友圈";
  if (platform == "qq") return "QQ";
  if (platform == "qzone") return "QQ空间";
  return platform;
}

// The callback is moved out and the slot explicitly nulled, since a moved-from std::function is
// not guaranteed empty. A second call, such as a double tap or a reset, therefore finds nothing to
// run, and a callback that presents a new sheet installs its own callback undisturbed.
void finishSheet(int code) {
  auto finish = std::move(overlayState().sheetFinish);
  overlayState().sheetFinish = nullptr;
  closeWindow(overlayState().sheet);
  if (finish) finish(code);
}

}  // namespace

// ---- banner ----

void showBanner(std::string_view text, double seconds) {
  // Replaces any banner already up and cancels its timer, so that the old timer cannot later close
  // this banner.
  dismissBanner();
  double w = ui::Application::screenSize().width;
  // The card is inset 8 points on each side and 24 from the top; on a 375-point-wide screen it is
  // 359 wide.
  auto win = overlayWindow({8, 24, w - 16, 68}, kLevelBanner);
  auto card = std::make_shared<ui::View>(Rect{0, 0, w - 16, 68});
  card->setBackgroundColor(Color::rgb255(40, 40, 46, 0.94f));
  card->setCornerRadius(12);
  card->setIdentifier("hostBanner");
  win->addSubview(card);
  auto icon = std::make_shared<ui::View>(Rect{12, 12, 20, 20});
  icon->setBackgroundColor(kOverlayAccent);
  icon->setCornerRadius(5);
  card->addSubview(icon);
  card->addSubview(label({40, 10, w - 72, 24}, "Bexo", ui::Font::boldSystem(13), Color::white(0.85f)));
  auto body = label({12, 34, w - 40, 28}, text, ui::Font::system(14), Color::white());
  body->setNumberOfLines(1);
  card->addSubview(body);
  // A tap dismisses the banner early, and dismissBanner invalidates the timer so it never fires
  // against a later banner.
  auto tap = std::make_shared<ui::TapGestureRecognizer>([](ui::GestureRecognizer&) { dismissBanner(); });
  card->addGestureRecognizer(tap);
  win->setHidden(false);
  overlayState().banner = win;
  // A non-repeating timer scheduled in the common run-loop mode, calling dismissBanner after
  // `seconds`.
  overlayState().bannerTimer = fnd::Timer::scheduled(
      seconds, false, [](fnd::Timer&) { dismissBanner(); }, fnd::RunLoopMode::Common);
}

void dismissBanner() {
  // Comma operator: invalidate and reset both run only when a timer exists. Without invalidate,
  // the timer could still fire and close whatever banner is up by then.
  if (overlayState().bannerTimer) overlayState().bannerTimer->invalidate(), overlayState().bannerTimer.reset();
  closeWindow(overlayState().banner);
}

// closeWindow resets the slot, so a dismissed banner reads false at once and not only when the
// window is destroyed.
bool isBannerShowing() { return !overlayState().banner.expired(); }

// ---- share sheet ----

void presentShareSheet(const svc::ShareRequest& request, std::function<void(int code)> finish) {
  // A new sheet replaces an open one by first ending it as Cancelled, so the earlier caller always
  // gets an answer.
  if (isShareSheetShowing()) finishSheet(svc::ShareCode::Cancelled);
  ui::Size screen = ui::Application::screenSize();
  auto win = overlayWindow(ui::Application::screenBounds(), kLevelSheet);
  auto dim = std::make_shared<ui::View>(ui::Application::screenBounds());
  dim->setBackgroundColor(Color::black().withAlpha(0.4f));
  win->addSubview(dim);
  // The panel is a 230-point strip pinned to the bottom edge, laid over a full-screen view dimmed
  // with 40% black.
  double h = 230;
  auto panel = std::make_shared<ui::View>(Rect{0, screen.height - h, screen.width, h});
  panel->setBackgroundColor(Color::white());
  panel->setIdentifier("hostShareSheet");
  win->addSubview(panel);
  // Sign-in requests get a sign-in title, a fixed permissions text and an agree button; every
  // other kind shows the share content.
  bool signIn = request.kind == svc::ShareRequest::Kind::SignIn;
  std::string title = (signIn ? "使用" + platformName(request.platform) + "登录"
                              : "分享到" + platformName(request.platform));
  auto titleLabel = label({16, 16, screen.width - 32, 24}, title, ui::Font::boldSystem(17), Color::hex(0x333333));
  titleLabel->setTextAlignment(ui::TextAlignment::Center);
  panel->addSubview(titleLabel);
  std::string detail;
  if (signIn) {
    detail = "Bexo 申请获得你的公开信息（昵称、头像）";
  } else {
    detail = request.content.title;
    // Title, text, url and an image marker are joined with newlines, skipping empty parts and
    // never starting with a newline: empty title, text "a" and url "b" give "a\nb".
    if (!request.content.text.empty()) detail += (detail.empty() ? "" : "\n") + request.content.text;
    if (!request.content.url.empty()) detail += (detail.empty() ? "" : "\n") + request.content.url;
    if (!request.content.image.empty()) detail += (detail.empty() ? "" : "\n") + std::string("[图片]");
  }
  auto detailLabel = label({16, 48, screen.width - 32, 84}, detail, ui::Font::system(14), Color::hex(0x666666));
  detailLabel->setNumberOfLines(4);
  detailLabel->setTextAlignment(ui::TextAlignment::Center);
  panel->addSubview(detailLabel);
  // Two buttons with 16-point margins and a 16-point gap. On a 375-point screen bw is 163.5 and
  // the confirm button starts at 195.5.
  double bw = (screen.width - 48) / 2;
  auto cancel = button({16, 150, bw, 44}, "取消", Color::hex(0xeeeeee), Color::hex(0x333333));
  cancel->addAction([](ui::Control&) { finishSheet(svc::ShareCode::Cancelled); }, ui::ControlEvents::TouchUpInside);
  panel->addSubview(cancel);
  auto confirm = button({32 + bw, 150, bw, 44}, signIn ? "同意" : "分享", kOverlayAccent, Color::white());
  confirm->addAction([](ui::Control&) { finishSheet(svc::ShareCode::Success); }, ui::ControlEvents::TouchUpInside);
  panel->addSubview(confirm);
  // The callback is stored only after any earlier sheet has been finished above, so that earlier
  // finish cannot run the new caller's callback.
  overlayState().sheetFinish = std::move(finish);
  win->setHidden(false);
  overlayState().sheet = win;
}

bool isShareSheetShowing() { return !overlayState().sheet.expired(); }

// ---- share result ----

std::string shareResultText(const svc::ShareRecord& record) {
  // Any code other than the four named ones falls through to the generic failure text.
  // NotInstalled picks one of two messages by whether the platform is qq or qzone.
  switch (record.code) {
    case svc::ShareCode::Success:
      return "已分享到" + platformName(record.platform);
    case svc::ShareCode::Cancelled:
      return "已取消分享";
    case svc::ShareCode::NotInstalled:
      return record.platform == "qq" || record.platform == "qzone" ? "未安装QQ" : "未安装微信";
    case svc::ShareCode::BadRequest:
      return "无法分享到" + platformName(record.platform);
    default:
      return "分享失败";
  }
}

namespace {
// Mirrors dismissBanner for the share result's own slot and timer; it is called by
// showShareResult, by its timer and by resetOverlays.
void dismissShareResult() {
  if (overlayState().shareResultTimer)
    overlayState().shareResultTimer->invalidate(), overlayState().shareResultTimer.reset();
  closeWindow(overlayState().shareResult);
}
}  // namespace

void showShareResult(const svc::ShareRecord& record) {
  dismissShareResult();
  ui::Size screen = ui::Application::screenSize();
  auto font = ui::Font::system(15);
  std::string text = shareResultText(record);
  // The width fits the text plus 20 points on each side, capped at the screen width less 40. A
  // 100-point-wide text gives 140; on a 375-point screen the cap is 335.
  double w = std::min(screen.width - 40, ui::textSize(text, font).width + 40), h = 40;
  // Centered horizontally, 140 points above the bottom edge, at banner level.
  auto win = overlayWindow({(screen.width - w) / 2, screen.height - 140, w, h}, kLevelBanner);
  // A message, not a control: taps reach the screen below.
  win->setUserInteractionEnabled(false);
  auto card = label({0, 0, w, h}, text, font, Color::white());
  card->setTextAlignment(ui::TextAlignment::Center);
  card->setBackgroundColor(Color::black().withAlpha(0.75f));
  card->setCornerRadius(8);
  card->setIdentifier("hostShareResult");
  win->addSubview(card);
  win->setHidden(false);
  overlayState().shareResult = win;
  // This timer is separate from the banner's, so a banner and a share result can be up together
  // and time out independently.
  overlayState().shareResultTimer = fnd::Timer::scheduled(
      kShareResultSeconds, false, [](fnd::Timer&) { dismissShareResult(); }, fnd::RunLoopMode::Common);
}

bool isShareResultShowing() { return !overlayState().shareResult.expired(); }

// The result observer is installed in both hosts, but the sheet presenter only when withSheet is
// set. Without it, the share layer never reaches presentShareSheet.
void connectShareLayer(bool withSheet) {
  if (withSheet)
    svc::Share::setSheetPresenter([](const svc::ShareRequest& request, std::function<void(int)> finish) {
      presentShareSheet(request, std::move(finish));
    });
  svc::Share::setResultObserver([](const svc::ShareRecord& record) { showShareResult(record); });
}

// Passing nullptr to both hooks unhooks the overlays. run calls this after resetOverlays, so a
// pending sheet is cancelled before its presenter goes.
void disconnectShareLayer() {
  svc::Share::setSheetPresenter(nullptr);
  svc::Share::setResultObserver(nullptr);
}

// ---- demo pushes ----

std::vector<DemoPush> demoPushes() {
  // Until setDemoPushes is called, the three built-in payloads are returned. After that, the set
  // list is returned even if it is empty, so an app can empty the menu.
  if (!overlayState().pushesSet) {
    return {
        {"圈子评论 (10)", R"({"type":"10","cid":"1","mid":"1"})"},
        {"金币活动 (11)", R"({"type":"11"})"},
        {"系统消息 (14)", R"({"type":"14"})"},
    };
  }
  return overlayState().pushes;
}

void setDemoPushes(std::vector<DemoPush> pushes) {
  overlayState().pushes = std::move(pushes);
  overlayState().pushesSet = true;
}

void showPushMenu(std::function<void(const fnd::Json&)> deliver) {
  dismissPushMenu();
  ui::Size screen = ui::Application::screenSize();
  // kLevelSheet + 1 puts the menu above a share sheet and below banners.
  auto win = overlayWindow(ui::Application::screenBounds(), kLevelSheet + 1);
  auto dim = std::make_shared<ui::View>(ui::Application::screenBounds());
  dim->setBackgroundColor(Color::black().withAlpha(0.4f));
  win->addSubview(dim);
  auto pushes = demoPushes();
  // One 52-point row for each push plus one for the close button, below a header: three pushes
  // give 64 + 52 × 4 = 272 points.
  double w = 280, h = 64 + 52 * double(pushes.size() + 1);
  auto panel = std::make_shared<ui::View>(Rect{(screen.width - w) / 2, (screen.height - h) / 2, w, h});
  panel->setBackgroundColor(Color::white());
  panel->setCornerRadius(12);
  panel->setIdentifier("hostPushMenu");
  win->addSubview(panel);
  auto title = label({0, 16, w, 28}, "发送演示推送", ui::Font::boldSystem(17), Color::hex(0x333333));
  title->setTextAlignment(ui::TextAlignment::Center);
  panel->addSubview(title);
  double y = 56;
  // The deliver callback is moved once into a shared_ptr that every button's action copies,
  // instead of copying the std::function into each action.
  auto shared = std::make_shared<std::function<void(const fnd::Json&)>>(std::move(deliver));
  for (auto& p : pushes) {
    auto b = button({16, y, w - 32, 44}, p.title, kOverlayAccent, Color::white());
    // Copied for each button, so the action does not refer into the local pushes vector, which is
    // destroyed when this function returns.
    std::string payload = p.payload;
    b->addAction(
        [shared, payload](ui::Control&) {
          // The menu is dismissed first, then the payload is delivered. A payload that fails to
          // parse, or an empty deliver callback, delivers nothing.
          dismissPushMenu();
          auto json = fnd::parseJson(payload);
          if (*shared && json) (*shared)(*json);
        },
        ui::ControlEvents::TouchUpInside);
    panel->addSubview(b);
    y += 52;
  }
  auto close = button({16, y, w - 32, 44}, "关闭", Color::hex(0xeeeeee), Color::hex(0x333333));
  close->addAction([](ui::Control&) { dismissPushMenu(); }, ui::ControlEvents::TouchUpInside);
  panel->addSubview(close);
  win->setHidden(false);
  overlayState().menu = win;
}

void dismissPushMenu() { closeWindow(overlayState().menu); }

bool isPushMenuShowing() { return !overlayState().menu.expired(); }

// ---- the device menu ----

namespace {
constexpr const char* kSectionSwitches = "设备";
constexpr const char* kSectionReadings = "下次测量结果";
constexpr const char* kSectionPictures = "举到摄像头前";
constexpr double kDeviceBannerSeconds = 2;

// Systolic, diastolic and pulse, in the order setNextReading takes them.
struct MenuReading {
  int sys, dia, pulse;
};
constexpr MenuReading kMenuReadings[] = {{118, 76, 72}, {137, 86, 73}, {165, 102, 88}};
}  // namespace

// Rebuilt on every call from the simulator's current state. Each switch's closure captures the
// state it was built with and sets the opposite of that captured value, not of whatever holds when
// the button is pressed.
std::vector<DeviceMenuEntry> deviceMenuEntries() {
  namespace sim = svc::ble::sim;
  std::vector<DeviceMenuEntry> out;
  bool meter = sim::meterOn();
  out.push_back({kSectionSwitches, meter ? "关闭血压计" : "打开血压计", [meter] {
                   sim::setMeterOn(!meter);
                   showBanner(meter ? "血压计已关闭" : "血压计已打开", kDeviceBannerSeconds);
                 }});
  bool radio = sim::poweredOn();
  out.push_back({kSectionSwitches, radio ? "关闭蓝牙" : "打开蓝牙", [radio] {
                   sim::setPoweredOn(!radio);
                   showBanner(radio ? "蓝牙已关闭" : "蓝牙已打开", kDeviceBannerSeconds);
                 }});
  for (const auto& r : kMenuReadings) {
    std::string title = std::to_string(r.sys) + "/" + std::to_string(r.dia) + "/" + std::to_string(r.pulse);
    // Titled like "118/76/72". The closure captures the reading and its title by value, so it does
    // not depend on this loop.
    out.push_back({kSectionReadings, title, [r, title] {
                     sim::setNextReading(r.sys, r.dia, r.pulse);
                     showBanner("下次测量结果 " + title, kDeviceBannerSeconds);
                   }});
  }
  // One entry for each sample picture, titled by its file name without extension; whether hold
  // accepts the file decides which banner appears.
  for (const auto& file : svc::camera::samplePictures()) {
    std::string name = file.stem().string();
    out.push_back({kSectionPictures, name, [file, name] {
                     bool held = svc::camera::hold(file);
                     showBanner(held ? "已举到摄像头前: " + name : name + " 不是图片", kDeviceBannerSeconds);
                   }});
  }
  return out;
}

void showDeviceMenu() {
  dismissDeviceMenu();
  ui::Size screen = ui::Application::screenSize();
  auto win = overlayWindow(ui::Application::screenBounds(), kLevelSheet + 1);
  auto dim = std::make_shared<ui::View>(ui::Application::screenBounds());
  dim->setBackgroundColor(Color::black().withAlpha(0.4f));
  win->addSubview(dim);
  auto entries = deviceMenuEntries();

  // Sections in the order of their first entry, the readings three a row, the rest two.
  std::vector<std::string> sections;
  // A linear search keeps the sections in the order they first appear, and there are only a few of
  // them.
  for (auto& e : entries)
    if (std::find(sections.begin(), sections.end(), e.section) == sections.end()) sections.push_back(e.section);
  const double w = 335, pad = 12, rowH = 36, gap = 8;
  auto columnsOf = [](const std::string& section) { return section == kSectionReadings ? 3 : 2; };
  double h = 48;
  for (auto& section : sections) {
    size_t n = std::count_if(entries.begin(), entries.end(), [&](auto& e) { return e.section == section; });
    size_t cols = size_t(columnsOf(section));
    // Each section adds a 22-point heading plus its rows rounded up, at 44 points a row. With 2
    // switches, 3 readings and 3 pictures, h would be 48 + 66 + 66 + 110 + 60 = 350.
    h += 22 + double((n + cols - 1) / cols) * (rowH + gap);
  }
  h += rowH + 2 * pad;
  // Centered, but never less than 24 points from the top when the panel is too tall to center.
  auto panel = std::make_shared<ui::View>(Rect{(screen.width - w) / 2, std::max(24.0, (screen.height - h) / 2), w, h});
  panel->setBackgroundColor(Color::white());
  panel->setCornerRadius(12);
  panel->setIdentifier("hostDeviceMenu");
  win->addSubview(panel);
  auto title = label({0, 12, w, 28}, "模拟设备", ui::Font::boldSystem(17), Color::hex(0x333333));
  title->setTextAlignment(ui::TextAlignment::Center);
  panel->addSubview(title);

  double y = 48;
  for (auto& section : sections) {
    panel->addSubview(label({pad, y, w - 2 * pad, 18}, section, ui::Font::system(13), Color::hex(0x999999)));
    y += 22;
    int cols = columnsOf(section);
    // The inner width less the gaps is shared by the columns: with two columns (335 − 24 − 8) / 2
    // = 151.5, with three (335 − 24 − 16) / 3 ≈ 98.3.
    double bw = (w - 2 * pad - gap * (cols - 1)) / cols;
    int i = 0;
    for (auto& e : entries) {
      if (e.section != section) continue;
      // i counts only this section's buttons, giving column i % cols and row i / cols.
      auto b = button({pad + (i % cols) * (bw + gap), y + (i / cols) * (rowH + gap), bw, rowH}, e.title, kOverlayAccent,
                      Color::white());
      b->titleLabel()->setFont(ui::Font::system(14));
      // The function is copied out of entries, which is destroyed when this function returns.
      auto run = e.run;
      b->addAction(
          [run](ui::Control&) {
            // The menu closes before the action runs, so the action's banner does not share the
            // screen with this menu.
            dismissDeviceMenu();
            run();
          },
          ui::ControlEvents::TouchUpInside);
      panel->addSubview(b);
      ++i;
    }
    // Advances by the rows this section used, the same rounding as in the height sum above, so the
    // close button lands inside the panel.
    y += ((i + cols - 1) / cols) * (rowH + gap);
  }
  auto close = button({pad, y + pad, w - 2 * pad, rowH}, "关闭", Color::hex(0xeeeeee), Color::hex(0x333333));
  close->addAction([](ui::Control&) { dismissDeviceMenu(); }, ui::ControlEvents::TouchUpInside);
  panel->addSubview(close);
  win->setHidden(false);
  overlayState().deviceMenu = win;
}

void dismissDeviceMenu() { closeWindow(overlayState().deviceMenu); }

bool isDeviceMenuShowing() { return !overlayState().deviceMenu.expired(); }

// The sheet is finished as Cancelled so its caller gets an answer before the windows go, and the
// push list returns to the built-in default.
void resetOverlays() {
  dismissBanner();
  if (isShareSheetShowing()) finishSheet(svc::ShareCode::Cancelled);
  dismissShareResult();
  dismissPushMenu();
  dismissDeviceMenu();
  hideStatusBar();
  resetLaunchImage();
  overlayState().pushes.clear();
  overlayState().pushesSet = false;
}

}  // namespace host

namespace host {
namespace {
// Runs at static initialization; the const bool exists only so registerProcessReset is called
// once, at the host layer.
const bool overlaysResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Host, [] {
  resetOverlays();
});
}  // namespace
}  // namespace host
