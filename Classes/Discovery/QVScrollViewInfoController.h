#pragma once
// A web page opened from a banner or a shortcut: the address, escaped as UTF-8, in a web view
// titled by the document, with a load-progress bar under the navigation bar, a back button that
// steps back through the page's history before it leaves, and a share button "分享".
#include <memory>
#include <string>

#include "net/WebView.h"
#include "ui/ViewController.h"

namespace ui {
class WebProgressView;
}

class QVScrollViewInfoController : public ui::ViewController, public net::WebViewDelegate {
 public:
  QVScrollViewInfoController();
  ~QVScrollViewInfoController() override;

  void setUrlstr(std::string url) { urlstr_ = std::move(url); }
  const std::string& urlstr() const { return urlstr_; }

  std::shared_ptr<net::WebView> webView;
  std::shared_ptr<ui::WebProgressView> progressView;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Back through the web history while there is one, else off the navigation stack.
  void backBtnClick();
  // Offers the page to WeChat friends or moments.
  void shareBtnClick();

  void didStartLoad(net::WebView* webView) override;
  void didFinishLoad(net::WebView* webView) override;

 private:
  void takeTitle();

  std::string urlstr_;
  std::shared_ptr<net::WebViewProgress> progress_ = std::make_shared<net::WebViewProgress>();
};
