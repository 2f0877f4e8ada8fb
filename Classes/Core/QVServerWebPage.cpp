/*
 * Implements the shared push web page. viewDidLoad makes a screen-sized web view delegating to the
 * page and loads address(); viewWillAppear adds the close button when the route flag is set;
 * didFinishLoad copies the document title. A static initializer installs the app-wide failed-load
 * view when this file's statics initialize.
 */
#include "Core/QVServerWebPage.h"

#include "Core/QVLoadFailure.h"
#include "foundation/UserDefaults.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

namespace {

// What a failed page load says: the network, or a server that refused the page.
std::string reasonOf(const net::Error& error) {
  // Any 4xx names its code, e.g. 404 gives "页面加载失败（404）"; a response-domain error without status
  // gives the plain text; anything else counts as the network.
  if (error.statusCode >= 400 && error.statusCode < 500)
    return "页面加载失败（" + std::to_string(error.statusCode) + "）";
  if (error.domain == net::kResponseErrorDomain && error.statusCode == 0) return "页面加载失败";
  return "网络不给力";
}

// Every web page of the app says a failed first load as its other screens do, in the page's place.
const bool failedLoadViewInstalled = [] {
  net::WebView::setFailedLoadView([](const ui::Rect& frame, const net::Error& error, std::function<void()> retry) {
    auto view = QVLoadFailure::makeView(frame, reasonOf(error), std::move(retry));
    view->setBackgroundColor(ui::Color::white());
    return view;
  });
  return true;
}();

}  // namespace

void QVServerWebPage::viewDidLoad() {
  webView = std::make_shared<net::WebView>(ui::Application::screenBounds());
  webView->setIdentifier("webView");
  webView->setDelegate(ui::DelegateRef<net::WebViewDelegate>(this));
  // Scaling is only switched on; false leaves the web view's default.
  if (scalesPageToFit_) webView->setScalesPageToFit(true);
  webView->loadRequest(address());
  view()->addSubview(webView);
}

void QVServerWebPage::viewWillAppear(bool /*animated*/) {
  if (translucentBar_)
    if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(true);
  // Only the exact value "messagePush" adds the button; a missing key reads as "" and returns.
  if (fnd::UserDefaults::standard().stringForKey("messagePush").value_or("") != "messagePush") return;
  auto close = ui::BarButtonItem::withImage(ui::Image::named("ic_zhaopianyulan_top_return"));
  close->setTarget(this, &QVServerWebPage::rebackToRootViewActionOfHealthList);
  navigationItem().setLeftBarButtonItem(close);
}

void QVServerWebPage::rebackToRootViewActionOfHealthList() {
  auto& defaults = fnd::UserDefaults::standard();
  defaults.removeObjectForKey("messagePush");
  defaults.setString("push", "");
  // Both route flags are cleared and written out before the page is dismissed.
  defaults.synchronize();
  dismissViewController(true);
}

void QVServerWebPage::didFinishLoad(net::WebView* web) {
  if (!web) return;
  setTitle(web->stringByEvaluatingJavaScript("document.title"));
}
