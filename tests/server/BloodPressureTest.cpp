// Blood-pressure readings: the upload with its plausibility refusals, the history reply the meter
// page charts, the hand-record page and its form, and the demo user's sixty days of readings.
#include "Seed.h"
#include "ServerHarness.h"

#include <regex>
#include <set>

namespace bexo::server::testing {
namespace {

constexpr const char* kHistory = "/rest/3.0/device/indicator/37/";
constexpr const char* kUpload = "/rest/3.0/device/indicator/bp/";

class BloodPressure : public ServerHarness {
 protected:
  nlohmann::json upload(const std::string& token, const std::string& hv, const std::string& lv, const std::string& hr) {
    return api("POST", kUpload, {{"hv", hv}, {"lv", lv}, {"hr", hr}, {"token", token}});
  }
  nlohmann::json history(const std::string& token) { return api("GET", kHistory, {{"token", token}}); }
  std::string page(const std::string& token) {
    auto res = raw("GET", "/page/device/hand.html?token=" + percentEncode(token));
    EXPECT_TRUE(res && res->status == 200);
    return res ? res->body : "";
  }
  std::int64_t stored() { return scalar("SELECT COUNT(*) FROM bp_readings"); }
  // What the hand page's form posts: its fields as a browser encodes them.
  std::string record(const std::string& token, const std::string& formBody) {
    auto res = client()->Post("/page/device/hand.html?token=" + percentEncode(token), formBody,
                              "application/x-www-form-urlencoded");
    EXPECT_TRUE(res && res->status == 200) << formBody;
    return res ? res->body : "";
  }
};

// The one-time token of the page's form ("" when it has none).
std::string formTokenOf(const std::string& html) {
  std::smatch m;
  return std::regex_search(html, m, std::regex("name=\"form_token\" value=\"([0-9a-f]+)\"")) ? m[1].str() : "";
}

TEST_F(BloodPressure, ImplausibleReadingsAreRefusedWithAReason) {
  std::string token = tokenFor("13912345678");
  const struct {
    const char *hv, *lv, *hr, *names;
  } cases[] = {
      {"", "80", "70", "收缩压"},      {"abc", "80", "70", "收缩压"},   {"39", "20", "70", "收缩压"},
      {"301", "80", "70", "收缩压"},   {"120.5", "80", "70", "收缩压"}, {"-120", "80", "70", "收缩压"},
      {" 120", "80", "70", "收缩压"},  {"+120", "80", "70", "收缩压"},  {"0120", "80", "70", "收缩压"},
      {"120", "19", "70", "舒张压"},   {"120", "201", "70", "舒张压"},  {"120", "", "70", "舒张压"},
      {"120", "80", "19", "心率"},     {"120", "80", "251", "心率"},    {"120", "80", "7x", "心率"},
      {"100", "100", "70", "高于"},    {"90", "100", "70", "高于"},
      {"300", "20", "70", "相差不应超过150"}, {"191", "40", "70", "相差不应超过150"},
  };
  for (const auto& c : cases) {
    auto reply = upload(token, c.hv, c.lv, c.hr);
    EXPECT_EQ(reply["status"], 450601) << c.hv << "/" << c.lv << "/" << c.hr;
    EXPECT_NE(reply["msg"].get<std::string>().find(c.names), std::string::npos) << reply["msg"];
  }
  EXPECT_EQ(stored(), 0);
  EXPECT_TRUE(history(token)["result"]["bps"].empty());

  // The ends of each range are readings, and so is the widest gap.
  EXPECT_EQ(upload(token, "40", "20", "20")["status"], 0);
  EXPECT_EQ(upload(token, "300", "200", "250")["status"], 0);
  EXPECT_EQ(upload(token, "190", "40", "70")["status"], 0);
  EXPECT_EQ(stored(), 3);
}

TEST_F(BloodPressure, HistoryIsTheNewestTenOldestFirstAtTheServersTime) {
  std::string token = tokenFor("13912345678");
  auto empty = history(token);
  EXPECT_EQ(empty["status"], 0);
  EXPECT_EQ(empty["type"], false);
  EXPECT_FALSE(empty["result"].contains("hv"));
  EXPECT_TRUE(empty["result"]["hrs"].empty());

  // now_ is 2016-05-07 08:00 China time; one reading a minute.
  for (int i = 0; i < 12; ++i) {
    auto reply = upload(token, std::to_string(110 + i), std::to_string(70 + i), std::to_string(60 + i));
    ASSERT_EQ(reply["status"], 0) << reply;
    EXPECT_EQ(reply["result"]["dt"], 20160507080000 + i * 100) << i;
    now_ += 60;
  }
  auto r = history(token);
  EXPECT_EQ(r["type"], false);
  const auto& result = r["result"];
  EXPECT_EQ(result["hv"], 121);
  EXPECT_EQ(result["lv"], 81);
  EXPECT_EQ(result["hr"], 71);
  ASSERT_EQ(result["bps"].size(), 10u);
  ASSERT_EQ(result["hrs"].size(), 10u);
  for (int i = 0; i < 10; ++i) {
    std::int64_t dt = 20160507080200 + i * 100;  // the first two fell out
    EXPECT_EQ(result["bps"][i], (nlohmann::json{{"dt", dt}, {"hv", 112 + i}, {"lv", 72 + i}})) << i;
    EXPECT_EQ(result["hrs"][i], (nlohmann::json{{"dt", dt}, {"hr", 62 + i}})) << i;
  }
  // Another user sees none of them.
  EXPECT_TRUE(history(tokenFor("13912345679"))["result"]["bps"].empty());
}

TEST_F(BloodPressure, HandPageListsTheLatestReadingsAsText) {
  std::string token = tokenFor("13912345678");
  EXPECT_NE(page(token).find("还没有血压记录"), std::string::npos);
  ASSERT_EQ(upload(token, "137", "86", "73")["status"], 0);
  std::string html = page(token);
  EXPECT_NE(html.find("<title>手动录入</title>"), std::string::npos) << html;
  EXPECT_NE(html.find("05-07 08:00 收缩压 137 舒张压 86&nbsp;mmHg 心率 73&nbsp;次/分"), std::string::npos) << html;
  // The form comes first: three labelled number fields and the save button.
  EXPECT_LT(html.find("<form method=\"post\" action=\"/page/device/hand.html?token=" + token + "\">"),
            html.find("最近的血压记录"));
  for (const std::string name : {"hv", "lv", "hr"})
    EXPECT_NE(html.find("<input type=\"number\" id=\"" + name + "\" name=\"" + name + "\""), std::string::npos) << name;
  for (const std::string label : {">收缩压</label>", ">舒张压</label>", ">心率</label>", ">保存</button>"})
    EXPECT_NE(html.find(label), std::string::npos) << label;
  EXPECT_FALSE(formTokenOf(html).empty());
  for (const std::string& stranger : {std::string(""), std::string("nobody")}) {
    std::string hint = page(stranger);
    EXPECT_NE(hint.find("请先登录"), std::string::npos) << hint;
    EXPECT_EQ(hint.find("137"), std::string::npos);
    EXPECT_EQ(hint.find("<form"), std::string::npos);
  }
}

TEST_F(BloodPressure, TheHandFormStoresAReadingOnceAndExplainsARefusal) {
  std::string token = tokenFor("13912345678");
  const struct {
    std::string body, says;
  } refused[] = {
      {"hv=&lv=80&hr=70", "收缩压应为40到300之间的整数，请重新输入"},
      {"hv=120.5&lv=80&hr=70", "收缩压应为40到300之间的整数"},
      {"hv=+120&lv=80&hr=70", "收缩压应为40到300之间的整数"},  // a blank, as the form encodes it
      {"hv=120&lv=201&hr=70", "舒张压应为20到200之间的整数"},
      {"hv=120&lv=80&hr=7x", "心率应为20到250之间的整数"},
      {"lv=80&hr=70", "收缩压应为40到300之间的整数"},
      {"hv=90&lv=100&hr=70", "收缩压应高于舒张压，请重新输入"},
      {"hv=300&lv=20&hr=70", "收缩压与舒张压相差不应超过150，请重新输入"},
  };
  for (const auto& c : refused) {
    std::string html = record(token, c.body + "&form_token=" + formTokenOf(page(token)));
    EXPECT_NE(html.find(c.says), std::string::npos) << c.body << "\n" << html;
    EXPECT_EQ(html.find("已保存"), std::string::npos) << c.body;
    EXPECT_FALSE(formTokenOf(html).empty()) << "a fresh form to try again";
  }
  // The fields at fault come back empty, so that what is typed next is not added to a refused
  // value; the others keep what was typed.
  auto valueOf = [](const std::string& html, const std::string& name) {
    std::smatch m;
    const std::regex field("id=\"" + name + "\" name=\"" + name + "\"[^>]* value=\"([^\"]*)\"");
    return std::regex_search(html, m, field) ? m[1].str() : std::string("(no field)");
  };
  const struct {
    std::string body, hv, lv, hr;
  } kept[] = {
      {"hv=3000&lv=80&hr=70", "", "80", "70"},
      {"hv=120&lv=80&hr=7x", "120", "80", ""},
      {"hv=abc&lv=-1&hr=70", "", "", "70"},
      {"hv=300&lv=20&hr=70", "", "", "70"},  // a pair at fault: both of it
      {"hv=90&lv=100&hr=70", "", "", "70"},
      {"hv=%22%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E&lv=80&hr=70", "", "80", "70"},
  };
  for (const auto& c : kept) {
    std::string html = record(token, c.body + "&form_token=" + formTokenOf(page(token)));
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
    EXPECT_EQ(valueOf(html, "hv"), c.hv) << c.body;
    EXPECT_EQ(valueOf(html, "lv"), c.lv) << c.body;
    EXPECT_EQ(valueOf(html, "hr"), c.hr) << c.body;
  }
  EXPECT_EQ(stored(), 0);

  const std::string formToken = formTokenOf(page(token));
  std::string saved = record(token, "hv=128&lv=82&hr=70&form_token=" + formToken);
  EXPECT_NE(saved.find("已保存：收缩压 128 舒张压 82&nbsp;mmHg 心率 70&nbsp;次/分"), std::string::npos) << saved;
  EXPECT_NE(saved.find("05-07 08:00 收缩压 128 舒张压 82&nbsp;mmHg 心率 70&nbsp;次/分"), std::string::npos);
  EXPECT_EQ(stored(), 1);
  EXPECT_EQ(history(token)["result"]["hv"], 128);

  // The same form again (a double tap, a retry after a lost reply) is answered as the first time
  // and stores nothing more; a form without its token, one of another user, or an unknown user
  // stores nothing.
  EXPECT_EQ(record(token, "hv=128&lv=82&hr=70&form_token=" + formToken), saved);
  EXPECT_NE(record(token, "hv=128&lv=82&hr=70").find("请勿重复提交"), std::string::npos);
  std::string other = tokenFor("13912345679");
  EXPECT_NE(record(other, "hv=128&lv=82&hr=70&form_token=" + formTokenOf(page(token))).find("请勿重复提交"),
            std::string::npos);
  std::string stranger = record("nobody", "hv=128&lv=82&hr=70&form_token=" + formTokenOf(page(token)));
  EXPECT_NE(stranger.find("请先登录"), std::string::npos);
  EXPECT_EQ(stored(), 1);

  // A form older than a day has lapsed.
  const std::string old = formTokenOf(page(token));
  now_ += 24 * 3600 + 1;
  EXPECT_NE(record(token, "hv=128&lv=82&hr=70&form_token=" + old).find("请勿重复提交"), std::string::npos);
  EXPECT_EQ(stored(), 1);
}

TEST_F(BloodPressure, DemoUserHasTwoPlausibleReadingsADayForSixtyDays) {
  startServer(true);
  std::int64_t readings = scalar("SELECT COUNT(*) FROM bp_readings");
  EXPECT_EQ(readings, 2 * seed::kDemoReadingDays);
  // Two on each China-time day before the seeding day, one morning and one evening.
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT (time + 28800) / 86400) FROM bp_readings"), seed::kDemoReadingDays);
  EXPECT_EQ(scalar("SELECT MAX(time) < 1462550400 FROM bp_readings"), 1);  // before 2016-05-07 China time
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM bp_readings WHERE (time + 28800) % 86400 / 3600 IN (7, 8)"), readings / 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM bp_readings WHERE (time + 28800) % 86400 / 3600 IN (20, 21)"), readings / 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM bp_readings WHERE hv BETWEEN 90 AND 160 AND lv BETWEEN 60 AND 100 AND "
                   "hr BETWEEN 50 AND 100 AND hv > lv + 20"),
            readings);
  EXPECT_GE(scalar("SELECT COUNT(DISTINCT hv) FROM bp_readings"), 15);

  auto r = history(tokenFor(std::string(seed::kDemoPhone)));
  ASSERT_EQ(r["result"]["bps"].size(), 10u);
  std::set<std::int64_t> days;
  for (const auto& b : r["result"]["bps"]) days.insert(b["dt"].get<std::int64_t>() / 1000000);
  EXPECT_EQ(days, (std::set<std::int64_t>{20160502, 20160503, 20160504, 20160505, 20160506}));

  // A second seeding adds none.
  startServer(true);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM bp_readings"), readings);
}

}  // namespace
}  // namespace bexo::server::testing
