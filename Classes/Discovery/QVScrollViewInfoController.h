#pragma once
// A web page inside the app: the address (escaped once more, so openers may pass it raw) in a web
// view titled by the document, a load-progress bar under the navigation bar, a back button that
// steps back through the page's history before it leaves, and "分享" while the page's address
// carries share fields ("?…title=…&desc=…"): a panel of four platforms that shares the page's
// link with "?token=share" in place of its query.
#include <memory>
#include <string>

#include "net/WebView.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class WebProgressView;
class Window;
}  // namespace ui

class QVScrollViewInfoController : public ui::ViewController,
                                   public net::WebViewDelegate,
                                   public net::WebViewProgressDelegate {
 public:
  QVScrollViewInfoController();
  ~QVScrollViewInfoController() override;

  // Set before the page's view loads. An opener's title shows until the document's replaces it.
  void setUrlstr(std::string url) { urlstr_ = std::move(url); }
  const std::string& urlstr() const { return urlstr_; }

  // The load-progress bar, on the navigation bar while the page shows.
  const std::shared_ptr<ui::WebProgressView>& progressView() const { return progressView_; }
  // The share panel's overlay while it shows.
  const std::shared_ptr<ui::Window>& sharePanel() const { return window_; }

  // The share fields of the last load that started: the address up to its "?", and the texts
  // after "title=" and "desc=" up to the next "&".
  const std::string& activity_urlStr() const { return activity_urlStr_; }
  const std::string& activity_title() const { return activity_title_; }
  const std::string& activity_desc() const { return activity_desc_; }
  const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void loadUrl();
  // Back through the web history while there is one, else off the navigation stack.
  void Back();
  void shareActivityClick();
  // Tags 10 to 13: WeChat chat, QQ, WeChat moments, QZone.
  void buttonClick(ui::Button* sender);
  void removeCustomWindow();

  bool shouldStartLoad(net::WebView* webView, const std::string& url, net::WebNavigationType type) override;
  void webViewProgress(net::WebViewProgress* tracker, double progress) override;

  static constexpr const char* kShareTitlePrefix = "Quovia健康-";

 private:
  std::string urlstr_;
  std::string activity_urlStr_, activity_title_, activity_desc_;
  std::shared_ptr<ui::Button> shareButton_;
  std::shared_ptr<ui::Button> backButton_;
  std::shared_ptr<net::WebView> webView_;
  std::shared_ptr<ui::WebProgressView> progressView_;
  std::shared_ptr<net::WebViewProgress> progressProxy_;
  std::shared_ptr<ui::Window> window_;
};
