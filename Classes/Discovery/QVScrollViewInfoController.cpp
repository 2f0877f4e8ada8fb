#include "QVScrollViewInfoController.h"

#include "foundation/Text.h"
#include "services/Share.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "widgets/WebProgressView.h"

// The progress bar lies along the bar's lower edge.
QVScrollViewInfoController::QVScrollViewInfoController() { setExtendsUnderTopBar(false); }
QVScrollViewInfoController::~QVScrollViewInfoController() = default;

void QVScrollViewInfoController::viewDidLoad() {
  view()->setBackgroundColor(ui::Color::white());
  const double W = view()->bounds().width();

  webView = std::make_shared<net::WebView>(view()->bounds());
  webView->setIdentifier("webView");
  webView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  progress_->setWebViewProxyDelegate(ui::DelegateRef<net::WebViewDelegate>(this));
  std::weak_ptr<QVScrollViewInfoController> weakSelf = std::static_pointer_cast<QVScrollViewInfoController>(shared());
  progress_->setProgressBlock([weakSelf](double p) {
    if (auto self = weakSelf.lock()) {
      if (self->progressView) self->progressView->setProgress(p, true);
      self->takeTitle();
    }
  });
  webView->setDelegate(ui::DelegateRef<net::WebViewDelegate>(progress_));
  view()->addSubview(webView);

  progressView = std::make_shared<ui::WebProgressView>(ui::Rect{0, 0, W, 2});
  progressView->setIdentifier("progressView");
  progressView->setAutoresizingMask(ui::FlexibleWidth);
  view()->addSubview(progressView);

  auto share = ui::BarButtonItem::withTitle("分享", ui::BarButtonItemStyle::Plain);
  share->setTarget(this, &QVScrollViewInfoController::shareBtnClick);
  navigationItem().setRightBarButtonItem(share);

  webView->loadRequest(fnd::percentEncode(urlstr_, fnd::UrlAllowed::Url));
}

void QVScrollViewInfoController::viewWillAppear(bool) {
  // After the navigation controller's own back button, which only pops.
  auto back = std::make_shared<ui::Button>(ui::Rect{0, 0, 9, 18});
  back->setImage(ui::Image::named("ic_top_return"), ui::ControlState::Normal);
  back->setIdentifier("backBtn");
  back->addTarget(this, &QVScrollViewInfoController::backBtnClick, ui::ControlEvents::TouchUpInside);
  navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
}

void QVScrollViewInfoController::backBtnClick() {
  if (webView && webView->canGoBack()) return webView->goBack();
  if (auto nav = navigationController()) nav->popViewController(true);
}

void QVScrollViewInfoController::shareBtnClick() {
  const std::string title = this->title();
  const std::string url = webView && !webView->url().empty() ? webView->url() : urlstr_;
  auto sheet = std::make_shared<ui::AlertController>("", "", ui::AlertControllerStyle::ActionSheet);
  for (const auto& [name, platform] : {std::pair{"微信好友", "wxsession"}, std::pair{"微信朋友圈", "wxtimeline"}}) {
    std::string p = platform;
    sheet->addAction(ui::AlertAction::make(name, ui::AlertActionStyle::Default, [p, title, url](auto&) {
      svc::Share::post(p, svc::ShareContent{title, title, "", url}, [](int) {});
    }));
  }
  sheet->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
  presentViewController(sheet, true);
}

void QVScrollViewInfoController::didStartLoad(net::WebView*) { takeTitle(); }

void QVScrollViewInfoController::didFinishLoad(net::WebView*) { takeTitle(); }

void QVScrollViewInfoController::takeTitle() {
  if (!webView) return;
  std::string title = webView->stringByEvaluatingJavaScript("document.title");
  if (!title.empty()) setTitle(std::move(title));
}
