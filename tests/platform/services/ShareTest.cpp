/*
 * Exercises the share layer: posting to the WeChat and QQ platforms, signing in, and handling
 * incoming URLs. Every completion runs later on the main loop and never inside the call. Whether
 * an app counts as installed comes from a per-app setting, or failing that from
 * BEXO_APPS_NOT_INSTALLED. A sheet presenter, when set, replaces the headless outcome and its
 * finish callback counts only once. ShareSignInTest points the WeChat host at a FixtureServer,
 * which answers the code-for-token request. The account that comes back is stored and survives
 * restarts.
 */
#include "ServicesTestSupport.h"

#include "FixtureServer.h"
#include "ReleaseTally.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <vector>

using namespace svctest;
using namespace svc;

namespace {

// The WeChat id is the URL scheme that Share::handleOpenURL and WeChat::handleOpenURL accept, and
// it is sent as appid on the token request, with the secret as the secret parameter.
const char* kWechatId = "wx7f3b19e0c42a8d65";
const char* kWechatSecret = "c085dd6d01759a1308e5a9156731ffda";
// QQ's callback URLs use "tencent" followed by this id as their scheme.
const char* kQQId = "2207318845";
// Given with the platform ids, this link fills the url of a post whose content has none, as the
// recorded history shows.
const char* kLink = "http://share.example/app";

// One sign-in's completion as seen by the test. calls counts how many times it ran, so a second
// run shows up.
struct SignInResult {
  int calls = 0;
  int code = 0;
  SocialAccount account;
};

class ShareTest : public ServicesTest {
 protected:
  // The base SetUp comes first so that the app key and platform ids are set on services already
  // reset to their start-up state.
  void SetUp() override {
    ServicesTest::SetUp();
    Share::setAppKey("9ba2b213eaebac111c669b2c");
    Share::setWechat(kWechatId, kWechatSecret, kLink);
    Share::setQQ(kQQId, "Rk7uWq2Pz9LmT4bX", kLink);
  }
  // Posts and returns the completion's code (0 when it did not run), after one loop pass.
  int postAndWait(const std::string& platform, const ShareContent& content) {
    int code = 0, calls = 0;
    Share::post(platform, content, [&](int c) {
      EXPECT_TRUE(fnd::isMainThread());
      code = c;
      ++calls;
    });
    // A completion that ran synchronously inside post() would already have set calls to 1 here.
    EXPECT_EQ(calls, 0) << "completion must not run inside post";
    fnd::RunLoop::main().drain();
    fnd::RunLoop::main().drain();
    // After the two drains the completion has run at most once.
    EXPECT_LE(calls, 1);
    return code;
  }
  SignInResult* signIn(const std::string& platform = "wxsession") {
    // The callback keeps a raw pointer to this record. Adding to a std::deque at the end never
    // moves existing elements, so the pointer stays valid while later sign-ins are added.
    auto* r = &signIns.emplace_back();
    Share::signIn(platform, [r](int code, const SocialAccount& account) {
      EXPECT_TRUE(fnd::isMainThread());
      ++r->calls;
      r->code = code;
      r->account = account;
    });
    return r;
  }
  bool waitFor(const SignInResult* r) {
    // Runs the main loop until the completion has run, for at most 10 seconds. Returns false on
    // timeout.
    return fnd::RunLoop::main().runUntil([r] { return r->calls > 0; }, 10);
  }
  std::deque<SignInResult> signIns;
};

TEST_F(ShareTest, HeadlessShareSucceedsOnTheNextTurnAndIsRecorded) {
  // The message type set for the platform is recorded with the post in history.
  Share::setMessageType("wxsession", 4);
  // The fields are title, text, image and url. The url is empty, so history should show kLink
  // instead.
  ShareContent content{"Quovia健康-健康圈", "我发布了健康动态，快来看看吧~", "\x89PNG...", ""};
  EXPECT_EQ(postAndWait("wxsession", content), ShareCode::Success);
  auto history = Share::history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].platform, "wxsession");
  EXPECT_EQ(history[0].content.text, content.text);
  EXPECT_EQ(history[0].content.title, content.title);
  EXPECT_EQ(history[0].content.image, content.image);
  EXPECT_EQ(history[0].content.url, kLink);  // the link given with the identifiers
  EXPECT_EQ(history[0].messageType, 4);
  EXPECT_EQ(history[0].code, ShareCode::Success);
}

TEST_F(ShareTest, CompletionCodesByPlatformInstallationAndContent) {
  ShareContent image{"", "", "jpegdata", "http://x/y"};
  struct Case {
    const char* name;
    const char* notInstalledEnv;
    std::optional<bool> wechatSetting;
    int headlessOutcome;
    std::string platform;
    ShareContent content;
    int code;
  } cases[] = {
      {"all installed", nullptr, std::nullopt, 200, "wxtimeline", image, ShareCode::Success},
      {"qzone", nullptr, std::nullopt, 200, "qzone", image, ShareCode::Success},
      {"wechat missing by setting", nullptr, false, 200, "wxsession", image, ShareCode::NotInstalled},
      {"wechat missing, qq still there", nullptr, false, 200, "qq", image, ShareCode::Success},
      {"qq missing by environment", "qq", std::nullopt, 200, "qzone", image, ShareCode::NotInstalled},
      {"environment lists both", "wechat, QQ", std::nullopt, 200, "wxtimeline", image, ShareCode::NotInstalled},
      {"setting beats environment", "wechat", true, 200, "wxsession", image, ShareCode::Success},
      {"unknown platform", nullptr, std::nullopt, 200, "sina", image, ShareCode::BadRequest},
      {"user cancels", nullptr, std::nullopt, ShareCode::Cancelled, "qq", image, ShareCode::Cancelled},
      {"platform fails", nullptr, std::nullopt, ShareCode::Failed, "qq", image, ShareCode::Failed},
  };
  // Each pass sets the variable, the WeChat setting and the headless outcome afresh. A nullopt
  // setting leaves installation to the variable, whose list is comma-separated and ignores case
  // ("wechat, QQ"). qzone follows whether QQ is installed. A headless outcome of 200 means
  // success, and any other code comes back unchanged.
  for (auto& c : cases) {
    EnvGuard env("BEXO_APPS_NOT_INSTALLED", c.notInstalledEnv);
    Share::setApplicationInstalled("wechat", c.wechatSetting);
    Share::setHeadlessOutcome(c.headlessOutcome);
    EXPECT_EQ(postAndWait(c.platform, c.content), c.code) << c.name;
  }
  // Nothing to share at all (no text, image or link anywhere).
  Share::setWechat(kWechatId, kWechatSecret, "");
  Share::setApplicationInstalled("wechat", true);
  Share::setHeadlessOutcome(200);
  EXPECT_EQ(postAndWait("wxsession", ShareContent{}), ShareCode::BadRequest);
  EXPECT_EQ(Share::pendingOperations(), 0);
}

TEST_F(ShareTest, HiddenPlatformsAreThoseListedWhoseApplicationIsMissing) {
  Share::setApplicationInstalled("qq", false);
  // A platform is hidden only when it is in the list passed to hideNotInstalledPlatforms and its
  // app is missing. Before that call, nothing is hidden.
  EXPECT_FALSE(Share::isPlatformHidden("qq"));  // not asked to hide yet
  Share::hideNotInstalledPlatforms({"qq", "qzone", "wxsession", "wxtimeline"});
  EXPECT_TRUE(Share::isPlatformHidden("qq"));
  // qzone is hidden together with qq because both depend on the QQ app.
  EXPECT_TRUE(Share::isPlatformHidden("qzone"));
  EXPECT_FALSE(Share::isPlatformHidden("wxsession"));
  EXPECT_TRUE(WeChat::isWXAppInstalled());
  Share::setApplicationInstalled("wechat", false);
  EXPECT_TRUE(Share::isPlatformHidden("wxtimeline"));
  EXPECT_FALSE(WeChat::isWXAppInstalled());
  EXPECT_FALSE(Share::isInstalled("wxsession"));
}

TEST_F(ShareTest, SheetAnswersOnceAndAComebackWithoutAnswerCancels) {
  std::vector<ShareRequest> shown;
  std::vector<std::function<void(int)>> answers;
  // The presenter receives each request and a finish callback, and stores the callback to be
  // called later. Posts then wait for an answer instead of using the headless outcome.
  Share::setSheetPresenter([&](const ShareRequest& r, std::function<void(int)> finish) {
    shown.push_back(r);
    answers.push_back(std::move(finish));
  });
  std::vector<int> codes;
  Share::setMessageType("qq", 1);
  Share::post("qq", {"t", "text", "", "http://link"}, [&](int c) { codes.push_back(c); });
  Share::post("wxsession", {"", "hello", "", ""}, [&](int c) { codes.push_back(c); });
  fnd::RunLoop::main().drain();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, ShareRequest::Kind::Share);
  EXPECT_EQ(shown[0].platform, "qq");
  EXPECT_EQ(shown[0].messageType, 1);
  EXPECT_EQ(shown[0].content.url, "http://link");
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(Share::pendingOperations(), 2);

  // The first answer completes the QQ post, and a repeat of that answer changes nothing.
  answers[0](ShareCode::Success);
  answers[0](ShareCode::Failed);  // a second answer is ignored
  EXPECT_EQ(codes, std::vector<int>{ShareCode::Success});

  // Coming back to the app without an answer cancels every share still waiting, here the WeChat
  // post. Its late answer afterwards is ignored and nothing remains pending.
  Share::applicationDidBecomeActive();
  EXPECT_EQ(codes, (std::vector<int>{ShareCode::Success, ShareCode::Cancelled}));
  answers[1](ShareCode::Success);  // too late
  EXPECT_EQ(codes.size(), 2u);
  EXPECT_EQ(Share::pendingOperations(), 0);
}

TEST_F(ShareTest, IncomingURLsBelongToTheLayerOrToWeChat) {
  std::vector<int> codes;
  // This presenter never answers, so both posts stay pending until a URL from an app settles them.
  Share::setSheetPresenter([](const ShareRequest&, std::function<void(int)>) {});
  Share::post("wxtimeline", {"", "a", "", ""}, [&](int c) { codes.push_back(c); });
  Share::post("qq", {"", "b", "", ""}, [&](int c) { codes.push_back(c); });

  // A URL whose scheme is not one of the configured ids is declined, and so is a WeChat-like
  // scheme with a different id.
  EXPECT_FALSE(Share::handleOpenURL("http://example.com/?code=1"));
  EXPECT_FALSE(Share::handleOpenURL("wx0000000000000000://oauth?code=1"));
  // errCode=-2 in WeChat's reply gives Cancelled and ends only the share waiting on WeChat. The QQ
  // post is still pending.
  EXPECT_TRUE(Share::handleOpenURL(std::string(kWechatId) + "://platformId=wechat&errCode=-2"));
  EXPECT_EQ(codes, std::vector<int>{ShareCode::Cancelled});  // only WeChat's waiting share
  // QQ's response URL settles the QQ post with Success.
  EXPECT_TRUE(Share::handleOpenURL(std::string("tencent") + kQQId + "://response_from_qq?source=qq"));
  EXPECT_EQ(codes, (std::vector<int>{ShareCode::Cancelled, ShareCode::Success}));

  struct Recorder : WeChat::Delegate {
    std::vector<fnd::Json> responses;
    void onResp(const fnd::Json& r) override { responses.push_back(r); }
  } delegate;
  // Query parameters are percent-decoded into the JSON passed to onResp, so "a%20b" becomes "a b".
  EXPECT_TRUE(WeChat::handleOpenURL(std::string(kWechatId) + "://pay/?returnKey=a%20b&ret=0", &delegate));
  ASSERT_EQ(delegate.responses.size(), 1u);
  EXPECT_EQ(delegate.responses[0]["returnKey"], "a b");
  EXPECT_EQ(delegate.responses[0]["ret"], "0");
  // A QQ-scheme URL is declined by WeChat, while a WeChat-scheme URL is accepted even with no
  // delegate.
  EXPECT_FALSE(WeChat::handleOpenURL("tencent2207318845://x", &delegate));
  EXPECT_TRUE(WeChat::handleOpenURL(std::string(kWechatId) + "://x", nullptr));
}

class ShareSignInTest : public ShareTest {
 protected:
  void SetUp() override {
    ShareTest::SetUp();
    // Token requests go to the fixture server instead of the platform's host.
    Share::setWechatHost(server.baseUrl());
  }
  FixtureServer server;
  const std::string path = "/sns/oauth2/access_token";
};

TEST_F(ShareSignInTest, WechatSignInStoresTheAccountIssuedByTheServer) {
  // The canned reply for the code-for-token exchange.
  server.on("GET", path, nlohmann::json{{"access_token", "AT-1"}, {"openid", "OPEN-1"}, {"expires_in", 7200}});
  auto* r = signIn();
  ASSERT_TRUE(waitFor(r));
  EXPECT_EQ(r->calls, 1);
  EXPECT_EQ(r->code, ShareCode::Success);
  EXPECT_EQ(r->account.platformName, "wxsession");
  EXPECT_EQ(r->account.accessToken, "AT-1");
  EXPECT_EQ(r->account.openId, "OPEN-1");

  auto sent = server.lastRequest("GET", path);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->param("appid"), kWechatId);
  EXPECT_EQ(sent->param("secret"), kWechatSecret);
  EXPECT_EQ(sent->param("grant_type"), "authorization_code");
  // Even with no sheet presenter, a code is sent to be traded.
  EXPECT_FALSE(sent->param("code").empty());

  // The account is read back after a restart, so it was stored beyond memory. QQ has none.
  restart();
  auto stored = Share::account("wxsession");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->accessToken, "AT-1");
  EXPECT_EQ(stored->openId, "OPEN-1");
  EXPECT_EQ(stored->platformName, "wxsession");
  EXPECT_FALSE(Share::account("qq"));
}

// The phone holds one WeChat user: every sign-in trades its code, across restarts and whatever
// the app removes of its own files; BEXO_WECHAT_USER signs in as another one.
TEST_F(ShareSignInTest, EverySignInTradesThePhonesOneWechatUser) {
  server.on("GET", path, nlohmann::json{{"access_token", "AT"}, {"openid", "O"}});
  // Signs in, waits, and returns the code sent in the last token request, or an empty string if
  // none was sent.
  auto tradedCode = [&] {
    auto* r = signIn();
    EXPECT_TRUE(waitFor(r));
    auto sent = server.lastRequest("GET", path);
    return sent ? sent->param("code") : std::string();
  };
  const std::string first = tradedCode();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(tradedCode(), first);
  std::error_code ec;
  // Removing the app's Documents and Library folders and restarting must not change the code, so
  // the phone's WeChat user is kept outside them.
  for (const char* appFolder : {"Documents", "Library"}) fs::remove_all(home / appFolder, ec);
  restart();
  // The restart cleared the configuration held in memory, so the platform and host are set again.
  Share::setWechat(kWechatId, kWechatSecret, kLink);
  Share::setWechatHost(server.baseUrl());
  EXPECT_EQ(tradedCode(), first) << "a sign-out and a restart keep the phone's WeChat user";

  ::setenv("BEXO_WECHAT_USER", "second", 1);
  const std::string other = tradedCode();
  ::unsetenv("BEXO_WECHAT_USER");
  EXPECT_NE(other, first);
  EXPECT_EQ(tradedCode(), first);
}

TEST_F(ShareSignInTest, FailuresKeepThePreviousAccount) {
  server.on("GET", path, nlohmann::json{{"access_token", "GOOD"}, {"openid", "O"}});
  ASSERT_TRUE(waitFor(signIn()));

  struct Case {
    const char* name;
    std::function<void()> arrange;
    int code;
  } cases[] = {
      {"refused code", [&] { server.on("GET", path, nlohmann::json{{"errcode", 40029}, {"errmsg", "invalid code"}}); },
       ShareCode::Failed},
      {"status 500", [&] { server.setFault("GET", path, FixtureServer::Fault::Status500); }, ShareCode::Failed},
      {"not JSON", [&] { server.setFault("GET", path, FixtureServer::Fault::InvalidJson); }, ShareCode::Failed},
      {"array", [&] { server.setFault("GET", path, FixtureServer::Fault::TopLevelArray); }, ShareCode::Failed},
      {"dropped", [&] { server.setFault("GET", path, FixtureServer::Fault::Drop); }, ShareCode::Failed},
  };
  for (auto& c : cases) {
    // The fault is cleared before each case is arranged, so one case's fault does not carry into
    // the next.
    server.setFault("GET", path, FixtureServer::Fault::None);
    c.arrange();
    auto* r = signIn();
    ASSERT_TRUE(waitFor(r)) << c.name;
    // Another 0.02 seconds of loop time lets a second completion, if there were one, show up in
    // calls.
    fnd::RunLoop::main().runUntil([] { return false; }, 0.02);
    EXPECT_EQ(r->calls, 1) << c.name;
    EXPECT_EQ(r->code, c.code) << c.name;
    // A failed sign-in hands the completion an empty account, while the stored account stays at
    // GOOD.
    EXPECT_EQ(r->account.accessToken, "") << c.name;
    ASSERT_TRUE(Share::account("wxsession"));
    EXPECT_EQ(Share::account("wxsession")->accessToken, "GOOD") << c.name;
  }

  // A reply without a token is the platform's answer: success with an empty token.
  server.setFault("GET", path, FixtureServer::Fault::None);
  // A reply that has an openid but no access_token still counts as a success, and it replaces the
  // stored account.
  server.on("GET", path, nlohmann::json{{"openid", "O"}});
  auto* r = signIn();
  ASSERT_TRUE(waitFor(r));
  EXPECT_EQ(r->code, ShareCode::Success);
  EXPECT_EQ(Share::account("wxsession")->accessToken, "");
}

TEST_F(ShareSignInTest, RefusalsNeverReachTheServer) {
  server.on("GET", path, nlohmann::json{{"access_token", "AT"}, {"openid", "O"}});
  // A QQ sign-in ends as BadRequest. The headless outcome and the installed setting in force when
  // each signIn is called decide that sign-in, and none of the three reaches the server.
  auto* qq = signIn("qq");
  Share::setHeadlessOutcome(ShareCode::Cancelled);
  auto* cancelled = signIn();
  Share::setHeadlessOutcome(ShareCode::Success);
  Share::setApplicationInstalled("wechat", false);
  auto* missing = signIn();
  fnd::RunLoop::main().drain();
  fnd::RunLoop::main().drain();
  EXPECT_EQ(qq->code, ShareCode::BadRequest);
  EXPECT_EQ(cancelled->code, ShareCode::Cancelled);
  EXPECT_EQ(missing->code, ShareCode::NotInstalled);
  for (auto* r : {qq, cancelled, missing}) EXPECT_EQ(r->calls, 1);
  EXPECT_EQ(server.count("GET", path), 0u);
  EXPECT_FALSE(Share::account("wxsession"));
}

TEST_F(ShareSignInTest, CodeBroughtBackByWechatIsTheOneTraded) {
  server.on("GET", path, nlohmann::json{{"access_token", "AT"}, {"openid", "O"}});
  std::vector<ShareRequest> shown;
  // This presenter records sign-in requests but never answers, so the sign-in waits for WeChat's
  // URL.
  Share::setSheetPresenter([&](const ShareRequest& req, std::function<void(int)>) { shown.push_back(req); });
  auto* r = signIn();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, ShareRequest::Kind::SignIn);
  EXPECT_EQ(shown[0].platform, "wxsession");
  // The oauth URL carries the code, and that exact code is the one sent to the server.
  EXPECT_TRUE(Share::handleOpenURL(std::string(kWechatId) + "://oauth?code=CODE-42&state=x"));
  ASSERT_TRUE(waitFor(r));
  EXPECT_EQ(r->code, ShareCode::Success);
  EXPECT_EQ(server.lastRequest("GET", path)->param("code"), "CODE-42");
}

// The sign-in's completion goes with its operation on the main thread, whatever the token
// request's answer.
TEST_F(ShareSignInTest, WhatTheCompletionCapturesIsReleasedOnTheMainThread) {
  struct Case {
    const char* name;
    FixtureServer::Fault fault;
    int code;
  } cases[] = {
      {"answered", FixtureServer::Fault::None, ShareCode::Success},
      {"status 500", FixtureServer::Fault::Status500, ShareCode::Failed},
  };
  server.on("GET", path, nlohmann::json{{"access_token", "AT"}, {"openid", "O"}});
  // 150 sign-ins per case are run to detect completions destroyed on a worker thread.
  constexpr int kCount = 150;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.setFault("GET", path, c.fault);
    ReleaseTally tally;
    int ends = 0, wrong = 0;
    for (int i = 0; i < kCount; ++i) {
      auto screen = tally.capture();
      // The completion captures screen by value, so the tally sees a release when the sign-in lets
      // go of its completion. code is copied so each sign-in compares against its own case.
      Share::signIn("wxsession", [&, screen, code = c.code](int got, const SocialAccount&) {
        ++ends;
        if (got != code) ++wrong;
      });
    }
    // Waits up to 30 seconds for every captured copy to be released.
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return tally.allReleased(); }, 30));
    EXPECT_EQ(ends, kCount);
    EXPECT_EQ(wrong, 0);
    // letGoOffMain counts releases that did not happen on the main thread.
    EXPECT_EQ(tally.letGoOffMain(), 0) << "copies let go on a worker, " << kCount << " sign-ins";
  }
}

}  // namespace
