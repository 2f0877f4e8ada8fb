#include "Device/QVScanWebController.h"

#include "Core/QVLinkEscaping.h"
#include "ScanTestSupport.h"
#include "ViewLookup.h"
#include "net/HtmlDocument.h"
#include "ui/NavigationController.h"

namespace {

class QVScanWebControllerTest : public ScanScreenTest {
 protected:
  std::shared_ptr<QVScanWebController> open(const std::string& urlString, const std::string& scanString) {
    auto page = std::make_shared<QVScanWebController>();
    page->setUrlString(urlString);
    page->setScanString(scanString);
    nav->setNavigationBarHidden(true, false);
    nav->pushViewController(page, false);
    settle();
    return page;
  }
};

// Links are escaped and loaded and take their document's title; the page shows the bar.
TEST_F(QVScanWebControllerTest, LinksLoadEscapedAndTakeTheDocumentTitle) {
  const std::string base = server.baseUrl();
  struct Case {
    const char* name;
    std::string urlString, scanString;
    std::string path;  // the page the server was asked for
    std::string title;
    std::string key, value;  // a parameter the server got
  };
  const std::vector<Case> cases = {
      {"marked link", base + "/page/scan?from=scan&token=tokS", "<quovia>" + base + "/page/scan?from=scan",
       "/page/scan", "page /page/scan", "token", "tokS"},
      {"plain address with Chinese", base + "/page/扫码?q=血 压", base + "/page/扫码?q=血 压", "/page/扫码",
       "page /page/扫码", "q", "血 压"},
      {"device code", base + "/rest/3.0/bp/37/scan/?v=2041&m=1&token=tokS", "<quovia>bp#x37#y2041&m=1",
       "/rest/3.0/bp/37/scan/", "page /rest/3.0/bp/37/scan/", "v", "2041"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    auto page = open(c.urlString, c.scanString);
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(page->urlString(), QVEscapeLink(c.urlString));
    auto web = viewNamed<net::WebView>(*page, "webView");
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), QVEscapeLink(c.urlString));
    ASSERT_EQ(server.count("GET", c.path), 1u);
    EXPECT_EQ(server.lastRequest("GET", c.path)->param(c.key), c.value);
    EXPECT_EQ(page->title(), c.title);
    nav->popViewController(false);
    settle();
  }
}

// Any other text is shown exactly as read: markup is not rendered, nothing is fetched.
TEST_F(QVScanWebControllerTest, TextsShowAsWrittenAndFetchNothing) {
  const std::string base = server.baseUrl();
  const std::vector<std::string> texts = {
      "早上好",
      "<b>粗体</b><script>alert(1)</script><img src=\"" + base + "/page/scan\">",
      "javascript:alert(1)",
      "<quovia>aio#",
      "<quovia>bp#x37&m=1",
      "<meta http-equiv=\"refresh\" content=\"0;url=" + base + "/page/scan\">",
      std::string(4096, 'a'),
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    server.clearRequests();
    auto page = open(text, text);
    auto web = viewNamed<net::WebView>(*page, "webView");
    ASSERT_TRUE(web);
    EXPECT_EQ(page->title(), "扫一扫");
    EXPECT_EQ(page->urlString(), text);
    EXPECT_EQ(web->document().plainText(), text);
    EXPECT_EQ(web->url(), "about:blank");
    EXPECT_TRUE(server.requests().empty());
    nav->popViewController(false);
    settle();
  }
}

TEST_F(QVScanWebControllerTest, ControlCharactersAndBrokenUtf8ShowWithoutHarm) {
  const std::string text("a\x01\x1f\x7f\xff\xfe\xc3(\xe4\xb8 b\0c", 14);
  auto page = open(text, text);
  auto web = viewNamed<net::WebView>(*page, "webView");
  ASSERT_TRUE(web);
  EXPECT_EQ(page->title(), "扫一扫");
  EXPECT_EQ(web->url(), "about:blank");
  const auto shown = web->document().plainText();
  EXPECT_NE(shown.find('a'), std::string::npos);
  EXPECT_NE(shown.find('c'), std::string::npos);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
