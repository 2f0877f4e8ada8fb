#pragma once
// A full-screen web page at an absolute address (token appended by push routing), scaled to
// fit and titled with the page's own title. While the user default "messagePush" is set it
// shows a close button.
#include <memory>
#include <string>

#include "net/WebView.h"
#include "ui/ViewController.h"

class QVNotificationJumpController : public ui::ViewController, public net::WebViewDelegate {
 public:
  void setNotificationUrlString(std::string url) { notificationUrlString_ = std::move(url); }
  const std::string& notificationUrlString() const { return notificationUrlString_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The close button's action: clears the route flags and dismisses the page.
  void rebackToRootViewActionOfHealthList();

  // After every finished load (links included) the title follows the page.
  void didFinishLoad(net::WebView* webView) override;

  std::shared_ptr<net::WebView> webView;

 private:
  std::string notificationUrlString_;
};
