#pragma once
// The coin shop ("兑换商城"): the server's shop page for the signed-in user and the coin total
// last stored under "total_coin", titled by the page.
#include <memory>
#include <string>

#include "net/WebView.h"
#include "ui/ViewController.h"

class QVConvertShoppingController : public ui::ViewController, public net::WebViewDelegate {
 public:
  QVConvertShoppingController();

  std::shared_ptr<net::WebView> webView;

  // "%@/rest/3.0/goods/list/?token=%@&coin=%@": server address, token, stored total.
  static std::string shopAddress();

  void viewDidLoad() override;
  void didFinishLoad(net::WebView* webView) override;
};
