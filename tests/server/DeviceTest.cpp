// Data sources of a task in the demo world: the list with its statuses per task, switching to a
// bound source (the home's list follows), and binding a partner through its authorisation page.
#include "Seed.h"
#include "ServerHarness.h"

#include <map>
#include <regex>

namespace bexo::server::testing {
namespace {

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
  nlohmann::json switchTo(const std::string& task, const std::string& device) {
    return api("PUT", "/rest/3.0/task/user/device/", {{"task_id", task}, {"device_id", device}, {"token", token_}});
  }
  nlohmann::json bind(const std::string& device, const std::string& code) {
    return api("POST", "/rest/3.0/device/bind/", {{"device_id", device}, {"code", code}, {"token", token_}});
  }
  // Opens a partner's page and returns the code of its return link, which carries `param`.
  std::string codeFromPage(const nlohmann::json& source) {
    std::string url = source["device_jump_url"];
    EXPECT_EQ(url.rfind(origin(), 0), 0u) << url;
    auto page = raw("GET", url.substr(origin().size()));
    if (!page || page->status != 200) {
      ADD_FAILURE() << url;
      return "";
    }
    std::smatch m;
    std::regex link("href=\"" + url + "done/\\?" + source["param_name"].get<std::string>() + "=([0-9a-z]+)\"");
    if (!std::regex_search(page->body, m, link)) {
      ADD_FAILURE() << page->body;
      return "";
    }
    auto back = raw("GET", url.substr(origin().size()) + "done/?x=1");
    EXPECT_TRUE(back && back->status == 200);
    return m[1];
  }
  std::string sourcesState() {
    return server_->store().transact([](Db& db) {
      std::string out;
      for (const char* sql : {"SELECT task_id || did || name FROM task_sources", "SELECT did FROM user_devices"}) {
        auto st = db.query(std::string(sql) + " ORDER BY 1");
        while (st.step()) out += st.text(0) + "\n";
      }
      return out;
    });
  }

  std::string token_;
};

constexpr std::int64_t kPhone = 1000000;

TEST_F(Device, StatusesPerTaskWithThePhoneFirst) {
  const struct {
    const char* task;
    std::map<std::int64_t, int> expected;
  } cases[] = {
      {"3001", {{kPhone, 1}, {seed::kRunningAppInUse, 2}, {seed::kRunningAppIdle, 1}, {seed::kStepPartner, 0}}},
      {"3000", {{kPhone, 2}, {seed::kRunningAppInUse, 1}, {seed::kRunningAppIdle, 1}, {seed::kStepPartner, 0}}},
      {"3010", {{kPhone, 1}, {seed::kSleepBand, 1}}},
      {"3005", {{kPhone, 1}}},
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

TEST_F(Device, SwitchToABoundSourceOnly) {
  std::string before = sourcesState();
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
  EXPECT_EQ(sourcesState(), before);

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
  EXPECT_EQ(home[3010], std::make_pair(kPhone, std::string("手机")));
}

TEST_F(Device, BindingThroughThePartnersPage) {
  nlohmann::json partner;
  for (const auto& d : sources("3001")) {
    if (d["device_id"] == seed::kStepPartner) partner = d;
  }
  ASSERT_TRUE(partner.is_object());
  std::string code = codeFromPage(partner);
  ASSERT_FALSE(code.empty());
  std::string other = codeFromPage(sources("3001")[2]);  // another partner's code

  std::string before = sourcesState();
  for (const std::string& bad : {std::string(""), std::string("zzzz"), other}) {
    auto reply = bind("1102001", bad);
    EXPECT_EQ(reply["status"], 490201) << bad;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  EXPECT_EQ(bind("4242", code)["status"], 450501);
  EXPECT_EQ(sourcesState(), before);

  auto bound = bind("1102001", code);
  ASSERT_EQ(bound["status"], 0) << bound;
  EXPECT_EQ(statuses("3001")[seed::kStepPartner], 1);
  EXPECT_EQ(switchTo("3001", "1102001")["status"], 0);
  EXPECT_EQ(bind("1102001", code)["status"], 490201);  // a code works once

  // A code is good for ten minutes.
  std::string late = codeFromPage(partner);
  now_ += 601;
  EXPECT_EQ(bind("1102001", late)["status"], 490201);
}

}  // namespace
}  // namespace bexo::server::testing
