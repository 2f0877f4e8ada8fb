// The phone and the partners in the demo world: a task's sources with their statuses, the device
// list by group, switching to a bound source (the home's list follows), and binding a partner
// through its authorisation page, its redirect and the bind call.
#include "RawHttp.h"
#include "Seed.h"
#include "ServerHarness.h"

#include <map>
#include <regex>
#include <set>

namespace bexo::server::testing {
namespace {

constexpr std::int64_t kPhoneSource = 1000000;

class Device : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }

  // device_id → the source record, in the order listed.
  std::vector<nlohmann::json> sources(const std::string& task) {
    auto reply = api("GET", "/rest/3.0/device/list/", {{"task_id", task}, {"token", token_}});
    EXPECT_EQ(reply["status"], 0) << reply;
    std::vector<nlohmann::json> out;
    for (const auto& d : reply["result"][0]["device"]) out.push_back(d);
    return out;
  }
  std::map<std::int64_t, int> statuses(const std::string& task) {
    std::map<std::int64_t, int> out;
    for (const auto& d : sources(task)) out[d["device_id"].get<std::int64_t>()] = d["status"];
    return out;
  }
  nlohmann::json groups(const std::string& token) {
    auto reply = api("GET", "/rest/3.0/device/list/", {{"token", token}});
    EXPECT_EQ(reply["status"], 0) << reply;
    return reply["result"];
  }
  nlohmann::json partner(std::int64_t did) {
    for (const auto& g : groups(token_)) {
      for (const auto& d : g["device"]) {
        if (d["device_id"] == did) return d;
      }
    }
    ADD_FAILURE() << "no partner " << did;
    return nlohmann::json::object();
  }
  nlohmann::json switchTo(const std::string& task, const std::string& device) {
    return api("PUT", "/rest/3.0/task/user/device/", {{"task_id", task}, {"device_id", device}, {"token", token_}});
  }
  nlohmann::json bind(std::int64_t device, const std::string& code, const std::string& token) {
    return api("POST", "/rest/3.0/device/bind/", {{"device_id", std::to_string(device)}, {"code", code}, {"token", token}});
  }
  nlohmann::json bind(std::int64_t device, const std::string& code) { return bind(device, code, token_); }

  // Follows the partner's page as a browser would: the page, its link "同意授权", the redirect.
  // Returns the redirect's Location.
  std::string consent(const nlohmann::json& record) {
    std::string url = record["device_jump_url"];
    EXPECT_EQ(url.rfind(origin(), 0), 0u) << url;
    auto page = raw("GET", url.substr(origin().size()));
    if (!page || page->status != 200) {
      ADD_FAILURE() << url;
      return "";
    }
    EXPECT_TRUE(page->body.find("<title>" + record["device_name"].get<std::string>()) != std::string::npos)
        << page->body;
    std::smatch m;
    if (!std::regex_search(page->body, m, std::regex("<a href=\"([^\"]+)\">同意授权</a>"))) {
      ADD_FAILURE() << page->body;
      return "";
    }
    std::string link = m[1];
    EXPECT_EQ(link.rfind(origin(), 0), 0u) << link;
    auto hop = raw("GET", link.substr(origin().size()));
    if (!hop || hop->status != 302) {
      ADD_FAILURE() << link << ": " << (hop ? hop->status : -1);
      return "";
    }
    return hop->get_header_value("Location");
  }
  // The code a partner's return link carries under its param_name.
  std::string codeFor(std::int64_t did) {
    auto record = partner(did);
    std::string location = consent(record);
    auto query = parseQuery(location.substr(location.find('?') + 1));
    return query[record["param_name"].get<std::string>()];
  }
  std::string bindState() {
    return server_->store().transact([](Db& db) {
      std::string out;
      for (const char* sql : {"SELECT task_id || did || name FROM task_sources", "SELECT user_id || ':' || did FROM user_devices",
                              "SELECT code || used FROM device_codes"}) {
        auto st = db.query(std::string(sql) + " ORDER BY 1");
        while (st.step()) out += st.text(0) + "\n";
      }
      return out;
    });
  }

  std::string token_;
};

TEST_F(Device, StatusesPerTaskWithThePhoneFirst) {
  const struct {
    const char* task;
    std::map<std::int64_t, int> expected;
  } cases[] = {
      {"3001", {{kPhoneSource, 1}, {seed::kRunningAppInUse, 2}, {seed::kRunningAppIdle, 1}, {seed::kStepPartner, 0}}},
      {"3000",
       {{kPhoneSource, 2},
        {seed::kRunningAppInUse, 1},
        {seed::kRunningAppIdle, 1},
        {seed::kStepPartner, 0},
        {seed::kBandPartner, 0}}},
      {"3010", {{kPhoneSource, 1}, {seed::kSleepBand, 1}, {seed::kSleepApp, 0}}},
      {"3005", {{kPhoneSource, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(statuses(c.task), c.expected) << c.task;

  auto running = sources("3001");
  ASSERT_FALSE(running.empty());
  EXPECT_EQ(running[0]["device_name"], "手机");
  for (const auto& d : running) {
    for (const char* key : {"device_name", "device_title", "device_desc", "device_logo", "param_name"}) {
      EXPECT_FALSE(d[key].get<std::string>().empty()) << key << " of " << d;
    }
    auto logo = raw("GET", d["device_logo"].get<std::string>());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->status, 200) << d["device_logo"];
  }
  for (const char* bad : {"", "x", "9999"}) {
    EXPECT_EQ(api("GET", "/rest/3.0/device/list/", {{"task_id", bad}, {"token", token_}})["status"], 450201);
  }
  EXPECT_EQ(api("GET", "/rest/3.0/device/list/", {{"task_id", "3002"}, {"token", token_}})["status"], 450204);
}

// The device list: four groups, the first open, each device with every key of the app's record;
// a task's group lists exactly that task's partner sources, so both pages agree.
TEST_F(Device, ListByGroupAgreesWithTheTaskSources) {
  auto result = groups(token_);
  ASSERT_TRUE(result.is_array());
  std::vector<std::string> names;
  std::set<std::int64_t> partners;
  for (const auto& g : result) {
    names.push_back(g["task_type_name"]);
    EXPECT_TRUE(g["task_type_id"].is_number_integer()) << g;
    EXPECT_EQ(g["open"], names.size() == 1) << g["task_type_name"];
    for (const auto& d : g["device"]) {
      partners.insert(d["device_id"].get<std::int64_t>());
      for (const char* key : {"app_name", "device_desc", "device_jump_url", "device_name", "param_name", "device_title",
                              "device_logo", "app_addr", "device_function"}) {
        EXPECT_TRUE(d[key].is_string() && !d[key].get<std::string>().empty()) << key << " of " << d;
      }
      for (const char* key : {"bind_type", "device_id", "status"}) EXPECT_TRUE(d[key].is_number_integer()) << key;
      EXPECT_TRUE(std::regex_match(d["app_addr"].get<std::string>(), std::regex("[0-9]+"))) << d["app_addr"];
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"步数", "跑步", "睡眠", "血压"}));
  EXPECT_EQ(partners.size(), 8u);
  EXPECT_EQ(partners.count(kPhoneSource), 0u);

  // Each task group against the task's own list (status 2 there is "bound" here).
  const std::pair<std::size_t, const char*> taskGroups[] = {{0, "3000"}, {1, "3001"}, {2, "3010"}};
  for (const auto& [index, task] : taskGroups) {
    std::map<std::int64_t, int> fromGroup, fromTask;
    for (const auto& d : result[index]["device"]) fromGroup[d["device_id"]] = d["status"];
    for (const auto& [did, state] : statuses(task)) {
      if (did != kPhoneSource) fromTask[did] = state == 2 ? 1 : state;
    }
    EXPECT_EQ(fromGroup, fromTask) << task;
  }
  std::map<std::int64_t, int> bp;
  for (const auto& d : result[3]["device"]) bp[d["device_id"]] = d["status"];
  EXPECT_EQ(bp, (std::map<std::int64_t, int>{{seed::kMeterPartner, 0}, {seed::kDiaryApp, 0}}));
  EXPECT_EQ(partner(seed::kBandPartner)["device_name"], "乐心运动");

  // Statuses are the asking user's: the friend has bound nothing.
  for (const auto& g : groups(tokenFor(std::string(seed::kFriendPhone)))) {
    for (const auto& d : g["device"]) EXPECT_EQ(d["status"], 0) << d["device_name"];
  }
}

TEST_F(Device, SwitchToABoundSourceOnly) {
  std::string before = bindState();
  const struct {
    const char *task, *device;
    int status;
  } refusals[] = {{"3001", "1102001", 450502},  // the step counter is not bound
                  {"3001", "1203001", 450501},  // the sleep band is no source of running
                  {"3001", "999", 450501},      {"3001", "", 450501},    {"3001", "abc", 450501},
                  {"3002", "1000000", 450204},  {"", "1000000", 450201}};
  for (const auto& r : refusals) {
    auto reply = switchTo(r.task, r.device);
    EXPECT_EQ(reply["status"], r.status) << r.task << "/" << r.device;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  EXPECT_EQ(bindState(), before);

  ASSERT_EQ(switchTo("3001", std::to_string(seed::kRunningAppIdle))["status"], 0);
  EXPECT_EQ(statuses("3001")[seed::kRunningAppIdle], 2);
  EXPECT_EQ(statuses("3001")[seed::kRunningAppInUse], 1);
  ASSERT_EQ(switchTo("3010", "1000000")["status"], 0);
  // The home's bound list follows: running's new app, the sleep task's phone.
  std::map<std::int64_t, std::pair<std::int64_t, std::string>> home;
  auto bound = api("GET", "/rest/3.0/task/user/device/", {{"token", token_}});
  for (const auto& d : bound["result"]) {
    home[d["tid"]] = {d["did"], d["name"]};
  }
  EXPECT_EQ(home[3001], std::make_pair(seed::kRunningAppIdle, std::string("飞跑")));
  EXPECT_EQ(home[3010], std::make_pair(kPhoneSource, std::string("手机")));
}

// Every partner's link redirects to its return link with the code under param_name among other
// parameters, in the layouts the app's catch must tell apart; the return link is a plain page.
TEST_F(Device, ConsentRedirectsWithTheCodeUnderParamName) {
  const struct {
    std::int64_t did;
    const char* query;  // the Location's query, "C" the code
  } layouts[] = {
      {seed::kStepPartner, "ticket=C&state=bexo&from=partner"},
      {seed::kSleepApp, "xcode=1&code=C&from=partner"},  // a longer name ending in "code" comes first
      {seed::kRunningAppIdle, "from=partner&code=C"},
      {seed::kMeterPartner, "state=bexo&auth=C&from=partner"},
  };
  for (const auto& l : layouts) {
    auto record = partner(l.did);
    std::string location = consent(record);
    std::string callback = record["device_jump_url"].get<std::string>() + "callback/?";
    ASSERT_EQ(location.rfind(callback, 0), 0u) << location;
    std::string query = location.substr(callback.size());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(query, m, std::regex("[0-9a-z]{12}"))) << query;
    EXPECT_EQ(std::string(m.prefix()) + "C" + std::string(m.suffix()), l.query) << location;
  }

  std::map<std::int64_t, nlohmann::json> partners;  // a partner may stand in several groups
  for (const auto& g : groups(token_)) {
    for (const auto& d : g["device"]) partners[d["device_id"]] = d;
  }
  std::set<std::string> codes;
  for (const auto& [did, d] : partners) {
    std::string location = consent(d);
    auto query = parseQuery(location.substr(location.find('?') + 1));
    EXPECT_GE(query.size(), 2u) << location;
    EXPECT_EQ(query[d["param_name"].get<std::string>()].size(), 12u) << location;
    codes.insert(query[d["param_name"].get<std::string>()]);
    auto back = raw("GET", location.substr(origin().size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, 200);
    EXPECT_NE(back->body.find("授权成功"), std::string::npos) << back->body;
  }
  EXPECT_EQ(codes.size(), 8u);  // fresh on every consent

  for (const char* missing : {"/rest/3.0/device/auth/4242/", "/rest/3.0/device/auth/4242/agree/",
                              "/rest/3.0/device/auth/1000000/agree/"}) {
    auto res = raw("GET", missing);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << missing;
  }
}

TEST_F(Device, CodesBindOncePerPartner) {
  std::string code = codeFor(seed::kStepPartner);
  std::string other = codeFor(seed::kSleepApp);
  ASSERT_FALSE(code.empty());
  ASSERT_FALSE(other.empty());

  std::string before = bindState();
  for (const std::string& bad : {std::string(""), std::string("zzzz"), other}) {
    auto reply = bind(seed::kStepPartner, bad);
    EXPECT_NE(reply["status"], 0) << bad;
    EXPECT_NE(reply["status"], 490201) << bad;  // kept for a partner bound already
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  EXPECT_EQ(bind(4242, code)["status"], 450501);
  EXPECT_EQ(bindState(), before);

  auto bound = bind(seed::kStepPartner, code);
  ASSERT_EQ(bound["status"], 0) << bound;
  EXPECT_EQ(bound["msg"], "绑定成功");
  EXPECT_EQ(statuses("3001")[seed::kStepPartner], 1);
  EXPECT_EQ(partner(seed::kStepPartner)["status"], 1);
  EXPECT_EQ(switchTo("3001", "1102001")["status"], 0);

  // The other partner's code was not spent by the refusal above.
  EXPECT_EQ(bind(seed::kSleepApp, other)["status"], 0);

  // Used once: another user cannot bind with it.
  std::string friendToken = tokenFor(std::string(seed::kFriendPhone));
  auto reused = bind(seed::kStepPartner, code, friendToken);
  EXPECT_NE(reused["status"], 0);
  EXPECT_NE(reused["status"], 490201);

  // A code is good for ten minutes.
  std::string late = codeFor(seed::kStepPartner);
  now_ += 601;
  EXPECT_NE(bind(seed::kStepPartner, late, friendToken)["status"], 0);
}

TEST_F(Device, APartnerBoundAlreadyAnswers490201AndKeepsTheCode) {
  std::string code = codeFor(seed::kRunningAppIdle);  // bound in the demo world
  std::string before = bindState();
  auto reply = bind(seed::kRunningAppIdle, code);
  EXPECT_EQ(reply["status"], 490201) << reply;
  EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  EXPECT_EQ(bind(seed::kRunningAppIdle, "zzzz")["status"], 490201);
  EXPECT_EQ(bindState(), before);
  // The refused code still binds someone who has not.
  EXPECT_EQ(bind(seed::kRunningAppIdle, code, tokenFor(std::string(seed::kFriendPhone)))["status"], 0);
}

// Links and redirects name the server's own address (or the public one it was given), never the Host
// a request claims: a consent opened with a forged Host must not hand its fresh code to that host.
TEST_F(Device, LinksAndRedirectsIgnoreTheRequestsHost) {
  const std::string forged = "Host: evil.example\r\nConnection: close\r\n\r\n";
  const struct {
    const char* what;
    std::string publicUrl;  // given to the server
    std::string origin;     // what its links must begin with; "": origin()
  } cases[] = {
      {"its own address", "", ""},
      {"a public address", "https://Bexo.Example:8443/", "https://bexo.example:8443"},
  };
  for (const auto& c : cases) {
    startServer(true, false, [&](ServerOptions& o) { o.publicUrl = c.publicUrl; });
    const std::string own = c.origin.empty() ? origin() : c.origin;
    const std::string page = rawExchange(port_, "GET /rest/3.0/device/auth/1102001/ HTTP/1.1\r\n" + forged);
    EXPECT_NE(page.find("href=\"" + own + "/rest/3.0/device/auth/1102001/agree/\""), std::string::npos) << c.what << page;
    const std::string hop = rawExchange(port_, "GET /rest/3.0/device/auth/1102001/agree/ HTTP/1.1\r\n" + forged);
    EXPECT_EQ(hop.rfind("HTTP/1.1 302", 0), 0u) << c.what << hop;
    EXPECT_NE(hop.find("\r\nLocation: " + own + "/rest/3.0/device/auth/1102001/callback/?"), std::string::npos)
        << c.what << hop;
    // A signed call with the forged Host (signed for it, as the client addressed it) answers links
    // on the server's address too.
    const std::string token = tokenFor(std::string(seed::kDemoPhone));
    Params params = {{"token", token}};
    auto res = raw("GET", "/rest/3.0/device/list/?" + queryText(params),
                   {{"sign", signature("GET", "http://evil.example/rest/3.0/device/list/", params)},
                    {"Host", "evil.example"}});
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->body.find("evil.example"), std::string::npos) << c.what << res->body;
    EXPECT_NE(res->body.find(own + "/rest/3.0/device/auth/"), std::string::npos) << c.what << res->body;
    for (const std::string& text : {page, hop}) EXPECT_EQ(text.find("evil.example"), std::string::npos) << c.what;
  }
  for (const char* bad : {"", "ftp://bexo.example", "https://bexo.example/base", "https://user@bexo.example",
                          "http://", "https://bexo.example?x=1", "bexo.example"}) {
    EXPECT_FALSE(publicOrigin(bad)) << bad;
  }
}

}  // namespace
}  // namespace bexo::server::testing
