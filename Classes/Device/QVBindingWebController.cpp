#include "QVBindingWebController.h"

#include "QVAccount.h"
#include "QVHTTPSessionManager.h"
#include "QVTaskDataSourceController.h"
#include "QVTaskReplyStatus.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "net/Config.h"
#include "net/CookieStorage.h"
#include "net/URLCache.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

namespace {

constexpr auto kMask = ui::ProgressHUDMaskType::Black;
constexpr double kPopDelay = 1;

}  // namespace

BEXO_NIB(QVBindingWebController) {
  auto* page = dynamic_cast<QVBindingWebController*>(owner);
  const double W = 375, H = 667 - 64;
  auto web = ui::Nib::outlet(std::make_shared<net::WebView>(ui::Rect{0, 0, W, H}), "webView");
  web->setBackgroundColor(ui::Color::white());
  web->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  if (page) page->webView = web;
  return {web};
}

QVBindingWebController::QVBindingWebController() {
  setExtendsUnderTopBar(false);  // laid out below the bar, not beneath it
}

void QVBindingWebController::loadView() { ui::Nib::loadView(*this, "QVBindingWebController"); }

void QVBindingWebController::viewDidLoad() {
  if (auto web = webView.lock()) web->setDelegate(this);
  loadUrl();
}

void QVBindingWebController::loadUrl() {
  auto web = webView.lock();
  if (!web || urlstr_.empty()) return;
  web->loadRequest(urlstr_.front() == '/' ? net::serverAddress() + urlstr_ : urlstr_);
}

std::optional<std::string> QVBindingWebController::queryValue(const std::string& url, const std::string& name) {
  const auto mark = url.find('?');
  if (mark == std::string::npos || name.empty()) return std::nullopt;
  std::string query = url.substr(mark + 1);
  if (auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string piece = query.substr(start, end - start);
    const auto eq = piece.find('=');
    if (piece.substr(0, eq) == name) return eq == std::string::npos ? std::string() : piece.substr(eq + 1);
    start = end + 1;
  }
  return std::nullopt;
}

// The partner hands the code back by sending the browser to an address of its choosing with
// the code in the query; that address is never loaded.
bool QVBindingWebController::shouldStartLoad(net::WebView*, const std::string& url, net::WebNavigationType) {
  auto code = queryValue(url, param_name_);
  if (!code) return true;
  if (!code->empty()) bind(*code);
  return false;
}

void QVBindingWebController::bind(const std::string& code) {
  auto pass = bindGate_.enter();
  if (!pass) return;
  fnd::Json params = {{"token", QVAccount::currentToken()}, {"device_id", device_id_}, {"code", code}};
  std::weak_ptr<QVBindingWebController> weakSelf = sharedAs<QVBindingWebController>();
  QVHTTPSessionManager::POSTWithPath(
      kBindPath, params, false, false, true,
      [weakSelf, pass](const net::TaskPtr&, const fnd::Json& reply) {
        if (auto self = weakSelf.lock()) self->applyBindReply(reply);
        else if (!QVTaskReplyStatus::succeeded(reply)) QVTaskReplyStatus::showRefusal(reply, "绑定设备失败");
      },
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("绑定设备失败", kMask); });
}

void QVBindingWebController::applyBindReply(const fnd::Json& reply) {
  // A refused binding leaves the user on the partner's page to try again.
  if (!QVTaskReplyStatus::succeeded(reply)) return QVTaskReplyStatus::showRefusal(reply, "绑定设备失败");
  if (auto text = fnd::textValue(reply, "msg"); !text.empty()) ui::ProgressHUD::showInfo(text, kMask);

  auto nav = navigationController();
  if (!nav) return;
  const auto& stack = nav->viewControllers();
  if (stack.size() < 3 || stack.back().get() != this) return;
  auto sourcePage = std::dynamic_pointer_cast<QVTaskDataSourceController>(stack[stack.size() - 3]);
  if (!sourcePage) return;
  fnd::Json info = {{"devicename", devicename_}, {"device_id", device_id_}};
  fnd::NotificationCenter::defaultCenter().post(kTaskSourceDeviceListNotification, nullptr, info);
  std::weak_ptr<ui::NavigationController> weakNav = nav;
  std::weak_ptr<QVTaskDataSourceController> weakSource = sourcePage;
  fnd::dispatchAfter(kPopDelay, [weakNav, weakSource] {
    auto nav = weakNav.lock();
    auto source = weakSource.lock();
    if (nav && source) nav->popToViewController(source.get(), true);
  });
}

void QVBindingWebController::viewWillDisappear(bool) {
  auto& cache = net::URLCache::shared();
  cache.removeAllCachedResponses();
  cache.setDiskCapacity(0);
  cache.setMemoryCapacity(0);
  net::CookieStorage::shared().deleteAllCookies();
}
