/*
 * Shows the device report list in a web view that fills the page, loaded from the server address
 * with the current token. After each load, the page takes its title from the loaded document.
 * Opening the page resets the "physicalNum" default to 0 and clears the badge of the selected tab,
 * whatever the web view then does.
 */
#include "Mine/Coins/QVPhysicalReportController.h"

#include "Core/QVAccount.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "ui/Application.h"
#include "ui/Nib.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace {

// The version the request headers carry as "app-version".
constexpr const char* kAppVersion = "3100";

}  // namespace

std::vector<ui::NibObject> buildReportPage([[maybe_unused]] ui::Responder* owner) {
  auto* page = dynamic_cast<QVPhysicalReportController*>(owner);
  // The root is the screen less the 64 bar height, since the controller is laid out below the bar;
  // the web view takes the root's bounds and resizes with it.
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 667 - 64});
  root->setBackgroundColor(ui::Color::white());
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  auto web = ui::Nib::outlet(std::make_shared<net::WebView>(root->bounds()), "reportWebView");
  web->setBackgroundColor(ui::Color::white());
  web->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(web);
  if (page) page->reportWebView = web;
  return {root};
}

BEXO_NIB(QVPhysicalReportController) { return buildReportPage(owner); }

QVPhysicalReportController::QVPhysicalReportController() {
  setExtendsUnderTopBar(false);  // laid out below the bar, not beneath it
}

// The token is added from whichever account is current when the page loads.
std::string QVPhysicalReportController::reportAddress() {
  return net::serverAddress() + "/rest/3.0/device/aio/report/list/?app_version=" + kAppVersion +
         "&token=" + QVAccount::currentToken();
}

void QVPhysicalReportController::loadView() { ui::Nib::loadView(*this, "QVPhysicalReportController"); }

void QVPhysicalReportController::viewDidLoad() {
  if (auto web = reportWebView.lock()) {
    web->setDelegate(ui::DelegateRef<net::WebViewDelegate>(this));
    web->loadRequest(reportAddress());
  }
  // Seen by opening, whatever the page does next.
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setInteger("physicalNum", 0);
  defaults.synchronize();
  // The badge is cleared only when the key window's root is a TabBarController with a selected
  // item.
  ui::Window* key = ui::Application::shared().keyWindow();
  auto frame = key ? std::dynamic_pointer_cast<ui::TabBarController>(key->rootViewController()) : nullptr;
  if (frame)
    if (ui::TabBarItem* item = frame->tabBar()->selectedItem()) item->setBadgeValue(std::nullopt);
}

void QVPhysicalReportController::didFinishLoad(net::WebView* web) {
  // This runs after every finished load, so following a link inside the page retitles it.
  if (web) setTitle(web->stringByEvaluatingJavaScript("document.title"));
}
