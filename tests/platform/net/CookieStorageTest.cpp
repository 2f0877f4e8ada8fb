/*
 * Tests the process-wide cookie store: parsing Set-Cookie headers against the URL that sent them,
 * refusing what a server may not set, replacement and deletion by expiry, choosing cookies for a
 * request by domain, path and scheme, explicit deletion, a cap per domain, and a round trip
 * through HTTPManager and a local server. Every test works on the one shared store, so the fixture
 * empties it before and after each test.
 */
#include "net/CookieStorage.h"

#include "NetTestSupport.h"
#include "net/HTTPManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

using fnd::Json;
using nettest::LocalServer;
using nettest::Outcome;

namespace {

class CookieStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Binds the main loop to this thread so that the client's reply blocks in the round-trip test
    // run here while the test waits.
    fnd::RunLoop::main().bindToCurrentThread();
    // The store outlives each test, so leftovers from another test would change the counts.
    store().deleteAllCookies();
  }
  void TearDown() override { store().deleteAllCookies(); }
  static net::CookieStorage& store() { return net::CookieStorage::shared(); }
};

TEST_F(CookieStorageTest, ParsesAttributesAndKeepsCookiesPerHost) {
  // No Domain attribute makes the cookie host-only for "a.example.com"; the Path attribute is
  // taken as given.
  store().setCookieFromHeader("sid=abc; Path=/app; HttpOnly", "http://a.example.com/app/login");
  // The quotes around the value are dropped, the leading dot of the domain is dropped, and Max-Age
  // gives the cookie an expiry.
  store().setCookieFromHeader("pref=\"x\"; Domain=.example.com; Secure; Max-Age=3600", "https://a.example.com/");
  // With no Path, the default is the request path up to its last slash: "/dir/page" gives "/dir".
  store().setCookieFromHeader("dflt=1", "http://a.example.com/dir/page");
  auto all = store().cookies();
  ASSERT_EQ(all.size(), 3u);
  // An empty Cookie is returned when the name is absent, so the expectations fail instead of
  // reading past the list.
  auto find = [&](const std::string& name) {
    for (auto& c : all)
      if (c.name == name) return c;
    return net::Cookie{};
  };
  auto sid = find("sid");
  EXPECT_EQ(sid.value, "abc");
  EXPECT_EQ(sid.domain, "a.example.com");
  EXPECT_EQ(sid.path, "/app");
  EXPECT_TRUE(sid.hostOnly);
  EXPECT_TRUE(sid.httpOnly);
  EXPECT_FALSE(sid.expires);
  auto pref = find("pref");
  EXPECT_EQ(pref.value, "x");
  EXPECT_EQ(pref.domain, "example.com");
  EXPECT_FALSE(pref.hostOnly);
  EXPECT_TRUE(pref.secure);
  ASSERT_TRUE(pref.expires);
  EXPECT_EQ(find("dflt").path, "/dir");
}

TEST_F(CookieStorageTest, RefusesWhatAServerMayNotSet) {
  const std::vector<const char*> refused = {
      "x=1; Domain=other.com",  // another site
      "x=1; Domain=com",        // a bare top-level name
      "=1",                     // no name
      "novalue",                // no "="
      "x=1; Max-Age=0",         // already expired
      "x=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT",
  };
  for (auto* header : refused) store().setCookieFromHeader(header, "http://a.example.com/");
  // Adding the name and "=" to a value kMaxCookieBytes long puts the header over the size limit,
  // so it is refused.
  store().setCookieFromHeader("big=" + std::string(net::CookieStorage::kMaxCookieBytes, 'v'), "http://a.example.com/");
  EXPECT_TRUE(store().cookies().empty());
}

TEST_F(CookieStorageTest, ExpiredSetCookieDeletesTheStoredOne) {
  store().setCookieFromHeader("sid=1", "http://h.test/");
  ASSERT_EQ(store().cookies().size(), 1u);
  // A Max-Age of 0 for the same name, domain and path removes the stored cookie and stores nothing
  // in its place.
  store().setCookieFromHeader("sid=gone; Max-Age=0", "http://h.test/");
  EXPECT_TRUE(store().cookies().empty());
  store().setCookieFromHeader("sid=2", "http://h.test/");
  store().setCookieFromHeader("sid=3", "http://h.test/");  // same name, domain, path: replaced
  ASSERT_EQ(store().cookies().size(), 1u);
  EXPECT_EQ(store().cookies()[0].value, "3");
}

TEST_F(CookieStorageTest, MatchesDomainPathAndScheme) {
  store().setCookieFromHeader("host=1", "http://a.example.com/");
  store().setCookieFromHeader("dom=2; Domain=example.com", "http://a.example.com/");
  store().setCookieFromHeader("deep=3; Path=/app", "http://a.example.com/");
  store().setCookieFromHeader("sec=4; Secure", "https://a.example.com/");
  struct Case {
    const char* url;
    const char* header;
  };
  // The longer path comes first; "/apple" does not match "/app"; Secure cookies go only over
  // https; a host-only cookie is not sent to a sibling host, while a domain cookie reaches the
  // domain itself; "notexample.com" is no subdomain; host names compare without regard to case.
  const std::vector<Case> cases = {
      {"http://a.example.com/", "host=1; dom=2"},
      {"http://a.example.com/app/x", "deep=3; host=1; dom=2"},
      {"http://a.example.com/apple", "host=1; dom=2"},
      {"https://a.example.com/", "host=1; dom=2; sec=4"},
      {"http://b.example.com/", "dom=2"},
      {"http://example.com/", "dom=2"},
      {"http://notexample.com/", ""},
      {"http://A.EXAMPLE.COM/", "host=1; dom=2"},
  };
  for (auto& c : cases) EXPECT_EQ(store().cookieHeader(c.url), c.header) << c.url;
}

TEST_F(CookieStorageTest, DeleteOneAndDeleteAll) {
  store().setCookieFromHeader("a=1", "http://h.test/");
  store().setCookieFromHeader("b=2", "http://h.test/");
  store().setCookieFromHeader("c=3", "http://other.test/");
  auto all = store().cookies();
  ASSERT_EQ(all.size(), 3u);
  store().deleteCookie(all[0]);  // sorted by domain: "h.test" first, then by name: a
  EXPECT_EQ(store().cookieHeader("http://h.test/"), "b=2");
  EXPECT_EQ(store().cookieHeader("http://other.test/"), "c=3");
  store().deleteAllCookies();
  EXPECT_TRUE(store().cookies().empty());
}

TEST_F(CookieStorageTest, OneDomainCannotGrowWithoutBound) {
  // Twenty more cookies than the cap, all for the same domain, each with a new name.
  for (std::size_t i = 0; i < net::CookieStorage::kMaxCookiesPerDomain + 20; ++i)
    store().setCookieFromHeader("c" + std::to_string(i) + "=v", "http://h.test/");
  auto all = store().cookies();
  EXPECT_EQ(all.size(), net::CookieStorage::kMaxCookiesPerDomain);
  // The newest stay.
  EXPECT_NE(store().cookieHeader("http://h.test/").find("c69=v"), std::string::npos);
  // The oldest name is the one evicted.
  EXPECT_EQ(store().cookieHeader("http://h.test/").find("c0=v;"), std::string::npos);
}

TEST_F(CookieStorageTest, RoundTripThroughTheClientIncludingARedirect) {
  // "/login" sets a session cookie, "/hop" sets a second cookie on a 302 response, and "/check"
  // echoes the Cookie header the request carried.
  LocalServer local([](httplib::Server& s) {
    s.Get("/login", [](const httplib::Request&, httplib::Response& r) {
      r.set_header("Set-Cookie", "session=abc; Path=/");
      r.set_content("{}", "application/json");
    });
    s.Get("/hop", [](const httplib::Request&, httplib::Response& r) {
      r.set_header("Set-Cookie", "hop=1; Path=/");
      r.set_redirect("/check", 302);
    });
    s.Get("/check", [](const httplib::Request& q, httplib::Response& r) {
      r.set_content(Json{{"cookie", q.get_header_value("Cookie")}}.dump(), "application/json");
    });
  });
  // Each request must end in exactly one success; the decoded JSON reply is returned.
  auto get = [&](const std::string& path) {
    Outcome o;
    net::HTTPManager().GET(local.url(path), Json::object(), o.success(), o.failure());
    EXPECT_TRUE(o.wait());
    EXPECT_EQ(o.successes, 1) << o.error.localizedDescription;
    return o.reply;
  };
  get("/login");
  EXPECT_EQ(get("/check")["cookie"], "session=abc");
  auto listed = store().cookies();
  ASSERT_EQ(listed.size(), 1u);
  // The cookie is stored under the local server's IP address as its domain.
  EXPECT_EQ(listed[0].domain, "127.0.0.1");

  EXPECT_EQ(get("/hop")["cookie"], "session=abc; hop=1");  // set on the redirect, sent to its target

  // Deleting only the redirect's cookie leaves the session cookie to be sent.
  for (auto& c : store().cookies())
    if (c.name == "hop") store().deleteCookie(c);
  EXPECT_EQ(get("/check")["cookie"], "session=abc");
  store().deleteAllCookies();
  // With the store empty no Cookie header is sent, and httplib reports an absent header as an
  // empty string.
  EXPECT_EQ(get("/check")["cookie"], "");
}

}  // namespace
