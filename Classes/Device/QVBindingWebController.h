#pragma once
// The partner's authorisation page in a web view. Every load the page asks for is looked at
// first: one whose query carries the parameter named `param_name` is not loaded, and its value
// (the authorisation code) is sent with POST "/rest/3.0/device/bind/". Once the server has
// bound the partner, a data-source page two screens below is told with the broadcast
// "TaskSourceDeviceListNotification" {"devicename", "device_id"} and shown again a second
// later. Leaving the page empties the shared URL cache (both capacities 0 until the next
// launch) and deletes every cookie, so no partner session outlives it.
#include <memory>
#include <optional>
#include <string>

#include "QVRequestGate.h"
#include "foundation/Json.h"
#include "net/WebView.h"
#include "ui/ViewController.h"

class QVBindingWebController : public ui::ViewController, public net::WebViewDelegate {
 public:
  static constexpr const char* kBindPath = "/rest/3.0/device/bind/";

  QVBindingWebController();

  // Read once, when the view loads; a server-relative address is joined to the server's.
  void setUrlstr(std::string url) { urlstr_ = std::move(url); }
  const std::string& urlstr() const { return urlstr_; }
  void setDevice_id(int id) { device_id_ = id; }
  int device_id() const { return device_id_; }
  void setParam_name(std::string name) { param_name_ = std::move(name); }
  const std::string& param_name() const { return param_name_; }
  void setDevicename(std::string name) { devicename_ = std::move(name); }
  const std::string& devicename() const { return devicename_; }

  std::weak_ptr<net::WebView> webView;  // outlet

  void loadView() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  void loadUrl();
  bool shouldStartLoad(net::WebView* webView, const std::string& url, net::WebNavigationType type) override;

  // The value of the query parameter `name` of `url` (none when the address has no such
  // parameter).
  static std::optional<std::string> queryValue(const std::string& url, const std::string& name);

 private:
  void bind(const std::string& code);
  void applyBindReply(const fnd::Json& reply);

  std::string urlstr_;
  int device_id_ = 0;
  std::string param_name_;
  std::string devicename_;
  QVRequestGate bindGate_;
};
