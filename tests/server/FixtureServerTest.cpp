// The screen tests' fixture server: answers, recording and each fault mode, seen
// from an ordinary HTTP client.
#include "FixtureServer.h"
#include "RawHttp.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<httplib::Client> clientOf(const FixtureServer& server) {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", server.port());
  // Builds a client on the fixture's loopback port. URL encoding is off so each target reaches the
  // server exactly as the test wrote it, percent escapes included. The 5-second read timeout keeps
  // a reply that never comes from stalling the test.
  c->set_url_encode(false);
  c->set_read_timeout(5);
  return c;
}

// Checks both sides of a JSON route: the canned body with its Content-Type, and the recorded
// request, whose target stays raw while param() decodes it.
TEST(FixtureServer, AnswersRoutesAndRecordsWhatWasSent) {
  FixtureServer server;
  EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()));
  server.on("POST", "/rest/3.0/user/login/phone/", nlohmann::json{{"status", 0}, {"msg", "登录成功"}, {"result", {}}});

  // The query mixes escapes: %2b and %20 decode to "+" and " ", a bare "+" stays "+" (so param()
  // never reads it as a space), and %E4%B8%AD is the UTF-8 of 中. The second argument is headers,
  // not form fields, and the body is empty.
  auto res = clientOf(server)->Post("/rest/3.0/user/login/phone/?phone=138&name=a%2bb%20c&raw=a+b&zh=%E4%B8%AD",
                                    {{"sign", "abc"}, {"uid", "7"}}, "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(nlohmann::json::parse(res->body)["msg"], "登录成功");

  auto seen = server.lastRequest("POST", "/rest/3.0/user/login/phone/");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->target, "/rest/3.0/user/login/phone/?phone=138&name=a%2bb%20c&raw=a+b&zh=%E4%B8%AD");
  EXPECT_EQ(seen->param("phone"), "138");
  EXPECT_EQ(seen->param("name"), "a+b c");
  EXPECT_EQ(seen->param("raw"), "a+b");
  EXPECT_EQ(seen->param("zh"), "中");
  EXPECT_FALSE(seen->hasParam("missing"));
  // The headers were sent as "sign" and "uid" and are looked up as "Sign" and "UID", so header()
  // ignores case in names.
  EXPECT_EQ(seen->header("Sign"), "abc");
  EXPECT_EQ(seen->header("UID"), "7");
  EXPECT_FALSE(seen->hasHeader("imei"));
  EXPECT_EQ(server.count("POST", "/rest/3.0/user/login/phone/"), 1u);
  // Counts are kept per method and path: the same path under GET counts zero.
  EXPECT_EQ(server.count("GET", "/rest/3.0/user/login/phone/"), 0u);
}

TEST(FixtureServer, PutWithoutContentLengthIsAnsweredAndRecorded) {
  FixtureServer server;
  server.on("PUT", "/rest/3.0/user/info/", nlohmann::json{{"status", 0}});
  // Written by hand because an ordinary client would add a Content-Length. The fixture must still
  // answer a bodiless PUT and record its query.
  std::string reply = bexo::server::testing::rawExchange(
      server.port(), "PUT /rest/3.0/user/info/?user_name=a+b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  // rfind at position 0 is a starts-with check on the raw status line.
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  auto seen = server.lastRequest("PUT", "/rest/3.0/user/info/");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->param("user_name"), "a+b");
}

TEST(FixtureServer, HandlerSeesTheRequestAndUnroutedPathsAre404) {
  FixtureServer server;
  // A handler route receives the parsed Request and builds the whole Reply, so "%3Cy%3E" comes
  // back decoded as "<y>" alongside the header's value.
  server.on("GET", "/echo", [](const FixtureServer::Request& r) {
    return FixtureServer::Reply{201, "text/plain", r.param("x") + "|" + r.header("x-test")};
  });
  auto c = clientOf(server);
  auto res = c->Get("/echo?x=%3Cy%3E", {{"X-Test", "t"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201);
  EXPECT_EQ(res->body, "<y>|t");

  auto missing = c->Delete("/nowhere");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(server.count("DELETE", "/nowhere"), 1u);  // recorded all the same
  // Two entries: the echo and the unrouted DELETE.
  EXPECT_EQ(server.requests().size(), 2u);

  server.clearRequests();
  EXPECT_TRUE(server.requests().empty());
}

TEST(FixtureServer, FaultModesMisbehaveAsNamed) {
  FixtureServer server;
  const std::string path = "/rest/3.0/task/user/";
  server.on("GET", path, nlohmann::json{{"status", 0}, {"msg", ""}, {"result", nlohmann::json::array()}});
  auto c = clientOf(server);

  // Each Case pairs a fault with the status, Content-Type and body check a client should see.
  // Status500 and Html keep the normal envelope and change only the status or the type.
  struct Case {
    FixtureServer::Fault fault;
    int status;
    std::string contentType;
    std::function<void(const std::string&)> checkBody;
  };
  auto isEnvelope = [](const std::string& body) {
    // With exceptions off, a body that fails to parse gives a discarded value, so the expectation
    // fails instead of the test aborting.
    auto j = nlohmann::json::parse(body, nullptr, false);
    EXPECT_TRUE(j.is_object() && j["status"] == 0) << body;
  };
  const Case cases[] = {
      {FixtureServer::Fault::None, 200, "application/json", isEnvelope},
      {FixtureServer::Fault::Status500, 500, "application/json", isEnvelope},
      {FixtureServer::Fault::Html, 200, "text/html", isEnvelope},
      {FixtureServer::Fault::EmptyBody, 200, "application/json",
       [](const std::string& body) { EXPECT_TRUE(body.empty()); }},
      {FixtureServer::Fault::TopLevelArray, 200, "application/json",
       [](const std::string& body) { EXPECT_TRUE(nlohmann::json::parse(body).is_array()); }},
      {FixtureServer::Fault::InvalidJson, 200, "application/json",
       [](const std::string& body) { EXPECT_TRUE(nlohmann::json::parse(body, nullptr, false).is_discarded()); }},
  };
  for (const Case& k : cases) {
    // Each setFault replaces the route's previous fault, so every request sees only its own case.
    server.setFault("GET", path, k.fault);
    auto res = c->Get(path.c_str());
    ASSERT_TRUE(res) << static_cast<int>(k.fault);
    EXPECT_EQ(res->status, k.status) << static_cast<int>(k.fault);
    EXPECT_EQ(res->get_header_value("Content-Type"), k.contentType) << static_cast<int>(k.fault);
    k.checkBody(res->body);
  }

  // Drop stays out of the table because there may be no reply at all. The check accepts a failed
  // result or any reply short of a full 200.
  server.setFault("GET", path, FixtureServer::Fault::Drop);
  auto dropped = c->Get(path.c_str());
  EXPECT_FALSE(dropped && dropped->status == 200 && !dropped->body.empty());
  // Every attempt was recorded, the dropped one included.
  EXPECT_EQ(server.count("GET", path), std::size(cases) + 1);
}

TEST(FixtureServer, DelayHoldsTheReplyForRealSeconds) {
  FixtureServer server;
  server.on("GET", "/slow", nlohmann::json{{"status", 0}});
  // The delay is in seconds: with 0.3, the measured time must reach at least 0.3 s.
  server.setDelay("GET", "/slow", 0.3);
  auto start = std::chrono::steady_clock::now();
  auto res = clientOf(server)->Get("/slow");
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_GE(elapsed, 0.3);

  // Destruction ends a delay rather than waiting it out: this one is longer than any test run
  // (ctest gives up on a test after minutes), so the delete returning at all shows it.
  auto slow = std::make_unique<FixtureServer>();
  slow->on("GET", "/slow", nlohmann::json{{"status", 0}});
  // A day-long delay, with the waiter's read timeout just as long, so only the server's
  // destruction can end that request.
  slow->setDelay("GET", "/slow", 24 * 3600);
  std::thread waiter([port = slow->port()] {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(24 * 3600);
    c.Get("/slow");
  });
  // Waits until the request is recorded, so the reset happens while the reply sits in its delay,
  // not before the request arrives.
  const bool arrived = slow->waitForRequests("GET", "/slow", 1, 30);
  slow.reset();
  waiter.join();
  EXPECT_TRUE(arrived) << "the request reached the delay";
}

TEST(FixtureServer, RecordsConcurrentRequestsSafely) {
  FixtureServer server;
  server.on("GET", "/n", nlohmann::json{{"status", 0}});
  // Eight threads of 20 requests each, 160 in all, each thread with its own client.
  constexpr int kThreads = 8;
  constexpr int kEach = 20;
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto c = clientOf(server);
      for (int i = 0; i < kEach; ++i) {
        auto res = c->Get(("/n?t=" + std::to_string(t) + "&i=" + std::to_string(i)).c_str());
        if (res && res->status == 200) ++ok;
        server.count("GET", "/n");  // reading while others record
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok.load(), kThreads * kEach);
  auto all = server.requests("GET", "/n");
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  std::set<std::string> distinct;
  // Every request carries a distinct t/i pair, so a set as large as the log shows none was lost or
  // recorded twice.
  for (const auto& r : all) distinct.insert(r.param("t") + "/" + r.param("i"));
  EXPECT_EQ(distinct.size(), all.size());
}

}  // namespace

// Held requests let a screen test decide which of two overlapping replies arrives first.
TEST(FixtureServer, HeldRequestsAreAnsweredInTheOrderTheTestReleasesThem) {
  FixtureServer server;
  server.on("GET", "/feed", [](const FixtureServer::Request& r) {
    return FixtureServer::Reply{200, "application/json", nlohmann::json{{"page", r.param("p")}}.dump()};
  });
  // Requests to a held route wait unanswered until the test releases them.
  server.hold("GET", "/feed");
  std::vector<std::string> order;
  std::mutex orderMutex;
  auto fetch = [&](const std::string& p) {
    auto res = clientOf(server)->Get("/feed?p=" + p);
    std::lock_guard<std::mutex> lock(orderMutex);
    order.push_back(res ? nlohmann::json::parse(res->body)["page"].get<std::string>() : "failed");
  };
  std::thread first(fetch, "1");
  // Waiting for the first hold before starting the second thread fixes the arrival order, "1" then
  // "2".
  ASSERT_TRUE(server.waitForHeld("GET", "/feed", 1));
  std::thread second(fetch, "2");
  ASSERT_TRUE(server.waitForHeld("GET", "/feed", 2));
  EXPECT_EQ(server.heldCount("GET", "/feed"), 2u);

  // Index 1 is the second arrival (counting from 0), so page "2" is answered first. Afterwards
  // only index 0 remains, which is why releasing index 1 again returns false.
  ASSERT_TRUE(server.releaseHeld("GET", "/feed", 1));  // the later request overtakes
  second.join();
  EXPECT_EQ(server.heldCount("GET", "/feed"), 1u);
  EXPECT_FALSE(server.releaseHeld("GET", "/feed", 1));
  // Unholding lets the remaining request through, leaving nothing held.
  server.unhold("GET", "/feed");
  first.join();
  EXPECT_EQ(order, (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(server.heldCount("GET", "/feed"), 0u);
}
