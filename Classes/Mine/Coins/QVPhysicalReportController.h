#pragma once
// "我的体检报告": the server's list of the user's all-in-one measurement reports in a web view,
// titled by the document. Opening it marks the reports seen: "physicalNum" becomes 0 and the
// selected tab's badge goes, whether or not the page loads. The standard back button pops it
// from any depth of its web history.
#include <memory>
#include <vector>
#include <string>

#include "net/WebView.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"

class QVPhysicalReportController : public ui::ViewController, public net::WebViewDelegate {
 public:
  QVPhysicalReportController();

  // "%@device/aio/report/list/?app_version=%@&token=%@": API root, "3100", the token.
  static std::string reportAddress();

  void loadView() override;
  void viewDidLoad() override;
  void didFinishLoad(net::WebView* webView) override;

 private:
  friend std::vector<ui::NibObject> buildReportPage(ui::Responder* owner);

  std::weak_ptr<net::WebView> reportWebView;  // outlet
};
