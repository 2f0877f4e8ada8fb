/*
 * Tests the request layer that sends GET, POST, PUT and DELETE with a path and parameters and
 * calls exactly one success or failure block. The fixture points the network config at a local
 * FixtureServer, fakes WiFi, clears the carrier and shows a key window, so alerts and root swaps
 * can be seen. TempHome isolates the archive, defaults and pending-request file. send() fires one
 * request, runs the loop until a block has run, and returns the counts with the last reply or
 * error. Cases cover wire encoding and signing, headers, faults, session-ending statuses,
 * request-id reuse, HTTP error envelopes and token masking in the log.
 */
#include "Core/QVHTTPSessionManager.h"

#include "App/QVLoginController.h"
#include "Core/QVAccount.h"
#include "Core/QVCategory.h"
#include "Core/QVParametersSign.h"
#include "FixtureServer.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "net/Reachability.h"
#include "services/Device.h"
#include "ui/AlertController.h"
#include "widgets/ProgressHUD.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>

namespace {

using Reply = FixtureServer::Reply;

// The request log as it is written, from a run that is not quiet; tests run quiet again after.
struct CapturedLog {
  std::string text;
  CapturedLog() {
    // The constructor routes every written log line into text and turns quiet mode off; the
    // destructor detaches the sink and turns quiet back on.
    fnd::setLogSink([this](std::string_view written) { text += written; });
    fnd::setLogQuiet(false);
  }
  ~CapturedLog() {
    fnd::setLogSink(nullptr);
    fnd::setLogQuiet(true);
  }
  // Not copyable because the sink captures this; a copy's sink would still append to the original.
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
};

class QVHTTPSessionManagerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    net::setServerAddress(server.baseUrl());
    net::Reachability::shared().setOverride(net::ReachabilityStatus::ViaWiFi);
    svc::Device::setCarrierName(std::nullopt);
    showKeyWindow(std::make_shared<ui::ViewController>());
  }

  static void signIn() {
    // Writes the account, the portrait file and the user_name default, so that logout tests can
    // check all three are removed.
    QVAccount::accountWithDict({{"token", "tok"}, {"user_id", 42}, {"user_name", "小明"}})->save();
    fnd::writeFileAtomically(QVCategory::appendDocumentDir("usericon.png"), "png");
    fnd::UserDefaults::standard().setString("user_name", "小明");
  }

  // Sends one request and runs the loop until exactly one block has run.
  struct Outcome {
    int successes = 0;
    int failures = 0;
    fnd::Json reply;
    net::Error error;
  };
  Outcome send(const std::string& method, const std::string& path, const fnd::Json& params,
               bool printLog = true) {
    // The outcome lives in a shared_ptr captured by both blocks, so a block that runs after send
    // returns still writes to live storage.
    auto out = std::make_shared<Outcome>();
    auto ok = [out](const net::TaskPtr&, const fnd::Json& r) {
      ++out->successes;
      out->reply = r;
    };
    auto fail = [out](const net::TaskPtr&, const net::Error& e) {
      ++out->failures;
      out->error = e;
    };
    // Only a matching method sends anything; an unknown method waits the full ten seconds and
    // returns zero counts.
    if (method == "GET") QVHTTPSessionManager::GETWithPath(path, params, true, true, printLog, ok, fail);
    if (method == "POST") QVHTTPSessionManager::POSTWithPath(path, params, true, true, printLog, ok, fail);
    if (method == "PUT") QVHTTPSessionManager::PUTWithPath(path, params, true, true, printLog, ok, fail);
    if (method == "DELETE") QVHTTPSessionManager::DELETEWithPath(path, params, true, true, printLog, ok, fail);
    runUntil([&] { return out->successes + out->failures > 0; }, 10);
    // Draining runs whatever the blocks queued before the outcome is read.
    drain();
    return *out;
  }

  TempHome home;
  FixtureServer server;
};

const char* kPath = "/rest/3.0/task/user/remind/";
// A success envelope: status 0 with an empty result array.
const fnd::Json kOk = {{"status", 0}, {"msg", "成功"}, {"result", fnd::Json::array()}};

TEST_F(QVHTTPSessionManagerTest, ValuesReachTheServerIntactOnEveryRoad) {
  struct Case {
    std::string method;
    std::string value;
    std::string wire;  // how the value appears in the request line
  };
  const std::vector<Case> cases = {
      {"POST", "a+b c", "a%2bb%20c"},
      {"PUT", "a+b c", "a+b%20c"},
      {"GET", "a+b c", "a%2Bb%20c"},
      {"DELETE", "a+b c", "a%2Bb%20c"},
      // Free text must not split into other parameters.
      {"POST", "x&y=z#w", "x%26y%3Dz%23w"},
      {"PUT", "x&y=z#w", "x%26y%3Dz%23w"},
      {"GET", "x&y=z#w", "x%26y%3Dz%23w"},
      {"POST", "50%", "50%25"},
      {"PUT", "早", "%E6%97%A9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.value);
    server.clearRequests();
    server.on(c.method, kPath, kOk);
    auto out = send(c.method, kPath, {{"note", c.value}, {"token", "tok"}});
    EXPECT_EQ(out.successes, 1);
    auto req = server.lastRequest(c.method, kPath);
    ASSERT_TRUE(req);
    // Parameters go in the query in key order, note before token, with no sign parameter and an
    // empty body for every method.
    EXPECT_NE(req->target.find("note=" + c.wire + "&token=tok"), std::string::npos) << req->target;
    EXPECT_EQ(req->param("note"), c.value);
    EXPECT_FALSE(req->hasParam("sign"));
    EXPECT_TRUE(req->body.empty());
    // The server can check the signature over the values it decoded.
    fnd::Json decoded = {{"note", req->param("note")}, {"token", req->param("token")}};
    EXPECT_EQ(req->header("sign"), QVParametersSign::signedStringWithMethod(
                                       decoded, c.method, server.baseUrl() + kPath, QVParametersSign::kSignKey));
  }
}

TEST_F(QVHTTPSessionManagerTest, APathWithoutItsLeadingSlashReachesTheSameUrlWithTheSameSignature) {
  server.on("GET", kPath, kOk);
  send("GET", "rest/3.0/task/user/remind/", {{"token", "tok"}});
  send("GET", kPath, {{"token", "tok"}});
  auto reqs = server.requests("GET", kPath);
  ASSERT_EQ(reqs.size(), 2u);
  // With or without a leading slash, the path gives the same 32-character signature.
  EXPECT_EQ(reqs[0].header("sign"), reqs[1].header("sign"));
  EXPECT_EQ(reqs[0].header("sign").size(), 32u);
}

TEST_F(QVHTTPSessionManagerTest, FixedHeadersWithAndWithoutASignedInUser) {
  server.on("GET", kPath, kOk);
  send("GET", kPath, {{"phone", "13800000000"}});
  auto anon = server.lastRequest("GET", kPath);
  ASSERT_TRUE(anon);
  // Without a signed-in user there is no uid header; the other headers are sent either way.
  EXPECT_FALSE(anon->hasHeader("uid"));
  EXPECT_EQ(anon->header("content-type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(anon->header("os"), "2");
  EXPECT_EQ(anon->header("os-name"), QVCategory::deviceVersion());
  EXPECT_EQ(anon->header("os_version"), svc::Device::systemVersion());
  EXPECT_EQ(anon->header("app-version"), "3100");
  EXPECT_EQ(anon->header("imei"), svc::Device::identifierForVendor());
  EXPECT_EQ(anon->header("network"), "wifi");
  EXPECT_EQ(anon->header("corporation"), "0");
  EXPECT_EQ(anon->header("location"), "");  // sent empty; the net tests check the wire
  EXPECT_EQ(anon->header("channel"), "AppStore");

  signIn();
  send("GET", kPath, {{"token", "tok"}});
  EXPECT_EQ(server.lastRequest("GET", kPath)->header("uid"), "42");
}

TEST_F(QVHTTPSessionManagerTest, CarrierAndNetworkHeaders) {
  server.on("GET", kPath, kOk);
  struct Case {
    std::optional<std::string> carrier;
    std::string corporation;
  };
  // Three carrier names map to corporation codes 1, 2 and 3; any other name, or none, gives 0.
  for (const Case& c : std::vector<Case>{{"中国移动", "1"}, {"中国联通", "2"}, {"中国电信", "3"}, {"Vodafone", "0"},
                                         {std::nullopt, "0"}}) {
    svc::Device::setCarrierName(c.carrier);
    send("GET", kPath, {{"token", "tok"}});
    EXPECT_EQ(server.lastRequest("GET", kPath)->header("corporation"), c.corporation) << c.carrier.value_or("none");
  }
  net::Reachability::shared().setOverride(net::ReachabilityStatus::ViaWWAN);
  send("GET", kPath, {{"token", "tok"}});
  EXPECT_EQ(server.lastRequest("GET", kPath)->header("network"), "cellular");
  net::Reachability::shared().setOverride(net::ReachabilityStatus::Unknown);
  send("GET", kPath, {{"token", "tok"}});
  // With unknown reachability the network header is left out entirely.
  EXPECT_FALSE(server.lastRequest("GET", kPath)->hasHeader("network"));
}

TEST_F(QVHTTPSessionManagerTest, EveryFaultRunsExactlyOneBlock) {
  struct Case {
    FixtureServer::Fault fault;
    bool succeeds;
  };
  const std::vector<Case> cases = {
      {FixtureServer::Fault::Html, true},            // "text/html" is accepted as JSON
      {FixtureServer::Fault::Status500, false},
      {FixtureServer::Fault::Drop, false},
      {FixtureServer::Fault::InvalidJson, false},
      {FixtureServer::Fault::EmptyBody, false},      // not an object: the screen still hears back
      {FixtureServer::Fault::TopLevelArray, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    server.on("GET", kPath, kOk);
    server.setFault("GET", kPath, c.fault);
    auto out = send("GET", kPath, {{"token", "tok"}});
    // Fifty more milliseconds catch a second block arriving late.
    runUntil([] { return false; }, 0.05);  // a late second call would land here
    EXPECT_EQ(out.successes + out.failures, 1);
    EXPECT_EQ(out.successes, c.succeeds ? 1 : 0);
    if (!c.succeeds) {
      EXPECT_FALSE(out.error.localizedDescription.empty());
    }
  }
}

TEST_F(QVHTTPSessionManagerTest, SignedInElsewhereShowsOneAlertAndLogsOutOnlyWhenConfirmed) {
  signIn();
  server.on("GET", kPath, fnd::Json{{"status", 450103}, {"msg", "x"}, {"result", {}}});
  auto first = send("GET", kPath, {{"token", "tok"}});
  auto second = send("GET", kPath, {{"token", "tok"}});
  // Both 450103 replies still reach the success block.
  EXPECT_EQ(first.successes, 1);
  EXPECT_EQ(second.successes, 1);
  runFor(0.5);
  ui::AlertController* alert = ui::AlertController::current();
  // Two replies raise only one alert, with one confirm action.
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "您的帐号在另一台设备登录，您已被迫下线。如非本人操作，请重新登录。");
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0]->title(), "确定");
  EXPECT_TRUE(QVAccount::accountFromSandBox()) << "nothing happens before the tap";
  EXPECT_EQ(dynamic_cast<QVLoginController*>(window->rootViewController().get()), nullptr);

  // Only the tap signs out: the root becomes the login screen, the archive goes and the alert
  // closes.
  alert->performAction(alert->actions()[0]);
  runFor(0.5);
  EXPECT_NE(dynamic_cast<QVLoginController*>(window->rootViewController().get()), nullptr);
  EXPECT_FALSE(QVAccount::accountFromSandBox());
  EXPECT_EQ(ui::AlertController::current(), nullptr);
}

// The one-alert guard must end with the alert, however the alert goes: a 440101 logout puts a
// new root up under it, and the next session's 450103 must still reach the user.
TEST_F(QVHTTPSessionManagerTest, SignedInElsewhereAlertTakenDownByALogoutDoesNotSilenceTheNextOne) {
  signIn();
  server.on("GET", kPath, fnd::Json{{"status", 450103}, {"msg", "x"}, {"result", {}}});
  send("GET", kPath, {{"token", "tok"}});
  runFor(0.5);
  ASSERT_NE(ui::AlertController::current(), nullptr);

  // A 440101 reply puts the login screen up as root, taking the alert down with the old root.
  server.on("GET", kPath, fnd::Json{{"status", 440101}, {"msg", "x"}, {"result", {}}});
  send("GET", kPath, {{"token", "tok"}});
  runFor(0.5);
  ASSERT_NE(dynamic_cast<QVLoginController*>(window->rootViewController().get()), nullptr);
  EXPECT_EQ(ui::AlertController::current(), nullptr) << "the alert went with the old root";
  // The logout's HUD is dismissed and given time to go before the next session starts.
  ui::ProgressHUD::dismiss();
  runFor(1);

  // A new session on a fresh root must get its own 450103 alert.
  signIn();
  window->setRootViewController(std::make_shared<ui::ViewController>());
  server.on("GET", kPath, fnd::Json{{"status", 450103}, {"msg", "x"}, {"result", {}}});
  send("GET", kPath, {{"token", "tok"}});
  runFor(0.5);
  ui::AlertController* alert = ui::AlertController::current();
  ASSERT_NE(alert, nullptr);
  alert->performAction(alert->actions()[0]);
  runFor(0.5);
  EXPECT_NE(dynamic_cast<QVLoginController*>(window->rootViewController().get()), nullptr);
  EXPECT_FALSE(QVAccount::accountFromSandBox());
}

TEST_F(QVHTTPSessionManagerTest, LoginAbnormalSignsOutBeforeTheScreenSeesTheReply) {
  signIn();
  fnd::UserDefaults::standard().setString("sex", "1");
  fnd::UserDefaults::standard().setString("app_version", "3.1.0");
  // The status arrives as the string "440101" and is still handled.
  server.on("GET", kPath, fnd::Json{{"status", "440101"}, {"msg", "x"}, {"result", {}}});
  bool checked = false;
  QVHTTPSessionManager::GETWithPath(
      kPath, {{"token", "tok"}}, true, true, true,
      [&](const net::TaskPtr&, const fnd::Json&) {
        // By the time the success block runs, the HUD, the login root and the removed archive,
        // portrait and profile defaults are all in place.
        ASSERT_TRUE(ui::ProgressHUD::current());
        EXPECT_EQ(ui::ProgressHUD::current()->status(), "登录异常，请重新登录");
        EXPECT_NE(dynamic_cast<QVLoginController*>(window->rootViewController().get()), nullptr);
        EXPECT_FALSE(QVAccount::accountFromSandBox());
        EXPECT_FALSE(std::filesystem::exists(QVCategory::appendDocumentDir("usericon.png")));
        auto& d = fnd::UserDefaults::standard();
        EXPECT_FALSE(d.objectForKey("user_name"));
        EXPECT_FALSE(d.objectForKey("sex")) << "the next account must not see this one's profile";
        EXPECT_EQ(d.stringForKey("app_version").value_or(""), "3.1.0") << "device keys stay";
        checked = true;
      },
      [](const net::TaskPtr&, const net::Error&) { FAIL(); });
  runUntil([&] { return checked; }, 10);
  EXPECT_TRUE(checked);
}

TEST_F(QVHTTPSessionManagerTest, WithoutPrintLogTheReplyGoesStraightToTheScreen) {
  signIn();
  server.on("GET", kPath, fnd::Json{{"status", 440101}});
  // With printLog false, the same 440101 reply reaches the screen untouched: the account stays and
  // no HUD appears.
  auto out = send("GET", kPath, {{"token", "tok"}}, false);
  EXPECT_EQ(out.successes, 1);
  EXPECT_TRUE(QVAccount::accountFromSandBox());
  EXPECT_FALSE(ui::ProgressHUD::current());
}

// A write that met no reply may be stored: the same write again is the same submission and
// carries the same request id; once a write hears back, the next one is a new submission. The
// coin claim is a GET that acts, and a write like the others; a GET that only reads carries no id.
TEST_F(QVHTTPSessionManagerTest, AWriteThatMetNoReplyKeepsItsRequestIdForTheRetry) {
  const fnd::Json a = {{"token", "tok"}, {"comment", "好"}};
  const fnd::Json b = {{"token", "tok"}, {"comment", "不好"}};
  const struct {
    const char* method;
    const char* path;
  } writes[] = {{"POST", kPath}, {"PUT", kPath}, {"DELETE", kPath}, {"GET", "/rest/3.0/task/coin/"}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.method);
    auto idOf = [&] {
      auto last = server.lastRequest(w.method, w.path);
      return last ? last->header("request-id") : std::string("none");
    };
    server.on(w.method, w.path, kOk);
    // Dropped replies make every send fail, so each write stays pending.
    server.setFault(w.method, w.path, FixtureServer::Fault::Drop);
    ASSERT_EQ(send(w.method, w.path, a).failures, 1);
    const std::string first = idOf();
    // The id is 32 lowercase hex characters.
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    ASSERT_EQ(send(w.method, w.path, a).failures, 1);
    EXPECT_EQ(idOf(), first) << "the retry of a lost write";
    // A write with other parameters gets a new id.
    send(w.method, w.path, b);
    EXPECT_NE(idOf(), first) << "another write";

    server.setFault(w.method, w.path, FixtureServer::Fault::None);
    ASSERT_EQ(send(w.method, w.path, a).successes, 1);
    // Sending b in between did not replace a's pending id, so a's retry still carries the first
    // id.
    EXPECT_EQ(idOf(), first) << "the retry that hears back";
    send(w.method, w.path, a);
    EXPECT_NE(idOf(), first) << "the same text sent again after a reply is a new submission";
  }
  server.on("GET", kPath, kOk);
  send("GET", kPath, a);
  ASSERT_TRUE(server.lastRequest("GET", kPath));
  // A read-only GET carries no request-id header.
  EXPECT_FALSE(server.lastRequest("GET", kPath)->hasHeader("request-id"));
}

// The signature, the log line, the retry key and the wire text read one set of parameters: a set
// whose keys and values hold separators, escapes, non-ASCII and nothing at all reaches the server as
// given, signed over what the server decoded and logged as sent; the same texts are the same
// submission whatever JSON type carried them, and bytes that differ make another one.
TEST_F(QVHTTPSessionManagerTest, SignatureLogRetryKeyAndWireTextReadTheSameParameters) {
  CapturedLog log;
  std::string& logged = log.text;
  // The keys hold =, & and non-ASCII, the values hold separators, escapes, an empty string and a
  // number.
  const fnd::Json tricky = {{"备注", "早 安，中国"}, {"q", "a&b=c+d"}, {"empty", ""}, {"a=b", "x%y#z"},
                            {"k&", "1+1 = 2"},     {"n", 7},             {"token", "tok"}};
  const fnd::Json sameTexts = {{"备注", "早 安，中国"}, {"q", "a&b=c+d"}, {"empty", ""}, {"a=b", "x%y#z"},
                               {"k&", "1+1 = 2"},     {"n", "7"},           {"token", "tok"}};
  const std::map<std::string, std::string> texts = {{"a=b", "x%y#z"}, {"empty", ""}, {"k&", "1+1 = 2"}, {"n", "7"},
                                                    {"q", "a&b=c+d"}, {"token", "tok"}, {"备注", "早 安，中国"}};
  for (const std::string method : {"POST", "PUT", "DELETE", "GET"}) {
    SCOPED_TRACE(method);
    server.clearRequests();
    server.on(method, kPath, kOk);
    server.setFault(method, kPath, FixtureServer::Fault::Drop);
    logged.clear();
    ASSERT_EQ(send(method, kPath, tricky).failures, 1);
    auto req = server.lastRequest(method, kPath);
    ASSERT_TRUE(req);
    // The server decodes exactly the expected texts, with the number 7 arriving as "7".
    EXPECT_EQ(req->query, texts) << req->target;
    fnd::Json decoded = fnd::Json::object();
    for (const auto& [k, v] : req->query) decoded[k] = v;
    EXPECT_EQ(req->header("sign"), QVParametersSign::signedStringWithMethod(decoded, method, server.baseUrl() + kPath,
                                                                            QVParametersSign::kSignKey));
    // The log line shows the raw, unescaped pairs in key byte order, non-ASCII keys last, with the
    // token cut to its first character and an ellipsis.
    EXPECT_NE(logged.find("URL = " + server.baseUrl() + kPath +
                          "?a=b=x%y#z&empty=&k&=1+1 = 2&n=7&q=a&b=c+d&token=t…&备注=早 安，中国\n"),
              std::string::npos)
        << logged;
    // Only writes carry a request id.
    if (method == "GET") continue;
    const std::string first = req->header("request-id");
    ASSERT_EQ(first.size(), 32u);
    // Sending 7 as a string gives the same signature and the same id as sending it as a number.
    ASSERT_EQ(send(method, kPath, sameTexts).failures, 1);
    EXPECT_EQ(server.lastRequest(method, kPath)->header("sign"), req->header("sign"));
    EXPECT_EQ(server.lastRequest(method, kPath)->header("request-id"), first) << "the same texts: the retry";
    std::string last;
    // Two values that differ by one byte each get an id distinct from the first and from each
    // other.
    for (const char* bytes : {"\xff", "\xfe"}) {
      fnd::Json other = tricky;
      other["q"] = bytes;
      ASSERT_EQ(send(method, kPath, other).failures, 1);
      const std::string id = server.lastRequest(method, kPath)->header("request-id");
      EXPECT_NE(id, first);
      EXPECT_NE(id, last) << "two writes that differ in one byte";
      last = id;
    }
  }
}

// The pending ids live in the home: after a restart (every process-wide object new, the home
// kept) the write sent again carries its first id, within the same 30 minutes; a damaged file is
// read as none. What the write said (its token, its text) stays out of the file.
TEST_F(QVHTTPSessionManagerTest, APendingRequestIdOutlivesARestart) {
  const fnd::Json comment = {{"token", "tok"}, {"comment", "重启之后"}};
  auto restart = [&] {
    // Process-wide objects are rebuilt, so the server address and reachability override are set
    // again.
    fnd::resetProcess();
    net::setServerAddress(server.baseUrl());
    net::Reachability::shared().setOverride(net::ReachabilityStatus::ViaWiFi);
  };
  auto idOf = [&] { return server.lastRequest("POST", kPath)->header("request-id"); };
  server.on("POST", kPath, kOk);
  server.setFault("POST", kPath, FixtureServer::Fault::Drop);
  ASSERT_EQ(send("POST", kPath, comment).failures, 1);
  const std::string first = idOf();
  const auto file = QVCategory::appendDocumentDir("pending_requests.json");
  const auto kept = fnd::readFile(file);
  ASSERT_TRUE(kept);
  // The pending file holds neither the token nor the comment text.
  EXPECT_EQ(kept->find("tok"), std::string::npos) << *kept;
  EXPECT_EQ(kept->find("重启之后"), std::string::npos) << *kept;

  restart();
  // Twenty-nine minutes is inside the 30-minute window, so the retry keeps its id.
  clock->advance(29 * 60);
  server.setFault("POST", kPath, FixtureServer::Fault::None);
  ASSERT_EQ(send("POST", kPath, comment).successes, 1);
  EXPECT_EQ(idOf(), first) << "the retry after a restart";
  restart();
  send("POST", kPath, comment);
  // The retry was answered before this restart, so the same comment is a new submission.
  EXPECT_NE(idOf(), first) << "answered before the restart: a new submission";

  // Kept past its 30 minutes across a restart: a new submission.
  server.setFault("POST", kPath, FixtureServer::Fault::Drop);
  send("POST", kPath, comment);
  const std::string lost = idOf();
  restart();
  // Thirty-one minutes is past the window, so the id is not reused.
  clock->advance(31 * 60);
  send("POST", kPath, comment);
  EXPECT_NE(idOf(), lost);

  // An empty file, truncated JSON, garbage and an object instead of an array are each read as no
  // pending ids.
  for (const std::string damage : {"", "[{\"key\":", "\x01\x02garbage", "{\"key\":\"x\"}"}) {
    SCOPED_TRACE(damage);
    ASSERT_TRUE(fnd::writeFileAtomically(file, damage));
    restart();
    ASSERT_EQ(send("POST", kPath, comment).failures, 1);
    const std::string fresh = idOf();
    EXPECT_EQ(fresh.size(), 32u);
    restart();
    send("POST", kPath, comment);
    // The failed send rewrote the file, so another restart keeps the fresh id.
    EXPECT_EQ(idOf(), fresh) << "the rebuilt file keeps the new id";
  }
}

// A refusal the server sends with an HTTP client-error status says what was wrong; an HTTP error
// without the server's word, or a server error, stays a failure.
TEST_F(QVHTTPSessionManagerTest, ARefusalWithAnHttpErrorStatusReachesTheScreenAsItsEnvelope) {
  const std::string refusal = R"({"status":400002,"msg":"请求内容过长","result":{}})";
  const struct {
    int http;
    std::string body;
    bool heard;
  } cases[] = {
      {414, refusal, true},
      {413, refusal, true},
      {404, R"({"status":404001,"msg":"接口不存在"})", true},
      {500, R"({"status":500001,"msg":"服务器内部错误"})", false},
      {500, R"({"status":0,"msg":"","result":[]})", false},
      {414, "", false},
      {502, "<html>Bad Gateway</html>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.http) + " " + c.body);
    // The handler captures c by reference and is replaced on each iteration.
    server.on("POST", kPath, [&](const FixtureServer::Request&) { return Reply{c.http, "application/json", c.body}; });
    auto out = send("POST", kPath, {{"token", "tok"}});
    EXPECT_EQ(out.successes, c.heard ? 1 : 0);
    EXPECT_EQ(out.failures, c.heard ? 0 : 1);
    if (c.heard) {
      EXPECT_EQ(out.reply, fnd::Json::parse(c.body));
    }
  }
}

// The request log keeps every request and reply but no whole token: a token in a log is a
// credential handed to whoever reads it. A quiet run writes none of it.
TEST_F(QVHTTPSessionManagerTest, TheRequestLogHoldsNoWholeTokenAndAQuietRunNone) {
  CapturedLog log;
  std::string& logged = log.text;
  const std::string sessionToken = "5f2a9c3e81d04b7a96e3c1f08a2d4b6e";
  const std::string issuedToken = "d8c41e7b2a9f4063b5e17c2d90a83f6b";
  server.on("GET", kPath,
            fnd::Json{{"status", 0},
                      {"msg", "成功"},
                      {"result", {{"token", issuedToken}, {"wechat", {{"access_token", issuedToken}}}}}});
  ASSERT_EQ(send("GET", kPath, {{"token", sessionToken}, {"task_id", 7}}).successes, 1);
  EXPECT_NE(server.lastRequest("GET", kPath)->param("token"), "") << "the request itself carries the token";
  EXPECT_NE(logged.find("<<< 请求"), std::string::npos) << logged;
  EXPECT_NE(logged.find("task_id=7"), std::string::npos) << logged;
  EXPECT_NE(logged.find("<<< 响应"), std::string::npos) << logged;
  for (const auto& token : {sessionToken, issuedToken}) {
    EXPECT_EQ(logged.find(token), std::string::npos) << logged;
    // Neither whole token nor its first 8 characters may appear in the log.
    EXPECT_EQ(logged.find(token.substr(0, 8)), std::string::npos) << "at most a short prefix\n" << logged;
  }
  // The token's first four characters are what the log keeps.
  EXPECT_NE(logged.find("token=5f2a"), std::string::npos) << logged;

  logged.clear();
  // In quiet mode nothing is written, not even the request marker or the token prefix.
  fnd::setLogQuiet(true);
  ASSERT_EQ(send("GET", kPath, {{"token", sessionToken}}).successes, 1);
  EXPECT_EQ(logged.find("<<<"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("5f2a"), std::string::npos) << logged;
}

}  // namespace
