/*
 * Tests net::HTTPManager end to end against local servers: FixtureServer with faults, holds and
 * delays, httplib through LocalServer, RawServer with a fixed reply, and FaultProxy dropping
 * chosen requests. Each request gets success and failure blocks from an Outcome, which counts the
 * calls, keeps the reply, error and task, and notes a block run off the main thread; the test then
 * waits on the main loop until the Outcome is answered. The tests cover query encoding, error
 * mapping, what goes over the wire, time-outs, threads, the activity count, cancellation,
 * redirects, the size limit and where captured values are released.
 */
#include "net/HTTPManager.h"

#include "FaultProxy.h"
#include "FixtureServer.h"
#include "NetTestSupport.h"
#include "ReleaseTally.h"
#include "foundation/RunLoop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using fnd::Json;
using nettest::LocalServer;
using nettest::Outcome;

namespace {

class HTTPManagerTest : public ::testing::Test {
 protected:
  // Worker threads queue completions on the main loop; binding it to the test thread lets the
  // test's waits run those blocks.
  void SetUp() override { fnd::RunLoop::main().bindToCurrentThread(); }
  // A fresh server per test; routes and faults are set with on() and setFault().
  FixtureServer server;
};

// ---- query encoding ----

struct QueryCase {
  const char* name;
  Json params;
  const char* expected;
};

// Keys are sorted by character code and joined with "&"; everything but unreserved characters, "/"
// and "?" is escaped as upper-case UTF-8 bytes; numbers print as their JSON text; anything that is
// not an object gives an empty string.
TEST(QueryString, EncodesSortedPairsKeepingOnlyUnreservedSlashAndQuestionMark) {
  const std::vector<QueryCase> cases = {
      {"space", {{"a", "x y"}}, "a=x%20y"},
      {"plus and space", {{"a", "a+b c"}}, "a=a%2Bb%20c"},
      {"slash and question mark stay", {{"p", "/x/y?z"}}, "p=/x/y?z"},
      {"reserved characters", {{"k", "&=#%:@,;$"}}, "k=%26%3D%23%25%3A%40%2C%3B%24"},
      {"sub-delimiters", {{"k", "!*'()"}}, "k=%21%2A%27%28%29"},
      {"unreserved stay", {{"t", "-._~AZaz09"}}, "t=-._~AZaz09"},
      {"chinese as upper-case UTF-8 escapes", {{"name", "中文"}}, "name=%E4%B8%AD%E6%96%87"},
      {"keys are escaped too", {{"a b", "1"}}, "a%20b=1"},
      {"integer", {{"n", 3000}}, "n=3000"},
      {"fraction", {{"f", 62.5}}, "f=62.5"},
      {"number and text alike", {{"a", 3000}, {"b", "3000"}}, "a=3000&b=3000"},
      {"key order by character code", {{"task_id", 1}, {"target_id", 2}, {"Z", 3}, {"_a", 4}, {"0", 5}},
       "0=5&Z=3&_a=4&target_id=2&task_id=1"},
      {"empty value", {{"e", ""}}, "e="},
      {"empty object", Json::object(), ""},
      {"not an object", Json::array({1, 2}), ""},
      {"null", Json(), ""},
  };
  for (auto& c : cases)
    EXPECT_EQ(net::RequestSerializer::queryString(c.params), c.expected) << c.name;
}

TEST(QueryString, AppendsToTheURL) {
  // The query goes after an existing one with "&" and before a fragment, and an empty object
  // leaves the URL as it is.
  EXPECT_EQ(net::RequestSerializer::urlWithQuery("http://h/p", {{"a", 1}}), "http://h/p?a=1");
  EXPECT_EQ(net::RequestSerializer::urlWithQuery("http://h/p?x=1", {{"a", 1}}), "http://h/p?x=1&a=1");
  EXPECT_EQ(net::RequestSerializer::urlWithQuery("http://h/p#top", {{"a", 1}}), "http://h/p?a=1#top");
  EXPECT_EQ(net::RequestSerializer::urlWithQuery("http://h/p", Json::object()), "http://h/p");
}

TEST_F(HTTPManagerTest, GetSendsTheEncodedQueryExactly) {
  server.on("GET", "/q", Json{{"status", 0}});
  Outcome o;
  net::HTTPManager m;
  m.GET(server.baseUrl() + "/q", {{"token", "a+b c"}, {"name", "中"}, {"n", 7}}, o.success(), o.failure());
  ASSERT_TRUE(o.wait());
  EXPECT_EQ(o.successes, 1);
  auto req = server.lastRequest("GET", "/q");
  ASSERT_TRUE(req);
  // Sorted keys give n, name, token; the "+" is escaped to %2B so the server decodes it back to
  // "+" and not to a space.
  EXPECT_EQ(req->target, "/q?n=7&name=%E4%B8%AD&token=a%2Bb%20c");
  EXPECT_EQ(req->param("token"), "a+b c");
}

// ---- fault modes: exactly one block, on the main loop, readable error ----

struct FaultCase {
  const char* name;
  FixtureServer::Fault fault;
  bool acceptHtml;
  bool succeeds;
  long code;           // for failures
  int status;          // HTTP status in the error (failures) or the task (successes)
  const char* inText;  // part of the error text
  Json reply;          // for successes
};

// For every fault mode exactly one of the two blocks runs, on the main loop, and the task keeps
// the method and the URL with its encoded query.
TEST_F(HTTPManagerTest, EachFaultModeRunsExactlyOneBlockOnTheMainLoop) {
  const Json body = {{"status", 0}, {"msg", "ok"}, {"result", {{"x", 1}}}};
  // A dropped connection fails with status 0; status 500 and a refused text/html fail as bad
  // responses that keep the status; text/html passes once it is added; an empty body succeeds with
  // null; a top-level array passes through; JSON that does not parse fails as undecodable.
  const std::vector<FaultCase> cases = {
      {"plain", FixtureServer::Fault::None, false, true, 0, 200, "", body},
      {"dropped connection", FixtureServer::Fault::Drop, false, false, net::kErrorConnectionLost, 0, "connection", {}},
      {"status 500", FixtureServer::Fault::Status500, false, false, net::kErrorBadServerResponse, 500,
       "internal server error (500)", {}},
      {"text/html refused", FixtureServer::Fault::Html, false, false, net::kErrorBadServerResponse, 200,
       "unacceptable content-type: text/html", {}},
      {"text/html accepted when added", FixtureServer::Fault::Html, true, true, 0, 200, "", body},
      {"empty body", FixtureServer::Fault::EmptyBody, false, true, 0, 200, "", Json()},
      {"top-level array", FixtureServer::Fault::TopLevelArray, false, true, 0, 200, "",
       Json::array({{{"status", 0}, {"msg", ""}, {"result", Json::object()}}})},
      {"invalid JSON", FixtureServer::Fault::InvalidJson, false, false, net::kErrorCannotDecodeContent, 200,
       "correct format", {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/f", body);
    server.setFault("GET", "/f", c.fault);
    Outcome o;
    net::HTTPManager m;
    // Adding the type widens this manager only; the other cases keep the default types.
    if (c.acceptHtml) m.responseSerializer().addAcceptableContentType("text/html");
    m.GET(server.baseUrl() + "/f", {{"token", "t"}}, o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    EXPECT_EQ(o.calls(), 1);
    EXPECT_FALSE(o.offMain);
    ASSERT_TRUE(o.task);
    EXPECT_EQ(o.task->method(), "GET");
    EXPECT_EQ(o.task->originalURL(), server.baseUrl() + "/f?token=t");
    if (c.succeeds) {
      EXPECT_EQ(o.successes, 1);
      EXPECT_EQ(o.reply, c.reply);
      EXPECT_EQ(o.task->statusCode(), c.status);
    } else {
      EXPECT_EQ(o.failures, 1);
      EXPECT_EQ(o.error.code, c.code);
      EXPECT_EQ(o.error.statusCode, c.status);
      EXPECT_NE(o.error.localizedDescription.find(c.inText), std::string::npos) << o.error.localizedDescription;
    }
  }
}

// A reply lost after the server has acted must not bring the request back on its own: libcurl
// repeats one sent on a reused connection that closes before any reply byte. A GET that changes
// state (a claim) is such a request too.
TEST_F(HTTPManagerTest, AWriteWhoseReplyIsLostReachesTheServerOnce) {
  // POST, PUT and DELETE are sent as they are; the GET is marked as changing state, so it must not
  // be repeated either.
  const struct {
    const char* method;
    bool changesState;
  } cases[] = {{"POST", false}, {"PUT", false}, {"DELETE", false}, {"GET", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    server.clearRequests();
    server.on("GET", "/warm", Json{{"status", 0}});
    server.on(c.method, "/write", Json{{"status", 0}});
    FaultProxy proxy("127.0.0.1", server.port());
    // The proxy drops the write numbered 1 that matches the method and path, so its reply never
    // arrives.
    proxy.setRule(FaultProxy::numbered({{c.method, "/write", {1}, {FaultProxy::Action::Drop}}}));
    Outcome warm;
    net::HTTPManager().GET(proxy.baseUrl() + "/warm", Json::object(), warm.success(), warm.failure());
    ASSERT_TRUE(warm.wait());  // leaves a kept-alive connection for the write to reuse
    ASSERT_EQ(warm.successes, 1);

    Outcome o;
    net::HTTPManager manager;
    // Only the GET case sets the flag to true.
    manager.requestSerializer().setChangesState(c.changesState);
    manager.send(c.method, proxy.baseUrl() + "/write", {{"k", "v"}}, o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    ASSERT_EQ(o.failures, 1);
    EXPECT_EQ(o.error.code, net::kErrorConnectionLost);
    // Both the server and the proxy saw the write once: the lost reply did not make the client
    // send it again.
    EXPECT_EQ(server.count(c.method, "/write"), 1u);
    EXPECT_EQ(proxy.count(c.method, "/write"), 1u);
  }
}

TEST_F(HTTPManagerTest, FailedResponseKeepsItsBodyAndStatus) {
  server.on("GET", "/e", Json{{"status", 1}, {"msg", "boom"}});
  server.setFault("GET", "/e", FixtureServer::Fault::Status500);
  Outcome o;
  net::HTTPManager().GET(server.baseUrl() + "/e", Json::object(), o.success(), o.failure());
  ASSERT_TRUE(o.wait());
  ASSERT_EQ(o.failures, 1);
  EXPECT_EQ(o.error.domain, net::kResponseErrorDomain);
  // The failure keeps the body text exactly as the server sent it, along with the status on the
  // task.
  EXPECT_EQ(o.error.responseBody, R"({"msg":"boom","status":1})");
  EXPECT_EQ(o.task->statusCode(), 500);
}

TEST_F(HTTPManagerTest, WhitespaceBodyAndPlainTextJson) {
  LocalServer local([](httplib::Server& s) {
    // A body of only whitespace succeeds with a null reply rather than failing to parse.
    s.Get("/space", [](const httplib::Request&, httplib::Response& r) { r.set_content(" \n", "application/json"); });
    s.Get("/plain", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(R"({"openid":"o1"})", "text/plain; charset=utf-8");
    });
  });
  {
    Outcome o;
    net::HTTPManager().GET(local.url("/space"), Json::object(), o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    EXPECT_EQ(o.successes, 1);
    EXPECT_TRUE(o.reply.is_null());
  }
  {
    Outcome o;
    net::HTTPManager m;
    // Setting the list replaces the default types, so text/plain JSON is accepted and parsed.
    m.responseSerializer().setAcceptableContentTypes({"text/plain"});
    m.GET(local.url("/plain"), Json::object(), o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    EXPECT_EQ(o.successes, 1);
    EXPECT_EQ(o.reply, (Json{{"openid", "o1"}}));
  }
  {
    Outcome o;  // the default types do not include text/plain
    net::HTTPManager().GET(local.url("/plain"), Json::object(), o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    EXPECT_EQ(o.failures, 1);
    EXPECT_NE(o.error.localizedDescription.find("text/plain"), std::string::npos);
  }
  {
    Outcome o;  // a body without any content type
    // The reply has a body but no Content-Type, and the error text names the missing type as
    // "(none)".
    nettest::RawServer raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    net::HTTPManager().GET(raw.url("/none"), Json::object(), o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    EXPECT_EQ(o.failures, 1);
    EXPECT_NE(o.error.localizedDescription.find("(none)"), std::string::npos);
  }
}

// ---- what is sent ----

TEST_F(HTTPManagerTest, SendsSerializerHeadersButNotRemovedOnes) {
  server.on("GET", "/h", Json{{"status", 0}});
  Outcome o;
  net::HTTPManager m;
  auto& s = m.requestSerializer();
  // The serializer's Content-Type is sent even on a GET with no body.
  s.setValue("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
  s.setValue("sign", "0123456789abcdef0123456789abcdef");
  s.setValue("os", "2");
  s.setValue("location", "");
  s.setValue("uid", "42");
  // A removed header does not go out.
  s.removeValue("uid");
  s.setValue("channel", "Wrong");
  s.setValue("Channel", "AppStore");  // same field, other case: replaces
  // The CR LF in the value must not start a header line of its own.
  s.setValue("bad", "a\r\nInjected: yes");
  m.GET(server.baseUrl() + "/h", Json::object(), o.success(), o.failure());
  ASSERT_TRUE(o.wait());
  auto req = server.lastRequest("GET", "/h");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(req->header("sign"), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(req->header("os"), "2");
  EXPECT_FALSE(req->hasHeader("uid"));
  EXPECT_EQ(req->header("channel"), "AppStore");
  EXPECT_FALSE(req->hasHeader("Injected"));
  // The client adds a User-Agent and an Accept-Language of its own.
  EXPECT_FALSE(req->header("User-Agent").empty());
  EXPECT_FALSE(req->header("Accept-Language").empty());
  // The task reports the headers it sent, serializer headers included.
  auto sent = o.task->requestHeaders();
  EXPECT_EQ(net::findHeader(sent, "sign"), "0123456789abcdef0123456789abcdef");
}

TEST_F(HTTPManagerTest, MethodsPutParametersInQueryOrFormBody) {
  for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
    server.on(method, "/m", Json{{"status", 0}});
  }
  struct Case {
    const char* method;
    Json params;
    const char* target;
    const char* body;
  };
  // GET and DELETE put parameters in the query, POST and PUT in a form body; an empty object or
  // null gives an empty body with Content-Length 0.
  const std::vector<Case> cases = {
      {"GET", {{"b", 2}, {"a", "x y"}}, "/m?a=x%20y&b=2", ""},
      {"DELETE", {{"id", 5}}, "/m?id=5", ""},
      {"POST", {{"b", 2}, {"a", "x y"}}, "/m", "a=x%20y&b=2"},
      {"PUT", {{"k", "v"}}, "/m", "k=v"},
      {"POST", Json::object(), "/m", ""},
      {"PUT", Json(), "/m", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.params.dump());
    server.clearRequests();
    Outcome o;
    net::HTTPManager().send(c.method, server.baseUrl() + "/m", c.params, o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    EXPECT_EQ(o.successes, 1);
    auto req = server.lastRequest(c.method, "/m");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->target, c.target);
    EXPECT_EQ(req->body, c.body);
    if (std::string(c.method) == "POST" || std::string(c.method) == "PUT") {
      EXPECT_EQ(req->header("Content-Length"), std::to_string(std::string(c.body).size()));
      // Content-Type is only required when there is a body to describe.
      if (*c.body) {
        EXPECT_EQ(req->header("Content-Type"), "application/x-www-form-urlencoded");
      }
    }
  }
}

TEST_F(HTTPManagerTest, EmptyHeaderValuesGoOverTheWire) {
  nettest::RawServer raw(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
  Outcome o;
  net::HTTPManager m;
  m.requestSerializer().setValue("location", "");
  m.requestSerializer().setValue("os", "2");
  m.GET(raw.url("/x"), Json::object(), o.success(), o.failure());
  ASSERT_TRUE(o.wait());
  EXPECT_EQ(o.successes, 1);
  std::string wire = raw.lastRequest();
  // An empty value goes out as "location:" with nothing after the colon, and no Expect header is
  // sent.
  EXPECT_NE(wire.find("\r\nlocation:\r\n"), std::string::npos) << wire;
  EXPECT_NE(wire.find("\r\nos: 2\r\n"), std::string::npos) << wire;
  EXPECT_EQ(wire.find("Expect"), std::string::npos) << wire;
}

TEST_F(HTTPManagerTest, AURLWithItsOwnQueryIsSentAsWritten) {
  // The API client escapes POST and PUT queries itself; the client must not touch them.
  server.on("POST", "/p", Json{{"status", 0}});
  server.on("PUT", "/p", Json{{"status", 0}});
  Outcome post, put;
  // The lower-case escape %2b and the raw "+" below stay as written; re-escaping them would change
  // what the server decodes.
  net::HTTPManager().POST(server.baseUrl() + "/p?k=a%2bb%20c&t=%E4%B8%AD", Json(), post.success(), post.failure());
  net::HTTPManager().PUT(server.baseUrl() + "/p?k=a+b%20c", Json(), put.success(), put.failure());
  ASSERT_TRUE(post.wait());
  ASSERT_TRUE(put.wait());
  EXPECT_EQ(server.lastRequest("POST", "/p")->target, "/p?k=a%2bb%20c&t=%E4%B8%AD");
  EXPECT_EQ(server.lastRequest("PUT", "/p")->target, "/p?k=a+b%20c");
  // The server reads the "+" as a literal plus, so an unescaped "+" in a written query keeps its
  // meaning.
  EXPECT_EQ(server.lastRequest("PUT", "/p")->param("k"), "a+b c");
}

// ---- time-out, threads, load ----

// The reply is held until the server goes, so only the time-out can end the request; how soon
// after the interval it ends is bench_waits'.
TEST_F(HTTPManagerTest, TimeOutHonoursTheInterval) {
  server.on("GET", "/slow", Json{{"status", 0}});
  // The held reply never comes, so only the 0.3-second time-out can end the request.
  server.hold("GET", "/slow");
  Outcome o;
  net::HTTPManager m;
  m.requestSerializer().setTimeoutInterval(0.3);
  auto started = std::chrono::steady_clock::now();
  m.GET(server.baseUrl() + "/slow", Json::object(), o.success(), o.failure());
  // Thirty seconds is only an upper bound for the wait.
  ASSERT_TRUE(o.wait(30));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(o.failures, 1);
  EXPECT_EQ(o.successes, 0);
  EXPECT_EQ(o.error.code, net::kErrorTimedOut);
  EXPECT_NE(o.error.localizedDescription.find("timed out"), std::string::npos);
  // A little under the interval allows for clock slack between the two readings.
  EXPECT_GE(took, 0.25);
}

TEST_F(HTTPManagerTest, RequestsStartedOnAWorkerThreadCompleteOnTheMainLoop) {
  server.on("GET", "/w", Json{{"status", 0}});
  Outcome ok, bad;
  // The worker starts both requests and exits before either ends, yet their blocks still run on
  // the main loop; port 1 refuses the connection.
  std::thread worker([&] {
    net::HTTPManager().GET(server.baseUrl() + "/w", Json::object(), ok.success(), ok.failure());
    net::HTTPManager().GET("http://127.0.0.1:1/refused", Json::object(), bad.success(), bad.failure());
  });
  worker.join();
  ASSERT_TRUE(ok.wait());
  ASSERT_TRUE(bad.wait());
  EXPECT_EQ(ok.successes, 1);
  EXPECT_EQ(bad.failures, 1);
  // Port 1 on the local host has no listener, so the connect is refused.
  EXPECT_EQ(bad.error.code, net::kErrorCannotConnect);
  EXPECT_FALSE(ok.offMain);
  EXPECT_FALSE(bad.offMain);
}

TEST_F(HTTPManagerTest, ManyConcurrentRequestsEachGetTheirOwnReply) {
  // The handler echoes the "i" parameter as text, which is why each reply holds i as a string.
  server.on("GET", "/echo", [](const FixtureServer::Request& r) {
    return FixtureServer::Reply{200, "application/json", Json{{"i", r.param("i")}}.dump()};
  });
  constexpr int kCount = 120;
  std::vector<std::unique_ptr<Outcome>> outcomes;
  for (int i = 0; i < kCount; ++i) outcomes.push_back(std::make_unique<Outcome>());
  std::vector<std::thread> starters;
  // Four threads start the requests interleaved: thread t takes t, t + 4, t + 8 and so on.
  for (int t = 0; t < 4; ++t) {
    starters.emplace_back([&, t] {
      for (int i = t; i < kCount; i += 4)
        net::HTTPManager().GET(server.baseUrl() + "/echo", {{"i", i}}, outcomes[i]->success(), outcomes[i]->failure());
    });
  }
  for (auto& s : starters) s.join();
  bool all = fnd::RunLoop::main().runUntil(
      [&] {
        for (auto& o : outcomes)
          if (o->calls() == 0) return false;
        return true;
      },
      30);
  ASSERT_TRUE(all);
  // Running the loop a little longer would show any second block in the counts below.
  fnd::RunLoop::main().runUntil([] { return false; }, 0.05);
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(outcomes[i]->successes, 1) << i;
    EXPECT_EQ(outcomes[i]->failures, 0) << i;
    EXPECT_EQ(outcomes[i]->reply, (Json{{"i", std::to_string(i)}})) << i;
    EXPECT_FALSE(outcomes[i]->offMain);
  }
  // Every request has ended, so none is left counted as in flight.
  EXPECT_EQ(net::networkActivityCount(), 0);
}

TEST_F(HTTPManagerTest, ActivityCountCoversRequestsInFlight) {
  server.on("GET", "/slow", Json{{"status", 0}});
  server.hold("GET", "/slow");
  Outcome a, b;
  net::HTTPManager().GET(server.baseUrl() + "/slow", Json::object(), a.success(), a.failure());
  net::HTTPManager().GET(server.baseUrl() + "/slow", Json::object(), b.success(), b.failure());
  // The count rises when the request is started, before the server has seen it.
  EXPECT_EQ(net::networkActivityCount(), 2);
  // Both requests are at the server and held there, so neither has ended.
  ASSERT_TRUE(server.waitForHeld("GET", "/slow", 2, 30));
  EXPECT_EQ(net::networkActivityCount(), 2) << "both still in flight while the server holds them";
  server.unhold("GET", "/slow");
  ASSERT_TRUE(a.wait());
  ASSERT_TRUE(b.wait());
  EXPECT_EQ(net::networkActivityCount(), 0);
}

TEST_F(HTTPManagerTest, NothingInFlightMeansEveryReplyIsAlreadyQueued) {
  // Scripts wait for "nothing in flight" and then act on what the replies did. A large reply
  // takes a while to decode on the worker before it is queued.
  Json big = Json::array();
  // 200000 integers make a reply large enough that decoding it on the worker takes a while.
  for (int i = 0; i < 200000; ++i) big.push_back(i);
  server.on("GET", "/one", Json{{"status", 0}, {"result", big}});
  for (int i = 0; i < 3; ++i) {
    Outcome o;
    net::HTTPManager().GET(server.baseUrl() + "/one", Json::object(), o.success(), o.failure());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Spins without running the loop until nothing is in flight; the drain must then deliver the
    // reply, so success is counted before wait() is called.
    while (net::networkActivityCount() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    fnd::RunLoop::main().drain();
    EXPECT_EQ(o.successes, 1) << "round " << i;
    ASSERT_TRUE(o.wait());
  }
}

// ---- cancellation, bad addresses, redirects, size limit ----

TEST_F(HTTPManagerTest, CancelEndsWithOneFailure) {
  server.on("GET", "/slow", Json{{"status", 0}});
  // The five-second delay keeps the request open while the test cancels it once the server has
  // seen it.
  server.setDelay("GET", "/slow", 5);
  Outcome o;
  auto task = net::HTTPManager().GET(server.baseUrl() + "/slow", Json::object(), o.success(), o.failure());
  ASSERT_TRUE(server.waitForRequests("GET", "/slow", 1));
  task->cancel();
  ASSERT_TRUE(o.wait(3));
  EXPECT_EQ(o.failures, 1);
  EXPECT_EQ(o.successes, 0);
  EXPECT_EQ(o.error.code, net::kErrorCancelled);
  EXPECT_EQ(task->state(), net::Task::State::Cancelled);
  task->cancel();  // no second block
  fnd::RunLoop::main().runUntil([] { return false; }, 0.1);
  // A second cancel after the first has ended the task adds no block.
  EXPECT_EQ(o.calls(), 1);
}

TEST_F(HTTPManagerTest, BadAddressesFailReadably) {
  struct Case {
    const char* url;
    long code;
  };
  // Text with no scheme and an ftp URL are unsupported, an http URL with no host is bad, and port
  // 1 refuses the connection; all are transport errors with readable text.
  const std::vector<Case> cases = {
      {"not a url", net::kErrorUnsupportedURL},
      {"ftp://127.0.0.1/file", net::kErrorUnsupportedURL},
      {"http://", net::kErrorBadURL},
      {"http://127.0.0.1:1/", net::kErrorCannotConnect},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.url);
    Outcome o;
    net::HTTPManager().GET(c.url, Json::object(), o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    EXPECT_EQ(o.failures, 1);
    EXPECT_EQ(o.error.code, c.code) << o.error.localizedDescription;
    EXPECT_FALSE(o.error.localizedDescription.empty());
    EXPECT_EQ(o.error.domain, net::kTransportErrorDomain);
  }
}

TEST_F(HTTPManagerTest, FollowsRedirectsAndTurnsPostIntoGetAfter303) {
  LocalServer local([](httplib::Server& s) {
    s.Get("/start", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/middle", 301); });
    s.Get("/middle", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/end", 302); });
    s.Get("/end", [](const httplib::Request& q, httplib::Response& r) {
      r.set_content(Json{{"method", q.method}, {"q", q.get_param_value("a")}}.dump(), "application/json");
    });
    s.Post("/form", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/end?a=2", 303); });
    s.Get("/loop", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/loop", 302); });
  });
  {
    Outcome o;
    // A 301 and then a 302 keep the GET; the final URL is "/end" without the query, since the
    // redirect target carried none, while the original URL keeps "?a=1".
    net::HTTPManager().GET(local.url("/start"), {{"a", 1}}, o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    ASSERT_EQ(o.successes, 1) << o.error.localizedDescription;
    EXPECT_EQ(o.reply["method"], "GET");
    EXPECT_EQ(o.task->currentURL(), local.url("/end"));
    EXPECT_EQ(o.task->originalURL(), local.url("/start?a=1"));
  }
  {
    Outcome o;
    // After the 303 the POST becomes a GET to "/end?a=2", so the reply shows method GET and a as
    // "2".
    net::HTTPManager().POST(local.url("/form"), {{"x", 1}}, o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    ASSERT_EQ(o.successes, 1) << o.error.localizedDescription;
    EXPECT_EQ(o.reply, (Json{{"method", "GET"}, {"q", "2"}}));
  }
  {
    Outcome o;
    // A route that redirects to itself ends in a too-many-redirects failure instead of looping.
    net::HTTPManager().GET(local.url("/loop"), Json::object(), o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    EXPECT_EQ(o.failures, 1);
    EXPECT_EQ(o.error.code, net::kErrorTooManyRedirects);
  }
}

TEST_F(HTTPManagerTest, BodyOverTheLimitFailsInsteadOfGrowing) {
  LocalServer local([](httplib::Server& s) {
    s.Get("/huge", [](const httplib::Request&, httplib::Response& r) {
      // The body is 1024 bytes past the limit, so the read must stop with an error.
      r.set_content(std::string(net::kMaxResponseBytes + 1024, ' '), "application/json");
    });
    s.Get("/big", [](const httplib::Request&, httplib::Response& r) {
      // Four MiB of spaces inside an array that parses to [1], large but below the limit.
      std::string body = "[" + std::string(4u << 20, ' ') + "1]";
      r.set_content(body, "application/json");
    });
  });
  {
    Outcome o;
    net::HTTPManager().GET(local.url("/huge"), Json::object(), o.success(), o.failure());
    ASSERT_TRUE(o.wait(30));
    EXPECT_EQ(o.failures, 1);
    EXPECT_EQ(o.error.code, net::kErrorResponseTooLarge);
  }
  {
    Outcome o;  // a large body under the limit is fine
    net::HTTPManager().GET(local.url("/big"), Json::object(), o.success(), o.failure());
    ASSERT_TRUE(o.wait(30));
    EXPECT_EQ(o.successes, 1);
    EXPECT_EQ(o.reply, Json::array({1}));
  }
}

TEST_F(HTTPManagerTest, TaskReportsResponseHeadersAndMimeType) {
  server.on("GET", "/t", Json{{"status", 0}});
  Outcome o;
  net::HTTPManager().GET(server.baseUrl() + "/t", Json::object(), o.success(), o.failure());
  ASSERT_TRUE(o.wait());
  ASSERT_EQ(o.successes, 1);
  EXPECT_EQ(o.task->statusCode(), 200);
  EXPECT_EQ(o.task->mimeType(), "application/json");
  // The response header is found by its lower-case name.
  EXPECT_EQ(o.task->responseHeader("content-type"), "application/json");
  EXPECT_EQ(o.task->state(), net::Task::State::Completed);
}

// ---- what the blocks capture ----

// A screen whose last owner is a reply block goes with the block, on the main thread, however its
// request ends.
TEST_F(HTTPManagerTest, WhatTheBlocksCaptureIsReleasedOnTheMainThread) {
  server.on("GET", "/ok", Json{{"status", 0}});
  server.on("GET", "/500", Json{{"status", 0}});
  server.setFault("GET", "/500", FixtureServer::Fault::Status500);
  server.on("GET", "/garbled", Json{{"status", 0}});
  server.setFault("GET", "/garbled", FixtureServer::Fault::InvalidJson);
  // Slow servers of their own, so that the connections they hold queue nothing else.
  FixtureServer slowToTimeOut, slowToCancel;
  for (auto* slow : {&slowToTimeOut, &slowToCancel}) {
    slow->on("GET", "/slow", Json{{"status", 0}});
    slow->setDelay("GET", "/slow", 30);
  }
  // Each case counts its requests, gives them a time-out, may cancel them all, keeps the tasks,
  // counts block calls in ends and tallies the captured values.
  struct Case {
    const char* name;
    std::string url;
    int count;
    double timeout = 60;
    bool cancel = false;
    ReleaseTally tally{};
    std::atomic<int> ends{0};
    std::vector<net::TaskPtr> tasks{};
  } cases[] = {
      {"answered", server.baseUrl() + "/ok", 160},
      {"status 500", server.baseUrl() + "/500", 60},
      {"not JSON", server.baseUrl() + "/garbled", 40},
      {"connection refused", "http://127.0.0.1:1/refused", 80},
      {"timed out", slowToTimeOut.baseUrl() + "/slow", 20, 0.3},
      {"cancelled mid-flight", slowToCancel.baseUrl() + "/slow", 20, 60, true},
  };
  for (auto& c : cases) {
    for (int i = 0; i < c.count; ++i) {
      net::HTTPManager m;
      m.requestSerializer().setTimeoutInterval(c.timeout);
      // Each pair of blocks holds a copy of the captured value; the tally records where the last
      // copy is released.
      auto screen = c.tally.capture();
      c.tasks.push_back(m.GET(
          c.url, {{"i", i}}, [&c, screen](const net::TaskPtr&, const Json&) { ++c.ends; },
          [&c, screen](const net::TaskPtr&, const net::Error&) { ++c.ends; }));
    }
  }
  // Six at a time reach the slow server (the client's limit per host); the rest wait their turn.
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return slowToCancel.count("GET", "/slow") >= 6; }, 10));
  // Every task of the cancelled case is cancelled, both those at the server and those still
  // waiting.
  for (auto& c : cases)
    if (c.cancel)
      for (auto& task : c.tasks) task->cancel();

  bool all = fnd::RunLoop::main().runUntil(
      [&] {
        for (auto& c : cases)
          if (!c.tally.allReleased()) return false;
        return true;
      },
      30);
  EXPECT_TRUE(all);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each request ended through exactly one block, however it ended.
    EXPECT_EQ(c.ends, c.count);
    EXPECT_EQ(c.tally.released(), c.count);
    // No captured value was released on a worker thread.
    EXPECT_EQ(c.tally.letGoOffMain(), 0) << "copies let go on a worker, " << c.count << " requests";
  }
}

// Replies still waiting for the loop when it is reset are dropped with it, on the main thread.
TEST_F(HTTPManagerTest, BlocksDroppedByALoopResetAreReleasedOnTheMainThread) {
  server.on("GET", "/ok", Json{{"status", 0}});
  ReleaseTally tally;
  constexpr int kCount = 40;
  for (int i = 0; i < kCount; ++i) {
    auto screen = tally.capture();
    net::HTTPManager().GET(server.baseUrl() + "/ok", {{"i", i}}, [screen](const net::TaskPtr&, const Json&) {},
                           [screen](const net::TaskPtr&, const net::Error&) {});
  }
  // The loop stands still while every request ends, so their blocks queue up.
  ASSERT_TRUE(server.waitForRequests("GET", "/ok", kCount));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (net::networkActivityCount() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Reset drops the queued blocks; running the loop afterwards lets the tally see every capture
  // released, on this thread.
  fnd::RunLoop::main().reset();
  EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return tally.allReleased(); }, 10));
  EXPECT_EQ(tally.letGoOffMain(), 0);
}

}  // namespace
