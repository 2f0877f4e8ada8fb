#pragma once
// The partner's authorisation page in a web view, with a load-progress bar over the bottom edge
// of the navigation bar, a busy indicator while a page loads and the document's title as the
// page's. Every load the page asks for, link or redirect, is looked at first: one whose query
// carries a non-empty parameter named exactly `param_name` is not loaded, and that value (the
// authorisation code) is sent with POST "/rest/3.0/device/bind/". The reply's "msg" shows;
// when the partner list or a data-source page lies two screens below, the page goes back to it
// a second later, and a data-source page is first told of a binding the server made with the
// broadcast "TaskSourceDeviceListNotification" {"devicename", "device_id"}. Without
// `param_name` (the coins page) it is a plain web page. Leaving the page empties the shared URL
// cache (both capacities 0 until the next launch) and deletes every cookie, so no partner
// session outlives it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Json.h"
#include "net/WebView.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace ui {
class WebProgressView;
}

class QVBindingWebController : public ui::ViewController,
                               public net::WebViewDelegate,
                               public net::WebViewProgressDelegate {
 public:
  static constexpr const char* kBindPath = "/rest/3.0/device/bind/";
  // The partner already bound: its message shows, but the data-source page hears nothing.
  static constexpr int kAlreadyBound = 490201;
  // This partner hands its code back by a way of its own; nothing of its pages is caught.
  static constexpr const char* kUncaughtPartner = "乐心运动";
  static constexpr double kPopDelay = 1;

  QVBindingWebController();
  ~QVBindingWebController() override;

  // Read once, when the view loads; a server-relative address is joined to the server's.
  void setUrlstr(std::string url) { urlstr_ = std::move(url); }
  const std::string& urlstr() const { return urlstr_; }
  void setDevice_id(int id) { device_id_ = id; }
  int device_id() const { return device_id_; }
  void setParam_name(std::string name) { param_name_ = std::move(name); }
  const std::string& param_name() const { return param_name_; }
  void setDevicename(std::string name) { devicename_ = std::move(name); }
  const std::string& devicename() const { return devicename_; }

  // The load-progress bar; null until the view loads.
  const std::shared_ptr<ui::WebProgressView>& progressBar() const { return progressView; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void loadUrl();
  bool shouldStartLoad(net::WebView* webView, const std::string& url, net::WebNavigationType type) override;
  void didStartLoad(net::WebView* webView) override;
  void didFinishLoad(net::WebView* webView) override;
  void didFailLoad(net::WebView* webView, const net::Error& error) override;
  void webViewProgress(net::WebViewProgress* tracker, double progress) override;

  // The value of the query parameter named exactly `name` in `url` (the query ends at "#");
  // none when the address has no such parameter.
  static std::optional<std::string> queryValue(const std::string& url, const std::string& name);

 private:
  friend std::vector<ui::NibObject> buildBindingWebPage(ui::Responder* owner);

  std::weak_ptr<net::WebView> webView;  // outlet
  std::shared_ptr<ui::WebProgressView> progressView;
  std::shared_ptr<net::WebViewProgress> progressProxy;

  void bind(const std::string& code);
  void returnAfterBindReply(const fnd::Json& reply);
  void reloadListBelow();

  std::string urlstr_;
  int device_id_ = 0;
  std::string param_name_;
  std::string devicename_;
};
