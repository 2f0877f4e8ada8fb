/*
 * Shows the coin shop in a web view and steers its navigation. buildShopPage makes a white root
 * filled by the web view, and viewDidLoad points it at shopAddress and installs a back button and
 * the records item. The web delegate calls keep the page title and the right item in step with the
 * loaded documents. Back walks the web history before popping, and the records item pushes a
 * separate plain page loaded from recordsAddress.
 */
#include "Mine/QVConvertShoppingController.h"

#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Nib.h"

namespace {

constexpr const char* kRecordsTitle = "兑换记录";
constexpr const char* kShopTitle = "兑换商城";

}  // namespace

std::vector<ui::NibObject> buildShopPage([[maybe_unused]] ui::Responder* owner) {
  // Without a QVConvertShoppingController owner the web view is still built, but no outlet is
  // stored.
  auto* page = dynamic_cast<QVConvertShoppingController*>(owner);
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 667 - 64});
  root->setBackgroundColor(ui::Color::white());
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  auto web = ui::Nib::outlet(std::make_shared<net::WebView>(root->bounds()), "shoppingCenterWebView");
  web->setBackgroundColor(ui::Color::white());
  web->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(web);
  if (page) page->shoppingCenterWebView = web;
  return {root};
}

BEXO_NIB(QVConvertShoppingController) { return buildShopPage(owner); }

QVConvertShoppingController::QVConvertShoppingController() {
  setExtendsUnderTopBar(false);  // laid out below the bar, not beneath it
}

std::string QVConvertShoppingController::shopAddress() {
  // A user the tasks home has not yet reported on has no coins to spend.
  const std::string coin = fnd::UserDefaults::standard().stringForKey("total_coin").value_or("0");
  // The parts are joined unescaped; with no "total_coin" stored, the query ends in "&coin=0".
  return net::serverAddress() + "/rest/3.0/goods/list/?token=" + QVAccount::currentToken() + "&coin=" + coin;
}

std::string QVConvertShoppingController::recordsAddress() {
  return net::serverAddress() + "/rest/3.0/goods/records/?token=" + QVAccount::currentToken();
}

void QVConvertShoppingController::loadView() { ui::Nib::loadView(*this, "QVConvertShoppingController"); }

void QVConvertShoppingController::viewDidLoad() {
  showRecordsItem();
  if (auto web = shoppingCenterWebView.lock()) {
    // The delegate calls set the title and the right item as documents load.
    web->setDelegate(ui::DelegateRef<net::WebViewDelegate>(this));
    web->loadRequest(shopAddress());
  }
  // In the standard back button's place: the web history comes first.
  auto back = QVNavigationController::makeBackButton();
  back->setIdentifier("backBtn");
  back->addTarget(this, &QVConvertShoppingController::Back, ui::ControlEvents::TouchUpInside);
  navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
}

void QVConvertShoppingController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // Shows the bar on each appearance, whatever state the previous page left it in.
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, animated);
}

void QVConvertShoppingController::showRecordsItem() {
  auto item = ui::BarButtonItem::withTitle(kRecordsTitle);
  item->setTarget(this, &QVConvertShoppingController::ExchangeHistory);
  navigationItem().setRightBarButtonItem(item);
}

void QVConvertShoppingController::Back() {
  auto web = shoppingCenterWebView.lock();
  // A web view that is gone, or one with an empty history, falls through to popping the page.
  if (web && web->canGoBack()) {
    web->goBack();
    return;
  }
  if (auto nav = navigationController()) nav->popViewController(true);
}

void QVConvertShoppingController::ExchangeHistory() {
  auto records = std::make_shared<ui::ViewController>();
  records->setTitle(kRecordsTitle);
  const ui::Size screen = ui::Application::screenSize();
  // This web view gets no delegate and no custom back button, so the records page keeps the title
  // "兑换记录" and does not walk back through its history.
  auto web = std::make_shared<net::WebView>(ui::Rect{0, 0, screen.width, screen.height});
  web->setIdentifier("recordsWebView");
  records->view()->addSubview(web);
  web->loadRequest(recordsAddress());
  if (auto nav = navigationController()) nav->pushViewController(records, true);
}

// The item follows the title of the page being left: none on the shop's own front page.
bool QVConvertShoppingController::shouldStartLoad(net::WebView*, const std::string&, net::WebNavigationType) {
  // Every load is allowed; the check only updates the right item, and an empty-titled item stands
  // for none.
  if (title() == kShopTitle)
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(""));
  else
    showRecordsItem();
  return true;
}

void QVConvertShoppingController::didFinishLoad(net::WebView* web) {
  // The title set here is what the next shouldStartLoad compares against "兑换商城".
  if (web) setTitle(web->stringByEvaluatingJavaScript("document.title"));
}
