#include "Core/QVServerWebPage.h"

#include "foundation/UserDefaults.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

void QVServerWebPage::viewDidLoad() {
  webView = std::make_shared<net::WebView>(ui::Application::screenBounds());
  webView->setIdentifier("webView");
  webView->setDelegate(ui::DelegateRef<net::WebViewDelegate>(this));
  if (scalesPageToFit_) webView->setScalesPageToFit(true);
  webView->loadRequest(address());
  view()->addSubview(webView);
}

void QVServerWebPage::viewWillAppear(bool /*animated*/) {
  if (translucentBar_)
    if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(true);
  if (fnd::UserDefaults::standard().stringForKey("messagePush").value_or("") != "messagePush") return;
  auto close = ui::BarButtonItem::withImage(ui::Image::named("ic_zhaopianyulan_top_return"));
  close->setTarget(this, &QVServerWebPage::rebackToRootViewActionOfHealthList);
  navigationItem().setLeftBarButtonItem(close);
}

void QVServerWebPage::rebackToRootViewActionOfHealthList() {
  auto& defaults = fnd::UserDefaults::standard();
  defaults.removeObjectForKey("messagePush");
  defaults.setString("push", "");
  defaults.synchronize();
  dismissViewController(true);
}

void QVServerWebPage::didFinishLoad(net::WebView* web) {
  if (!web) return;
  setTitle(web->stringByEvaluatingJavaScript("document.title"));
}
