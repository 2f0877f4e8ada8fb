/*
 * Shows a scan result in a web view built in code for the "QVScanWebController" interface. Each
 * appearance either loads the escaped link or shows the text as plain text, as the scanned code
 * decides; didFinishLoad then titles the page.
 */
#include "Device/QVScanWebController.h"

#include "Core/QVLinkEscaping.h"
#include "Device/QVScanRouting.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

std::vector<ui::NibObject> buildScanWebPage(ui::Responder* owner) {
  auto* page = dynamic_cast<QVScanWebController*>(owner);
  // A fixed 375×603 frame; the autoresizing mask fits it to the real view.
  const double W = 375, H = 667 - 64;
  auto web = ui::Nib::outlet(std::make_shared<net::WebView>(ui::Rect{0, 0, W, H}), "webView");
  web->setBackgroundColor(ui::Color::white());
  web->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  // The outlet is set only when the owner is this controller.
  if (page) page->webView = web;
  return {web};
}

BEXO_NIB(QVScanWebController) { return buildScanWebPage(owner); }

QVScanWebController::QVScanWebController() { setExtendsUnderTopBar(false); }

void QVScanWebController::loadView() { ui::Nib::loadView(*this, "QVScanWebController"); }

void QVScanWebController::viewDidLoad() {
  // Without the delegate, didFinishLoad would never run and the page would keep no title.
  if (auto web = webView.lock()) web->setDelegate(this);
}

void QVScanWebController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
  auto web = webView.lock();
  if (!web) return;
  if (QVScanOpensLink(scanString_)) {
    urlString_ = QVEscapeLink(urlString_);
    web->loadRequest(urlString_);
  } else {
    // A scanned text is somebody else's words: shown as written, never read as a page.
    web->loadData(urlString_, "text/plain", "utf-8", "");
  }
}

void QVScanWebController::didFinishLoad(net::WebView* web) {
  if (!web) return;
  // A link takes its document's title; text keeps "扫一扫".
  setTitle(QVScanOpensLink(scanString_) ? web->stringByEvaluatingJavaScript("document.title") : "扫一扫");
}
