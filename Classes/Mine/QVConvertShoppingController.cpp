#include "QVConvertShoppingController.h"

#include "QVAccount.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"

QVConvertShoppingController::QVConvertShoppingController() {
  setExtendsUnderTopBar(false);  // laid out below the bar, not beneath it
  setTitle("兑换商城");
}

std::string QVConvertShoppingController::shopAddress() {
  const std::string coin = fnd::UserDefaults::standard().stringForKey("total_coin").value_or("");
  return net::serverAddress() + "/rest/3.0/goods/list/?token=" + QVAccount::currentToken() + "&coin=" + coin;
}

void QVConvertShoppingController::viewDidLoad() {
  view()->setBackgroundColor(ui::Color::white());
  webView = std::make_shared<net::WebView>(view()->bounds());
  webView->setIdentifier("webView");
  webView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  webView->setDelegate(ui::DelegateRef<net::WebViewDelegate>(this));
  view()->addSubview(webView);
  webView->loadRequest(shopAddress());
}

void QVConvertShoppingController::didFinishLoad(net::WebView* web) {
  if (!web) return;
  std::string title = web->stringByEvaluatingJavaScript("document.title");
  if (!title.empty()) setTitle(std::move(title));
}
