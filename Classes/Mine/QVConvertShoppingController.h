#pragma once
// The coin shop: the server's goods page for the signed-in user and the coin total last stored
// under "total_coin" (0 when none is stored), titled by the document. Its own back button walks
// back through the web history before it leaves; the right item "兑换记录" opens the user's
// exchange records on a plain web page, except on a page titled "兑换商城".
#include <memory>
#include <vector>
#include <string>

#include "net/WebView.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"

class QVConvertShoppingController : public ui::ViewController, public net::WebViewDelegate {
 public:
  QVConvertShoppingController();

  // "%@/rest/3.0/goods/list/?token=%@&coin=%@": server address, token, stored total (unescaped).
  static std::string shopAddress();
  // "%@/rest/3.0/goods/records/?token=%@".
  static std::string recordsAddress();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void Back();
  void ExchangeHistory();

  bool shouldStartLoad(net::WebView* webView, const std::string& url, net::WebNavigationType type) override;
  void didFinishLoad(net::WebView* webView) override;

 private:
  friend std::vector<ui::NibObject> buildShopPage(ui::Responder* owner);

  std::weak_ptr<net::WebView> shoppingCenterWebView;  // outlet
  void showRecordsItem();
};
