/*
 * Shows a server page in a full-screen web view loaded from address(). Before each appearance it
 * can make the bar translucent and pads the content below the bar. While "messagePush" equals
 * "messagePush" it adds a close button that clears both route defaults and dismisses the page.
 */
#include "QVServerWebPage.h"

#include "foundation/UserDefaults.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

namespace {

// The page lies under the whole screen; its content starts below a translucent bar, as the
// phone adjusts the insets of a screen's scroll view.
void insetBelowBar(ui::ViewController& page, net::WebView& web) {
  auto nav = page.navigationController();
  // The inset stays zero when there is no navigation controller or the bar is hidden or opaque, so
  // the content starts at the page's top.
  double top = 0;
  if (nav && !nav->isNavigationBarHidden() && nav->navigationBar()->isTranslucent())
    top = ui::NavigationBar::kStatusBarHeight + ui::NavigationBar::kHeight;
  // Returning early when the inset already matches keeps a page that reappears from being scrolled
  // back to the top.
  if (web.contentInset().top == top) return;
  web.setContentInset({top, 0, 0, 0});
  web.setContentOffset({0, -top});
}

}  // namespace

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
  if (webView) insetBelowBar(*this, *webView);
  // Any other value, or none, leaves the default back button in place.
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
  // The title is read from the loaded document by script, so each finished navigation retitles the
  // page.
  setTitle(web->stringByEvaluatingJavaScript("document.title"));
}
