// The discovery tab's routes: the discovery reply, the constitution questionnaire, the notice lists,
// the discovery pages and the diet partner's scene documents.
#include "Seed.h"
#include "ServerHarness.h"
#include "resources/Discovery.h"

#include <functional>
#include <set>

namespace bexo::server::testing {
namespace {

// Fixture for the discovery routes. Each helper sends one call and returns the parsed envelope
// whatever its status, so every test checks "status", "msg" and "result" itself. Tests use two
// seeded users, the demo phone and the friend phone, and reach the store through server_ for
// direct inserts and counts.
class Discovery : public ServerHarness {
 protected:
  // Starts a seeded server before each test; the seeded world supplies the notices, discovery
  // entries and the friend's stored constitution that the tests expect.
  void SetUp() override { startServer(true); }

  // GET of the discovery reply for the given token, with no other parameters;
  // HostileParametersGetEnvelopes adds its own extra parameter instead.
  nlohmann::json found(const std::string& token) { return api("GET", "/rest/3.0/found/", {{"token", token}}); }

  // type and pn go as raw text so the refusal tests can send malformed values. pn is a zero-based
  // page of ten: health-assistant notices (type 12) fill pages 0, 1 and 2 with 10, 10 and 5.
  nlohmann::json notices(const std::string& token, const std::string& type, const std::string& pn) {
    return api("GET", "/rest/3.0/notice/", {{"token", token}, {"type", type}, {"pn", pn}});
  }

  // Posts to questionnaire 1000 with the answer as unparsed text in "answer", so broken JSON
  // reaches the server verbatim.
  nlohmann::json answer(const std::string& token, const std::string& text) {
    return api("POST", "/rest/3.0/solutions/questionnaire/1000/", {{"token", token}, {"answer", text}});
  }

  // The user's constitution letters from the user-info reply: "" before any answer, comma-joined
  // letters such as "B,E" after one.
  std::string physical(const std::string& token) {
    auto reply = api("GET", "/rest/3.0/user/info/index/", {{"token", token}});
    EXPECT_EQ(reply["status"], 0) << reply;
    return reply["result"]["physical"];
  }

  // The page a link of the app opens: absolute as it is, else under the API root.
  std::string pageTitle(const std::string& link) {
    // A link starting with "http" is taken as absolute on this server, and the length of origin()
    // is cut off to leave the path. Any other link is relative to the API root, so "notice/1/" is
    // fetched as "/rest/3.0/notice/1/".
    std::string target = link.rfind("http", 0) == 0 ? link.substr(origin().size()) : "/rest/3.0/" + link;
    // Escapes non-ASCII bytes the way the app does before asking, since these links carry Chinese
    // text in their paths or queries.
    auto res = client()->Get(percentEscapeNonAscii(target).c_str());
    // Each failure returns a marker starting with '<', which the notice test uses to tell a
    // failure from a real title.
    if (!res) return "<no reply>";
    if (res->status != 200) return "<HTTP " + std::to_string(res->status) + ">";
    auto start = res->body.find("<title>");
    auto end = res->body.find("</title>");
    if (start == std::string::npos || end == std::string::npos) return "<no title>";
    // 7 is the length of "<title>". The result runs from just after the first opening tag to the
    // first closing tag, so it is the title exactly as the page escapes it.
    return res->body.substr(start + 7, end - start - 7);
  }

  // What the app's escaping does to a link before it asks for it.
  static std::string percentEscapeNonAscii(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        out += '%';
        // The high nibble picks the first hex digit and the low nibble the second.
        out += "0123456789ABCDEF"[c >> 4];
        out += "0123456789ABCDEF"[c & 15];
      }
    }
    return out;
  }

  // The diet partner's scene routes are called bare: no signature, no token.
  httplib::Result partner(const std::string& target) { return raw("GET", target); }

  // Parses with exceptions off, so a body that is not JSON yields a discarded value that fails the
  // callers' is_object checks. No reply at all records a failure and returns null. Messages show
  // only 80 characters because some targets carry a 4000-character parameter.
  nlohmann::json partnerDoc(const std::string& target) {
    auto res = partner(target);
    if (!res) {
      ADD_FAILURE() << target.substr(0, 80) << ": no reply";
      return nullptr;
    }
    EXPECT_EQ(res->status, 200) << target.substr(0, 80);
    return nlohmann::json::parse(res->body, nullptr, false);
  }

  // A fresh token for the seeded demo user on each call.
  std::string demo() { return tokenFor(std::string(seed::kDemoPhone)); }
};

// Checks the discovery reply against the demo world: notices, questionnaires, service groups and
// banners. Every link in it must open a page titled with the entry's name.
TEST_F(Discovery, ReplyHoldsTheDemoWorld) {
  std::string token = demo();
  auto reply = found(token);
  ASSERT_EQ(reply["status"], 0) << reply;
  const auto& r = reply["result"];

  // The two newest health-assistant notices, `t` a number of yyyyMMddHHmm, newest first.
  ASSERT_EQ(r["infos"].size(), 2u);
  for (const auto& info : r["infos"]) {
    EXPECT_TRUE(info["t"].is_number_integer()) << info;
    // Twelve decimal digits, the width of yyyyMMddHHmm; the value is a JSON number here but text
    // in the notice list.
    EXPECT_EQ(std::to_string(info["t"].get<std::int64_t>()).size(), 12u) << info;
    EXPECT_TRUE(info["coin"].is_number_integer()) << info;
    EXPECT_FALSE(info["c"].get<std::string>().empty());
  }
  EXPECT_EQ(r["infos"][0]["u"], "notice/1/");
  // The reply's two infos must be the first two entries of health-assistant page 0. The list gives
  // `t` as text, hence the to_string comparison.
  auto list = notices(token, "12", "0");
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(r["infos"][k]["c"], list["result"][k]["c"]);
    EXPECT_EQ(std::to_string(r["infos"][k]["t"].get<std::int64_t>()), list["result"][k]["t"]);
  }

  // Three questionnaires with links relative to the API root, one with share fields.
  ASSERT_EQ(r["questionnaires"].size(), 3u);
  // Questionnaires are checked by position: index 1 is the constitution test.
  EXPECT_EQ(r["questionnaires"][1]["n"], "体质测评");  // the right tile, which runs the test
  int shared = 0;
  for (const auto& q : r["questionnaires"]) {
    for (const char* key : {"ot", "sid", "i", "n", "u", "mp", "d"}) EXPECT_TRUE(q.contains(key)) << key << q;
    std::string u = q["u"];
    EXPECT_NE(u.rfind("page/discovery/", 0), std::string::npos) << u;
    // Only one questionnaire link carries share fields in its query, so the count must come out at
    // 1.
    if (u.find("?title=控糖食谱&desc=") != std::string::npos) ++shared;
    // pageTitle resolves the relative link under the API root, and the page's title must equal the
    // tile's name.
    EXPECT_EQ(pageTitle(u), q["n"].get<std::string>());
  }
  EXPECT_EQ(shared, 1);

  // Groups: two services (the meter on the left), one, four (one asking for a phone), and three, one of
  // them not open yet.
  const auto& groups = r["healths"];
  ASSERT_EQ(groups.size(), 4u);
  std::vector<std::size_t> sizes;
  for (const auto& g : groups) sizes.push_back(g["ss"].size());
  // Group sizes in order. The reply's group order is part of what the app shows, so a reordering
  // fails here.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 1, 4, 3}));
  // The first service of the first group is a bare name rather than a link; the loop below skips
  // it for the page, prefix and icon checks.
  EXPECT_EQ(groups[0]["ss"][0]["u"], "37_blood_pressure");
  EXPECT_TRUE(groups[0]["open"].is_boolean());
  int phone = 0, withShare = 0;
  for (const auto& g : groups) {
    EXPECT_TRUE(g["tid"].is_number_integer());
    EXPECT_FALSE(g["tn"].get<std::string>().empty());
    for (const auto& s : g["ss"]) {
      std::string u = s["u"];
      // The one service marked for a phone must be absolute on this server. Since the demo user
      // has a phone, its page must not carry the bind-phone prompt.
      if (s["mp"] == "phone") {
        ++phone;
        ASSERT_EQ(u.rfind(origin(), 0), 0u) << u;
        // Only a user with a bound phone gets to the page: it does not ask for one.
        auto page = client()->Get(percentEscapeNonAscii(u.substr(origin().size())).c_str());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->body.find("绑定手机"), std::string::npos) << page->body;
      }
      // An empty link is checked before the skip, so even the bare-name service must have one.
      EXPECT_FALSE(u.empty()) << s["n"] << ": the web page would be blank";
      if (u == "37_blood_pressure") continue;
      // Every other service links absolutely under this server's discovery service path, never
      // under a relative path.
      EXPECT_EQ(u.rfind(origin() + "/rest/3.0/page/discovery/service/", 0), 0u) << u;
      if (u.find("?title=") != std::string::npos && u.find("&desc=") != std::string::npos) ++withShare;
      EXPECT_EQ(pageTitle(u), s["n"].get<std::string>());
      // Each service icon must be fetchable from this server with status 200.
      auto icon = client()->Get(s["i"].get<std::string>().c_str());
      ASSERT_TRUE(icon);
      EXPECT_EQ(icon->status, 200) << s["i"];
    }
  }
  EXPECT_EQ(phone, 1);
  // The service not open yet says so on its page.
  const auto& notOpen = groups[3]["ss"][1];
  ASSERT_EQ(notOpen["n"], "中医理疗");
  const std::string notOpenLink = notOpen["u"];
  ASSERT_EQ(notOpenLink.rfind(origin(), 0), 0u) << notOpenLink;
  auto page = client()->Get(percentEscapeNonAscii(notOpenLink.substr(origin().size())).c_str());
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("即将上线"), std::string::npos) << page->body;
  EXPECT_NE(page->body.find("尚未开通"), std::string::npos) << page->body;
  // Among all the services, exactly one link carries both title and desc in its query.
  EXPECT_EQ(withShare, 1);
  EXPECT_FALSE(r["banners"].empty());
  EXPECT_TRUE(r["banners"][0].contains("i"));
}

// The Host header decides only what the signature covers: links name the server's own address.
TEST_F(Discovery, ServiceLinksNameTheServersOwnAddressWhateverTheHost) {
  // Signs for an explicit Host of localhost and the port: the signature covers the URL built from
  // that Host. The reply's links must still begin with origin().
  std::string token = demo();
  std::string host = "localhost:" + std::to_string(port_);
  Params params = {{"token", token}};
  std::string sign = signature("GET", "http://" + host + "/rest/3.0/found/", params);
  auto res = raw("GET", "/rest/3.0/found/?" + queryText(params), {{"sign", sign}, {"Host", host}});
  ASSERT_TRUE(res);
  auto reply = nlohmann::json::parse(res->body);
  ASSERT_EQ(reply["status"], 0) << reply;
  // Index [0][1] is used because [0][0] is the bare-name service, which has no address.
  EXPECT_EQ(reply["result"]["healths"][0]["ss"][1]["u"].get<std::string>().rfind(origin() + "/", 0), 0u);
}

TEST_F(Discovery, QuestionnaireStoresTheAnswerAndItsLetters) {
  std::string token = demo();
  // A user who never answered has empty letters and an empty stored answer.
  EXPECT_EQ(physical(token), "");
  auto before = api("GET", "/rest/3.0/solutions/questionnaire/1000/", {{"token", token}});
  ASSERT_EQ(before["status"], 0);
  EXPECT_TRUE(before["result"].empty()) << before;

  // Seven questions keyed "1" to "7", each value the chosen option's number.
  auto sent = answer(token, R"({"1":4,"2":3,"3":3,"4":1,"5":1,"6":1,"7":1})");
  ASSERT_EQ(sent["status"], 0) << sent;
  EXPECT_EQ(sent["result"]["physical"], "B,E");
  EXPECT_EQ(physical(token), "B,E");
  auto after = api("GET", "/rest/3.0/solutions/questionnaire/1000/", {{"token", token}});
  // The stored answer comes back under "surverContent" as the same JSON object that was sent.
  EXPECT_EQ(after["result"]["surverContent"], nlohmann::json::parse(R"({"1":4,"2":3,"3":3,"4":1,"5":1,"6":1,"7":1})"));

  // A retest replaces both.
  ASSERT_EQ(answer(token, R"({"7":0,"6":0,"5":0,"4":0,"3":0,"2":0,"1":0})")["status"], 0);
  EXPECT_EQ(physical(token), "A");
  // Two rows: the friend's seeded answer and this user's single row. The retest replaced the row
  // rather than adding one.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM constitution_answers"), 2);  // the friend's and this one
}

TEST_F(Discovery, FriendHasAConstitutionAlready) {
  EXPECT_EQ(physical(tokenFor(std::string(seed::kFriendPhone))), "B,E");
}

TEST_F(Discovery, LettersComeFromTheScoringTable) {
  std::string token = demo();
  struct Case {
    const char* answer;
    const char* letters;
  };
  // Letters come out in alphabetical order, not by score. Ties are all kept, and "A" stands for no
  // leaning.
  const Case cases[] = {
      {R"({"1":1,"2":5,"3":2,"4":1,"5":1,"6":1,"7":14})", "A"},      // balanced answers only
      {R"({"1":0,"2":0,"3":0,"4":0,"5":0,"6":0,"7":0})", "A"},       // nothing chosen
      {R"({"1":3,"2":0,"3":0,"4":0,"5":0,"6":0,"7":0})", "D"},       // one score: the top one
      {R"({"1":3,"2":1,"3":6,"4":0,"5":0,"6":0,"7":0})", "C,D,I"},   // all tie at one
      {R"({"1":4,"2":1,"3":1,"4":3,"5":4,"6":2,"7":12})", "B,C,G"},  // C 4, B 2, G 3; E 1 stays out
  };
  // All cases use the same user; each answer replaces the previous one, so the cases do not depend
  // on their order.
  for (const Case& c : cases) {
    auto reply = answer(token, c.answer);
    ASSERT_EQ(reply["status"], 0) << c.answer;
    EXPECT_EQ(reply["result"]["physical"], c.letters) << c.answer;
  }
}

TEST_F(Discovery, MalformedAnswersChangeNothing) {
  std::string token = demo();
  const std::string good = R"({"1":2,"2":2,"3":2,"4":2,"5":2,"6":2,"7":2})";
  // A good answer is stored first so the test can show that every refusal leaves it untouched.
  ASSERT_EQ(answer(token, good)["status"], 0);
  std::string stored = physical(token);
  // Covers text that is not JSON, wrong shapes, wrong key sets, and non-integer values (2.0
  // included, so only JSON integers pass). It also covers values outside the 64-bit range, a valid
  // object with trailing text, and options past each question's range. Together with the accepted
  // maxima 4, 5, 8, 4, 4, 10, 14 at the end, the cases for 5, 6, 9, 11 and 15 pin the upper bound
  // of questions 1, 2, 3, 6 and 7.
  const char* bad[] = {
      "",
      "x",
      "null",
      "[]",
      "[1,2,3,4,5,6,7]",
      "{}",
      R"({"1":2,"2":2,"3":2,"4":2,"5":2,"6":2})",              // one missing
      R"({"1":2,"2":2,"3":2,"4":2,"5":2,"6":2,"7":2,"8":1})",  // one too many
      R"({"0":2,"2":2,"3":2,"4":2,"5":2,"6":2,"7":2})",        // a wrong key
      R"({"1":"2","2":2,"3":2,"4":2,"5":2,"6":2,"7":2})",      // numeric text
      R"({"1":2.7,"2":2,"3":2,"4":2,"5":2,"6":2,"7":2})",
      R"({"1":2.0,"2":2,"3":2,"4":2,"5":2,"6":2,"7":2})",
      R"({"1":null,"2":2,"3":2,"4":2,"5":2,"6":2,"7":2})",
      R"({"1":true,"2":2,"3":2,"4":2,"5":2,"6":2,"7":2})",
      R"({"1":-1,"2":2,"3":2,"4":2,"5":2,"6":2,"7":2})",
      R"({"1":5,"2":2,"3":2,"4":2,"5":2,"6":2,"7":2})",  // question 1 has four options
      R"({"1":2,"2":6,"3":2,"4":2,"5":2,"6":2,"7":2})",
      R"({"1":2,"2":2,"3":9,"4":2,"5":2,"6":2,"7":2})",
      R"({"1":2,"2":2,"3":2,"4":2,"5":2,"6":11,"7":2})",
      R"({"1":2,"2":2,"3":2,"4":2,"5":2,"6":2,"7":15})",
      R"({"1":18446744073709551615,"2":2,"3":2,"4":2,"5":2,"6":2,"7":2})",
      R"({"1":-9223372036854775808,"2":2,"3":2,"4":2,"5":2,"6":2,"7":2})",
      R"({"1":[2],"2":2,"3":2,"4":2,"5":2,"6":2,"7":2})",
      R"({"1":2,"2":2,"3":2,"4":2,"5":2,"6":2,"7":2} trailing)",
  };
  // Every malformed answer gets the same status and the same message, whatever the fault.
  for (const char* text : bad) {
    auto reply = answer(token, text);
    EXPECT_EQ(reply["status"], 480101) << text;
    EXPECT_EQ(reply["msg"], "测评答案格式错误") << text;
  }
  // Without the field at all.
  EXPECT_EQ(api("POST", "/rest/3.0/solutions/questionnaire/1000/", {{"token", token}})["status"], 480101);
  // After all refusals, the letters and the stored answer are still those of the good answer.
  EXPECT_EQ(physical(token), stored);
  auto kept = api("GET", "/rest/3.0/solutions/questionnaire/1000/", {{"token", token}});
  EXPECT_EQ(kept["result"]["surverContent"], nlohmann::json::parse(good));
  // The largest option of every question is accepted.
  EXPECT_EQ(answer(token, R"({"1":4,"2":5,"3":8,"4":4,"5":4,"6":10,"7":14})")["status"], 0);
}

// The token "nope" is refused with 440101 on each route. type and pn are valid, so the only thing
// wrong with the notice call is the token.
TEST_F(Discovery, RoutesNeedAToken) {
  for (const char* path : {"/rest/3.0/found/", "/rest/3.0/user/info/index/", "/rest/3.0/solutions/questionnaire/1000/",
                           "/rest/3.0/notice/"}) {
    EXPECT_EQ(api("GET", path, {{"token", "nope"}, {"type", "12"}, {"pn", "0"}})["status"], 440101) << path;
  }
}

// Walks pages 0 to 3 of health-assistant notices: 25 in all, then an empty page. The times must
// descend across page boundaries too, and the links must include all three kinds: absolute,
// relative and empty.
TEST_F(Discovery, HealthAssistantNoticesPageByTenNewestFirst) {
  std::string token = demo();
  std::vector<std::string> times;
  std::set<std::string> linkKinds;
  std::vector<std::size_t> sizes;
  for (int pn = 0; pn <= 3; ++pn) {
    auto reply = notices(token, "12", std::to_string(pn));
    ASSERT_EQ(reply["status"], 0) << reply;
    sizes.push_back(reply["result"].size());
    for (const auto& n : reply["result"]) {
      std::string t = n["t"];
      EXPECT_EQ(t.size(), 12u);
      // In the list, coin is text; in the discovery reply it is a number.
      EXPECT_TRUE(n["coin"].is_string()) << n;
      times.push_back(t);
      std::string u = n["u"];
      if (u.empty()) {
        linkKinds.insert("empty");
        continue;
      }
      linkKinds.insert(u.rfind("http", 0) == 0 ? "absolute" : "relative");
      std::string title = pageTitle(u);
      // A real title is non-empty and does not start with '<', which rules out pageTitle's failure
      // markers.
      EXPECT_TRUE(!title.empty() && title[0] != '<') << u << ": " << title;
    }
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 10, 5, 0}));
  // Sorting the reversed range checks that the forward order never increases; equal times are
  // allowed.
  EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));
  EXPECT_EQ(linkKinds, (std::set<std::string>{"absolute", "relative", "empty"}));
}

TEST_F(Discovery, OtherNoticeTypesAndWhoSeesThem) {
  std::string token = demo();
  std::string friendToken = tokenFor(std::string(seed::kFriendPhone));
  struct Case {
    const char* type;
    std::size_t demoCount;
    std::size_t friendCount;
  };
  // Coin notices are the demo user's own; activity and system notices go to everyone.
  const Case cases[] = {{"11", 10, 0}, {"13", 4, 4}, {"14", 3, 3}};
  for (const Case& c : cases) {
    auto mine = notices(token, c.type, "0");
    ASSERT_EQ(mine["status"], 0) << c.type;
    EXPECT_EQ(mine["result"].size(), c.demoCount) << c.type;
    EXPECT_EQ(notices(friendToken, c.type, "0")["result"].size(), c.friendCount) << c.type;
  }
  auto coins = notices(token, "11", "1");
  ASSERT_EQ(coins["result"].size(), 2u);
  // The first notice on coin page 1 carries a coin amount other than the text "0".
  EXPECT_NE(coins["result"][0]["coin"], "0");
}

TEST_F(Discovery, NoticeListRefusesUnknownTypesAndPages) {
  std::string token = demo();
  struct Case {
    const char* type;
    const char* pn;
    int status;
  };
  // Types must be exact digit strings from 11 to 14: "012" and "12 " are refused, so there is no
  // trimming and no leading zero. pn must be a non-negative integer with nothing around it.
  const Case cases[] = {
      {"", "0", 480201},    {"10", "0", 480201}, {"15", "0", 480201},   {"1", "0", 480201},
      {"12 ", "0", 480201}, {"x", "0", 480201},  {"012", "0", 480201},  {"12", "", 480202},
      {"12", "-1", 480202}, {"12", "a", 480202}, {"12", "1.5", 480202}, {"12", " 1", 480202},
  };
  for (const Case& c : cases) {
    auto reply = notices(token, c.type, c.pn);
    EXPECT_EQ(reply["status"], c.status) << "type '" << c.type << "' pn '" << c.pn << "'";
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  // A page far past the end is a number, so it is an empty page.
  auto far = notices(token, "12", "99999999999999999999");
  EXPECT_EQ(far["status"], 0);
  EXPECT_TRUE(far["result"].empty());
}

TEST_F(Discovery, PagesAreTitledAndEscaped) {
  // Inserts entry 900 straight into group 1 with markup in both its name and its description, to
  // see how the service page escapes stored text.
  server_->store().transact([](Db& db) {
    db.query("INSERT INTO discovery_entries (id, group_id, position, name, description) VALUES (900, 1, 9, ?, ?)",
             "<b>体检&报告</b>", "<script>x</script>")
        .run();
  });
  // title and desc in the query do not set the page title: it comes from the stored name,
  // HTML-escaped.
  auto res = client()->Get("/rest/3.0/page/discovery/service/900/?title=x&desc=y");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("<title>&lt;b&gt;体检&amp;报告&lt;/b&gt;</title>"), std::string::npos) << res->body;
  // The description is escaped as well, so no raw script tag reaches the body.
  EXPECT_EQ(res->body.find("<script>"), std::string::npos);
  // A service is not a questionnaire, and unknown ids are missing pages.
  for (const char* target : {"/rest/3.0/page/discovery/questionnaire/900/", "/rest/3.0/page/discovery/service/1000/",
                             "/rest/3.0/page/discovery/service/5/", "/rest/3.0/page/discovery/service/abc/"}) {
    auto missing = client()->Get(target);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404) << target;
  }
}

// tizhi is read raw or with a percent-encoded comma, and after a leading '&'. Only "B,E" selects
// the suffixed title here. Empty, single letters, a bad escape and a 4000-character value fall
// back to the general document. shuiguo and rou keep their title whatever tizhi is.
TEST_F(Discovery, PartnerReadsTizhiInEveryForm) {
  struct Case {
    std::string target;
    std::string title;
  };
  const Case cases[] = {
      {"/open/scene/recipe?tizhi=B,E", "应季食单·气虚痰湿"},
      {"/open/scene/recipe?&tizhi=B%2CE", "应季食单·气虚痰湿"},
      {"/open/scene/recipe?tizhi=", "应季食单"},
      {"/open/scene/recipe?&tizhi=", "应季食单"},
      {"/open/scene/recipe?", "应季食单"},
      {"/open/scene/recipe", "应季食单"},
      {"/open/scene/recipe?tizhi=A", "应季食单"},
      {"/open/scene/recipe?tizhi=B", "应季食单"},
      {"/open/scene/recipe?tizhi=%zz", "应季食单"},
      {"/open/scene/recipe?tizhi=" + std::string(4000, 'E'), "应季食单"},
      {"/open/scene/soup?tizhi=B,E", "汤粥补水·气虚痰湿"},
      {"/open/scene/soup?tizhi=", "汤粥补水"},
      {"/open/scene/shuiguo?tizhi=B,E", "水果超人"},
      {"/open/scene/rou", "无肉不欢"},
  };
  for (const Case& c : cases) {
    auto doc = partnerDoc(c.target);  // unsigned, no token
    ASSERT_TRUE(doc.is_object()) << c.target.substr(0, 60);
    EXPECT_EQ(doc["sceneTitle"], c.title) << c.target.substr(0, 60);
  }
}

TEST_F(Discovery, PartnerContentTypes) {
  struct Case {
    const char* target;
    const char* type;
  };
  const Case cases[] = {{"/open/scene/recipe", "application/json"},
                        {"/open/scene/soup", "application/json"},
                        {"/open/scene/shuiguo", "text/html"},
                        {"/open/scene/rou", "application/json"}};
  for (const Case& c : cases) {
    auto res = partner(c.target);
    ASSERT_TRUE(res);
    // A prefix match lets a charset follow the type. shuiguo answers text/html even though
    // partnerDoc parses its body as JSON elsewhere.
    EXPECT_EQ(res->get_header_value("Content-Type").rfind(c.type, 0), 0u) << c.target;
  }
}

TEST_F(Discovery, PartnerDocumentsHaveTheirForms) {
  struct Case {
    const char* target;
    bool dishForm;
  };
  // dishForm marks scenes whose items are dishes holding foodItems. In the other scenes, each
  // item's itemContent is a food itself.
  const Case cases[] = {{"/open/scene/recipe", true},   {"/open/scene/recipe?tizhi=B,E", true},
                        {"/open/scene/soup", true},     {"/open/scene/soup?tizhi=B,E", true},
                        {"/open/scene/shuiguo", false}, {"/open/scene/rou", false}};
  // Counted over all six documents: exactly one list has no title, and foods both with and without
  // "xing" must appear.
  int untitledLists = 0, withXing = 0, withoutXing = 0;
  std::set<std::string> pictures;
  auto checkFood = [&](const nlohmann::json& f) {
    for (const char* key : {"foodTags", "choose", "desc", "nutrient", "avoid"}) EXPECT_TRUE(f.contains(key)) << key;
    for (const auto& tag : f["foodTags"]) {
      for (const char* key : {"tagName", "tagTitle", "desc"}) EXPECT_TRUE(tag[key].is_string()) << tag;
    }
    (f.contains("xing") ? withXing : withoutXing)++;
  };
  for (const Case& c : cases) {
    auto doc = partnerDoc(c.target);
    ASSERT_TRUE(doc.is_object()) << c.target;
    pictures.insert(doc["sceneImageUrl"]);
    const auto& lists = doc["lists"];
    // Each document has two or three lists, each list four to six items.
    EXPECT_TRUE(lists.size() == 2 || lists.size() == 3) << c.target;
    for (const auto& list : lists) {
      if (!list.contains("listTitle")) ++untitledLists;
      EXPECT_GE(list["items"].size(), 4u);
      EXPECT_LE(list["items"].size(), 6u);
      for (const auto& item : list["items"]) {
        pictures.insert(item["imageUrl"]);
        EXPECT_TRUE(item["itemTitle"].is_string());
        for (const auto& tag : item["itemTags"]) EXPECT_TRUE(tag["tagTitle"].is_string());
        const auto& content = item["itemContent"];
        if (!c.dishForm) {
          checkFood(content);
          continue;
        }
        EXPECT_TRUE(content["introduction"].is_string());
        EXPECT_FALSE(content["steps"].empty());
        for (const auto& note : content["foodDescs"])
          EXPECT_TRUE(note["title"].is_string() && note["content"].is_string());
        ASSERT_FALSE(content["foodItems"].empty());
        for (const auto& f : content["foodItems"]) {
          EXPECT_TRUE(f["foodName"].is_string());
          pictures.insert(f["imageUrl"]);
          checkFood(f);
        }
      }
    }
  }
  EXPECT_EQ(untitledLists, 1);
  EXPECT_GT(withXing, 0);
  EXPECT_GT(withoutXing, 0);
  // Every picture is an absolute address this host serves.
  for (const std::string& url : pictures) {
    ASSERT_EQ(url.rfind(origin() + "/u/partner/", 0), 0u) << url;
    auto res = client()->Get(url.substr(origin().size()).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << url;
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/png") << url;
  }
}

// One place of each way the data becomes a document: a dish's foods and notes, a food's tags in
// both forms, a "xing" left out, the season put into a list title, the pictures' addresses.
TEST_F(Discovery, PartnerDocumentsSayWhatTheirDataSays) {
  using nlohmann::json;
  struct Case {
    std::string target;
    std::string pointer;
    json expected;  // null: not there
  };
  // JSON pointer to the first item of the first list, reused as a prefix below.
  const std::string dish1 = "/lists/0/items/0";
  const Case cases[] = {
      {"/open/scene/recipe", "/sceneImageUrl", origin() + "/u/partner/scene/recipe.png"},
      {"/open/scene/recipe", "/lists/0/listTitle", "春季推荐"},
      {"/open/scene/recipe", dish1 + "/itemTitle", "山药炒木耳"},
      {"/open/scene/recipe", dish1 + "/imageUrl", origin() + "/u/partner/dish/1.png"},
      {"/open/scene/recipe", dish1 + "/itemTags", json::parse(R"([{"tagTitle":"健脾"},{"tagTitle":"低脂"}])")},
      {"/open/scene/recipe", dish1 + "/itemContent/introduction", "山药健脾，木耳清肠，一道清爽的家常小炒。"},
      {"/open/scene/recipe", dish1 + "/itemContent/foodItems/1",
       {{"imageUrl", origin() + "/u/partner/food/2.png"},
        {"foodName", "木耳"},
        {"foodTags", json::parse(R"([{"tagName":"宜","tagTitle":"血瘀质","desc":"活血通络"}])")},
        {"choose", "朵大肉厚、泡发后有弹性的为佳"},
        {"desc", "黑木耳口感爽脆，适合凉拌与快炒"},
        {"nutrient", "富含铁、膳食纤维和木耳多糖"},
        {"avoid", "泡发时间不宜过长"}}},
      {"/open/scene/recipe", dish1 + "/itemContent/foodItems/0/xing", "性平，味甘"},
      {"/open/scene/recipe", dish1 + "/itemContent/foodDescs/1",
       {{"title", "搭配建议"}, {"content", "配一碗小米粥，早餐更养胃"}}},
      {"/open/scene/recipe", "/lists/2/listTitle", nullptr},
      {"/open/scene/recipe?tizhi=B,E", "/lists/1/listTitle", "祛湿化痰"},
      {"/open/scene/recipe?tizhi=B,E", "/lists/1/items/1/itemTitle", "陈皮冬瓜"},
      {"/open/scene/soup", "/lists/1/items/2/itemContent/steps/2", "放入肉丝和皮蛋丁煮五分钟"},
      {"/open/scene/rou", "/lists/0/items/0/itemTags",
       json::parse(R"([{"tagTitle":"宜气虚质"},{"tagTitle":"宜阳虚质"}])")},
      {"/open/scene/rou", "/lists/0/items/0/itemContent/foodTags/1",
       {{"tagName", "宜"}, {"tagTitle", "阳虚质"}, {"desc", "强筋健骨"}}},
      {"/open/scene/rou", "/lists/1/items/0/imageUrl", origin() + "/u/partner/food/8.png"},
      {"/open/scene/shuiguo", "/lists/1/items/1/itemContent",
       {{"foodTags", json::parse(R"([{"tagName":"宜","tagTitle":"痰湿质","desc":"化痰止咳"}])")},
        {"choose", "上尖下宽、掂着沉手的为佳"},
        {"desc", "柚子皮可以煮水或做糖"},
        {"nutrient", "维生素C和柚皮苷"},
        {"avoid", "服药期间先问医生"}}},
  };
  for (const Case& c : cases) {
    auto doc = partnerDoc(c.target);
    ASSERT_TRUE(doc.is_object()) << c.target;
    // A null expected value means the key must be absent, checked with contains. Otherwise
    // value(at, json()) yields null for a missing path instead of throwing, so a missing key fails
    // as an inequality.
    json::json_pointer at(c.pointer);
    if (c.expected.is_null()) {
      EXPECT_FALSE(doc.contains(at)) << c.target << " " << c.pointer;
    } else {
      EXPECT_EQ(doc.value(at, json()), c.expected) << c.target << " " << c.pointer;
    }
  }
}

// The server reads its built-in data with this check at start; each fault is named, none is
// served as half a document.
TEST(PartnerData, FaultsAreNamed) {
  using nlohmann::json;
  // The built-in data is parsed once. Each case works on its own copy, damages one thing and
  // expects checkData to name it.
  const json shipped = json::parse(partner::builtInData());
  // Returns a reference, so the damage edits the copy in place. A wrong id throws logic_error from
  // inside damage, which runs outside the try below, so it ends the test instead of passing as a
  // named fault.
  auto foodAt = [](json& d, int id) -> json& {
    for (json& f : d["foods"]) {
      if (f["id"] == id) return f;
    }
    throw std::logic_error("no food " + std::to_string(id));
  };
  struct Case {
    const char* name;
    std::function<void(json&)> damage;
    const char* named;  // "" for no fault
  };
  // Messages are matched as substrings of the thrown text, and "" means no throw. The empty-name
  // case shows that an empty string counts as "not a text".
  const Case cases[] = {
      {"untouched", [](json&) {}, ""},
      {"a dish's food gone", [&](json& d) { d["foods"].erase(1); }, "dish 1: no food 2"},
      {"a food twice", [&](json& d) { d["foods"].push_back(foodAt(d, 3)); }, "food 3: listed twice"},
      {"a misspelt key", [&](json& d) { foodAt(d, 4)["xnig"] = "性凉"; }, "food 4: unknown key \"xnig\""},
      {"a text missing", [&](json& d) { foodAt(d, 5).erase("avoid"); }, "food 5: no \"avoid\""},
      {"an empty text", [&](json& d) { foodAt(d, 6)["name"] = ""; }, "food 6: \"name\" is not a text"},
      {"a number for a text", [&](json& d) { d["dishes"][0]["introduction"] = 5; }, "dish 1: \"introduction\" is not"},
      {"a tag short of a part", [&](json& d) { foodAt(d, 7)["tags"][0].erase(2); }, "food 7 tags: not 3 texts"},
      {"a dish without steps", [&](json& d) { d["dishes"][1]["steps"] = json::array(); }, "dish 2: \"steps\" is empty"},
      {"a food in a dish scene", [&](json& d) { d["scenes"]["soup"]["documents"][""]["lists"][0]["items"][1] = 41; },
       "scene soup document \"\": no dish 41"},
      {"a list naming no food", [&](json& d) { d["scenes"]["rou"]["documents"][""]["lists"][0]["items"][0] = 2000; },
       "scene rou document \"\": no food 2000"},
      {"no general document", [&](json& d) { d["scenes"]["recipe"]["documents"].erase(""); },
       "scene recipe: no general document"},
      {"an unknown form", [&](json& d) { d["scenes"]["shuiguo"]["form"] = "fruit"; }, "scene shuiguo: form \"fruit\""},
      {"a served scene gone", [&](json& d) { d["scenes"].erase("rou"); }, "scenes: no scene \"rou\""},
      {"a scene nobody serves", [&](json& d) { d["scenes"]["tang"] = d["scenes"]["soup"]; }, "scene tang: not served"},
  };
  for (const Case& c : cases) {
    json data = shipped;
    c.damage(data);
    std::string fault;
    // Only runtime_error is caught; any other exception from checkData leaves the test.
    try {
      partner::checkData(data.dump());
    } catch (const std::runtime_error& e) {
      fault = e.what();
    }
    if (std::string_view(c.named).empty()) {
      EXPECT_EQ(fault, "") << c.name;
    } else {
      EXPECT_NE(fault.find(c.named), std::string::npos) << c.name << ": " << fault;
    }
  }
  // Text that is not JSON at all, cut short as a damaged file would be.
  std::string_view cut = partner::builtInData().substr(0, 5000);
  EXPECT_THROW(partner::checkData(cut), std::runtime_error);
  EXPECT_THROW(partner::checkData(""), std::runtime_error);
}

TEST_F(Discovery, HostileParametersGetEnvelopes) {
  std::string token = demo();
  std::string binary;
  // All 256 byte values, NUL included, in one string.
  for (int c = 0; c < 256; ++c) binary.push_back(static_cast<char>(c));
  // Besides the byte string: invalid UTF-8, 3000 nines (past any integer), a lone '%', and
  // JSON-looking text.
  const std::string values[] = {binary, std::string("\xff\xfe\xc3\x28", 4), std::string(3000, '9'), "%", "[]", "{}"};
  // Every route must still answer with an envelope. Discovery ignores the extra parameter, the
  // answer and the type are refused, and the page number is either refused or a number too large
  // for any page, giving an empty page.
  for (const std::string& v : values) {
    std::string label = v.substr(0, 8);
    EXPECT_EQ(api("GET", "/rest/3.0/found/", {{"token", token}, {"x", v}})["status"], 0) << label;
    EXPECT_EQ(answer(token, v)["status"], 480101) << label;
    EXPECT_EQ(notices(token, v, "0")["status"], 480201) << label;
    auto page = notices(token, "12", v);
    EXPECT_TRUE(page["status"] == 480202 || (page["status"] == 0 && page["result"].empty())) << label;
    // The value is percent-encoded so every byte reaches tizhi; none matches a constitution, so
    // soup falls back to its general title.
    auto doc = partnerDoc("/open/scene/soup?tizhi=" + percentEncode(v));
    EXPECT_EQ(doc["sceneTitle"], "汤粥补水") << label;
  }
  // No value above was taken as an answer.
  EXPECT_EQ(physical(token), "");
}

// Restarting seeds the same store again. The checks show that seeding fills a blank link, adds no
// notices or entries, and keeps both users' answers.
TEST_F(Discovery, SeedingAgainKeepsAnswersAndAddsNoNotices) {
  std::string token = demo();
  ASSERT_EQ(answer(token, R"({"1":3,"2":0,"3":0,"4":0,"5":0,"6":0,"7":0})")["status"], 0);
  std::int64_t count = scalar("SELECT COUNT(*) FROM notices");
  std::int64_t entries = scalar("SELECT COUNT(*) FROM discovery_entries");
  // A world seeded when the service not open yet had no page gets its link.
  server_->store().transact([](Db& db) { db.query("UPDATE discovery_entries SET url = '' WHERE id = 209").run(); });
  // Restarts over the store just changed; the counts taken above must survive it.
  startServer(true);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM discovery_entries WHERE url = ''"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM notices"), count);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM discovery_entries"), entries);
  // "D" is the answer given at the start of this test, and the friend keeps the seeded "B,E".
  EXPECT_EQ(physical(tokenFor(std::string(seed::kDemoPhone))), "D");
  EXPECT_EQ(physical(tokenFor(std::string(seed::kFriendPhone))), "B,E");
}

}  // namespace
}  // namespace bexo::server::testing
