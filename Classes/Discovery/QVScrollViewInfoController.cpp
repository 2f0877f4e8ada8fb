/*
 * Shows a link in a web view, with load progress in a strip under the navigation bar and the
 * page's title as its own. Each load request is checked for title= and desc= fields. A link
 * holding both, after a "?", shows the share button and stores its base address, title and
 * description. Sharing opens a panel of platform buttons; a tap sets up that platform's keys and
 * posts the stored content with the app icon. The back button steps back through web history
 * before it pops the page.
 */
#include "Discovery/QVScrollViewInfoController.h"

#include "Core/QVAppInfo.h"
#include "Core/QVLinkEscaping.h"
#include "Core/QVNavigationController.h"
#include "Core/QVPalette.h"
#include "Core/QVSharePanel.h"
#include "Core/UIImageTLCategory.h"
#include "foundation/BundleInfo.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "foundation/Weakly.h"
#include "services/Share.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Window.h"
#include "widgets/WebProgressView.h"

#include <nlohmann/json.hpp>

namespace {

// Panel button tags start here, so a tag minus this number is the platform index: tag 12 gives
// index 2.
constexpr int kFirstPlatformTag = 10;
constexpr int kWechatWebPage = 4;

// The text after the first `key` up to the next "&" (or the end); none when `key` is absent.
std::optional<std::string> field(const std::string& text, const std::string& key) {
  // Example: in "x/p?title=A&desc=B", key "title=" gives "A" and "desc=" gives "B". Any earlier
  // occurrence of the key's text also matches.
  const auto at = text.find(key);
  if (at == std::string::npos) return std::nullopt;
  const auto from = at + key.size();
  const auto to = text.find('&', from);
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The app's icon, the last one the bundle information lists, as a 120-point rounded square.
std::string shareImage() {
  auto files = fnd::bundleInfoValue("CFBundleIcons.CFBundlePrimaryIcon.CFBundleIconFiles");
  // Without a string icon entry in the bundle information, the share image is empty.
  if (!files || !files->is_array() || files->empty() || !files->back().is_string()) return {};
  auto icon = UIImageTLCategory::createRoundedRectImage(ui::Image::named(files->back().get<std::string>()), {120, 120});
  if (!icon) return {};
  const auto png = icon->pngData();
  // The PNG bytes are carried in a string as the share content's image.
  return std::string(png.begin(), png.end());
}

}  // namespace

QVScrollViewInfoController::QVScrollViewInfoController() { setExtendsUnderTopBar(false); }

QVScrollViewInfoController::~QVScrollViewInfoController() {
  // A share panel still open when the page goes is hidden.
  if (window_) window_->setHidden(true);
}

void QVScrollViewInfoController::viewDidLoad() {
  view()->setBackgroundColor(ui::Color::white());

  webView_ = std::make_shared<net::WebView>(view()->bounds());
  webView_->setIdentifier("webView");
  webView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  view()->addSubview(webView_);

  progressProxy_ = std::make_shared<net::WebViewProgress>();
  // The progress proxy sits between the web view and this page: it is the web view's delegate,
  // forwards those calls to this page and reports progress here as well.
  webView_->setDelegate(ui::DelegateRef<net::WebViewDelegate>(progressProxy_));
  progressProxy_->setWebViewProxyDelegate(ui::DelegateRef<net::WebViewDelegate>(this));
  progressProxy_->setProgressDelegate(ui::DelegateRef<net::WebViewProgressDelegate>(this));

  // The strip is created now but attached to the bar only in viewWillAppear, and removed in
  // viewWillDisappear.
  progressView_ = ui::WebProgressView::underNavigationBar(navigationController().get(), view()->bounds().width());

  // The web view asks about a load at once; the page's appearance, which hides the share
  // button, has to come first, so the first load starts on the loop's next turn.
  std::weak_ptr<QVScrollViewInfoController> weakSelf = sharedAs<QVScrollViewInfoController>();
  fnd::dispatchMain(fnd::weakly(weakSelf, &QVScrollViewInfoController::loadUrl));

  shareButton_ = std::make_shared<ui::Button>(ui::Rect{0, 0, 60, 40});
  shareButton_->setIdentifier("shareButton");
  shareButton_->setTitle("分享");
  shareButton_->setTitleColor(QVPalette::kLink);
  shareButton_->setContentEdgeInsets({0, 0, 0, -35});
  shareButton_->addTarget(weakSelf, &QVScrollViewInfoController::shareActivityClick, ui::ControlEvents::TouchUpInside);
  navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(shareButton_));

  backButton_ = QVNavigationController::makeBackButton();
  backButton_->setIdentifier("backBtn");
  // The custom back button calls Back, which goes back in web history before it leaves the page.
  backButton_->addTarget(weakSelf, &QVScrollViewInfoController::Back, ui::ControlEvents::TouchUpInside);
  navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(backButton_));
}

void QVScrollViewInfoController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The navigation controller puts its own back button, which only pops, on a page it pushes
  // after the page's view has loaded.
  auto left = navigationItem().leftBarButtonItem();
  if (!left || left->customView() != backButton_)
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(backButton_));
  if (auto nav = navigationController()) {
    const auto& bar = nav->navigationBar();
    // A 2-point strip along the bar's bottom: a 44-point bar puts it at y = 42.
    progressView_->setFrame({0, bar->bounds().height() - 2, bar->bounds().width(), 2});
    bar->addSubview(progressView_);
  }
  // The share button stays hidden until a request carrying both title and desc shows it.
  shareButton_->setHidden(true);
}

void QVScrollViewInfoController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // The strip is removed so it does not remain on the shared bar over other pages.
  progressView_->removeFromSuperview();
}

void QVScrollViewInfoController::loadUrl() {
  if (webView_) webView_->loadRequest(QVEscapeLink(urlstr_));
}

void QVScrollViewInfoController::Back() {
  if (webView_ && webView_->canGoBack()) return webView_->goBack();
  if (auto nav = navigationController()) nav->popViewController(true);
}

bool QVScrollViewInfoController::shouldStartLoad(net::WebView*, const std::string& url, net::WebNavigationType) {
  // The button is hidden at the start of every request, so a page without share fields never keeps
  // an earlier page's button.
  shareButton_->setHidden(true);
  const auto decoded = fnd::percentDecode(url);
  // Every request loads whatever its contents; the fields only decide whether sharing is offered.
  if (!decoded) return true;
  const auto query = decoded->find('?');
  const auto title = field(*decoded, "title="), desc = field(*decoded, "desc=");
  if (query == std::string::npos || !title || !desc) return true;
  shareButton_->setHidden(false);
  // Example: "x/p?title=A&desc=B" stores the base "x/p", the title "A" and the description "B".
  activity_urlStr_ = decoded->substr(0, query);
  activity_title_ = *title;
  activity_desc_ = *desc;
  return true;
}

void QVScrollViewInfoController::webViewProgress(net::WebViewProgress*, double progress) {
  if (progressView_) progressView_->setProgress(progress, true);
  // The title is read from the page's document.title on each progress step.
  if (webView_) setTitle(webView_->stringByEvaluatingJavaScript("document.title"));
}

void QVScrollViewInfoController::shareActivityClick() {
  // Any earlier panel is removed first, so only one panel is shown at a time.
  removeCustomWindow();
  std::weak_ptr<QVScrollViewInfoController> weakSelf = sharedAs<QVScrollViewInfoController>();
  window_ = QVSharePanel::show(
      kFirstPlatformTag,
      fnd::weakly(weakSelf, [](const auto& self, ui::Button& tapped) { self->buttonClick(&tapped); }),
      fnd::weakly(weakSelf, &QVScrollViewInfoController::removeCustomWindow));
}

void QVScrollViewInfoController::buttonClick(ui::Button* sender) {
  // A null sender gives -1, which skips the post.
  const int i = sender ? sender->tag() - kFirstPlatformTag : -1;
  if (i >= 0 && i < QVSharePanel::kPlatformCount) {
    const std::string platform = QVSharePanel::kPlatforms[i];
    // The shared link is the stored base address with "?token=share" appended.
    const std::string link = activity_urlStr_ + "?token=share";
    svc::Share::setMessageType("wxsession", kWechatWebPage);
    svc::Share::setMessageType("wxtimeline", kWechatWebPage);
    // The two WeChat platforms get the WeChat keys; every other platform gets the QQ keys.
    if (platform == "wxsession" || platform == "wxtimeline")
      svc::Share::setWechat(QVAppInfo::kWechatAppId, QVAppInfo::kWechatAppSecret, link);
    else
      svc::Share::setQQ(QVAppInfo::kQQAppId, QVAppInfo::kQQAppKey, link);
    svc::ShareContent content;
    content.title = std::string(kShareTitlePrefix) + activity_title_;
    content.text = activity_desc_;
    // The image is empty when the app icon cannot be found.
    content.image = shareImage();
    // The post's result code is ignored.
    svc::Share::post(platform, content, [](int) {});
  }
  // This runs after every tap, including an out-of-range one, and the panel is then closed.
  svc::Share::hideNotInstalledPlatforms({"qq", "qzone", "wxsession", "wxtimeline"});
  removeCustomWindow();
}

void QVScrollViewInfoController::removeCustomWindow() { QVSharePanel::dismiss(window_); }
