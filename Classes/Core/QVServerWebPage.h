#pragma once
// What the two push-opened web pages share: a full-screen web view loading one address, the
// navigation title following the loaded document's title, and a close button while the route
// flag "messagePush" is set. Its source installs, for every web view of the app, the failed-load
// view a first load that fails shows in the page's place (QVLoadFailure's, with the reason).
#include <memory>
#include <string>

#include "net/WebView.h"
#include "ui/ViewController.h"

class QVServerWebPage : public ui::ViewController, public net::WebViewDelegate {
 public:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The close button's action: clears the route flags and dismisses the page.
  void rebackToRootViewActionOfHealthList();

  // After every finished load (links included) the title follows the page.
  void didFinishLoad(net::WebView* webView) override;

 protected:
  explicit QVServerWebPage(bool scalesPageToFit, bool translucentBar)
      : scalesPageToFit_(scalesPageToFit), translucentBar_(translucentBar) {}
  // The address loaded when the view loads.
  virtual const std::string& address() const = 0;

 private:
  std::shared_ptr<net::WebView> webView;
  bool scalesPageToFit_;
  bool translucentBar_;
};
