#pragma once
// A full-screen web page of the server (an address below the API root, token appended by the
// opener), titled with the page's own title. Push routing presents it; discovery and message
// screens push it. While the user default "messagePush" is set it shows a close button.
#include <memory>
#include <string>

#include "net/WebView.h"
#include "ui/ViewController.h"

class QVHealthListDetailController : public ui::ViewController, public net::WebViewDelegate {
 public:
  void setHealthListURLString(std::string url) { healthListURLString_ = std::move(url); }
  const std::string& healthListURLString() const { return healthListURLString_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The close button's action: clears the route flags and dismisses the page.
  void rebackToRootViewActionOfHealthList();

  // After every finished load (links included) the title follows the page.
  void didFinishLoad(net::WebView* webView) override;

  std::shared_ptr<net::WebView> webView;

 private:
  std::string healthListURLString_;
};
