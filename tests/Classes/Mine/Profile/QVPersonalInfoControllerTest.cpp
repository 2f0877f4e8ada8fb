/*
 * Drives QVPersonalInfoController through a headless UI and a fixture server. It checks what the
 * rows show, which editor each row pushes, how the nickname panel cuts, saves and reports
 * outcomes, and how a picked avatar is cropped, uploaded and rolled back. PersonalInfoTest builds
 * on ProfileTestHost: open() pushes a fresh controller and records every name its return block
 * hands back, and the row helpers read cells straight from the table data source. Each
 * table-driven case signs in, seeds the user defaults, opens the page, acts, then pops the page so
 * the next case starts on a new controller. Server faults and failing write paths are reset at the
 * end of every case that sets them.
 */
#include "Mine/Profile/QVPersonalInfoController.h"

#include "ProfileTestHost.h"

#include "Mine/Profile/QVAvatarCell.h"
#include "Mine/Profile/QVEditPersonalNickNameCell.h"
#include "Mine/Profile/QVEditPersonalOthersCell.h"
#include "Mine/QVAgeController.h"
#include "Mine/QVHeightController.h"
#include "Mine/QVSexController.h"
#include "ViewLookup.h"
#include "Mine/QVWeightController.h"
#include "foundation/FileUtil.h"
#include "foundation/Text.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/DatePicker.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/Window.h"

#include <map>
#include <vector>

namespace {

using nlohmann::json;

// Holds the controller under test and the names its return block reported, on top of the host's
// server, navigation stack, clock and headless driver.
class PersonalInfoTest : public ProfileTestHost {
 protected:
  // The host is set up first, then every profile PUT answers success by default. Cases that
  // install a refusal or fault put this answer back before they finish.
  void SetUp() override {
    ProfileTestHost::SetUp();
    server.on("PUT", QVPersonalInfoController::kInfoPath, ok());
  }
  // The page is released before the host tears down, so the fixture's reference does not outlive
  // the navigation stack it was pushed on.
  void TearDown() override {
    page.reset();
    ProfileTestHost::TearDown();
  }

  // Each call replaces `page`, so every helper acts on the controller opened last. The push is not
  // animated, and the settle lets the view load before any row is read.
  std::shared_ptr<QVPersonalInfoController> open() {
    page = std::make_shared<QVPersonalInfoController>(ui::TableViewStyle::Grouped);
    // Every name the controller reports is appended. Tests compare the whole vector, so one report
    // too many or too few fails them.
    page->returnBlock([this](const std::string& name) { names.push_back(name); });
    nav->pushViewController(page, false);
    headless->settle();
    return page;
  }
  // IndexPath::forRow takes the row first and the section second, while these helpers take the
  // section first. The cell is built anew on each call, so it reflects the controller's current
  // state.
  std::shared_ptr<QVEditPersonalOthersCell> row(int section, int r) {
    return std::dynamic_pointer_cast<QVEditPersonalOthersCell>(
        page->cellForRowAtIndexPath(page->tableView().get(), ui::IndexPath::forRow(r, section)));
  }
  // The cell is a temporary that lives until the end of the full expression, so its weak label can
  // still be locked here.
  std::string value(int section, int r) { return row(section, r)->infoLabel.lock()->text(); }
  std::string title(int section, int r) { return row(section, r)->nickNameLabel.lock()->text(); }
  // Calls the table delegate directly instead of simulating a touch, then settles so any pushed
  // editor or panel is in place before the caller looks.
  void tapRow(int section, int r) {
    page->didSelectRowAtIndexPath(page->tableView().get(), ui::IndexPath::forRow(r, section));
    headless->settle();
  }
  // Returns null when the first row of section 0 is not an avatar cell.
  std::shared_ptr<ui::ImageView> avatarIcon() {
    auto cell = std::dynamic_pointer_cast<QVAvatarCell>(
        page->cellForRowAtIndexPath(page->tableView().get(), ui::IndexPath::forRow(0, 0)));
    return cell ? cell->iconImageView.lock() : nullptr;
  }
  // The nickname panel and its parts live on the key window.
  template <class V = ui::View>
  V* panelPart(std::string_view id) const {
    // Returns null when no window is key. The pointer belongs to the view tree and is valid only
    // while the panel stays up.
    ui::Window* key = ui::Application::shared().keyWindow();
    return key ? viewNamed<V>(*key, id) : nullptr;
  }
  // The cover view is present exactly while the nickname panel is up.
  bool panelShows() const { return panelPart("nickNameCoverView") != nullptr; }
  // Row 1 of section 0 is the nickname row. An ASSERT inside this void helper ends only the
  // helper, not the calling test.
  void typeNickname(const std::string& text) {
    tapRow(0, 1);
    ASSERT_TRUE(panelShows());
    ASSERT_TRUE(headless->type(text));
  }
  void pickFirstPhoto() { pickAvatarPhoto(*page); }

  std::shared_ptr<QVPersonalInfoController> page;
  std::vector<std::string> names;
};

// Checks, for each case, the page title, the nickname row and the four rows of section 1, with
// user defaults taking precedence over the signed-in account.
TEST_F(PersonalInfoTest, RowsPreferTheDevicesDefaultsToTheAccount) {
  struct Case {
    const char* what;
    json account;
    std::map<std::string, std::string> defaults;
    const char* nickTitle;
    const char* nickValue;
    const char* sex;
    const char* age;
    const char* height;
    const char* weight;
  };
  // In the second case the account's birthday differs from the "age" default, and the row follows
  // the default. In the last case "-1" marks an unset sex and birthday. That gives placeholder
  // text, an empty age, and bare units for the absent height and weight.
  const Case cases[] = {
      {"account only",
       {{"user_name", "小明"}, {"sex", "1"}, {"birthday", "19900315"}, {"height", "170"}, {"weight", "60"}},
       {},
       "昵称", "小明", "男", "26岁", "170cm", "60kg"},
      {"defaults win",
       {{"user_name", "小明"}, {"sex", "1"}, {"birthday", "19800101"}, {"height", "170"}, {"weight", "60"}},
       {{"user_name", "阿花"}, {"sex", "0"}, {"age", "19900315"}, {"height", "165"}, {"weight", "48"}},
       "昵称", "阿花", "女", "26岁", "165cm", "48kg"},
      {"nothing known",
       {{"user_name", ""}, {"sex", "-1"}, {"birthday", "-1"}},
       {},
       "昵称", "请填写", "请填写", "", "cm", "kg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Signs in under the case's account name, so the account's nickname is what the row falls back
    // to.
    signIn(c.account.value("user_name", ""), c.account);
    auto& defaults = fnd::UserDefaults::standard();
    // Clears all five keys first so one case's defaults cannot leak into the next. Only then does
    // it write this case's defaults.
    for (const char* key : {"user_name", "sex", "age", "height", "weight"}) defaults.removeObjectForKey(key);
    for (const auto& [key, text] : c.defaults) defaults.setString(key, text);
    open();
    EXPECT_EQ(page->title(), "编辑个人信息");
    EXPECT_EQ(title(0, 1), c.nickTitle);
    EXPECT_EQ(value(0, 1), c.nickValue);
    EXPECT_EQ(title(1, 0), "性别");
    EXPECT_EQ(value(1, 0), c.sex);
    EXPECT_EQ(title(1, 1), "年龄");
    EXPECT_EQ(value(1, 1), c.age);
    EXPECT_EQ(value(1, 2), c.height);
    EXPECT_EQ(value(1, 3), c.weight);
    // Pops the page so the next iteration's open() builds a new controller that reads the new
    // account and defaults.
    nav->popViewController(false);
    headless->settle();
  }
}

// Age is the number of birthdays already reached on the current calendar date in Shanghai, taken
// from the injected clock.
TEST_F(PersonalInfoTest, AgeCountsTheBirthdaysPassedByTodayInShanghai) {
  struct Case {
    const char* birthday;
    int year, month, day, hour;  // now, in UTC
    const char* age;
  };
  // Example: a birthday one day after the current date gives one year less than a birthday on the
  // date or the day before (25 against 26). A leap-day birthday on 28 February of a non-leap year
  // is still a year short (14), and 1 March counts it (15).
  const Case cases[] = {
      // 1 June 2016 in Shanghai.
      {"19900531", 2016, 6, 1, 2, "26岁"},
      {"19900601", 2016, 6, 1, 2, "26岁"},
      {"19900602", 2016, 6, 1, 2, "25岁"},
      // 31 December 17:00 UTC is already New Year's Day in Shanghai.
      {"19900101", 2016, 12, 31, 17, "27岁"},
      {"19900101", 2016, 12, 31, 15, "26岁"},
      // A leap-day birthday comes round on 1 March in other years, on the day itself in leap years.
      {"20000229", 2015, 2, 28, 2, "14岁"},
      {"20000229", 2015, 3, 1, 2, "15岁"},
      {"20000229", 2016, 2, 28, 2, "15岁"},
      {"20000229", 2016, 2, 29, 2, "16岁"},
      // None given.
      {"-1", 2016, 6, 1, 2, ""},
      {"", 2016, 6, 1, 2, ""},
  };
  // A new phone knows the birthday from the account alone; the wizard or the editor leaves it in
  // the device's defaults too.
  for (const bool onDevice : {false, true}) {
    // With onDevice the account holds "-1", so only the "age" default can supply the birthday.
    // Without it the default is absent and the account supplies it.
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.birthday) + (onDevice ? " on the device" : " in the account") + ", " +
                   std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) + " " +
                   std::to_string(c.hour) + ":00 UTC");
      signIn("小明", {{"birthday", onDevice ? "-1" : c.birthday}});
      auto& defaults = fnd::UserDefaults::standard();
      // Removed on every case, so a default left by the previous case cannot decide this one.
      defaults.removeObjectForKey("age");
      if (onDevice) defaults.setString("age", c.birthday);
      // The clock is set in UTC. Hours 15 and 17 on the last day of the year fall on different
      // Shanghai dates, which moves the age by one.
      clock->set(*fnd::makeDate(c.year, c.month, c.day, c.hour, 0, 0, "UTC"));
      open();
      EXPECT_EQ(value(1, 1), c.age);
      nav->popViewController(false);
      headless->settle();
    }
  }
}

// Tapping the age row pushes QVAgeController, whose date picker starts on the device default when
// present, else on the account's birthday. An unset ("-1") or empty birthday gives the same fixed
// starting date in both such cases.
TEST_F(PersonalInfoTest, BirthdayEditorOpensOnTheStoredBirthday) {
  struct Case {
    const char* account;
    const char* device;  // the user default "age"; none when null
    const char* shown;
  };
  const Case cases[] = {
      {"19900615", nullptr, "1990年 6月 15日"},
      {"19900615", "19880202", "1988年 2月 2日"},
      {"-1", nullptr, "1986年 6月 6日"},
      {"", nullptr, "1986年 6月 6日"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.account) + " / " + (c.device ? c.device : "none"));
    signIn("小明", {{"birthday", c.account}});
    auto& defaults = fnd::UserDefaults::standard();
    defaults.removeObjectForKey("age");
    if (c.device) defaults.setString("age", c.device);
    open();
    tapRow(1, 1);
    // Waits for the push to finish so topViewController is the editor.
    settleScreens();
    auto age = std::dynamic_pointer_cast<QVAgeController>(nav->topViewController());
    ASSERT_TRUE(age);
    EXPECT_EQ(viewNamed<ui::DatePicker>(*age, "datePicker")->visibleText(), c.shown);
    // Popping to the root removes both the editor and the page, so the next case opens a fresh
    // page.
    nav->popToRootViewController(false);
    settleScreens();
  }
}

// Each editor is pushed in mode 1, and the value passed to its return block lands in the row that
// was tapped.
TEST_F(PersonalInfoTest, RowsPushTheirEditorsInEditorModeAndTheBlocksWriteTheTappedRow) {
  // Seeds the birthday the age editor must start from.
  fnd::UserDefaults::standard().setString("age", "19900315");
  open();
  struct Case {
    int row;
    std::function<void(const std::shared_ptr<ui::ViewController>&)> answer;
    const char* shown;
  };
  // Each answer plays the editor's part: it checks the type and mode, then calls the return block
  // the way the editor does on confirming.
  const Case cases[] = {
      {0,
       [](const auto& vc) {
         auto sex = std::dynamic_pointer_cast<QVSexController>(vc);
         ASSERT_TRUE(sex);
         EXPECT_EQ(sex->mode(), 1);
         sex->returnBlock()("女");
       },
       "女"},
      {1,
       [](const auto& vc) {
         auto age = std::dynamic_pointer_cast<QVAgeController>(vc);
         ASSERT_TRUE(age);
         EXPECT_EQ(age->mode(), 1);
         EXPECT_EQ(age->startingBirthday(), "19900315");
         age->returnBlock()("20000101");
       },
       "16岁"},
      {2,
       [](const auto& vc) {
         auto height = std::dynamic_pointer_cast<QVHeightController>(vc);
         ASSERT_TRUE(height);
         EXPECT_EQ(height->mode(), 1);
         height->returnBlock()("171");
       },
       "171cm"},
      {3,
       [](const auto& vc) {
         auto weight = std::dynamic_pointer_cast<QVWeightController>(vc);
         ASSERT_TRUE(weight);
         EXPECT_EQ(weight->mode(), 1);
         weight->returnBlock()("64");
       },
       "64kg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    tapRow(1, c.row);
    settleScreens();
    auto editor = nav->topViewController();
    ASSERT_NE(editor, page);
    c.answer(editor);
    // Sex and birthday snapshots update as soon as the block runs, before the editor is popped.
    // Height and weight are checked only through their rows.
    if (c.row == 0) {
      EXPECT_EQ(page->sexSnapshot(), "女");
    } else if (c.row == 1) {
      EXPECT_EQ(page->birthdaySnapshot(), "20000101");
    }
    // The row is read after popping back, so it shows the new value once the page is visible
    // again.
    nav->popViewController(false);
    settleScreens();
    EXPECT_EQ(value(1, c.row), c.shown);
  }
}

// An empty string from the editor clears the birthday snapshot but leaves the age row on the age
// it showed (26 from the seeded default).
TEST_F(PersonalInfoTest, AnEmptyBirthdayFromTheEditorLeavesTheAgeRowButClearsTheSnapshot) {
  fnd::UserDefaults::standard().setString("age", "19900315");
  open();
  tapRow(1, 1);
  settleScreens();
  auto age = std::dynamic_pointer_cast<QVAgeController>(nav->topViewController());
  ASSERT_TRUE(age);
  age->returnBlock()("");
  EXPECT_EQ(value(1, 1), "26岁");
  EXPECT_EQ(page->birthdaySnapshot(), "");
}

// Counts are UTF-16 code units with a limit of 16. Fifteen CJK characters are 15 units and an
// emoji adds 2, giving 17, so the emoji goes. Nine emoji are 18 units, and eight fit. A letter
// plus a combining accent ends at unit 17, so both go. A thumb with a skin tone, a two-indicator
// flag and the joined family each start inside the first 16 units but end past them, so each is
// dropped whole rather than cut.
TEST_F(PersonalInfoTest, NicknameCutKeepsSixteenUnitsAndNeverSplitsACharacter) {
  struct Case {
    std::string typed;
    std::string kept;
  };
  const std::string fifteen = "一二三四五六七八九十一二三四五";
  const std::string fourteen = "一二三四五六七八九十一二三四";
  const Case cases[] = {
      {"abcdefghijklmnopq", "abcdefghijklmnop"},
      {"abcdefghijklmnop", "abcdefghijklmnop"},
      // What would straddle the cut goes whole: an emoji's two units, a letter and its accent,
      // a skin tone, a flag.
      {fifteen + "😀", fifteen},
      {"😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀"},
      {"abcdefghijklmno" "e\u0301", "abcdefghijklmno"},
      {fourteen + "👍🏽", fourteen},
      {fourteen + "🇨🇳", fourteen},
      {"abcdefghij" "👨\u200D👩\u200D👧", "abcdefghij"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(QVEditPersonalNickNameCell::cutNickname(c.typed), c.kept);
  }
  // Pasted into the panel.
  open();
  typeNickname(fifteen + "😀x");
  EXPECT_EQ(panelPart<ui::TextField>("nickNameTextField")->text(), fifteen);
}

TEST_F(PersonalInfoTest, TypingStopsAtTheNicknameLimitAndSaysSo) {
  open();
  tapRow(0, 1);
  ASSERT_TRUE(panelShows());
  // Forty characters typed one by one.
  const std::string forty = "abcdefghij一二三四五六七八九十klmnopqrst十九八七六五四三二一";
  // Every character here is a single UTF-16 unit, so forty units go in one at a time.
  std::u16string units = fnd::utf8ToUtf16(forty);
  ASSERT_EQ(units.size(), 40u);
  for (char16_t u : units) ASSERT_TRUE(headless->type(fnd::utf16ToUtf8(std::u16string(1, u))));
  // Ten letters and six CJK characters make the 16 units kept. Each later keystroke is refused.
  EXPECT_EQ(panelPart<ui::TextField>("nickNameTextField")->text(), "abcdefghij一二三四五六");
  EXPECT_EQ(hudText(), QVEditPersonalNickNameCell::kLimitMessage);
  // Dismissed so the later check sees a message raised by the accent alone.
  ui::ProgressHUD::dismiss();
  // An accent typed on a full field stays off it rather than splitting a letter.
  headless->settle();
  // setText fills the field to exactly 16 units without going through the typing check. The accent
  // would make 17 and split the last letter, so it is refused.
  panelPart<ui::TextField>("nickNameTextField")->setText("abcdefghijklmnoe");
  ASSERT_TRUE(headless->type("\u0301"));
  EXPECT_EQ(panelPart<ui::TextField>("nickNameTextField")->text(), "abcdefghijklmnoe");
  EXPECT_EQ(hudText(), QVEditPersonalNickNameCell::kLimitMessage);
}

TEST_F(PersonalInfoTest, NicknamePanelRisesWithTheKeyboardAndClosingSavesNothing) {
  open();
  tapRow(0, 1);
  ASSERT_TRUE(panelShows());
  // The placeholder is the current nickname.
  EXPECT_EQ(panelPart<ui::TextField>("nickNameTextField")->placeholder(), "小明");
  // Lets the panel's move with the keyboard finish before its frame is read.
  runFor(0.5);
  EXPECT_DOUBLE_EQ(panelPart("bgView")->frame().origin.y, 667 - 270 - 216);
  ASSERT_TRUE(headless->type("新名字"));
  ASSERT_TRUE(headless->pressReturn());
  runFor(0.5);
  // After return hides the keyboard, the panel sits 216 points lower than while it showed.
  EXPECT_DOUBLE_EQ(panelPart("bgView")->frame().origin.y, 667 - 270);
  ASSERT_TRUE(headless->tapIdentifier("closeNickNameBtn"));
  headless->settle();
  EXPECT_FALSE(panelShows());
  // Lets any request that closing might have started finish, so a count of zero means none was
  // sent.
  settleNetwork();
  EXPECT_EQ(server.count("PUT", QVPersonalInfoController::kInfoPath), 0u);
  EXPECT_EQ(value(0, 1), "小明");
  EXPECT_FALSE(fnd::UserDefaults::standard().objectForKey("user_name"));
}

// The rows show the nickname the server holds and every outcome is said: a refusal with its
// reason; a lost reply with the network text, after which the profile is read again (the server may
// have taken the name before the reply was lost); a name the home could not keep (a full or
// read-only disk, the whole home or its Documents where the account is kept) shows, since the
// server holds it, with what the phone could not do. A name the server holds is kept in the
// account too, which every page reads.
TEST_F(PersonalInfoTest, NicknameShowsWhatTheServerHoldsAndEveryFailureIsSaid) {
  // Builds a successful profile-read reply holding the given nickname.
  const auto profileHolding = [](const std::string& name) {
    return json{{"status", 0}, {"msg", ""}, {"result", {{"user_name", name}, {"portrait", ""}}}};
  };
  struct Case {
    const char* what;
    std::function<void(FixtureServer&)> answer;
    json profile;         // what a profile read answers
    const char* failing;  // the folder of the home whose writes fail; none when null
    std::string shown;                  // the row, and the block when it changed
    std::optional<std::string> stored;  // the user default "user_name" on disk
    const char* kept;                   // the account's nickname on disk
    const char* message;
  };
  // Installs the successful PUT answer that the "taken" cases share.
  const auto taken = [](FixtureServer& s) { s.on("PUT", QVPersonalInfoController::kInfoPath, ok()); };
  const Case cases[] = {
      {"taken", taken, json(), nullptr, "新名字", "新名字", "新名字", ""},
      {"refused",
       [](FixtureServer& s) { s.on("PUT", QVPersonalInfoController::kInfoPath, refusal("昵称不能超过16个字")); },
       json(), nullptr, "小明", std::nullopt, "小明", "昵称不能超过16个字"},
      {"reply lost after the server took it",
       [](FixtureServer& s) { s.setFault("PUT", QVPersonalInfoController::kInfoPath, FixtureServer::Fault::Drop); },
       profileHolding("新名字"), nullptr, "新名字", "新名字", "新名字", "网络不给力"},
      {"failed before the server",
       [](FixtureServer& s) { s.setFault("PUT", QVPersonalInfoController::kInfoPath, FixtureServer::Fault::Status500); },
       profileHolding("小明"), nullptr, "小明", "小明", "小明", "网络不给力"},
      {"reply lost, the profile read failing too",
       [](FixtureServer& s) { s.setFault("PUT", QVPersonalInfoController::kInfoPath, FixtureServer::Fault::Drop); },
       json{{"status", 400002}, {"msg", "x"}}, nullptr, "小明", std::nullopt, "小明", "网络不给力"},
      {"taken, the home cannot keep it", taken, json(), ".", "新名字", std::nullopt, "小明",
       "昵称未能保存到手机，请检查存储空间"},
      {"taken, the account's folder cannot keep it", taken, json(), "Documents", "新名字", "新名字", "小明",
       "昵称未能保存到手机，请检查存储空间"},
  };
  // Reads defaults.json straight from the home. A missing file parses as "{}", and a missing key
  // gives nullopt, which is what a name never written looks like.
  const auto onDisk = [&]() -> std::optional<std::string> {
    auto stored = fnd::parseJson(fnd::readFile(home.path() / "defaults.json").value_or("{}"));
    if (!stored || !stored->contains("user_name")) return std::nullopt;
    return (*stored)["user_name"].get<std::string>();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears and synchronizes the stored nickname so each case starts with none on disk.
    fnd::UserDefaults::standard().removeObjectForKey("user_name");
    ASSERT_TRUE(fnd::UserDefaults::standard().synchronize());
    names.clear();
    server.clearRequests();
    c.answer(server);
    // Cases with no profile reply get a failing read, and they expect no read at all, so any read
    // would also fail the count below.
    server.on("GET", "/rest/3.0/user/info/", c.profile.is_null() ? json{{"status", 400002}, {"msg", "x"}} : c.profile);
    signIn("小明");
    // "." makes every write under the home fail. "Documents" fails only writes to the folder that
    // holds the account.
    if (c.failing) fnd::failWritesUnder(home.path() / c.failing);
    open();
    typeNickname("新名字");
    ASSERT_TRUE(headless->tapIdentifier("nickNameSaveBtn"));
    headless->settle();
    EXPECT_FALSE(panelShows());
    // Settled twice: once for the PUT, once for the profile read that a failed PUT triggers.
    settleNetwork();
    settleNetwork();
    auto put = server.lastRequest("PUT", QVPersonalInfoController::kInfoPath);
    ASSERT_TRUE(put);
    EXPECT_EQ(put->param("token"), "tokA");
    EXPECT_EQ(put->param("user_name"), "新名字");
    EXPECT_EQ(server.count("GET", "/rest/3.0/user/info/"), c.profile.is_null() ? 0u : 1u);
    EXPECT_EQ(value(0, 1), c.shown);
    // The block stays silent only when the row keeps the original name and nothing was stored. In
    // the Status500 case the re-read profile stores the original name, so the block reports it
    // once.
    EXPECT_EQ(names, c.shown == "小明" && !c.stored ? std::vector<std::string>{} : std::vector<std::string>{c.shown});
    EXPECT_EQ(hudText(), c.message);
    // Its result is ignored, since in the failing cases the write cannot succeed.
    fnd::UserDefaults::standard().synchronize();
    EXPECT_EQ(onDisk(), c.stored);
    EXPECT_EQ(QVAccount::accountFromSandBox()->user_name, c.kept);
    // Writes are unblocked and the PUT fault cleared before the next case signs in.
    fnd::failWritesUnder({});
    ui::ProgressHUD::dismiss();
    server.setFault("PUT", QVPersonalInfoController::kInfoPath, FixtureServer::Fault::None);
    nav->popViewController(false);
    headless->settle();
  }
}

// Saving with nothing typed shows a prompt, sends nothing, stores nothing, reports no name and
// keeps the panel open.
TEST_F(PersonalInfoTest, AnEmptyNicknameIsRefusedBeforeAnythingIsSent) {
  open();
  tapRow(0, 1);
  ASSERT_TRUE(headless->tapIdentifier("nickNameSaveBtn"));
  headless->settle();
  settleNetwork();
  EXPECT_EQ(hudText(), "请填写昵称");
  EXPECT_EQ(server.count("PUT", QVPersonalInfoController::kInfoPath), 0u);
  EXPECT_TRUE(panelShows()) << "the user can still type one";
  EXPECT_FALSE(fnd::UserDefaults::standard().objectForKey("user_name"));
  EXPECT_TRUE(names.empty());
}

// With no camera, the camera button presents nothing and leaves the sheet up. The library button
// presents an editable library picker, and cancel closes the sheet without a picker.
TEST_F(PersonalInfoTest, PhotoSheetButtons) {
  struct Case {
    const char* button;
    bool camera;
    std::optional<svc::Photos::Source> presented;
    bool sheetStays;
  };
  const Case cases[] = {
      {"拍照", true, svc::Photos::Source::Camera, false},
      {"拍照", false, std::nullopt, true},
      {"手机相册选择", false, svc::Photos::Source::PhotoLibrary, false},
      {"取消", true, std::nullopt, false},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " camera " << c.camera);
    // Set before the tap so the sheet is built with this case's camera availability.
    svc::Photos::setCameraAvailable(c.camera);
    tapRow(0, 0);
    ASSERT_TRUE(page->photoSheetShows());
    // The sheet's button sits 150 points above the screen's bottom edge.
    EXPECT_DOUBLE_EQ(headless->findIdentifier("takePhotoBtn")->frame().origin.y, 667 - 150);
    ASSERT_TRUE(headless->tapText(c.button));
    settleScreens();
    auto shown = picker();
    EXPECT_EQ(shown != nullptr, c.presented.has_value());
    if (shown && c.presented) {
      EXPECT_EQ(shown->sourceType(), *c.presented);
      EXPECT_TRUE(shown->allowsEditing());
      shown->dismissViewController(false);
      headless->settle();
    }
    EXPECT_EQ(page->photoSheetShows(), c.sheetStays);
    // Removes the cover every time so the next tap opens a new sheet.
    page->removePersonalInfoCoverView();
  }
}

// The picked photo is cropped to a centred square, scaled to 300 by 300 and written as the avatar
// file. The same image object is shown in the row and kept by the page.
TEST_F(PersonalInfoTest, APickedPhotoBecomesA300SquareFileTheRowAndTheSavedPortrait) {
  open();
  pickFirstPhoto();
  auto file = avatarBitmap();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->width(), 300);
  EXPECT_EQ(file->height(), 300);
  // The centred square: the green band at the photo's left edge was cut off.
  EXPECT_EQ(file->pixel(2, 150), (gfx::Pixel{0, 0, 255, 255}));
  EXPECT_EQ(avatarIcon()->image(), page->scaledAvatar());
  EXPECT_EQ(page->scaledAvatar()->pixelWidth(), 300);

  auto upload = server.lastRequest("POST", kUpload);
  ASSERT_TRUE(upload);
  // The upload is multipart form data carrying the user's token. The URL it returns is sent on as
  // the portrait, with no nickname in the same PUT.
  EXPECT_EQ(upload->header("content-type").rfind("multipart/form-data", 0), 0u);
  EXPECT_EQ(upload->formField("token"), "tokA") << "stored for the signed-in user";
  auto put = server.lastRequest("PUT", QVPersonalInfoController::kInfoPath);
  ASSERT_TRUE(put);
  EXPECT_EQ(put->param("token"), "tokA");
  EXPECT_EQ(put->param("portrait"), "/u/a1/7/m/201606/p.png");
  EXPECT_FALSE(put->hasParam("user_name"));
  EXPECT_EQ(hudText(), "");
  EXPECT_EQ(QVAccount::accountFromSandBox()->portrait, "/u/a1/7/m/201606/p.png") << "the file's picture";

  // Opened again, the row shows the file.
  nav->popViewController(false);
  open();
  auto icon = avatarIcon();
  ASSERT_TRUE(icon && icon->image());
  EXPECT_EQ(icon->image()->pixelWidth(), 300);
}

// The server keeps the old portrait when it does not take the picture: the row and the avatar
// file go back to what they held, and a sign-out's own alert is not covered by a message.
TEST_F(PersonalInfoTest, APictureTheServerDidNotTakeIsGivenBackAndSaidSo) {
  struct Case {
    const char* what;
    std::function<void(FixtureServer&)> answer;
    bool putSent;
    const char* message;
    bool signedOutAlert;
  };
  const Case cases[] = {
      {"storage refuses",
       [](FixtureServer& s) {
         s.on("POST", kUpload, json{{"message", "file is not an image"}, {"code", 400}});
       },
       false, "头像上传失败", false},
      {"storage down", [](FixtureServer& s) { s.setFault("POST", kUpload, FixtureServer::Fault::Status500); }, false,
       "头像上传失败", false},
      {"portrait refused",
       [](FixtureServer& s) { s.on("PUT", QVPersonalInfoController::kInfoPath, refusal("头像不存在")); },
       true, "头像不存在", false},
      {"storage: signed in elsewhere",
       [](FixtureServer& s) {
         // A 401 carrying status 450103 means signed in elsewhere. That raises the sign-out alert
         // in place of a message.
         s.on("POST", kUpload, [](const FixtureServer::Request&) {
           return FixtureServer::Reply{401, "application/json", json{{"message", "x"}, {"status", 450103}}.dump()};
         });
       },
       false, "", true},
      {"portrait: signed in elsewhere",
       [](FixtureServer& s) {
         s.on("PUT", QVPersonalInfoController::kInfoPath, json{{"status", 450103}, {"msg", "x"}, {"result", {}}});
       },
       true, "", true},
  };
  // Each case runs once with no avatar file and once with an older one, so rollback is checked
  // both as "stays absent" and as "gets back the old bytes".
  for (bool hadFile : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (hadFile ? ", an older avatar file" : ", no avatar file"));
      c.answer(server);
      server.clearRequests();
      std::filesystem::remove(QVAvatarFile::avatarPath());
      if (hadFile) {
        const auto png = TempBundle::png(10, 10, {255, 0, 0, 255});
        ASSERT_TRUE(fnd::writeFileAtomically(QVAvatarFile::avatarPath(), std::string(png.begin(), png.end())));
      }
      // nullopt when no file exists, so the comparison below also checks that no file appears.
      const auto before = fnd::readFile(QVAvatarFile::avatarPath());
      open();
      const auto shownBefore = avatarIcon()->image();
      pickFirstPhoto();
      // Gives the upload and any PUT time to complete.
      runFor(0.5);
      EXPECT_EQ(server.count("PUT", QVPersonalInfoController::kInfoPath), c.putSent ? 1u : 0u);
      EXPECT_EQ(hudText(), c.message);
      ui::AlertController* alert = ui::AlertController::current();
      EXPECT_EQ(alert != nullptr, c.signedOutAlert);
      EXPECT_EQ(fnd::readFile(QVAvatarFile::avatarPath()), before) << "the file the device had";
      EXPECT_EQ(avatarIcon()->image(), shownBefore) << "the row shows what it showed";
      if (alert) {
        alert->dismissViewController(false);
        headless->settle();
      }
      // Restores the default upload and PUT answers so the next case only has to install its own
      // failure.
      ui::ProgressHUD::dismiss();
      server.setFault("POST", kUpload, FixtureServer::Fault::None);
      server.on("POST", kUpload, json{{"message", "ok"}, {"url", "/u/a1/7/m/201606/p.png"}});
      server.on("PUT", QVPersonalInfoController::kInfoPath, ok());
      nav->popViewController(false);
      headless->settle();
    }
  }
}

// A picked picture the home cannot keep (a full or read-only disk) still goes to the server; the
// user is told, and the older picture does not stay to stand in for the one the server holds.
TEST_F(PersonalInfoTest, APictureTheHomeCannotKeepIsSaidAndLeavesNoOlderPicture) {
  const auto png = TempBundle::png(10, 10, {255, 0, 0, 255});
  ASSERT_TRUE(fnd::writeFileAtomically(QVAvatarFile::avatarPath(), std::string(png.begin(), png.end())));
  open();
  // Blocked only after opening, so the page loads normally and just the new picture's write fails.
  fnd::failWritesUnder(home.path());
  pickFirstPhoto();
  runFor(0.5);
  fnd::failWritesUnder({});
  EXPECT_EQ(hudText(), "头像未能保存到手机，请检查存储空间");
  auto put = server.lastRequest("PUT", QVPersonalInfoController::kInfoPath);
  ASSERT_TRUE(put);
  EXPECT_EQ(put->param("portrait"), "/u/a1/7/m/201606/p.png");
  // The older file is removed rather than left standing for the portrait the server now holds. The
  // row still shows the new 300-pixel picture held in memory.
  EXPECT_FALSE(std::filesystem::exists(QVAvatarFile::avatarPath()));
  ASSERT_TRUE(avatarIcon()->image());
  EXPECT_EQ(avatarIcon()->image()->pixelWidth(), 300) << "the picture the server now holds";
}

// With no avatar file, the row fetches the account's portrait path with "!portrait" appended,
// once, and shows the 8-pixel image it gets back.
TEST_F(PersonalInfoTest, WithoutAFileTheRowLoadsThePortraitThumbnail) {
  signIn("小明", {{"portrait", "/u/p/me.png"}});
  server.on("GET", "/u/p/me.png!portrait", [](const FixtureServer::Request&) {
    const auto png = TempBundle::png(8, 8, {255, 0, 0, 255});
    return FixtureServer::Reply{200, "image/png", std::string(png.begin(), png.end())};
  });
  open();
  // Settles the network for the image fetch, then the UI so the loaded image reaches the row.
  settleNetwork();
  headless->settle();
  EXPECT_EQ(server.count("GET", "/u/p/me.png!portrait"), 1u);
  auto icon = avatarIcon();
  ASSERT_TRUE(icon && icon->image());
  EXPECT_EQ(icon->image()->pixelWidth(), 8);
}

}  // namespace
