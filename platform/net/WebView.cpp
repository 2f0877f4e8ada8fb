/*
 * Runs a small web view. Every navigation goes through begin, which asks the delegate, cancels any
 * running load and records a Load with a fresh id; fetch sends one HTTP hop without following
 * redirects, arrived follows redirects by hand or fails the load, and commit parses the body,
 * moves the back/forward history and shows the page. Each asynchronous result carries its load id
 * and is dropped once load_ no longer holds that id, so a stopped or replaced load never lands.
 * showDocument builds one subview per block plus the box backgrounds, and layoutSubviews stacks
 * them down the page. Form controls keep their values in controlStates_, which submit turns into a
 * new navigation; WebViewProgress passes delegate calls on and reports progress.
 */
#include "net/WebView.h"

#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "foundation/Weakly.h"
#include "net/HTTPClient.h"
#include "net/HtmlBlockView.h"
#include "net/HtmlCharset.h"
#include "net/HtmlFormViews.h"
#include "net/HtmlURL.h"
#include "net/ImageLoader.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>
#include <cctype>

namespace net {

namespace {

constexpr const char* kAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr double kBlockGap = 10;
constexpr double kListGap = 4;
constexpr double kIndentStep = 18;
// A load whose count of followed redirects goes past this fails with a too-many-redirects error.
constexpr int kMaxWebRedirects = 16;

// Keeps the part before any ';' parameters, trimmed and lower-cased. For example, " Text/HTML;
// charset=UTF-8" gives "text/html".
std::string mediaType(std::string_view contentType) {
  std::string_view t = contentType.substr(0, contentType.find(';'));
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  return fnd::asciiLower(t);
}

bool isHtmlType(const std::string& type) {
  // An empty media type counts as HTML, so a response without a Content-Type header is parsed as a
  // page.
  return type.empty() || type == "text/html" || type == "application/xhtml+xml";
}

bool isTextType(const std::string& type) {
  return type.starts_with("text/") || type == "application/json" || type == "application/javascript" ||
         type == "application/xml";
}

Error makeError(const char* domain, long code, std::string text, const std::string& url, int status = 0) {
  Error e;
  e.domain = domain;
  e.code = code;
  e.localizedDescription = std::move(text);
  e.failingURL = url;
  e.statusCode = status;
  return e;
}

Error cancelledError(const std::string& url) {
  return makeError(kTransportErrorDomain, kErrorCancelled, "The request was cancelled.", url);
}

// Function-local static, so one maker is shared by every web view. It starts empty, which means no
// failed-load view is shown until setFailedLoadView sets one.
WebView::FailedLoadView& failedLoadViewMaker() {
  static WebView::FailedLoadView maker;
  return maker;
}

// Only these two schemes reach fetch; begin and the redirect path fail any other scheme as an
// unsupported URL.
bool isHttp(const std::string& url) {
  std::string s = urlScheme(url);
  return s == "http" || s == "https";
}

}  // namespace

void WebView::setFailedLoadView(FailedLoadView maker) { failedLoadViewMaker() = std::move(maker); }

WebView::WebView() { init(); }

WebView::WebView(const ui::Rect& frame) : ui::ScrollView(frame) { init(); }

WebView::~WebView() {
  // No callbacks from here: the delegate may be going away too.
  if (load_ && load_->task) load_->task->cancel();
  // Also stops the pending image loads of every shown item view.
  for (auto& item : items_) cancelImageLoad(item.view.get());
}

void WebView::init() {
  setBackgroundColor(ui::Color::white());
  setOpaque(true);
  setClipsToBounds(true);
  setAlwaysBounceVertical(true);
}

std::weak_ptr<WebView> WebView::weakSelf() { return weakAs<WebView>(); }

// ---- Loading ----

void WebView::loadRequest(const std::string& url) {
  // An empty URL is ignored before the delegate is even asked.
  if (url.empty()) return;
  Entry e;
  e.url = url;
  begin(std::move(e), WebNavigationType::Other, Step::New);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  loadData(html, "text/html", "utf-8", baseURL);
}

void WebView::loadData(const std::string& data, const std::string& mimeType, const std::string& textEncodingName,
                       const std::string& baseURL) {
  Entry e;
  e.url = baseURL.empty() ? "about:blank" : baseURL;
  e.inlineData = true;
  // Inline data is cut to the same byte limit that fetch puts on a network response.
  e.data = std::make_shared<const std::string>(data.substr(0, std::min(data.size(), kMaxResponseBytes)));
  e.mimeType = mediaType(mimeType);
  e.charset = fnd::asciiLower(textEncodingName);
  begin(std::move(e), WebNavigationType::Other, Step::New);
}

void WebView::goBack() {
  if (back_.empty()) return;
  // begin gets a copy of the entry; the history only moves in commit, so a back load that fails
  // leaves back_ and forward_ as they were.
  begin(back_.back(), WebNavigationType::BackForward, Step::Back);
}

void WebView::goForward() {
  if (forward_.empty()) return;
  begin(forward_.back(), WebNavigationType::BackForward, Step::Forward);
}

void WebView::reload() {
  // With a page shown, Step::Reload skips the cache and keeps the history. With no page but an
  // earlier failed attempt, that attempt is retried as a new navigation.
  if (current_)
    begin(*current_, WebNavigationType::Reload, Step::Reload);
  else if (lastAttempt_)
    begin(*lastAttempt_, WebNavigationType::Reload, Step::New);
}

void WebView::stopLoading() { cancelRunning(true); }

bool WebView::ask(const std::string& url, WebNavigationType type) {
  // With no delegate, every load is allowed.
  if (auto d = webDelegate_.lock()) return d->shouldStartLoad(this, url, type);
  return true;
}

void WebView::begin(Entry entry, WebNavigationType type, Step step, bool submission) {
  auto self = sharedAs<WebView>();  // the delegate may let go of us while we call it
  // A refusal returns before anything changes, so a load that is already running goes on.
  if (!ask(entry.url, type)) return;

  // Only the fragment changes: the page stays as it is.
  if (step == Step::New && !submission && !entry.inlineData && current_ && !current_->inlineData &&
      entry.url.find('#') != std::string::npos && urlWithoutFragment(entry.url) == urlWithoutFragment(current_->url))
    return;

  // The old load fails as cancelled without pushing progress to 1, because the new load reports
  // its own progress next.
  cancelRunning(false);
  Load load;
  // Ids only grow, so a late result from an older load can never match the new one.
  load.id = nextLoadId_++;
  load.entry = entry;
  load.step = step;
  load.submission = submission;
  std::uint64_t id = load.id;
  load_ = std::move(load);
  // Only new navigations are remembered here, so reload can retry a first page that failed.
  if (step == Step::New) lastAttempt_ = entry;
  updateSubmitButtons();

  // The delegate may start another load or stop this one from inside the callback; the id checks
  // after each call give this load up if that happened.
  if (auto d = webDelegate_.lock()) d->didStartLoad(this);
  if (!load_ || load_->id != id) return;
  setProgress(0.1);
  if (!load_ || load_->id != id) return;

  auto weak = weakSelf();
  if (entry.inlineData) {
    // Inline data also arrives through the run loop, so callers see the same asynchronous order as
    // for a network load. The view is held only weakly.
    fnd::RunLoop::main().post(fnd::weakly(weak, [id](const auto& view) {
      if (!view->load_ || view->load_->id != id) return;
      Response r;
      r.statusCode = 200;
      r.url = view->load_->entry.url;
      view->arrived(id, std::move(r), std::nullopt);
    }));
    return;
  }
  if (!isHttp(entry.url)) {
    Error e = makeError(kTransportErrorDomain, kErrorUnsupportedURL, "unsupported URL: " + entry.url, entry.url);
    fnd::RunLoop::main().post(fnd::weakly(weak, [id, e](const auto& view) { view->arrived(id, Response{}, e); }));
    return;
  }
  fetch();
}

// Needs load_ set. It is called once per hop: begin calls it first, and arrived calls it again for
// each allowed redirect.
void WebView::fetch() {
  const std::uint64_t id = load_->id;
  auto weak = weakSelf();
  Request request;
  request.method = load_->entry.method;
  request.url = load_->entry.url;
  request.headers = {{"Accept", kAccept}};
  if (request.method == "POST") {
    request.headers.emplace_back("Content-Type", kFormContentType);
    request.body = load_->entry.body;
  }
  request.timeout = kTimeout;
  request.maxResponseBytes = kMaxResponseBytes;
  // Only GETs use the cache, and a reload never does, so reloading always goes to the server.
  request.useCache = load_->step != Step::Reload && request.method == "GET";
  request.followRedirects = false;  // each hop is the delegate's to allow
  load_->task = HTTPClient::shared().start(std::move(request), [weak, id](const TaskPtr&, Response&& response,
                                                                          const Error* error) {
    std::optional<Error> err;
    if (error) err = *error;
    // The error is copied out of the pointer so the posted call owns it. The result is handed to
    // the main thread, where arrived runs.
    fnd::dispatchMain(fnd::weakly(weak, [id, response = std::move(response), err](const auto& view) mutable {
      view->arrived(id, std::move(response), std::move(err));
    }));
  });
}

void WebView::arrived(std::uint64_t id, Response response, std::optional<Error> error) {
  if (!load_ || load_->id != id) return;  // superseded or stopped
  // Keeps the view alive while the delegate is called further on.
  auto self = sharedAs<WebView>();
  if (error) {
    fail(std::move(*error));
    return;
  }
  if (load_->entry.inlineData) {
    const Entry& e = load_->entry;
    std::string type = e.mimeType;
    // Rebuilds a Content-Type for commit. For example, "text/html" with charset "utf-8" gives
    // "text/html; charset=utf-8", which commit reads with charsetFromContentType.
    if (!e.charset.empty()) type += "; charset=" + e.charset;
    auto data = e.data;
    commit(data ? *data : std::string(), type);
    return;
  }

  const std::string& url = load_->entry.url;
  int status = response.statusCode;
  // A 3xx whose Location resolves is followed here. One without a usable Location falls through to
  // the status check below and fails as a bad server response.
  if (status >= 300 && status < 400) {
    if (auto location = findHeader(response.headers, "Location")) {
      if (auto target = resolveURL(url, *location)) {
        bool allowed = ask(*target, WebNavigationType::Other);
        // The delegate may have started or stopped a load while asked.
        if (!load_ || load_->id != id) return;
        if (!allowed) {
          fail(makeError(kWebViewErrorDomain, kWebErrorFrameLoadInterrupted, "Frame load interrupted", *target));
        } else if (!isHttp(*target)) {
          fail(makeError(kTransportErrorDomain, kErrorUnsupportedURL, "unsupported URL: " + *target, *target));
        } else if (++load_->redirects > kMaxWebRedirects) {
          fail(makeError(kTransportErrorDomain, kErrorTooManyRedirects, "Too many HTTP redirects.", *target));
        } else {
          // The redirect count is kept on load_, so it adds up over every hop of one navigation.
          load_->entry.url = *target;
          // Only a 307 or 308 asks for the same request again.
          if (load_->entry.method == "POST" && status != 307 && status != 308) {
            load_->entry.method = "GET";
            load_->entry.body.clear();
          }
          fetch();
        }
        return;
      }
    }
  }
  if (status < 200 || status > 299) {
    // For example, a 404 fails with statusCode 404 and the text "Request failed: <reason> (404)".
    Error e = makeError(kResponseErrorDomain, kErrorBadServerResponse,
                        "Request failed: " + statusReason(status) + " (" + std::to_string(status) + ")", url, status);
    fail(std::move(e));
    return;
  }
  commit(response.body, findHeader(response.headers, "Content-Type").value_or(""));
}

// Needs load_ set. The id is captured because the delegate calls at the end may replace load_. A
// content type it cannot show fails the load before the history or the page is touched, so the old
// page stays.
void WebView::commit(const std::string& body, const std::string& contentType) {
  std::uint64_t id = load_->id;
  const std::string url = load_->entry.url;
  std::string type = mediaType(contentType);
  HtmlDocument doc;
  ui::ImagePtr picture;
  if (type.starts_with("image/")) {
    picture = ui::Image::fromData(body.data(), body.size());
    if (!picture) {
      fail(makeError(kResponseErrorDomain, kErrorCannotDecodeContent, "The picture could not be decoded.", url));
      return;
    }
    // A picture gets an empty document whose URL and base are the page's own.
    doc.url = doc.base = url;
  } else if (isHtmlType(type)) {
    doc = parseHtml(htmlTextFromBytes(body, charsetFromContentType(contentType)), url);
  } else if (isTextType(type)) {
    doc = plainTextDocument(htmlTextFromBytes(body, charsetFromContentType(contentType)), url);
  } else {
    fail(makeError(kResponseErrorDomain, kErrorCannotDecodeContent, "Request failed: cannot show content-type: " + type,
                   url));
    return;
  }

  // History.
  Entry entry = load_->entry;
  if (entry.method != "GET") {
    // A reply to a POST comes back from history as it was: never posted again.
    entry.method = "GET";
    entry.body.clear();
    // The bytes of the reply become inline data, so going back shows them again without the
    // network.
    entry.inlineData = true;
    entry.data = std::make_shared<const std::string>(body);
    entry.mimeType = type;
    entry.charset = charsetFromContentType(contentType);
  }
  // Example: back_ is [A, B], current_ is C, and goBack loads B. Commit pushes C onto forward_,
  // pops B from back_, and B becomes current_.
  switch (load_->step) {
    case Step::New:
      if (current_) back_.push_back(std::move(*current_));
      forward_.clear();
      break;
    case Step::Back:
      if (current_) forward_.push_back(std::move(*current_));
      if (!back_.empty()) back_.pop_back();
      break;
    case Step::Forward:
      if (current_) back_.push_back(std::move(*current_));
      if (!forward_.empty()) forward_.pop_back();
      break;
    case Step::Reload: break;
  }
  // Drops the oldest entry. One erase is enough because each commit adds at most one entry to
  // back_.
  if (back_.size() > kMaxHistory) back_.erase(back_.begin());
  current_ = std::move(entry);
  url_ = url;
  doc_ = std::move(doc);
  pageImage_ = std::move(picture);
  showDocument();

  setProgress(0.5);
  // load_ is cleared before didFinishLoad, so the delegate sees no running load. Progress reaches
  // 1 only if the delegate did not start another load.
  if (!load_ || load_->id != id) return;
  load_.reset();
  if (auto d = webDelegate_.lock()) d->didFinishLoad(this);
  if (!load_) setProgress(1);
}

void WebView::fail(Error error, bool reportProgress) {
  // These flags read load_, so they are computed before it is reset.
  const bool cancelled = error.domain == kTransportErrorDomain && error.code == kErrorCancelled;
  const bool refused = error.domain == kWebViewErrorDomain && error.code == kWebErrorFrameLoadInterrupted;
  const bool submissionFailed = load_ && load_->submission && !cancelled;
  const bool firstPage = load_ && !load_->submission && !current_;
  load_.reset();
  updateSubmitButtons();
  if (submissionFailed) showSubmissionFailure();
  // The failure view only replaces an empty view. A failed submission keeps its page and shows the
  // notice instead, and cancellations and refusals show nothing; the delegate is told in every
  // case.
  if (firstPage && !cancelled && !refused) showFailedLoad(error);
  if (auto d = webDelegate_.lock()) d->didFailLoad(this, error);
  if (reportProgress && !load_) setProgress(1);
}

void WebView::cancelRunning(bool reportProgress) {
  if (!load_) return;
  if (load_->task) load_->task->cancel();
  std::string url = load_->entry.url;
  // The URL is copied because fail resets load_.
  fail(cancelledError(url), reportProgress);
}

void WebView::setProgress(double p) {
  progress_ = p;
  if (auto d = webDelegate_.lock()) d->didChangeProgress(this, p);
}

std::string WebView::stringByEvaluatingJavaScript(std::string_view script) const {
  // Answers only "document.title", allowing whitespace around it and one trailing ';'. For
  // example, " document.title ; " gives the title, and any other script gives "".
  auto trim = [](std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  };
  std::string_view s = trim(script);
  if (s.ends_with(';')) s = trim(s.substr(0, s.size() - 1));
  return s == "document.title" ? doc_.title : std::string();
}

void WebView::setScalesPageToFit(bool s) {
  if (s == scalesPageToFit_) return;
  scalesPageToFit_ = s;
  // -1 never equals a width, so the next layoutSubviews lays everything out again.
  laidOutWidth_ = -1;
  setNeedsLayout();
}

void WebView::linkTapped(const std::string& url) {
  Entry e;
  e.url = url;
  begin(std::move(e), WebNavigationType::LinkClicked, Step::New);
}

// ---- Showing the page ----

void WebView::showFailedLoad(const Error& error) {
  const auto& maker = failedLoadViewMaker();
  if (!maker) return;
  if (failedView_) failedView_->removeFromSuperview();
  auto weak = weakSelf();
  // The retry action reloads only when no load is running. The view covers the bounds and resizes
  // with them.
  failedView_ = maker({{0, 0}, bounds().size}, error, fnd::weakly(weak, [](const auto& view) {
    if (!view->load_) view->reload();
  }));
  if (!failedView_) return;
  failedView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  addSubview(failedView_);
}

void WebView::clearContent() {
  // The notice view is owned through items_ and is removed with them below.
  submissionNotice_ = nullptr;
  if (failedView_) {
    failedView_->removeFromSuperview();
    failedView_.reset();
  }
  for (auto& item : items_) {
    cancelImageLoad(item.view.get());
    item.view->removeFromSuperview();
  }
  items_.clear();
  for (auto& v : boxViews_) v->removeFromSuperview();
  boxViews_.clear();
}

void WebView::showDocument() {
  clearContent();
  // Control values start again from the new document, so nothing typed on the old page carries
  // over.
  controlStates_ = initialControlStates(doc_);
  auto weak = weakSelf();
  // Each finished image load forces a full layout, because the image's own size changes the height
  // of its item.
  auto relayout = fnd::weakly(weak, [](const auto& view, const ui::ImagePtr&, const Error*, const std::string&) {
    view->laidOutWidth_ = -1;
    view->setNeedsLayout();
  });
  auto addLinkTap = [weak](const std::shared_ptr<ui::View>& v, const std::string& href) {
    v->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addAction(fnd::weakly(weak, [href](const auto& view, ui::GestureRecognizer&) { view->linkTapped(href); }));
    v->addGestureRecognizer(std::move(tap));
  };

  if (pageImage_) {
    auto iv = std::make_shared<ui::ImageView>(pageImage_);
    iv->setContentMode(ui::ContentMode::ScaleAspectFit);
    addSubview(iv);
    // A picture page has a single item, which layoutSubviews handles on its own path.
    items_.push_back({iv, HtmlBlock::Kind::Image, 0, 0, 0, std::nullopt});
  } else {
    std::size_t first = 0;
    if (!doc_.title.empty()) {
      // A page that opens with its title as a heading does not get it twice.
      bool repeated = !doc_.blocks.empty() && doc_.blocks[0].kind == HtmlBlock::Kind::Heading &&
                      doc_.blocks[0].plainText() == doc_.title;
      HtmlBlock title;
      title.kind = HtmlBlock::Kind::Heading;
      title.headingLevel = 1;
      title.runs.push_back(HtmlRun{doc_.title, {}, true, false, false});
      // When the first block repeats the title, that block is shown in the title's place with its
      // box, centring and links, and the loop starts at block 1.
      auto v = std::make_shared<HtmlBlockView>(repeated ? doc_.blocks[0] : title, true);
      if (repeated) {
        first = 1;
        v->setLinkHandler(fnd::weakly(weak, &WebView::linkTapped));
      }
      addSubview(v);
      items_.push_back({v, HtmlBlock::Kind::Heading, 0, 0, 0, std::nullopt, repeated ? doc_.blocks[0].box : -1,
                        repeated && doc_.blocks[0].centered});
    }
    for (std::size_t i = first; i < doc_.blocks.size(); ++i) {
      const HtmlBlock& b = doc_.blocks[i];
      std::shared_ptr<ui::View> v;
      if (b.kind == HtmlBlock::Kind::Image) {
        auto iv = std::make_shared<ui::ImageView>();
        iv->setContentMode(ui::ContentMode::ScaleAspectFit);
        setImageWithURL(iv, b.src, nullptr, relayout);
        if (b.cornerRadius > 0) {
          iv->setCornerRadius(b.cornerRadius);
          iv->setClipsToBounds(true);
        }
        if (!b.href.empty()) addLinkTap(iv, b.href);
        v = iv;
      } else if (b.kind == HtmlBlock::Kind::Rule) {
        v = std::make_shared<ui::View>();
        v->setBackgroundColor(ui::Color::hex(0xe5e5e5));
        v->setUserInteractionEnabled(false);
      } else if (b.kind == HtmlBlock::Kind::Control) {
        v = makeControlView(b.control);
        // A control with no view gets no item at all, so controlView finds nothing for it.
        if (!v) continue;
        addSubview(v);
        items_.push_back({v, b.kind, 0, 0, b.indent, b.control, b.box, false});
        continue;
      } else {
        auto bv = std::make_shared<HtmlBlockView>(b);
        bv->setLinkHandler(fnd::weakly(weak, &WebView::linkTapped));
        v = bv;
      }
      addSubview(v);
      items_.push_back({v, b.kind, b.width, b.height, b.indent, std::nullopt, b.box, b.centered});
    }
    // Behind the blocks, in page order.
    int previous = -1;
    for (const auto& item : items_) {
      // One background per unbroken run of items in the same box. Boxes 2, 2, -1, 2 give two
      // backgrounds, in the same order that closeRun in layoutSubviews frames them.
      if (item.box >= 0 && item.box != previous) {
        const HtmlBox& box = doc_.boxes[static_cast<std::size_t>(item.box)];
        auto bg = std::make_shared<ui::View>();
        bg->setBackgroundColor(ui::Color::hex(box.background));
        bg->setCornerRadius(box.cornerRadius);
        bg->setUserInteractionEnabled(false);
        // Each background is inserted at the index after the earlier backgrounds, ahead of the
        // block views added above.
        insertSubview(bg, boxViews_.size());
        boxViews_.push_back(std::move(bg));
      }
      previous = item.box;
    }
  }
  // A page without a colour of its own shows on the view's, once a coloured page has gone.
  if (doc_.background) setBackgroundColor(ui::Color::hex(*doc_.background));
  else if (std::exchange(pageColoured_, false)) setBackgroundColor(ui::Color::white());
  if (doc_.background) pageColoured_ = true;
  laidOutWidth_ = -1;
  setContentOffset(minimumContentOffset());  // a new page starts at its top, below any inset
  setNeedsLayout();
  layoutIfNeeded();
}

std::vector<HtmlBlockView*> WebView::blockViews() const {
  std::vector<HtmlBlockView*> out;
  for (auto& item : items_)
    if (auto* b = dynamic_cast<HtmlBlockView*>(item.view.get())) out.push_back(b);
  return out;
}

void WebView::layoutSubviews() {
  ui::ScrollView::layoutSubviews();
  ui::Size size = bounds().size;
  // Skips work while the width is unchanged. A picture page also needs the same height, because it
  // fills the whole size when scaled to fit.
  if (laidOutWidth_ == size.width && (!pageImage_ || laidOutSize_ == size)) return;
  laidOutWidth_ = size.width;
  laidOutSize_ = size;

  if (pageImage_ && !items_.empty()) {
    ui::Size img = pageImage_->size();
    ui::Rect box{0, 0, size.width, size.height};
    ui::Rect r;
    if (scalesPageToFit_) {
      r = box;  // the image view fits the picture itself
    } else {
      // Without scaling, the picture is at most as wide as the view and keeps its aspect. An
      // 800×600 picture in a 400-wide view becomes 400×300 at x 0.
      double w = std::min(img.width, size.width);
      double h = img.width > 0 ? img.height * w / img.width : 0;
      r = ui::Rect{(size.width - w) / 2, 0, w, h};
    }
    items_.front().view->setFrame(r);
    setContentSize({size.width, scalesPageToFit_ ? size.height : r.height()});
    return;
  }

  double y = kMargin, bottom = kMargin;
  double full = std::max(0.0, size.width - 2 * kMargin);
  // The run of items in one box being laid out: its background's index, top and padding.
  int box = -1;
  std::size_t run = 0;
  double runTop = 0, pad = 0, runBottom = 0;
  // Ends the open box run. Its background spans from the run's top to its lowest item plus
  // padding, and the next item starts one block gap below.
  auto closeRun = [&] {
    if (box < 0) return;
    double end = runBottom + pad;
    if (run < boxViews_.size()) boxViews_[run]->setFrame({kMargin, runTop, full, end - runTop});
    ++run;
    bottom = std::max(bottom, end);
    y = end + kBlockGap;
  };
  double top = y;
  for (auto& item : items_) {
    if (item.box != box) {
      closeRun();
      box = item.box;
      pad = 0;
      if (box >= 0) {
        pad = doc_.boxes[static_cast<std::size_t>(box)].padding;
        runTop = y;
        y += pad;
        runBottom = y;
        top = y;
      }
    }
    // The indent stops counting at 6 steps, so an indent of 8 starts 108 points past the margin
    // and padding.
    double left = kMargin + pad + std::min(item.indent, 6) * kIndentStep;
    double room = std::max(0.0, full - 2 * pad - (left - kMargin - pad));
    double width = room;
    double height = 0;
    double gap = kBlockGap;
    switch (item.kind) {
      case HtmlBlock::Kind::Image: {
        auto* iv = static_cast<ui::ImageView*>(item.view.get());
        // Before the image loads, the page's size is used. Once it has loaded, a page size is used
        // only when both width and height are given; otherwise the image's own size is used.
        ui::Size natural = iv->image() ? iv->image()->size() : ui::Size{item.width, item.height};
        if (iv->image() && item.width > 0 && item.height > 0) natural = {item.width, item.height};
        double w = std::min(natural.width, width);
        height = natural.width > 0 ? natural.height * w / natural.width : 0;
        width = w;
        // An image with no height yet also takes no gap, so an unloaded, unsized image uses no
        // space.
        if (height <= 0) gap = 0;
        break;
      }
      case HtmlBlock::Kind::Rule: height = 1; break;
      case HtmlBlock::Kind::Control:
        if (auto* choice = dynamic_cast<HtmlChoiceView*>(item.view.get()))
          height = choice->heightForWidth(width);
        else if (dynamic_cast<ui::Button*>(item.view.get()))
          height = kFormButtonHeight;
        else
          height = HtmlTextField::kHeight;
        break;
      case HtmlBlock::Kind::ListItem: gap = kListGap; [[fallthrough]];
      default: height = static_cast<HtmlBlockView*>(item.view.get())->heightForWidth(width); break;
    }
    // A heading gets extra space above it, except when it is the first item of the page or of its
    // box.
    if (item.kind == HtmlBlock::Kind::Heading && y > top) y += 6;
    double x = item.centered ? left + (room - width) / 2 : left;
    item.view->setFrame({x, y, width, height});
    bottom = std::max(bottom, y + height);
    if (box >= 0) runBottom = std::max(runBottom, y + height);
    y += height + gap;
  }
  // Closes the last run, in case the page ends inside a box.
  closeRun();
  setContentSize({size.width, bottom + kMargin});
}

// ---- Forms ----

ui::View* WebView::controlView(std::size_t control) const {
  // A linear search over items_; nullptr when the control has no view.
  for (auto& item : items_)
    if (item.control == control) return item.view.get();
  return nullptr;
}

std::shared_ptr<ui::View> WebView::makeControlView(std::size_t index) {
  if (index >= doc_.controls.size()) return nullptr;
  const HtmlControl& c = doc_.controls[index];
  auto weak = weakSelf();
  std::shared_ptr<ui::Control> view;
  if (c.isTextField()) {
    auto field = std::make_shared<HtmlTextField>(c);
    field->setText(controlStates_[index].value);
    // Shows Next when a later editable text field exists in the same form, and Go otherwise.
    field->setReturnKeyType(nextField(index) ? ui::ReturnKeyType::Next : ui::ReturnKeyType::Go);
    field->addAction(
        fnd::weakly(weak, [index](const auto& view, ui::Control& sender) {
          // controlStates_ is rebuilt for each page, so the index is checked before it is written.
          if (index < view->controlStates_.size())
            view->controlStates_[index].value = static_cast<ui::TextField&>(sender).text();
        }),
        ui::ControlEvents::EditingChanged);
    field->addAction(
        fnd::weakly(weak, [index](const auto& view, ui::Control&) { view->fieldReturned(index); }),
        ui::ControlEvents::EditingDidEndOnExit);
    view = field;
  } else if (c.type == HtmlControl::Type::Select) {
    auto select = std::make_shared<HtmlSelectField>(c);
    select->setSelectedOption(controlStates_[index].selected);
    select->addAction(
        fnd::weakly(weak, [index](const auto& view, ui::Control& sender) {
          if (index < view->controlStates_.size())
            view->controlStates_[index].selected = static_cast<HtmlSelectField&>(sender).selectedOption();
        }),
        ui::ControlEvents::ValueChanged);
    view = select;
  } else if (c.type == HtmlControl::Type::Checkbox || c.type == HtmlControl::Type::Radio) {
    auto choice = std::make_shared<HtmlChoiceView>(c);
    choice->setChecked(controlStates_[index].checked);
    choice->addAction(
        fnd::weakly(weak, [index](const auto& view, ui::Control& sender) {
          view->choiceChanged(index, static_cast<HtmlChoiceView&>(sender).isChecked());
        }),
        ui::ControlEvents::ValueChanged);
    view = choice;
  } else if (c.isButton()) {
    auto button = makeFormButton(c);
    // Buttons that are not submit buttons would need script.
    if (c.type == HtmlControl::Type::Submit) {
      const std::size_t form = c.form;
      button->addAction(
          fnd::weakly(weak, [form, index](const auto& view, ui::Control&) { view->submit(form, index); }),
          ui::ControlEvents::TouchUpInside);
    }
    view = button;
  }
  if (!view) return nullptr;
  view->setIdentifier(!c.id.empty() ? c.id : c.name);
  // The keyboard observer is added once per view, at the first text field or select it creates.
  if (!watchingKeyboard_ && (c.isTextField() || c.type == HtmlControl::Type::Select)) {
    watchingKeyboard_ = true;
    fnd::NotificationCenter::defaultCenter().addObserver(
        weak, ui::Keyboard::WillChangeFrameNotification,
        fnd::weakly(weak, [](const auto& view, const fnd::Notification& n) { view->keyboardWillChangeFrame(n.userInfo); }));
  }
  return view;
}

void WebView::choiceChanged(std::size_t index, bool checked) {
  if (index >= controlStates_.size()) return;
  if (doc_.controls[index].type != HtmlControl::Type::Radio) {
    controlStates_[index].checked = checked;
    return;
  }
  // Radio changes go through checkRadio, and only the views of the indices it returns are updated.
  for (std::size_t changed : checkRadio(doc_, controlStates_, index))
    if (auto* choice = dynamic_cast<HtmlChoiceView*>(controlView(changed)))
      choice->setChecked(controlStates_[changed].checked);
}

std::optional<std::size_t> WebView::nextField(std::size_t index) const {
  const std::size_t form = doc_.controls[index].form;
  // Looks only forward, so the last editable field in a form has no next field.
  for (std::size_t i = index + 1; i < doc_.controls.size(); ++i) {
    const HtmlControl& c = doc_.controls[i];
    if (c.form == form && c.isTextField() && !c.disabled && !c.readOnly) return i;
  }
  return std::nullopt;
}

void WebView::fieldReturned(std::size_t index) {
  if (index >= doc_.controls.size()) return;
  if (auto next = nextField(index)) {
    if (auto* field = controlView(*next)) field->becomeFirstResponder();
    return;
  }
  // From the last field the form goes as if its first submit button were tapped.
  const std::size_t form = doc_.controls[index].form;
  std::optional<std::size_t> button;
  for (std::size_t i = 0; i < doc_.controls.size() && !button; ++i)
    if (doc_.controls[i].form == form && doc_.controls[i].type == HtmlControl::Type::Submit) button = i;
  // A disabled first submit button stops submitting by the return key. A form with no submit
  // button is sent with no submitter.
  if (button && doc_.controls[*button].disabled) return;
  submit(form, button);
}

void WebView::submit(std::size_t form, std::optional<std::size_t> submitter) {
  // Ignored while a submission is running or when the form index is out of range.
  if (isSubmitting() || form >= doc_.forms.size()) return;
  auto request = formSubmission(doc_, form, formEntries(doc_, controlStates_, form, submitter));
  if (!request) return;
  auto self = sharedAs<WebView>();
  // Ends editing of any field inside this view before the new load begins.
  if (auto* responder = dynamic_cast<ui::View*>(ui::Application::shared().firstResponder());
      responder && responder->isDescendantOf(this))
    responder->resignFirstResponder();
  Entry e;
  e.url = std::move(request->url);
  e.method = std::move(request->method);
  e.body = std::move(request->body);
  begin(std::move(e), WebNavigationType::FormSubmitted, Step::New, true);
}

// The form stays as the user left it, ready to be sent again; the notice heads the page, which
// scrolls up to show it, until the next page replaces it.
void WebView::showSubmissionFailure() {
  if (pageImage_ || items_.empty()) return;
  // The notice is always items_.front(), so the old one is removed first and only one is ever
  // shown.
  if (submissionNotice_) {
    submissionNotice_ = nullptr;
    cancelImageLoad(items_.front().view.get());
    items_.front().view->removeFromSuperview();
    items_.erase(items_.begin());
  }
  HtmlBlock notice;
  notice.runs.push_back(HtmlRun{kSubmissionFailedText, {}, true, false, false});
  notice.color = kSubmissionFailedColor;
  auto view = std::make_shared<HtmlBlockView>(notice);
  view->setIdentifier(kSubmissionFailedIdentifier);
  addSubview(view);
  items_.insert(items_.begin(), Item{view, HtmlBlock::Kind::Paragraph, 0, 0, 0, std::nullopt, -1, false});
  submissionNotice_ = view.get();
  laidOutWidth_ = -1;
  setNeedsLayout();
  layoutIfNeeded();
  setContentOffset(minimumContentOffset());
}

void WebView::updateSubmitButtons() {
  for (auto& item : items_) {
    // Submit buttons stay disabled while a submission runs, as well as when the page disables
    // them.
    if (!item.control || doc_.controls[*item.control].type != HtmlControl::Type::Submit) continue;
    if (auto* button = dynamic_cast<ui::Button*>(item.view.get()))
      button->setEnabled(!doc_.controls[*item.control].disabled && !isSubmitting());
  }
}

void WebView::keyboardWillChangeFrame(const nlohmann::json& userInfo) {
  ui::View* focused = nullptr;
  if (auto* responder = dynamic_cast<ui::View*>(ui::Application::shared().firstResponder()))
    for (auto& item : items_)
      if (item.control && item.view.get() == responder) focused = responder;
  double overlap = 0;
  if (focused && window()) {
    ui::Rect keyboard = ui::Keyboard::frameFromUserInfo(userInfo);
    ui::Rect shown = convertRectTo(bounds(), nullptr);
    // The overlap is the part of the view's bottom that the keyboard covers, in window
    // coordinates, clamped to the view's height. If the view's maxY is 800 and the keyboard's y is
    // 500, the overlap is 300.
    overlap = std::clamp(shown.maxY() - keyboard.y(), 0.0, shown.height());
  }
  if (overlap != keyboardInset_) {
    ui::EdgeInsets inset = contentInset();
    // Only the change in overlap is applied, so the rest of the bottom inset is kept. An overlap
    // of 0 removes what was added before.
    inset.bottom += overlap - keyboardInset_;
    keyboardInset_ = overlap;
    setContentInset(inset);
  }
  if (focused && overlap > 0) scrollRectToVisible(focused->frame().insetBy(0, -kMargin), false);
}

// ---- WebViewProgress ----

bool WebViewProgress::shouldStartLoad(WebView* webView, const std::string& url, WebNavigationType type) {
  // With no proxy, every load is allowed.
  if (auto d = proxy_.lock()) return d->shouldStartLoad(webView, url, type);
  return true;
}

void WebViewProgress::didStartLoad(WebView* webView) {
  if (auto d = proxy_.lock()) d->didStartLoad(webView);
}

void WebViewProgress::didFinishLoad(WebView* webView) {
  if (auto d = proxy_.lock()) d->didFinishLoad(webView);
}

void WebViewProgress::didFailLoad(WebView* webView, const Error& error) {
  if (auto d = proxy_.lock()) d->didFailLoad(webView, error);
}

void WebViewProgress::didChangeProgress(WebView*, double progress) {
  // Progress is stored, then sent to the progress delegate and to the block, if either is set.
  progress_ = progress;
  if (auto d = progressDelegate_.lock()) d->webViewProgress(this, progress);
  if (block_) block_(progress);
}

}  // namespace net
