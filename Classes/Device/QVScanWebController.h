#pragma once
// The page a scanned code opens ("扫一扫" for a text). A link is escaped and loaded, titled by its
// document; anything else is shown as plain text: markup stays as written, nothing is fetched.
#include <memory>
#include <string>
#include <vector>

#include "net/WebView.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"

class QVScanWebController : public ui::ViewController, public net::WebViewDelegate {
 public:
  QVScanWebController();

  // The address to open or the text to show, and the code as read (which decides which).
  void setUrlString(std::string url) { urlString_ = std::move(url); }
  const std::string& urlString() const { return urlString_; }
  void setScanString(std::string code) { scanString_ = std::move(code); }
  const std::string& scanString() const { return scanString_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void didFinishLoad(net::WebView* webView) override;

 private:
  friend std::vector<ui::NibObject> buildScanWebPage(ui::Responder* owner);

  std::weak_ptr<net::WebView> webView;  // outlet
  std::string urlString_;
  std::string scanString_;
};
