/*
 * Drives the platform web view against local HTTP servers and checks both what it reports to its
 * delegate and how it shows pages. A Recorder delegate logs every callback in order, notes whether
 * any arrived off the main thread, and can refuse navigations through its policy. Most tests wait
 * on the Recorder's running count of ended loads, so each step passes the total of finishes plus
 * failures expected so far. The fixture binds the main run loop to the test thread, makes a 375 by
 * 667 view, and serves pages through FixtureServer, which can hold, fail or drop requests. Taps
 * reach the view only after showInWindow puts it on screen.
 */
#include "net/WebView.h"

#include "FixtureServer.h"
#include "NetTestSupport.h"
#include "TempHome.h"
#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "net/HTTPClient.h"
#include "net/HtmlBlockView.h"
#include "net/HtmlFormViews.h"
#include "render/Bitmap.h"
#include "ui/Application.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <atomic>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using net::WebNavigationType;

namespace {

// What a web view told its delegate, in order.
class Recorder : public net::WebViewDelegate {
 public:
  // One shouldStartLoad call: the address asked about and how that navigation began.
  struct Ask {
    std::string url;
    WebNavigationType type;
  };
  std::vector<Ask> asks;
  std::vector<std::string> events;
  std::vector<double> progress;
  // When unset, every navigation is allowed; tests set it to refuse by address or by navigation
  // type.
  std::function<bool(const std::string&, WebNavigationType)> policy;
  net::Error error;
  int starts = 0, finishes = 0, failures = 0;
  bool offMain = false;

  bool shouldStartLoad(net::WebView*, const std::string& url, WebNavigationType type) override {
    note("ask");
    asks.push_back({url, type});
    return policy ? policy(url, type) : true;
  }
  void didStartLoad(net::WebView*) override {
    note("start");
    ++starts;
  }
  void didFinishLoad(net::WebView*) override {
    note("finish");
    ++finishes;
  }
  void didFailLoad(net::WebView*, const net::Error& e) override {
    note("fail");
    error = e;
    ++failures;
  }
  void didChangeProgress(net::WebView*, double p) override { progress.push_back(p); }
  // Tests wait on this total because a load can end either way.
  int ended() const { return finishes + failures; }

 private:
  void note(const char* what) {
    // Stays true once set, so a single callback on another thread is caught even if all later ones
    // are on the main thread.
    if (!fnd::isMainThread()) offMain = true;
    events.push_back(what);
  }
};

// Encodes a solid-colour bitmap as PNG bytes, for the server to serve or for loadData.
std::string pngBytes(int w, int h, gfx::Pixel colour) {
  auto b = gfx::Bitmap::create(w, h);
  b->fill(colour);
  auto bytes = b->encodePNG();
  return std::string(bytes.begin(), bytes.end());
}

// A loopback port where nothing listens.
int closedPort() {
  // Binding to port 0 lets the system pick a free loopback port; once the socket is closed nothing
  // listens there, so the test expects connections to it to fail.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::RunLoop::main().bindToCurrentThread();
    // 375 by 667 is the size the layout numbers in later tests are worked from.
    web = std::make_shared<net::WebView>(ui::Rect{0, 0, 375, 667});
    rec = std::make_shared<Recorder>();
    web->setDelegate(rec);
  }
  void TearDown() override {
    // The keyboard and application are shared, so focus and taps from one test must not carry into
    // the next.
    ui::Keyboard::shared().reset();
    ui::Application::shared().reset();
  }

  std::string url(const std::string& path) const { return server.baseUrl() + path; }
  void html(const std::string& path, const std::string& body, int status = 200,
            const std::string& type = "text/html; charset=utf-8") {
    // Captures by value so the handler keeps its own copy of the body when the server calls it
    // later.
    server.on("GET", path, [=](const FixtureServer::Request&) { return FixtureServer::Reply{status, type, body}; });
  }
  // Runs the main loop until `n` loads in all have finished or failed.
  bool waitForEnd(int n = 1) {
    // The count is cumulative for the whole test, so callers pass the total expected so far, not
    // just one.
    return fnd::RunLoop::main().runUntil([&] { return rec->ended() >= n; }, 10);
  }
  void load(const std::string& path) {
    // Taking the count before the call lets load() follow any number of earlier loads.
    int before = rec->ended();
    web->loadRequest(url(path));
    ASSERT_TRUE(waitForEnd(before + 1)) << path;
  }
  static void idle(double seconds) {
    // A condition that never holds simply runs the loop for the given time, giving late callbacks
    // or stray requests a chance to show up.
    fnd::RunLoop::main().runUntil([] { return false; }, seconds);
  }
  // Answers the held requests of the path (and any that come later), then runs the loop until
  // every reply that still reaches the client has landed.
  void answerHeld(const std::string& path) {
    server.unhold("GET", path);
    // Waiting until the client has nothing in flight, then draining, ensures a reply that should
    // be dropped has really arrived before the test looks for its effects.
    fnd::RunLoop::main().runUntil([] { return net::HTTPClient::shared().requestsInFlight() == 0; }, 30);
    fnd::RunLoop::main().drain();
  }
  // This exact expression is one the view answers, so it serves as the way to read the page's
  // title.
  std::string title() const { return web->stringByEvaluatingJavaScript("document.title"); }
  std::vector<std::string> shownTexts() const {
    std::vector<std::string> out;
    for (auto* b : web->blockViews()) out.push_back(b->visibleText());
    return out;
  }
  net::HtmlBlockView* blockShowing(const std::string& text) const {
    for (auto* b : web->blockViews())
      if (b->visibleText() == text) return b;
    return nullptr;
  }
  // Puts the web view on screen so taps reach it.
  void showInWindow() {
    window = std::make_shared<ui::Window>();
    window->addSubview(web);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  // The application takes window coordinates, so a point in the view is converted with a null
  // target view.
  static void tapAt(const ui::View* view, ui::Point local) {
    ui::Application::shared().tap(view->convertPointTo(local, nullptr));
  }
  static void tap(const ui::View* view) { tapAt(view, {view->bounds().width() / 2, view->bounds().height() / 2}); }
  // The page's view of the control with that id (or name).
  template <class T = ui::View>
  T* control(const std::string& identifier) const {
    // Gives the first subview with a matching identifier, or null if none matches or that view is
    // not a T.
    for (auto& v : web->subviews())
      if (v->identifier() == identifier) return dynamic_cast<T*>(v.get());
    return nullptr;
  }

  TempHome home;
  FixtureServer server;
  std::shared_ptr<net::WebView> web;
  std::shared_ptr<Recorder> rec;
  std::shared_ptr<ui::Window> window;
};

TEST_F(WebViewTest, LoadsAPageAndAnswersOnlyDocumentTitle) {
  html("/page",
       "<html><head><title>体检 &amp; 报告 &lt;1&gt;</title></head>"
       "<body><h1>Hi</h1><p>some <b>text</b></p></body></html>");
  web->loadRequest(url("/page"));
  EXPECT_TRUE(web->isLoading());
  // Delegate callbacks come only from the run loop, so directly after loadRequest nothing has
  // finished yet.
  EXPECT_EQ(rec->finishes, 0);  // never from inside the call
  ASSERT_TRUE(waitForEnd());

  EXPECT_EQ(rec->events, (std::vector<std::string>{"ask", "start", "finish"}));
  EXPECT_FALSE(rec->offMain);
  ASSERT_EQ(rec->asks.size(), 1u);
  EXPECT_EQ(rec->asks[0].url, url("/page"));
  EXPECT_EQ(rec->asks[0].type, WebNavigationType::Other);
  // A plain page reports progress at these three steps.
  EXPECT_EQ(rec->progress, (std::vector<double>{0.1, 0.5, 1.0}));
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(web->estimatedProgress(), 1.0);
  EXPECT_EQ(web->url(), url("/page"));
  EXPECT_NE(server.lastRequest("GET", "/page")->header("Accept").find("text/html"), std::string::npos);
  // Entities are decoded in the title and the text, and inline tags such as b merge into their
  // paragraph's text.
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"体检 & 报告 <1>", "Hi", "some text"}));

  // Only document.title is answered, with surrounding whitespace and a single semicolon allowed;
  // anything else, even a doubled semicolon or a property of the title, yields the empty string.
  struct Case {
    const char* script;
    const char* answer;
  } cases[] = {
      {"document.title", "体检 & 报告 <1>"},
      {"  document.title ;\n", "体检 & 报告 <1>"},
      {"document.title;;", ""},
      {"document.title.length", ""},
      {"document.body.innerHTML", ""},
      {"alert(document.title)", ""},
      {"window.location.href", ""},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(web->stringByEvaluatingJavaScript(c.script), c.answer) << c.script;
}

TEST_F(WebViewTest, ARefusedLoadFetchesAndReportsNothing) {
  html("/page", "<title>P</title>");
  rec->policy = [](const std::string&, WebNavigationType) { return false; };
  web->loadRequest(url("/page"));
  web->loadHTMLString("<title>S</title>", "");
  // Idles instead of waiting for an end, because a refused load produces no start, finish or
  // failure.
  idle(0.3);
  EXPECT_EQ(rec->asks.size(), 2u);
  // The refusal comes before any request is sent.
  EXPECT_EQ(server.count("GET", "/page"), 0u);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"ask", "ask"}));
  EXPECT_TRUE(rec->progress.empty());
  EXPECT_FALSE(web->isLoading());
  // Nothing was loaded, so there is no address, no title and no blocks.
  EXPECT_EQ(web->url(), "");
  EXPECT_EQ(title(), "");
  EXPECT_TRUE(web->blockViews().empty());
}

TEST_F(WebViewTest, ALinkTapAsksWithLinkClickedAndLoadsTheResolvedAddress) {
  html("/dir/a.html",
       "<title>A</title><p><a href=\"b.html?x=1&amp;y=%E4%B8%AD\">Next page</a></p>"
       "<p>Read <a href=\"../c.html\">more</a> about it here and there and everywhere</p>");
  html("/dir/b.html", "<title>B</title>");
  html("/c.html", "<title>C</title>");
  showInWindow();
  load("/dir/a.html");

  // Plain text is no link.
  auto* inline_ = blockShowing("Read more about it here and there and everywhere");
  ASSERT_NE(inline_, nullptr);
  // A point near the start of the paragraph lands on plain words, before its link.
  tapAt(inline_, {4, 8});
  // Only the first page load was asked about; tapping plain text started nothing.
  EXPECT_EQ(rec->asks.size(), 1u);

  auto* next = blockShowing("Next page");
  ASSERT_NE(next, nullptr);
  tapAt(next, {next->bounds().width() / 2, next->bounds().height() / 2});
  ASSERT_EQ(rec->asks.size(), 2u);
  // The href is resolved against /dir/ and the &amp; entity becomes a plain ampersand, while the
  // percent escapes pass through unchanged.
  EXPECT_EQ(rec->asks[1].url, url("/dir/b.html?x=1&y=%E4%B8%AD"));
  EXPECT_EQ(rec->asks[1].type, WebNavigationType::LinkClicked);
  ASSERT_TRUE(waitForEnd(2));
  EXPECT_EQ(title(), "B");
  // The server receives the percent-encoded parameter and decodes it to the character the test
  // expects.
  EXPECT_EQ(server.lastRequest("GET", "/dir/b.html")->param("y"), "中");
  EXPECT_TRUE(web->canGoBack());

  web->goBack();
  ASSERT_TRUE(waitForEnd(3));
  inline_ = blockShowing("Read more about it here and there and everywhere");
  ASSERT_NE(inline_, nullptr);
  // linkRects(0) tells where the block's first link lies, so the tap hits the word "more" instead
  // of guessing its position.
  auto rects = inline_->linkRects(0);
  ASSERT_FALSE(rects.empty());
  tapAt(inline_, {rects[0].x() + rects[0].width() / 2, rects[0].y() + rects[0].height() / 2});
  ASSERT_EQ(rec->asks.size(), 4u);
  // ../c.html resolved from /dir/ lands at the root.
  EXPECT_EQ(rec->asks[3].url, url("/c.html"));
  EXPECT_EQ(rec->asks[3].type, WebNavigationType::LinkClicked);
  ASSERT_TRUE(waitForEnd(4));
  EXPECT_EQ(title(), "C");
}

TEST_F(WebViewTest, ARefusedLinkTapLoadsNothing) {
  html("/a", "<title>A</title><p><a href=\"/b\">go</a></p>");
  html("/b", "<title>B</title>");
  showInWindow();
  load("/a");
  // Allows every navigation except link taps, so the tap is refused but loads of other kinds would
  // still go through.
  rec->policy = [](const std::string&, WebNavigationType type) { return type != WebNavigationType::LinkClicked; };
  auto* link = blockShowing("go");
  ASSERT_NE(link, nullptr);
  tapAt(link, {link->bounds().width() / 2, link->bounds().height() / 2});
  idle(0.3);
  ASSERT_EQ(rec->asks.size(), 2u);
  EXPECT_EQ(rec->asks[1].url, url("/b"));
  EXPECT_EQ(server.count("GET", "/b"), 0u);
  // Only the first load started; the refused tap left the page and the history as they were.
  EXPECT_EQ(rec->starts, 1);
  EXPECT_EQ(title(), "A");
  EXPECT_FALSE(web->canGoBack());
}

TEST_F(WebViewTest, HistoryGoesBackAndForward) {
  html("/1", "<title>One</title>");
  html("/2", "<title>Two</title>");
  html("/3", "<title>Three</title>");
  html("/gone", "<title>Gone</title>", 404);
  load("/1");
  EXPECT_FALSE(web->canGoBack());
  load("/2");
  load("/3");
  EXPECT_TRUE(web->canGoBack());
  EXPECT_FALSE(web->canGoForward());

  web->goBack();
  EXPECT_EQ(rec->asks.back().url, url("/2"));
  EXPECT_EQ(rec->asks.back().type, WebNavigationType::BackForward);
  // Three loads ended already, so the first back is the fourth end and the second back the fifth.
  ASSERT_TRUE(waitForEnd(4));
  EXPECT_EQ(title(), "Two");
  EXPECT_EQ(web->url(), url("/2"));
  EXPECT_TRUE(web->canGoForward());

  web->goBack();
  ASSERT_TRUE(waitForEnd(5));
  EXPECT_EQ(title(), "One");
  EXPECT_FALSE(web->canGoBack());
  std::size_t asked = rec->asks.size();
  web->goBack();  // nothing to go back to
  EXPECT_EQ(rec->asks.size(), asked);

  // Only the fragment changes: asked, but nothing loads.
  web->loadRequest(url("/1#part"));
  EXPECT_EQ(rec->asks.size(), asked + 1);
  EXPECT_FALSE(web->isLoading());
  // Five starts: /1, /2, /3 and two backs; the fragment-only change added none.
  EXPECT_EQ(rec->starts, 5);

  // A failed load leaves the page and the history alone.
  load("/gone");
  EXPECT_EQ(title(), "One");
  EXPECT_TRUE(web->canGoForward());

  web->goForward();
  EXPECT_EQ(rec->asks.back().type, WebNavigationType::BackForward);
  ASSERT_TRUE(waitForEnd(7));
  EXPECT_EQ(title(), "Two");
  EXPECT_TRUE(web->canGoForward());

  web->reload();
  EXPECT_EQ(rec->asks.back().type, WebNavigationType::Reload);
  ASSERT_TRUE(waitForEnd(8));
  EXPECT_EQ(title(), "Two");
  EXPECT_TRUE(web->canGoForward());  // a reload keeps both lists

  // The ninth end; history now holds /1, /2 and the new /1, so back shows /2 again.
  load("/1");  // a new page drops what lay ahead
  EXPECT_FALSE(web->canGoForward());
  web->goBack();
  ASSERT_TRUE(waitForEnd(10));
  EXPECT_EQ(title(), "Two");
  // /2 was fetched by its first load, the first back, the forward, the reload and this last back:
  // five times.
  EXPECT_EQ(server.count("GET", "/2"), 5u);
}

TEST_F(WebViewTest, FailuresReportDidFailLoadAndKeepThePage) {
  html("/ok", "<title>OK</title>");
  html("/missing", "<title>not here</title>", 404);
  html("/boom", "<title>boom</title>");
  server.setFault("GET", "/boom", FixtureServer::Fault::Status500);
  html("/drop", "<title>dropped</title>");
  server.setFault("GET", "/drop", FixtureServer::Fault::Drop);
  // Answered with status 200, but with a content type the view cannot show.
  html("/binary", "\x01\x02", 200, "application/octet-stream");

  // Each case gives the error domain, code and HTTP status the failure must carry; transport
  // failures carry status 0.
  struct Case {
    std::string name, address;
    std::string domain;
    long code;
    int status;
  } cases[] = {
      {"404", url("/missing"), net::kResponseErrorDomain, net::kErrorBadServerResponse, 404},
      {"500", url("/boom"), net::kResponseErrorDomain, net::kErrorBadServerResponse, 500},
      {"connection refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/x", net::kTransportErrorDomain,
       net::kErrorCannotConnect, 0},
      {"dropped connection", url("/drop"), net::kTransportErrorDomain, net::kErrorConnectionLost, 0},
      {"unsupported scheme", "ftp://127.0.0.1/file", net::kTransportErrorDomain, net::kErrorUnsupportedURL, 0},
      {"content that cannot show", url("/binary"), net::kResponseErrorDomain, net::kErrorCannotDecodeContent, 0},
  };
  load("/ok");
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh recorder per case keeps the events and progress to that single load.
    rec = std::make_shared<Recorder>();
    web->setDelegate(rec);
    web->loadRequest(c.address);
    ASSERT_TRUE(waitForEnd());
    // A short idle catches any callback that might follow the failure.
    idle(0.05);
    EXPECT_EQ(rec->events, (std::vector<std::string>{"ask", "start", "fail"}));
    EXPECT_EQ(rec->error.domain, c.domain);
    EXPECT_EQ(rec->error.code, c.code);
    EXPECT_EQ(rec->error.statusCode, c.status);
    EXPECT_FALSE(rec->error.localizedDescription.empty());
    EXPECT_EQ(rec->progress.back(), 1.0);
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(title(), "OK");
    // The page from /ok is still shown, and no failed load was added to the history.
    EXPECT_EQ(web->url(), url("/ok"));
    EXPECT_FALSE(web->canGoBack());
  }
}

// A first load that fails puts the installed failed-load view in the page's place; its retry
// loads the address again and the page shown takes it away. Once a page shows, a failed load
// leaves it alone, and a load stopped or superseded is no failure to show.
TEST_F(WebViewTest, AFailedFirstLoadShowsTheFailedLoadViewWhoseRetryLoadsThePage) {
  std::vector<net::Error> said;
  std::function<void()> retry;
  // The factory is static and shared, so the Restore guard below clears it even when an assertion
  // returns early.
  net::WebView::setFailedLoadView([&](const ui::Rect& frame, const net::Error& error, std::function<void()> again) {
    said.push_back(error);
    retry = std::move(again);
    return std::make_shared<ui::View>(frame);
  });
  struct Restore {
    ~Restore() { net::WebView::setFailedLoadView({}); }
  } restore;

  html("/later", "<title>not yet</title>", 404);
  load("/later");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].statusCode, 404);
  ASSERT_TRUE(web->failedLoadView());
  EXPECT_EQ(web->failedLoadView()->superview(), web.get());
  // The failed-load view fills the web view's whole frame.
  EXPECT_EQ(web->failedLoadView()->frame(), (ui::Rect{0, 0, 375, 667}));

  html("/later", "<title>Here</title>");
  ASSERT_TRUE(retry);
  const int ended = rec->ended();
  // Calls the retry closure the factory received, which loads the same address again.
  retry();
  ASSERT_TRUE(waitForEnd(ended + 1));
  EXPECT_EQ(title(), "Here");
  EXPECT_FALSE(web->failedLoadView());
  // The server saw the first failing request and the retry.
  EXPECT_EQ(server.count("GET", "/later"), 2u);

  html("/missing", "<title>not here</title>", 404);
  load("/missing");
  EXPECT_EQ(said.size(), 1u) << "the page shown stays";
  EXPECT_FALSE(web->failedLoadView());

  // A separate view with no page shown yet; its load is stopped while the server still holds the
  // request.
  auto fresh = std::make_shared<net::WebView>(ui::Rect{0, 0, 375, 667});
  server.hold("GET", "/slow");
  fresh->loadRequest(url("/slow"));
  fresh->stopLoading();
  EXPECT_FALSE(fresh->failedLoadView());
  EXPECT_EQ(said.size(), 1u);
  // Releases the held request so it does not outlive the test's server.
  answerHeld("/slow");
}

TEST_F(WebViewTest, PagesNeverRunScriptOrFollowRefresh) {
  html("/evil", "<title>evil</title>");
  // The page mixes a refresh tag, inline and external scripts, an onload handler, a style rule
  // with generated content and an unclosed script whose text must not become a paragraph.
  html("/page",
       "<html><head><title>Safe</title><meta http-equiv=\"refresh\" content=\"0; url=/evil\">"
       "<script>document.title = 'HACKED'; location.href = '/evil'; var s = 'SECRET-1';</script>"
       "<style>body::after { content: 'SECRET-2' }</style></head>"
       "<body onload=\"location='/evil'\"><p>visible</p><script src=\"/evil\"></script>"
       "<img src=\"x\" onerror=\"SECRET-3\"><script>SECRET-4 <p>not a paragraph</p>");
  load("/page");
  // Half a second gives a refresh or a script, had either run, time to ask about or fetch /evil.
  idle(0.5);
  EXPECT_EQ(title(), "Safe");
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Safe", "visible"}));
  // Script and style text stays out of the document's plain text as well as the shown blocks.
  EXPECT_EQ(web->document().plainText().find("SECRET"), std::string::npos);
  EXPECT_EQ(server.count("GET", "/evil"), 0u);
  EXPECT_EQ(rec->asks.size(), 1u);
}

TEST_F(WebViewTest, RedirectTargetsAreAskedAbout) {
  std::atomic<int> newFetched{0};
  nettest::LocalServer local([&](httplib::Server& s) {
    // /first redirects to /old, which redirects to /new, giving chains of one and two hops.
    s.Get("/first", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/old"); });
    s.Get("/old", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/new"); });
    s.Get("/new", [&](const httplib::Request&, httplib::Response& r) {
      ++newFetched;
      r.set_content("<title>New</title>", "text/html");
    });
    s.Get("/app", [](const httplib::Request&, httplib::Response& r) {
      // Redirects to an address in a custom scheme instead of HTTP.
      r.set_redirect("bexo://callback?code=42");
    });
  });

  web->loadRequest(local.url("/old"));
  ASSERT_TRUE(waitForEnd());
  ASSERT_EQ(rec->asks.size(), 2u);
  EXPECT_EQ(rec->asks[0].url, local.url("/old"));
  // The hop from /old to /new is asked about as type Other, and the whole chain reports a single
  // finish.
  EXPECT_EQ(rec->asks[1].url, local.url("/new"));
  EXPECT_EQ(rec->asks[1].type, WebNavigationType::Other);
  EXPECT_EQ(rec->finishes, 1);
  EXPECT_EQ(web->url(), local.url("/new"));
  EXPECT_EQ(title(), "New");

  // Every hop of a chain is asked about, and a refused hop is never fetched.
  rec->asks.clear();
  // Refuses only /old, so the chain from /first stops after its first hop.
  rec->policy = [](const std::string& u, WebNavigationType) { return u.find("/old") == std::string::npos; };
  const int fetchedBefore = newFetched;
  web->loadRequest(local.url("/first"));
  ASSERT_TRUE(waitForEnd(2));
  ASSERT_EQ(rec->asks.size(), 2u);
  EXPECT_EQ(rec->asks[1].url, local.url("/old"));
  // The refused hop was never fetched, so /new got no new request.
  EXPECT_EQ(newFetched, fetchedBefore);
  rec->policy = [](const std::string&, WebNavigationType) { return true; };
  rec->asks.clear();
  web->loadRequest(local.url("/first"));
  ASSERT_TRUE(waitForEnd(3));
  ASSERT_EQ(rec->asks.size(), 3u);
  // All three addresses of the chain were asked about, in order.
  EXPECT_EQ(rec->asks[2].url, local.url("/new"));

  // Refused where it leads: the load ends and the page stays.
  web->loadHTMLString("<title>Before</title>", "");
  ASSERT_TRUE(waitForEnd(4));
  // Refuses /new, so the redirect from /old is cut off.
  rec->policy = [](const std::string& u, WebNavigationType) { return u.find("/new") == std::string::npos; };
  web->loadRequest(local.url("/old"));
  ASSERT_TRUE(waitForEnd(5));
  // The load ends as a failure in the web view's own error domain with the frame-load-interrupted
  // code.
  EXPECT_EQ(rec->events.back(), "fail");
  EXPECT_EQ(rec->error.domain, net::kWebViewErrorDomain);
  EXPECT_EQ(rec->error.code, net::kWebErrorFrameLoadInterrupted);
  EXPECT_EQ(title(), "Before");

  // A redirect into an app's own scheme reaches the delegate, which can catch it.
  rec->policy = [](const std::string& u, WebNavigationType) { return !u.starts_with("bexo:"); };
  web->loadRequest(local.url("/app"));
  ASSERT_TRUE(waitForEnd(6));
  EXPECT_EQ(rec->asks.back().url, "bexo://callback?code=42");
  EXPECT_EQ(rec->error.code, net::kWebErrorFrameLoadInterrupted);
  EXPECT_EQ(title(), "Before");
}

TEST_F(WebViewTest, StopLoadingAndANewerLoadCancelTheRunningOne) {
  html("/slow", "<title>Slow</title>");
  server.hold("GET", "/slow");
  html("/fast", "<title>Fast</title>");

  web->loadRequest(url("/slow"));
  web->stopLoading();
  // stopLoading reports the failure at once, without the loop having to run.
  EXPECT_EQ(rec->events, (std::vector<std::string>{"ask", "start", "fail"}));
  EXPECT_EQ(rec->error.code, net::kErrorCancelled);
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(rec->progress.back(), 1.0);
  // The held reply is released and dropped: no finish and no title follow it.
  answerHeld("/slow");
  EXPECT_EQ(rec->finishes, 0);
  EXPECT_EQ(title(), "");

  server.hold("GET", "/slow");
  web->loadRequest(url("/slow"));
  web->loadRequest(url("/fast"));
  // The failure for the superseded load is reported inside the second loadRequest call, so two
  // failures exist before the loop runs.
  EXPECT_EQ(rec->failures, 2);  // the slow one gave way
  ASSERT_TRUE(waitForEnd(3));
  answerHeld("/slow");  // the slow answer arrives and is dropped
  EXPECT_EQ(rec->finishes, 1);
  EXPECT_EQ(title(), "Fast");
  EXPECT_EQ(web->url(), url("/fast"));
}

TEST_F(WebViewTest, LoadsStringsAndData) {
  const std::string base = url("/dir/");
  // The base ends in /dir/, so the relative link resolves to /dir/next.html.
  web->loadHTMLString("<title>Local</title><p><a href=\"next.html\">n</a></p>", base);
  EXPECT_EQ(rec->finishes, 0);
  ASSERT_TRUE(waitForEnd());
  // A string load is asked about under its base address.
  EXPECT_EQ(rec->asks.at(0).url, base);
  EXPECT_EQ(title(), "Local");
  EXPECT_EQ(web->url(), base);
  ASSERT_EQ(web->blockViews().size(), 2u);
  EXPECT_EQ(web->blockViews()[1]->linkURL(0), url("/dir/next.html"));

  web->loadHTMLString("<title>Blank</title><a href=\"rel.html\">rel</a><a href=\"http://h/abs\">abs</a>", "");
  ASSERT_TRUE(waitForEnd(2));
  // With no base address, the page's address is about:blank.
  EXPECT_EQ(rec->asks.at(1).url, "about:blank");
  EXPECT_EQ(web->url(), "about:blank");
  ASSERT_EQ(web->blockViews().size(), 2u);
  EXPECT_EQ(web->blockViews()[1]->visibleText(), "relabs");
  // Both anchors show as text, but only the absolute one becomes a link.
  EXPECT_EQ(web->blockViews()[1]->linkCount(), 1u);  // a relative link has nothing to resolve against

  // A picture alone, as the exercise pages show their animations.
  web->setScalesPageToFit(true);
  // Loading raw PNG bytes shows a single image view instead of text blocks.
  web->loadData(pngBytes(40, 20, {255, 0, 0, 255}), "image/png", "", "");
  ASSERT_TRUE(waitForEnd(3));
  ASSERT_EQ(rec->failures, 0);
  ASSERT_EQ(web->subviews().size(), 1u);
  auto* picture = dynamic_cast<ui::ImageView*>(web->subviews()[0].get());
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->image(), nullptr);
  EXPECT_EQ(picture->image()->size(), (ui::Size{40, 20}));
  // With scales-page-to-fit on, the picture's view takes the whole 375 by 667 frame.
  EXPECT_EQ(picture->frame(), (ui::Rect{0, 0, 375, 667}));
  EXPECT_EQ(title(), "");

  // Bytes that are not a GIF fail with the cannot-decode code; the failed load does not enter the
  // history.
  web->loadData("not a picture", "image/gif", "", "");
  ASSERT_TRUE(waitForEnd(4));
  EXPECT_EQ(rec->error.code, net::kErrorCannotDecodeContent);

  // Pages given as text come back from history.
  web->goBack();
  // History holds Local, Blank and the picture, so the first back shows Blank as the fifth end.
  ASSERT_TRUE(waitForEnd(5));
  EXPECT_EQ(title(), "Blank");
  web->goBack();
  ASSERT_TRUE(waitForEnd(6));
  EXPECT_EQ(title(), "Local");
  // The base address survives the trip through history, so the link still resolves the same way.
  EXPECT_EQ(web->blockViews()[1]->linkURL(0), url("/dir/next.html"));
}

TEST_F(WebViewTest, ImagesLoadThroughTheImageLoaderScaledToTheWidth) {
  std::string wide = pngBytes(800, 200, {0, 128, 0, 255});
  std::string small = pngBytes(50, 40, {0, 0, 255, 255});
  server.on("GET", "/wide.png",
            [=](const FixtureServer::Request&) { return FixtureServer::Reply{200, "image/png", wide}; });
  server.on("GET", "/small.png",
            [=](const FixtureServer::Request&) { return FixtureServer::Reply{200, "image/png", small}; });
  // One absolute and one relative image source, both fetched after the page itself.
  html("/page", "<p>top</p><img src=\"/wide.png\"><img src=\"small.png\"><p>bottom</p>");
  load("/page");
  std::vector<ui::ImageView*> images;
  for (auto& v : web->subviews())
    if (auto* iv = dynamic_cast<ui::ImageView*>(v.get())) images.push_back(iv);
  ASSERT_EQ(images.size(), 2u);
  // The pictures arrive after the page has finished, so the test waits for both.
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return images[0]->image() && images[1]->image(); }, 10));
  web->layoutIfNeeded();
  // The wide picture is scaled to the 351-point content width (375 less 12 on each side), so 800
  // by 200 becomes 351 by 87.75.
  EXPECT_EQ(images[0]->frame(), (ui::Rect{12, images[0]->frame().y(), 351, 87.75}));
  EXPECT_EQ(images[1]->frame().size, (ui::Size{50, 40}));  // small pictures are not blown up
  auto bottom = blockShowing("bottom");
  ASSERT_NE(bottom, nullptr);
  EXPECT_GE(bottom->frame().y(), images[1]->frame().y() + 40);
  EXPECT_GE(web->contentSize().height, bottom->frame().y() + bottom->frame().height());
}

TEST_F(WebViewTest, ProgressTrackerPassesCallsOnAndReportsProgress) {
  html("/page", "<title>T</title>");
  struct ProgressSink : net::WebViewProgressDelegate {
    std::vector<double> values;
    void webViewProgress(net::WebViewProgress*, double p) override { values.push_back(p); }
  };
  auto tracker = std::make_shared<net::WebViewProgress>();
  auto sink = std::make_shared<ProgressSink>();
  std::vector<double> blockValues;
  // The tracker sits between the view and the recorder: it forwards navigation calls and keeps
  // progress for its own delegate and block.
  tracker->setWebViewProxyDelegate(rec);
  tracker->setProgressDelegate(sink);
  tracker->setProgressBlock([&](double p) { blockValues.push_back(p); });
  web->setDelegate(tracker);

  load("/page");
  EXPECT_EQ(rec->events, (std::vector<std::string>{"ask", "start", "finish"}));
  EXPECT_EQ(sink->values, (std::vector<double>{0.1, 0.5, 1.0}));
  EXPECT_EQ(blockValues, sink->values);
  EXPECT_EQ(tracker->progress(), 1.0);
  EXPECT_TRUE(rec->progress.empty());  // progress goes to the progress delegate only

  // A refused load sends no request and adds no progress values.
  rec->policy = [](const std::string&, WebNavigationType) { return false; };
  web->loadRequest(url("/page"));
  idle(0.2);
  EXPECT_EQ(server.count("GET", "/page"), 1u);
  EXPECT_EQ(sink->values.size(), 3u);
}

TEST_F(WebViewTest, ReadsTheDeclaredCharsetAndBoundsHugePages) {
  // The body bytes are in the declared charset, not UTF-8, so they show correctly only if that
  // charset is read.
  html("/gbk", "<title>\xD6\xD0\xCE\xC4</title><p>\xD6\xD0</p>", 200, "text/html; charset=GBK");
  load("/gbk");
  EXPECT_EQ(title(), "中文");

  // Builds a page of more than 3 MiB of paragraphs.
  std::string huge = "<title>Huge</title>";
  while (huge.size() < 3u * 1024 * 1024) huge += "<p>line of text</p>";
  html("/huge", huge);
  load("/huge");
  EXPECT_EQ(rec->finishes, 2);
  EXPECT_EQ(title(), "Huge");
  EXPECT_TRUE(web->document().truncated);
  // The document keeps exactly kMaxHtmlBlocks blocks and marks itself truncated.
  EXPECT_EQ(web->document().blocks.size(), net::kMaxHtmlBlocks);
}

// Readings as the hand-record page lists them, each number joined to its unit by a no-break
// space: at the phone's width no line parts a unit from its number or "次/分" from itself.
TEST_F(WebViewTest, AUnitStaysWithItsNumberAndWhole) {
  std::string page = "<div style=\"background:#ffffff;padding:12px\"><ul>";
  // Notes of every length before the reading put its end at every place of a line.
  for (int i = 0; i < 48; ++i) {
    std::string note;
    // i % 16 gives notes of 0 to 15 characters; i % 6 varies the minute digit.
    for (int k = 0; k < i % 16; ++k) note += "测";
    // Each &nbsp; joins a number to mmHg or to 次/分, so no line break may fall between them.
    page += "<li>" + note + " 12-14 08:1" + std::to_string(i % 6) + " 收缩压 " + std::to_string(95 + i * 4) +
            " 舒张压 " + std::to_string(60 + i * 3) + "&nbsp;mmHg 心率 " + std::to_string(45 + i * 4) + "&nbsp;次/分</li>";
  }
  web->loadHTMLString(page + "</ul></div>", "");
  ASSERT_TRUE(waitForEnd());
  web->layoutIfNeeded();
  int items = 0, wrapped = 0;
  for (auto* b : web->blockViews()) {
    const std::vector<std::string> lines = b->shownLines();
    // Only the 48 reading blocks contain 心率; other blocks are skipped.
    if (b->visibleText().find("心率") == std::string::npos) continue;
    ++items;
    wrapped += lines.size() > 1;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      SCOPED_TRACE(b->visibleText());
      const std::string& line = lines[k];
      // A line must not end with 次/, which would split the unit; that text takes four bytes in
      // UTF-8.
      EXPECT_FALSE(line.size() >= 4 && line.compare(line.size() - 4, 4, "次/") == 0) << line;
      if (k == 0) continue;
      // rfind(unit, 0) is 0 only when the line begins with the unit, so no continuation line may
      // start with one.
      for (const char* unit : {"mmHg", "次/分", "分"}) EXPECT_NE(line.rfind(unit, 0), 0u) << line;
    }
  }
  EXPECT_EQ(items, 48);
  EXPECT_GT(wrapped, 40);  // the phone's width wraps them
}

TEST_F(WebViewTest, LinksAreDrawnInTheLinkColour) {
  // A 200 by 120 frame keeps the snapshot small.
  web->setFrame({0, 0, 200, 120});
  web->loadHTMLString("<p><a href=\"http://h/x\">LINK LINK</a></p><p>plain plain</p>", "http://h/");
  ASSERT_TRUE(waitForEnd());
  auto* link = blockShowing("LINK LINK");
  auto* plain = blockShowing("plain plain");
  ASSERT_TRUE(link && plain);
  // Taken at scale 1, so pixel coordinates match the views' frames.
  auto shot = web->snapshotImage(1);
  ASSERT_NE(shot, nullptr);
  // Counts the pixels in the rectangle within 24 of the wanted colour on every channel.
  auto countNear = [&](const ui::Rect& r, gfx::Pixel want) {
    int n = 0;
    for (int y = int(r.y()); y < int(r.y() + r.height()); ++y)
      for (int x = int(r.x()); x < int(r.x() + r.width()); ++x) {
        gfx::Pixel p = shot->bitmap()->pixel(x, y);
        if (std::abs(p.r - want.r) < 24 && std::abs(p.g - want.g) < 24 && std::abs(p.b - want.b) < 24) ++n;
      }
    return n;
  };
  const gfx::Pixel linkColour{0x7c, 0x59, 0xc4, 255}, textColour{0x33, 0x33, 0x33, 255};
  EXPECT_GT(countNear(link->frame(), linkColour), 10);
  EXPECT_EQ(countNear(link->frame(), textColour), 0);
  EXPECT_GT(countNear(plain->frame(), textColour), 10);
  EXPECT_EQ(countNear(plain->frame(), linkColour), 0);
}

TEST_F(WebViewTest, StyledBoxesShowTheirBlocksPaddedOnTheirColour) {
  std::string small = pngBytes(50, 40, {0, 0, 255, 255});
  server.on("GET", "/small.png",
            [=](const FixtureServer::Request&) { return FixtureServer::Reply{200, "image/png", small}; });
  html("/page",
       "<body style=\"background:#f0f0f0\"><p>above</p>"
       "<div style=\"background:#7c59c4; color:#ffffff; padding:10px; border-radius:8px; text-align:center\">"
       "<p>WWWW WWWW</p><img src=\"/small.png\"><p>second</p></div><p>below</p>");
  load("/page");
  ASSERT_TRUE(fnd::RunLoop::main().runUntil(
      [&] {
        for (auto& v : web->subviews())
          if (auto* iv = dynamic_cast<ui::ImageView*>(v.get()); iv && iv->image()) return true;
        return false;
      },
      10));
  web->layoutIfNeeded();
  auto *above = blockShowing("above"), *first = blockShowing("WWWW WWWW"), *second = blockShowing("second"),
       *below = blockShowing("below");
  ASSERT_TRUE(above && first && second && below);
  ASSERT_EQ(web->boxViews().size(), 1u);
  ui::Rect box = web->boxViews()[0]->frame();
  // The box sits on the page margins: x 12 and width 351.
  EXPECT_EQ(box.x(), 12);
  EXPECT_EQ(box.width(), 351);
  EXPECT_GE(box.y(), above->frame().y() + above->frame().height());
  // The 10-point padding puts the first block at the box's top plus 10, at x 22 and with width 331
  // (351 less 20).
  EXPECT_EQ(first->frame().y(), box.y() + 10);
  EXPECT_EQ(first->frame().x(), 22);
  EXPECT_EQ(first->frame().width(), 331);
  // The last block ends 10 points above the box's bottom edge.
  EXPECT_EQ(second->frame().y() + second->frame().height() + 10, box.y() + box.height());
  EXPECT_GE(below->frame().y(), box.y() + box.height());
  ui::ImageView* image = nullptr;
  for (auto& v : web->subviews())
    if (auto* iv = dynamic_cast<ui::ImageView*>(v.get())) image = iv;
  ASSERT_NE(image, nullptr);
  // The 50-point image is centred in the padded width: 22 + (331 - 50) / 2 = 162.5.
  EXPECT_EQ(image->frame(), (ui::Rect{22 + (331 - 50) / 2.0, image->frame().y(), 50, 40}));

  // The box's colour behind its text, the text in the box's colour, the page's colour around it.
  auto shot = web->snapshotImage(1);
  ASSERT_NE(shot, nullptr);
  // Same counting as before, with a tighter tolerance of 16 per channel.
  auto count = [&](const ui::Rect& r, gfx::Pixel want) {
    int n = 0;
    for (int y = int(r.y()); y < int(r.y() + r.height()); ++y)
      for (int x = int(r.x()); x < int(r.x() + r.width()); ++x) {
        gfx::Pixel p = shot->bitmap()->pixel(x, y);
        if (std::abs(p.r - want.r) < 16 && std::abs(p.g - want.g) < 16 && std::abs(p.b - want.b) < 16) ++n;
      }
    return n;
  };
  const gfx::Pixel purple{0x7c, 0x59, 0xc4, 255}, white{255, 255, 255, 255}, page{0xf0, 0xf0, 0xf0, 255};
  ui::Rect text = first->frame();
  // More than half the pixels of the text block are the box colour behind its text.
  EXPECT_GT(count(text, purple), text.width() * text.height() / 2);
  EXPECT_GT(count(text, white), 10);
  // The strip from x 0 to 11, left of the box's edge at 12, is page colour throughout.
  EXPECT_EQ(count({0, box.y() + 20, 11, 10}, page), 11 * 10);
  EXPECT_EQ(count({box.x(), box.y(), 1, 1}, purple), 0);  // the corner is rounded off

  // A page without styles shows as before: white, no boxes.
  html("/plain", "<p>plain</p>");
  load("/plain");
  EXPECT_TRUE(web->boxViews().empty());
  EXPECT_EQ(web->backgroundColor(), ui::Color::white());
}

// A form posted to a server that set a cookie on the form page.
const char* const kPostForm =
    "<title>Form</title><form action=\"/save?from=page\" method=\"post\">"
    "<input type=hidden name=form_token value=\"t&amp;1\">"
    "<p>备注</p><input name=note id=note placeholder=\"写点什么\">"
    "<p>收缩压</p><input type=number name=hv id=hv inputmode=numeric>"
    "<input type=date name=day id=day>"
    "<select name=city id=city><option value=bj>北京<option value=sh>上海</select>"
    "<label><input type=checkbox name=agree id=agree> 同意</label>"
    "<label><input type=radio name=sex value=1 id=male checked> 男</label>"
    "<label><input type=radio name=sex value=2 id=female> 女</label>"
    "<input type=submit name=go value=保存 id=go></form>";

TEST_F(WebViewTest, APostedFormSendsItsEntriesWithThePagesCookiesAndTheReplyIsTheNextPage) {
  struct Post {
    std::string target, body, type, cookie;
  };
  std::mutex mutex;
  std::vector<Post> posts;
  std::atomic<int> formLoads{0};
  nettest::LocalServer local([&](httplib::Server& s) {
    s.Get("/form", [&](const httplib::Request&, httplib::Response& r) {
      ++formLoads;
      r.set_header("Set-Cookie", "sid=abc123; Path=/");
      r.set_content(kPostForm, "text/html; charset=utf-8");
    });
    s.Post("/save", [&](const httplib::Request& q, httplib::Response& r) {
      std::lock_guard lock(mutex);
      // Collected under the mutex because the handlers run on the server's thread.
      posts.push_back({q.target, q.body, q.get_header_value("Content-Type"), q.get_header_value("Cookie")});
      r.set_content("<title>Saved</title><p>已保存</p>", "text/html; charset=utf-8");
    });
  });
  showInWindow();
  web->loadRequest(local.url("/form"));
  ASSERT_TRUE(waitForEnd());
  auto* note = control<net::HtmlTextField>("note");
  auto* hv = control<net::HtmlTextField>("hv");
  auto* day = control<net::HtmlTextField>("day");
  auto* city = control<net::HtmlSelectField>("city");
  auto* agree = control<net::HtmlChoiceView>("agree");
  auto* male = control<net::HtmlChoiceView>("male");
  auto* female = control<net::HtmlChoiceView>("female");
  auto* go = control<ui::Button>("go");
  ASSERT_TRUE(note && hv && day && city && agree && male && female && go);
  EXPECT_EQ(note->visibleText(), "写点什么");
  EXPECT_EQ(agree->visibleText(), "同意");
  EXPECT_EQ(go->currentTitle(), "保存");
  EXPECT_EQ(city->text(), "北京");
  EXPECT_EQ(hv->keyboardType(), ui::KeyboardType::NumberPad);
  EXPECT_TRUE(male->isChecked());
  EXPECT_GT(hv->frame().y(), blockShowing("收缩压")->frame().y());  // the label stands above its field

  // Fields take what the keyboard types; the return key moves on to the next field.
  tap(note);
  EXPECT_TRUE(note->isFirstResponder());
  EXPECT_TRUE(ui::Keyboard::shared().isVisible());
  EXPECT_EQ(note->returnKeyType(), ui::ReturnKeyType::Next);
  // A space, an ampersand and an equals sign all need escaping in the form body.
  ui::Keyboard::shared().type("有 空格&=");
  ui::Keyboard::shared().pressReturn();
  EXPECT_TRUE(hv->isFirstResponder());
  ui::Keyboard::shared().type("128");
  // The date comes from the wheels in the keyboard's place.
  tap(day);
  ASSERT_NE(day->datePicker(), nullptr);
  EXPECT_EQ(day->inputView().get(), day->datePicker());
  EXPECT_EQ(day->returnKeyType(), ui::ReturnKeyType::Go);
  day->datePicker()->setDate(*fnd::makeDate(2026, 3, 4, 0, 0, 0, "UTC"));
  day->datePicker()->sendActionsForControlEvents(ui::ControlEvents::ValueChanged);
  EXPECT_EQ(day->text(), "2026-03-04");
  // So does the option; typing changes nothing.
  tap(city);
  EXPECT_EQ(city->inputView().get(), city->picker());
  // The select field's input is the picker, so typed text leaves it unchanged.
  ui::Keyboard::shared().type("x");
  // Selecting row 1 picks the second option.
  city->pickerViewDidSelectRow(*city->picker(), 1, 0);
  EXPECT_EQ(city->text(), "上海");
  tap(agree);
  tap(female);
  EXPECT_TRUE(agree->isChecked());
  EXPECT_TRUE(female->isChecked());
  EXPECT_FALSE(male->isChecked());
  tap(female);  // a checked radio button stays checked
  EXPECT_TRUE(female->isChecked());

  tap(go);
  // Submitting dismisses the keyboard.
  EXPECT_FALSE(ui::Keyboard::shared().input());
  ASSERT_EQ(rec->asks.size(), 2u);
  EXPECT_EQ(rec->asks[1].url, local.url("/save?from=page"));
  EXPECT_EQ(rec->asks[1].type, WebNavigationType::FormSubmitted);
  ASSERT_TRUE(waitForEnd(2));
  EXPECT_EQ(title(), "Saved");
  EXPECT_EQ(web->url(), local.url("/save?from=page"));
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, "/save?from=page");
    // Entries come in document order: the hidden token with its entity decoded and then escaped,
    // spaces as +, the checkbox as on, only the checked radio's value, and the submit button's own
    // name and value.
    EXPECT_EQ(posts[0].body,
              "form_token=t%261&note=%E6%9C%89+%E7%A9%BA%E6%A0%BC%26%3D&hv=128&day=2026-03-04&city=sh&agree=on"
              "&sex=2&go=%E4%BF%9D%E5%AD%98");
    EXPECT_EQ(posts[0].type, "application/x-www-form-urlencoded");
    // Only the cookie's name and value come back, not its Path attribute.
    EXPECT_EQ(posts[0].cookie, "sid=abc123");
  }

  // Back is the form again, fetched afresh; forward and reload show the reply without posting it again.
  ASSERT_TRUE(web->canGoBack());
  web->goBack();
  ASSERT_TRUE(waitForEnd(3));
  EXPECT_EQ(title(), "Form");
  // Going back fetches the form again, so the server counts a second GET and the typed note is
  // gone.
  EXPECT_EQ(formLoads, 2);
  ASSERT_NE(control<net::HtmlTextField>("note"), nullptr);
  EXPECT_EQ(control<net::HtmlTextField>("note")->text(), "");
  web->goForward();
  ASSERT_TRUE(waitForEnd(4));
  EXPECT_EQ(title(), "Saved");
  web->reload();
  ASSERT_TRUE(waitForEnd(5));
  EXPECT_EQ(title(), "Saved");
  std::lock_guard lock(mutex);
  // Neither forward nor reload posted the form again.
  EXPECT_EQ(posts.size(), 1u);
}

TEST_F(WebViewTest, AGetFormPutsItsEntriesInTheQueryAndTheLastFieldsReturnKeySubmits) {
  // The action has its own query and a fragment, and the number field's value has spaces around
  // it.
  html("/find", "<title>Find</title><form action=\"/results?old=1#top\"><input name=q id=q>"
                "<input type=number name=n id=n value=\" 2 \"></form>");
  html("/results", "<title>Results</title>");
  showInWindow();
  load("/find");
  tap(control("q"));
  ui::Keyboard::shared().type("a b/中");
  ui::Keyboard::shared().pressReturn();
  ASSERT_TRUE(control<ui::TextField>("n")->isFirstResponder());
  // The return key on the last field submits the form.
  ui::Keyboard::shared().pressReturn();
  ASSERT_EQ(rec->asks.size(), 2u);
  EXPECT_EQ(rec->asks[1].type, WebNavigationType::FormSubmitted);
  ASSERT_TRUE(waitForEnd(2));
  EXPECT_EQ(title(), "Results");
  // The form's entries replace the action's query, and the value of n is trimmed to 2.
  EXPECT_EQ(server.lastRequest("GET", "/results")->target, "/results?q=a+b%2F%E4%B8%AD&n=2");
  // The fragment is kept on the page's address but is not sent to the server.
  EXPECT_EQ(web->url(), url("/results?q=a+b%2F%E4%B8%AD&n=2#top"));
  web->goBack();
  ASSERT_TRUE(waitForEnd(3));
  EXPECT_EQ(title(), "Find");
}

TEST_F(WebViewTest, ADoubleTapSubmitsOnceAndAFailedSubmissionCanBeTriedAgain) {
  html("/goods", "<title>Goods</title><form method=post action=\"/exchange\">"
                 "<input type=hidden name=form_token value=t1><button id=buy>兑换</button></form>");
  server.on("POST", "/exchange", [](const FixtureServer::Request&) {
    return FixtureServer::Reply{200, "text/html; charset=utf-8", "<title>Done</title>"};
  });
  // Held so the submission stays in flight while the button is tapped twice.
  server.hold("POST", "/exchange");
  showInWindow();
  load("/goods");
  auto* buy = control<ui::Button>("buy");
  ASSERT_NE(buy, nullptr);
  tap(buy);
  tap(buy);
  // While the first submission is in flight the button is disabled, so the second tap sends
  // nothing.
  EXPECT_TRUE(web->isSubmitting());
  EXPECT_FALSE(buy->isEnabled());
  ASSERT_TRUE(server.waitForHeld("POST", "/exchange", 1));
  // Idling lets any second post reach the server before the count is checked.
  idle(0.3);
  EXPECT_EQ(server.count("POST", "/exchange"), 1u);
  EXPECT_EQ(rec->asks.size(), 2u);
  server.unhold("POST", "/exchange");
  ASSERT_TRUE(waitForEnd(2));
  EXPECT_EQ(title(), "Done");
  EXPECT_EQ(server.count("POST", "/exchange"), 1u);
  EXPECT_EQ(server.lastRequest("POST", "/exchange")->body, "form_token=t1");

  // A submission that fails (an error status, no reply at all) leaves the form to
  // be sent again, headed by a notice saying it failed; the next page takes the notice away.
  web->goBack();
  ASSERT_TRUE(waitForEnd(3));
  // Counts the shown blocks whose text is the submission-failed notice.
  const auto notices = [&] {
    const auto texts = shownTexts();
    return std::count(texts.begin(), texts.end(), std::string(net::WebView::kSubmissionFailedText));
  };
  EXPECT_EQ(notices(), 0);
  // Three ends so far: the form load, the submission and the back.
  int ended = 3;
  // A 500 reply and a dropped connection each end as a failure and leave the form on screen.
  for (auto fault : {FixtureServer::Fault::Status500, FixtureServer::Fault::Drop}) {
    server.setFault("POST", "/exchange", fault);
    buy = control<ui::Button>("buy");
    tap(buy);
    ASSERT_TRUE(waitForEnd(++ended));
    EXPECT_EQ(title(), "Goods");
    EXPECT_FALSE(web->isSubmitting());
    EXPECT_TRUE(buy->isEnabled());
    EXPECT_EQ(notices(), 1) << "said once, however often it failed";
    auto* notice = web->viewWithIdentifier(net::WebView::kSubmissionFailedIdentifier);
    ASSERT_NE(notice, nullptr);
    EXPECT_LT(notice->frame().y(), buy->frame().y()) << "it heads the page";
    // The view is scrolled to its top so the notice can be seen.
    EXPECT_EQ(web->contentOffset().y, web->minimumContentOffset().y);
  }
  // The last fault was a drop, which carries no HTTP status.
  EXPECT_EQ(rec->error.statusCode, 0);
  server.setFault("POST", "/exchange", FixtureServer::Fault::None);
  tap(buy);
  ASSERT_TRUE(waitForEnd(++ended));
  EXPECT_EQ(title(), "Done");
  EXPECT_EQ(notices(), 0);
  // Four posts: the first success, the two failures and this one.
  EXPECT_EQ(server.count("POST", "/exchange"), 4u);
  // A submission stopped by the user is no failure to tell.
  web->goBack();
  ASSERT_TRUE(waitForEnd(++ended));
  server.hold("POST", "/exchange");
  tap(control<ui::Button>("buy"));
  ASSERT_TRUE(server.waitForHeld("POST", "/exchange", 1));
  web->stopLoading();
  EXPECT_EQ(notices(), 0);
  // Releases the held post so it does not stay pending past the test.
  server.unhold("POST", "/exchange");
}

TEST_F(WebViewTest, APostRedirectedBy303IsFetchedWithGetAndBy307PostedAgain) {
  std::mutex mutex;
  std::vector<std::string> seen;
  nettest::LocalServer local([&](httplib::Server& s) {
    s.Get("/form", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("<title>Form</title><form method=post action=/see-other><input name=a value=1>"
                    "<input type=submit id=one></form><form method=post action=/temporary><input name=b value=2>"
                    "<input type=submit id=two></form>",
                    "text/html");
    });
    // 303 turns the POST into a GET with no body; 307 repeats the POST with its body.
    s.Post("/see-other", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/done", 303); });
    s.Post("/temporary", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/again", 307); });
    auto note = [&](const httplib::Request& q, httplib::Response& r) {
      std::lock_guard lock(mutex);
      seen.push_back(q.method + " " + q.path + " " + q.body);
      r.set_content("<title>" + q.path + "</title>", "text/html");
    };
    s.Get("/done", note);
    s.Post("/again", note);
  });
  showInWindow();
  web->loadRequest(local.url("/form"));
  ASSERT_TRUE(waitForEnd());
  tap(control("one"));
  ASSERT_TRUE(waitForEnd(2));
  EXPECT_EQ(title(), "/done");
  EXPECT_EQ(rec->asks.back().url, local.url("/done"));
  web->goBack();
  ASSERT_TRUE(waitForEnd(3));
  tap(control("two"));
  ASSERT_TRUE(waitForEnd(4));
  EXPECT_EQ(title(), "/again");
  std::lock_guard lock(mutex);
  // The GET entry ends in a space because its body is empty.
  EXPECT_EQ(seen, (std::vector<std::string>{"GET /done ", "POST /again b=2"}));
}

TEST_F(WebViewTest, AFocusedFieldIsScrolledAboveTheKeyboard) {
  std::string page = "<title>Long</title>";
  for (int i = 0; i < 40; ++i) page += "<p>line " + std::to_string(i) + "</p>";
  html("/long", page + "<form><input name=low id=low></form>");
  showInWindow();
  load("/long");
  auto* low = control<ui::TextField>("low");
  ASSERT_NE(low, nullptr);
  // Precondition: the field starts below the bottom of the 667-point screen.
  ASSERT_GT(low->convertRectTo(low->bounds(), nullptr).maxY(), 667);
  ASSERT_TRUE(low->becomeFirstResponder());
  const double keyboardTop = 667 - ui::Keyboard::kHeight;
  // While the field is focused, the keyboard's height is added to the bottom inset.
  EXPECT_EQ(web->contentInset().bottom, ui::Keyboard::kHeight);
  // Scrolled so the whole field lies between the top of the screen and the keyboard.
  EXPECT_LE(low->convertRectTo(low->bounds(), nullptr).maxY(), keyboardTop);
  EXPECT_GE(low->convertRectTo(low->bounds(), nullptr).y(), 0);
  low->resignFirstResponder();
  // Resigning takes the inset away again.
  EXPECT_EQ(web->contentInset().bottom, 0);
}

}  // namespace
