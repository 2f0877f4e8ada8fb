#pragma once
// WebView: shows web pages inside the app in a simple readable form — the page's title as a
// heading, its text in paragraphs (headings bold and larger, list items with bullets or numbers),
// links in the link colour (7c59c4) and images from net::ImageLoader, scaled down to the width;
// the few inline styles HtmlDocument.h lists colour, centre and box the blocks.
// Pages never run script: <script> and <style> are skipped, meta refresh is ignored, and text is
// drawn as plain text (see HtmlDocument.h for what is read).
//
// Loading. Pages are fetched with GET through the HTTP client (cookies and the shared URL cache
// apply; the Accept header asks for HTML). Every load is first put to the delegate's
// shouldStartLoad: loadRequest, loadHTMLString and loadData (with the base URL, "about:blank"
// without one), link taps (LinkClicked), goBack/goForward (BackForward) and reload (Reload).
// The HTTP client follows redirects by itself, so a redirect is seen once it has been followed:
// when a response comes from another address than the one asked for, the delegate is asked
// again about that final address (Other) before anything shows, and a refusal ends the load
// with didFailLoad (kWebViewErrorDomain, kWebErrorFrameLoadInterrupted). Intermediate hops of a
// chain are not seen. A redirect to a scheme the client does not follow (an app's own scheme) is
// put to the delegate too and, allowed, fails as an unsupported URL.
//
// Callbacks, all on the main loop: a load the delegate allowed gets didStartLoad at once, then
// exactly one of didFinishLoad or didFailLoad, later (stopLoading, and a newer load, end the
// running one at once). A
// status outside 200–299, a transport error, a content type that cannot be shown (neither text
// nor image) and a load superseded by another or by stopLoading (kErrorCancelled) fail; the page
// shown and the history stay as they were. didChangeProgress reports 0.1 at the start, 0.5
// when the page has arrived and is shown, and 1 once the load has finished or failed (after
// didFinishLoad/didFailLoad); images of the page keep loading after that.
//
// A first load that fails (nothing shown yet; not one cancelled or refused by the delegate) puts
// the failed-load view the app installed (setFailedLoadView) in the page's place, with a retry
// that loads the address again; the next page shown takes it away.
//
// Main thread only, like every view.
//
// History: a page that finished loading goes on the back list when another one replaces it;
// going back or forward reloads the entry (pages loaded from a string come back from that
// string). A tap on a link that only changes the fragment of the page shown is asked about and
// then loads nothing.
//
// Forms (HtmlDocument.h reads them, HtmlForm.h says what they send, HtmlFormViews.h shows the
// controls): fields are the platform's text fields and bring up its keyboard (the return key moves
// to the form's next field, and submits from its last), selects and date fields a picker wheel in
// the keyboard's place; the view scrolls a focused field above the keyboard. A submit button, or
// the return key in the last field, submits its form: the delegate is asked (FormSubmitted) and the
// form's action is loaded with GET and the entries as its query, or with POST and the entries as
// an application/x-www-form-urlencoded body (UTF-8); cookies go along as with every load. A 301,
// 302 or 303 answer to a POST is followed with GET, a 307 or 308 with the POST again. The reply
// shows as the next page: back returns to the form page, loaded afresh. A POST's reply comes back
// from history as it was, so going back and forth or reloading never posts again. While one
// submission is under way the page's submit buttons are disabled and no other submission starts.
// A submission that fails (no reply, a cut one, an error status; not one stopped or superseded)
// leaves the form as the user left it, and the page is headed by kSubmissionFailedText until the
// next page shows: the user may send the form again.
#include "net/HTTPClient.h"
#include "net/HtmlDocument.h"
#include "net/HtmlForm.h"
#include "ui/DelegateRef.h"
#include "ui/Image.h"
#include "ui/ScrollView.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace net {

class WebView;
class HtmlBlockView;

inline constexpr const char* kWebViewErrorDomain = "net.webview";
// The delegate refused where a load was going (a redirect target).
inline constexpr long kWebErrorFrameLoadInterrupted = 102;

enum class WebNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Asked before every load; false refuses it (nothing is fetched, no other call follows).
  virtual bool shouldStartLoad(WebView* /*webView*/, const std::string& /*url*/, WebNavigationType /*type*/) {
    return true;
  }
  virtual void didStartLoad(WebView* /*webView*/) {}
  virtual void didFinishLoad(WebView* /*webView*/) {}
  virtual void didFailLoad(WebView* /*webView*/, const Error& /*error*/) {}
  // Load progress 0…1 (see above).
  virtual void didChangeProgress(WebView* /*webView*/, double /*progress*/) {}
};

class WebView : public ui::ScrollView {
 public:
  WebView();
  explicit WebView(const ui::Rect& frame);
  ~WebView() override;

  // The web delegate, held weakly (a shared_ptr, weak_ptr or a responder's `this`). The scroll
  // delegate keeps its own setDelegate/delegate of ScrollView.
  using ui::ScrollView::setDelegate;
  void setDelegate(ui::DelegateRef<WebViewDelegate> delegate) { webDelegate_ = std::move(delegate); }
  const ui::DelegateRef<WebViewDelegate>& webViewDelegate() const { return webDelegate_; }
  // The phone's web view has a scroll view; here the web view is one.
  ui::ScrollView* scrollView() { return this; }

  // An empty address loads nothing.
  void loadRequest(const std::string& url);
  // The page from text; links and images resolve against `baseURL` ("" : only absolute ones).
  void loadHTMLString(const std::string& html, const std::string& baseURL);
  // A page from bytes: "text/html" as with loadHTMLString, other text types as plain text,
  // "image/…" as the picture alone (an animated GIF plays). `textEncodingName` is the charset of
  // text ("" : UTF-8 or what the page declares).
  void loadData(const std::string& data, const std::string& mimeType, const std::string& textEncodingName,
                const std::string& baseURL);

  bool canGoBack() const { return !back_.empty(); }
  bool canGoForward() const { return !forward_.empty(); }
  void goBack();
  void goForward();
  // Loads the page shown again, bypassing the URL cache (or retries the last load when nothing shows).
  void reload();
  // Ends the load under way with didFailLoad (kErrorCancelled).
  void stopLoading();
  bool isLoading() const { return load_.has_value(); }

  // Address of the page shown ("" before the first one; "about:blank" for a string without base).
  const std::string& url() const { return url_; }
  // Pages never run script: "document.title" (blanks and one trailing ";" aside) answers the
  // title of the page shown, anything else "".
  std::string stringByEvaluatingJavaScript(std::string_view script) const;
  // Progress of the load under way, 1 when none runs (0 before the first).
  double estimatedProgress() const { return progress_; }

  // A picture page fits into the view when set (else it is scaled down to the width only).
  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool s);

  // The page shown, as read (hosts and tests).
  const HtmlDocument& document() const { return doc_; }
  // The text block views of the page shown, in order (the title heading first when shown).
  std::vector<HtmlBlockView*> blockViews() const;
  // The backgrounds of the page's boxes: one view for each run of blocks in the same box.
  const std::vector<std::shared_ptr<ui::View>>& boxViews() const { return boxViews_; }
  // The states of the page's form controls as the user has left them, by control.
  const std::vector<HtmlControlState>& controlStates() const { return controlStates_; }
  // The view showing a control of the page (null for hidden fields).
  ui::View* controlView(std::size_t control) const;
  // A form's submission is under way.
  bool isSubmitting() const { return load_ && load_->submission; }

  void layoutSubviews() override;

  static constexpr const char* kSubmissionFailedText = "提交失败：没有收到服务器的回复，请重新提交。";
  static constexpr const char* kSubmissionFailedIdentifier = "submissionFailedNotice";
  static constexpr std::uint32_t kSubmissionFailedColor = 0xe64340;
  // What the app shows in a page's place when a first load failed: a view of `frame` that says
  // `error` and calls `retry` on a tap. Installed once for every web view; none shows nothing.
  using FailedLoadView =
      std::function<std::shared_ptr<ui::View>(const ui::Rect& frame, const Error& error, std::function<void()> retry)>;
  static void setFailedLoadView(FailedLoadView maker);
  // The failed-load view shown, or null.
  ui::View* failedLoadView() const { return failedView_.get(); }

  static constexpr double kMargin = 12;
  static constexpr double kTimeout = 60;
  static constexpr std::size_t kMaxResponseBytes = 8u << 20;  // pictures may be larger than pages
  static constexpr std::size_t kMaxHistory = 100;

 private:
  // What a history entry reloads: an address, or bytes given to the view.
  struct Entry {
    std::string url;
    std::string method = "GET";  // or "POST" with the body
    std::string body;
    bool inlineData = false;
    std::shared_ptr<const std::string> data;
    std::string mimeType;
    std::string charset;
  };
  enum class Step { New, Back, Forward, Reload };
  struct Load {
    std::uint64_t id = 0;
    Entry entry;
    Step step = Step::New;
    TaskPtr task;
    int redirects = 0;
    bool submission = false;
  };
  struct Item {
    std::shared_ptr<ui::View> view;
    HtmlBlock::Kind kind = HtmlBlock::Kind::Paragraph;
    double width = 0, height = 0;  // picture sizes the page gives
    int indent = 0;
    std::optional<std::size_t> control;
    int box = -1;  // HtmlDocument::boxes
    bool centered = false;
  };

  void init();
  bool ask(const std::string& url, WebNavigationType type);
  // Fetches the current load's address (again, after a redirect the delegate allowed).
  void fetch();
  void begin(Entry entry, WebNavigationType type, Step step, bool submission = false);
  void arrived(std::uint64_t id, Response response, std::optional<Error> error);
  void commit(const std::string& body, const std::string& contentType);
  void fail(Error error, bool reportProgress = true);
  void cancelRunning(bool reportProgress);
  void setProgress(double p);
  void linkTapped(const std::string& url);
  void showDocument();
  void clearContent();
  void showFailedLoad(const Error& error);
  // Forms.
  std::shared_ptr<ui::View> makeControlView(std::size_t control);
  void choiceChanged(std::size_t control, bool checked);
  void fieldReturned(std::size_t control);
  std::optional<std::size_t> nextField(std::size_t control) const;
  void submit(std::size_t form, std::optional<std::size_t> submitter);
  void showSubmissionFailure();
  void updateSubmitButtons();
  void keyboardWillChangeFrame(const nlohmann::json& userInfo);
  std::weak_ptr<WebView> weakSelf();

  ui::DelegateRef<WebViewDelegate> webDelegate_;
  std::vector<Entry> back_, forward_;
  std::optional<Entry> current_;
  std::optional<Entry> lastAttempt_;
  std::optional<Load> load_;
  std::uint64_t nextLoadId_ = 1;
  std::string url_;
  HtmlDocument doc_;
  ui::ImagePtr pageImage_;
  double progress_ = 0;
  bool scalesPageToFit_ = false;
  std::vector<Item> items_;
  // One background view for each run of items in the same box, in page order.
  std::vector<std::shared_ptr<ui::View>> boxViews_;
  bool pageColoured_ = false;  // the page shown gave the background colour
  std::vector<HtmlControlState> controlStates_;
  ui::View* submissionNotice_ = nullptr;  // the first item while a failed submission's notice shows
  std::shared_ptr<ui::View> failedView_;
  bool watchingKeyboard_ = false;
  double keyboardInset_ = 0;  // added to the bottom content inset while the keyboard covers a field
  double laidOutWidth_ = -1;
  ui::Size laidOutSize_;
};

// The load-progress tracker of a web page: made the web view's delegate, it passes every
// delegate call on to webViewProxyDelegate and reports the load progress to progressDelegate
// (and to the progress block). Hold it strongly; the web view holds its delegate weakly.
class WebViewProgress;

class WebViewProgressDelegate {
 public:
  virtual ~WebViewProgressDelegate() = default;
  virtual void webViewProgress(WebViewProgress* tracker, double progress) = 0;
};

class WebViewProgress : public WebViewDelegate {
 public:
  void setWebViewProxyDelegate(ui::DelegateRef<WebViewDelegate> d) { proxy_ = std::move(d); }
  void setProgressDelegate(ui::DelegateRef<WebViewProgressDelegate> d) { progressDelegate_ = std::move(d); }
  void setProgressBlock(std::function<void(double)> block) { block_ = std::move(block); }
  double progress() const { return progress_; }

  bool shouldStartLoad(WebView* webView, const std::string& url, WebNavigationType type) override;
  void didStartLoad(WebView* webView) override;
  void didFinishLoad(WebView* webView) override;
  void didFailLoad(WebView* webView, const Error& error) override;
  void didChangeProgress(WebView* webView, double progress) override;

 private:
  ui::DelegateRef<WebViewDelegate> proxy_;
  ui::DelegateRef<WebViewProgressDelegate> progressDelegate_;
  std::function<void(double)> block_;
  double progress_ = 0;
};

}  // namespace net
