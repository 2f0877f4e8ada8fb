#include "Device/QVBindingWebController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVReplyStatus.h"
#include "Device/QVDeviceListController.h"
#include "Task/QVTaskEntry.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "net/Config.h"
#include "net/CookieStorage.h"
#include "net/URLCache.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "widgets/ProgressHUD.h"
#include "widgets/WebProgressView.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

constexpr const char* kBindFailed = "绑定设备失败";

// The reply's word for the user: a binding made, or the partner already bound, in the
// information style; any other status is a failure.
void showBindReply(const fnd::Json& reply) {
  if (QVReplyStatus::isForcedLogout(reply)) return;  // the sign-out has spoken
  const auto status = QVReplyStatus::status(reply);
  std::string msg = QVReplyStatus::message(reply);
  if (status == 0 || status == QVBindingWebController::kAlreadyBound) {
    if (!msg.empty()) ui::ProgressHUD::showInfo(msg, ui::ProgressHUDMaskType::Black);
    return;
  }
  ui::ProgressHUD::showError(msg.empty() ? kBindFailed : msg, ui::ProgressHUDMaskType::Black);
}

}  // namespace

std::vector<ui::NibObject> buildBindingWebPage(ui::Responder* owner) {
  auto* page = dynamic_cast<QVBindingWebController*>(owner);
  const double W = 375, H = 667 - 64;
  auto web = ui::Nib::outlet(std::make_shared<net::WebView>(ui::Rect{0, 0, W, H}), "webView");
  web->setBackgroundColor(ui::Color::white());
  web->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  if (page) page->webView = web;
  return {web};
}

BEXO_NIB(QVBindingWebController) { return buildBindingWebPage(owner); }

QVBindingWebController::QVBindingWebController() {
  setExtendsUnderTopBar(false);  // laid out below the bar, not beneath it
}

QVBindingWebController::~QVBindingWebController() {
  if (progressView) progressView->removeFromSuperview();
}

void QVBindingWebController::loadView() { ui::Nib::loadView(*this, "QVBindingWebController"); }

void QVBindingWebController::viewDidLoad() {
  progressProxy = std::make_shared<net::WebViewProgress>();
  if (auto web = webView.lock()) web->setDelegate(ui::DelegateRef<net::WebViewDelegate>(progressProxy));
  progressProxy->setWebViewProxyDelegate(ui::DelegateRef<net::WebViewDelegate>(this));
  progressProxy->setProgressDelegate(ui::DelegateRef<net::WebViewProgressDelegate>(this));

  progressView = ui::WebProgressView::underNavigationBar(navigationController().get(), view()->bounds().width());

  loadUrl();
}

void QVBindingWebController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  auto nav = navigationController();
  if (!nav || !progressView) return;
  const auto& bar = nav->navigationBar();
  progressView->setFrame({0, bar->bounds().height() - 2, bar->bounds().width(), 2});
  bar->addSubview(progressView);
}

// Whichever way the page is left, nothing of the partner's session stays behind.
void QVBindingWebController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  if (progressView) progressView->removeFromSuperview();
  auto& cache = net::URLCache::shared();
  cache.removeAllCachedResponses();
  cache.setDiskCapacity(0);
  cache.setMemoryCapacity(0);
  net::CookieStorage::shared().deleteAllCookies();
  ui::ProgressHUD::dismiss();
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

// The partner hands the code back by sending the browser, by a link or a redirect, to an
// address of its choosing with the code in the query; that address is never loaded.
bool QVBindingWebController::shouldStartLoad(net::WebView*, const std::string& url, net::WebNavigationType) {
  if (devicename_ == kUncaughtPartner || param_name_.empty()) return true;
  auto code = queryValue(url, param_name_);
  if (!code || code->empty()) return true;
  bind(*code);
  return false;
}

void QVBindingWebController::didStartLoad(net::WebView*) { ui::ProgressHUD::showBusy("正在加载中...", ui::ProgressHUDMaskType::Black); }

void QVBindingWebController::didFinishLoad(net::WebView*) { ui::ProgressHUD::dismiss(); }

void QVBindingWebController::didFailLoad(net::WebView*, const net::Error&) { ui::ProgressHUD::dismiss(); }

void QVBindingWebController::webViewProgress(net::WebViewProgress*, double progress) {
  if (progressView) progressView->setProgress(progress, true);
  if (auto web = webView.lock()) setTitle(web->stringByEvaluatingJavaScript("document.title"));
}

// Every caught code is sent: the server tells a used one from a good one.
void QVBindingWebController::bind(const std::string& code) {
  fnd::Json params = {{"token", QVAccount::currentToken()}, {"device_id", device_id_}, {"code", code}};
  std::weak_ptr<QVBindingWebController> weakSelf = sharedAs<QVBindingWebController>();
  QVHTTPSessionManager::POSTWithPath(
      kBindPath, params, false, false, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        showBindReply(reply);
        if (auto self = weakSelf.lock()) self->returnAfterBindReply(reply);
      },
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        ui::ProgressHUD::showError(kBindFailed, ui::ProgressHUDMaskType::Black);
        if (auto self = weakSelf.lock()) self->reloadListBelow();
      });
}

// The server may have bound the partner before the reply was lost: the list the user goes back to
// reads what it holds.
void QVBindingWebController::reloadListBelow() {
  auto nav = navigationController();
  if (!nav) return;
  const auto& stack = nav->viewControllers();
  auto at = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
  if (at == stack.end() || at - stack.begin() < 2) return;
  if (auto list = std::dynamic_pointer_cast<QVDeviceListController>(*(at - 2))) list->loadData();
}

// Back to where the user came from, two screens below (the detail page lies between); from
// anywhere else, or from a stack too shallow to have such a screen, the page stays.
void QVBindingWebController::returnAfterBindReply(const fnd::Json& reply) {
  if (QVReplyStatus::isForcedLogout(reply)) return;
  auto nav = navigationController();
  if (!nav) return;
  const auto& stack = nav->viewControllers();
  auto at = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
  if (at == stack.end() || at - stack.begin() < 2) return;
  std::shared_ptr<ui::ViewController> below = *(at - 2);
  if (QVIsTaskDataSourcePage(below.get())) {
    if (QVReplyStatus::status(reply) == 0) {
      fnd::Json info = {{"devicename", devicename_}, {"device_id", device_id_}};
      fnd::NotificationCenter::defaultCenter().post(kTaskSourceDeviceListNotification, nullptr, info);
    }
  } else if (auto list = std::dynamic_pointer_cast<QVDeviceListController>(below)) {
    const auto status = QVReplyStatus::status(reply);
    if (status == 0 || status == kAlreadyBound) list->deviceBound(device_id_);
  } else {
    return;
  }
  std::weak_ptr<ui::NavigationController> weakNav = nav;
  std::weak_ptr<ui::ViewController> weakBelow = below;
  fnd::dispatchAfter(kPopDelay, [weakNav, weakBelow] {
    auto nav = weakNav.lock();
    auto below = weakBelow.lock();
    if (nav && below) nav->popToViewController(below.get(), true);
  });
}
