/*
 * Checks the request that loads a task's reminders, using a fixture server answering on kPath.
 * load runs one request, waits for the success block (raw reply plus mapped reminders) or the
 * failure block, and returns what they recorded. The cases cover the signed query and headers with
 * and without an account, mapping whatever the status, and transport failures.
 */
#include "Task/Home/QVRemindRequest.h"

#include "Core/QVAccount.h"
#include "Core/QVParametersSign.h"
#include "FixtureServer.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "net/Config.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace {

using fnd::Json;
using Fault = FixtureServer::Fault;

const char* kPath = "/rest/3.0/task/user/remind/";

class QVRemindRequestTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    net::setServerAddress(server.baseUrl());
  }

  struct Outcome {
    bool done = false;
    std::optional<Json> reply;
    std::vector<QVRemindModel> reminds;
    bool failed = false;
  };
  // The blocks capture a shared Outcome, so they never write into a finished stack frame. If
  // runUntil's limit of 10 passes with neither block called, done stays false and the callers'
  // checks fail.
  Outcome load(int taskID) {
    auto out = std::make_shared<Outcome>();
    QVRemindRequest::GETRemindsWithTaskID(
        taskID,
        [out](const Json& reply, std::vector<QVRemindModel> reminds) {
          out->done = true;
          out->reply = reply;
          out->reminds = std::move(reminds);
        },
        [out](const net::TaskPtr&, const net::Error&) {
          out->done = true;
          out->failed = true;
        });
    runUntil([&] { return out->done; }, 10);
    drain();
    return *out;
  }

  TempHome home;
  FixtureServer server;
};

TEST_F(QVRemindRequestTest, SendsTheTaskAndTokenSigned) {
  // Saving an account gives the request the token "tok" and the uid header 42.
  QVAccount::accountWithDict({{"token", "tok"}, {"user_id", 42}})->save();
  server.on("GET", kPath, Json{{"status", 0}, {"result", Json::array()}});
  auto out = load(3000);
  EXPECT_TRUE(out.done);
  EXPECT_FALSE(out.failed);

  auto req = server.lastRequest("GET", kPath);
  ASSERT_TRUE(req);
  EXPECT_EQ(req->query, (std::map<std::string, std::string>{{"task_id", "3000"}, {"token", "tok"}}));
  EXPECT_EQ(req->header("uid"), "42");
  Json signedParams = {{"task_id", 3000}, {"token", "tok"}};
  // The sign is recomputed over the same parameters, with task_id as a number, the method and the
  // full URL, and it must match the header exactly.
  EXPECT_EQ(req->header("sign"), QVParametersSign::signedStringWithMethod(
                                     signedParams, "GET", server.baseUrl() + kPath, QVParametersSign::kSignKey));
}

TEST_F(QVRemindRequestTest, SignedOutSendsAnEmptyToken) {
  server.on("GET", kPath, Json{{"status", 0}, {"result", Json::array()}});
  load(3001);
  auto req = server.lastRequest("GET", kPath);
  ASSERT_TRUE(req);
  EXPECT_EQ(req->param("task_id"), "3001");
  EXPECT_TRUE(req->hasParam("token"));
  EXPECT_EQ(req->param("token"), "");
  EXPECT_FALSE(req->header("sign").empty());
}

TEST_F(QVRemindRequestTest, RepliesMapInOrderWhateverTheirStatus) {
  struct Case {
    const char* name;
    Json reply;
    std::vector<std::string> keys;
  };
  // The second reminder's ct and time are numbers; they must come back as the texts
  // "1736215200123" and "930".
  const Json two = Json::array({{{"ct", "k2"}, {"time", "2100"}, {"days", "1111111"}, {"status", "1"}},
                                {{"ct", 1736215200123}, {"time", 930}, {"days", "0000011"}, {"status", 0}}});
  const std::vector<Case> cases = {
      {"status 0", {{"status", 0}, {"msg", "成功"}, {"result", two}}, {"k2", "1736215200123"}},
      {"refused, still mapped", {{"status", 450001}, {"msg", "参数错误"}, {"result", two}}, {"k2", "1736215200123"}},
      {"result not an array", {{"status", 0}, {"result", {{"ct", "k"}}}}, {}},
      {"no result", {{"status", 0}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", kPath, c.reply);
    auto out = load(3000);
    ASSERT_TRUE(out.reply);
    EXPECT_EQ(*out.reply, c.reply);
    std::vector<std::string> keys;
    for (auto& r : out.reminds) keys.push_back(r.ct);
    EXPECT_EQ(keys, c.keys);
  }
  server.on("GET", kPath, cases[0].reply);
  auto out = load(3000);
  ASSERT_EQ(out.reminds.size(), 2u);
  EXPECT_EQ(out.reminds[1].time(), "9:30");
  EXPECT_EQ(out.reminds[1].storedTime(), "930");
  EXPECT_EQ(out.reminds[1].daysChinese(), "周六 周日 ");
  EXPECT_EQ(out.reminds[1].status, "0");
}

TEST_F(QVRemindRequestTest, ATransportFailureRunsOnlyTheFailureBlock) {
  for (Fault fault : {Fault::Drop, Fault::InvalidJson}) {
    // Both a dropped connection and a reply that is not JSON reach only the failure block, so no
    // reply is recorded.
    server.setFault("GET", kPath, fault);
    auto out = load(3000);
    EXPECT_TRUE(out.failed);
    EXPECT_FALSE(out.reply);
  }
}

}  // namespace
