/*
 * Tests the four profile editor pages (sex, birthday, height and weight), each pushed in mode 1
 * onto a navigation controller with a block that records every string it hands back. The fixture
 * saves an account, answers the user-info PUT with status 0 and gives every test the same three
 * steps: `open` pushes a page, `change` makes one edit and `leave` pops it. The tests check that
 * an editor sends a PUT only after an edit and that the edited value reaches both the block and
 * the user defaults when the reply has status 0. When the server refuses, the reply is lost or the
 * disk cannot be written, they check that the error is shown and the value the server holds goes
 * back to the row. The write-fault suite routes requests through a proxy that spoils the first
 * PUT, and checks that any second save reuses the first request's id.
 */
#include "../../App/LoginScreenTestSupport.h"
#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Mine/QVAgeController.h"
#include "Mine/QVHeightController.h"
#include "Mine/QVSexController.h"
#include "Mine/QVWeightController.h"
#include "foundation/FileUtil.h"
#include "foundation/UserDefaults.h"
#include "ui/DatePicker.h"
#include "ui/Label.h"
#include "ViewLookup.h"
#include "WriteFaults.h"

namespace {

using fnd::Json;
using Fault = FixtureServer::Fault;
// The endpoint used for the PUT stub, the GET read-back stub and every request count.
const char* kInfo = "/rest/3.0/user/info/";

// The four pages as the profile editor pushes them: mode 1, a block that records what it hears.
class ProfileEditorsTest : public LoginScreenTest {
 protected:
  void SetUp() override {
    LoginScreenTest::SetUp();
    // The account's values (sex 1, birthday 19900315, height 168, weight 61) are the "stored
    // before" values in the editor table.
    QVAccount::accountWithDict({{"token", "tokE"},
                                {"user_id", 7},
                                {"sex", "1"},
                                {"birthday", "19900315"},
                                {"height", "168"},
                                {"weight", "61"}})
        ->save();
    server.on("PUT", kInfo, Json{{"status", 0}, {"msg", "ok"}, {"result", nullptr}});
    // A plain root controller sits under each editor, so popping an editor always leaves a page
    // behind.
    nav = std::make_shared<QVNavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(nav);
    headless->settle();
  }

  enum class Editor { Sex, Birthday, Height, Weight };
  // Each editor: the field it sends, a new value, the default it keeps, what its block is handed
  // and the value stored before; what it says when the phone cannot keep the value.
  struct EditorCase {
    std::string name;
    Editor editor;
    // For sex, `sent` is the code "0" while `handed` and `storedText` are the labels the row
    // shows; for the other editors the handed text equals the code sent.
    std::string field, sent, defaultKey, handed, storedText, notKept;
  };
  static const std::vector<EditorCase>& editorCases() {
    // A function-local static, so the table is built once and shared by three tests.
    static const std::vector<EditorCase> cases = {
        {"sex", Editor::Sex, "sex", "0", "sex", "女", "男", "性别未能保存到手机，请检查存储空间"},
        {"birthday", Editor::Birthday, "birthday", "19900316", "age", "19900316", "19900315",
         "生日未能保存到手机，请检查存储空间"},
        {"height", Editor::Height, "height", "171", "height", "171", "168", "身高未能保存到手机，请检查存储空间"},
        {"weight", Editor::Weight, "weight", "64", "weight", "64", "61", "体重未能保存到手机，请检查存储空间"},
    };
    return cases;
  }
  void open(Editor editor) {
    // Captures the fixture, so `heard` keeps every handed string in order: on failure the tests
    // expect the new value and then the stored one.
    auto block = [this](const std::string& text) { heard.push_back(text); };
    switch (editor) {
      case Editor::Sex: {
        auto page = std::make_shared<QVSexController>();
        page->setFrom(1);
        page->returnString(block);
        opened = page;
        break;
      }
      case Editor::Birthday: {
        auto page = std::make_shared<QVAgeController>();
        page->setAgeFrom(1);
        // Starts the picker on the account's birthday, so moving the day by one row gives
        // 19900316.
        page->setMyAgeString("19900315");
        page->returnAgeSting(block);
        opened = page;
        break;
      }
      case Editor::Height: {
        auto page = std::make_shared<QVHeightController>();
        page->setHeightFrom(1);
        page->returnHeightString(block);
        opened = page;
        break;
      }
      case Editor::Weight: {
        auto page = std::make_shared<QVWeightController>();
        page->setWeightFrom(1);
        page->returnWeightString(block);
        opened = page;
        break;
      }
    }
    // Pushed without animation and then settled, so the page's views exist before `change` looks
    // them up.
    nav->pushViewController(opened, false);
    headless->settle();
  }
  // The end of a drag that moved a ruler by `ticks`.
  static void move(QVRuler& ruler, double ticks) {
    auto& s = *ruler.rulerScrollView;
    // Ten points of offset make one tick: weight 61 moved by +3 becomes 64, and height 168 moved
    // by -3 becomes 171 because that ruler runs upright.
    s.setContentOffset({s.contentOffset().x + 10 * ticks, 0});
    // Ending the drag without deceleration lets the ruler take its value at once.
    ruler.scrollViewDidEndDragging(&s, false);
  }
  // What a user does on each editor before leaving it.
  void change(Editor editor) {
    switch (editor) {
      case Editor::Sex:
        ASSERT_TRUE(headless->tapIdentifier("femaleBtn"));
        break;
      case Editor::Birthday: {
        ui::PickerView& wheels = viewNamed<ui::DatePicker>(*opened, "datePicker")->wheels();
        // Component 2 holds the day; the row after the selected one turns 15 into 16.
        const int row = wheels.selectedRowInComponent(2) + 1;
        ASSERT_TRUE(headless->tap(wheels.convertToScreen(wheels.rowRect(row, 2).center())));
        break;
      }
      case Editor::Height:
        move(*viewNamed<QVRuler>(*opened, "ruler"), -3);  // upright: up is taller
        break;
      case Editor::Weight:
        move(*viewNamed<QVRuler>(*opened, "ruler"), +3);
        break;
    }
    // Gives the page a second to take the change before it is left.
    runFor(1);
  }
  void leave() {
    // The tests expect the PUT only after this pop.
    nav->popViewController(false);
    headless->settle();
  }
  static std::string stored(const std::string& key) {
    // Absent keys read as "(none)", so absence compares like any stored string.
    return fnd::UserDefaults::standard().stringForKey(key).value_or("(none)");
  }

  std::shared_ptr<QVNavigationController> nav;
  std::shared_ptr<ui::ViewController> opened;
  std::vector<std::string> heard;
};

TEST_F(ProfileEditorsTest, HeightAndWeightOpenOnTheStoredValueAndOpeningStoresNothing) {
  struct Case {
    std::string name;
    Editor editor;
    std::string key, value;  // user default; "(none)": absent
    std::string accountValue;
    std::string shown;
  };
  // The default wins over the account; with neither, height falls back to 160cm, and an account
  // weight of 900 shows 50kg.
  const std::vector<Case> cases = {
      {"height from the defaults", Editor::Height, "height", "175", "168", "175cm"},
      {"height from the account", Editor::Height, "height", "(none)", "168", "168cm"},
      {"no height anywhere", Editor::Height, "height", "(none)", "-1", "160cm"},
      {"weight from the defaults", Editor::Weight, "weight", "72", "61", "72kg"},
      {"weight from the account", Editor::Weight, "weight", "(none)", "61", "61kg"},
      {"a weight off the ruler", Editor::Weight, "weight", "(none)", "900", "50kg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& defaults = fnd::UserDefaults::standard();
    // Clearing first means each case sees only its own default.
    defaults.removeObjectForKey(c.key);
    if (c.value != "(none)") defaults.setString(c.key, c.value);
    // The saved account holds just the token and the one field under test.
    QVAccount::accountWithDict({{"token", "tokE"}, {c.key, c.accountValue}})->save();
    heard.clear();
    open(c.editor);
    auto* label = dynamic_cast<ui::Label*>(headless->findIdentifier("showLabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), c.shown);
    // Opening the page must not write the default, and neither must leaving it.
    EXPECT_EQ(stored(c.key), c.value);
    leave();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(stored(c.key), c.value);
  }
  settleNetwork();
  EXPECT_EQ(server.count("PUT", kInfo), 0u) << "untouched editors send nothing";
}

TEST_F(ProfileEditorsTest, UntouchedSexAndBirthdayEditorsSendNothing) {
  // These two editors have no `showLabel` case, so only silence on the network and in the block is
  // checked.
  for (Editor editor : {Editor::Sex, Editor::Birthday}) {
    open(editor);
    leave();
  }
  settleNetwork();
  EXPECT_EQ(server.count("PUT", kInfo), 0u);
  EXPECT_TRUE(heard.empty());
}

// A changed field is handed to the block and saved; status 0 stores it, anything else shows why
// and hands the stored value back, so the row shows it again.
TEST_F(ProfileEditorsTest, ChangedFieldsAreSavedOrPutBack) {
  const std::vector<EditorCase>& editors = editorCases();
  struct Outcome {
    std::string name;
    Json reply;
    Fault fault;
    std::string shown;  // empty: saved
  };
  // A refusal with a message shows that message; a refusal without one shows the same generic text
  // as a dropped reply.
  const std::vector<Outcome> outcomes = {
      {"saved", Json{{"status", 0}, {"msg", "ok"}, {"result", nullptr}}, Fault::None, ""},
      {"refused", Json{{"status", 400002}, {"msg", "请填写正确的资料"}, {"result", nullptr}}, Fault::None,
       "请填写正确的资料"},
      {"refused without a word", Json{{"status", 400002}}, Fault::None, "服务器繁忙"},
      {"lost", Json::object(), Fault::Drop, "服务器繁忙"},
  };
  for (const auto& e : editors) {
    for (const auto& o : outcomes) {
      SCOPED_TRACE(e.name + ", " + o.name);
      // Removing the default lets "(none)" prove that a failed save wrote nothing.
      fnd::UserDefaults::standard().removeObjectForKey(e.defaultKey);
      server.on("PUT", kInfo, o.reply);
      server.setFault("PUT", kInfo, o.fault);
      heard.clear();
      // The server's counts add up across iterations, so this count is the baseline for exactly
      // one new PUT.
      const size_t sent = server.count("PUT", kInfo);
      open(e.editor);
      change(e.editor);
      leave();
      ASSERT_TRUE(server.waitForRequests("PUT", kInfo, sent + 1));
      settleNetwork();
      // The query holds only the token and the edited field, and for sex it carries the code
      // rather than the label.
      EXPECT_EQ(server.lastRequest("PUT", kInfo)->query,
                (std::map<std::string, std::string>{{"token", "tokE"}, {e.field, e.sent}}));
      EXPECT_EQ(hudText(), o.shown);
      if (o.shown.empty()) {
        EXPECT_EQ(stored(e.defaultKey), e.sent);
        EXPECT_EQ(heard, std::vector<std::string>{e.handed});
      } else {
        ASSERT_TRUE(ui::ProgressHUD::current());
        EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Error);
        EXPECT_EQ(stored(e.defaultKey), "(none)");
        EXPECT_EQ(heard, (std::vector<std::string>{e.handed, e.storedText}));
      }
      // Waits before the next case so this case's HUD is not read again.
      runFor(6);
    }
  }
}

// A value the server took (from its reply, or read back after the reply was lost) that the home
// cannot keep (a full or read-only disk) stays in the row and is said not kept.
TEST_F(ProfileEditorsTest, AValueTheHomeCannotKeepIsSaid) {
  for (const auto& e : editorCases()) {
    for (const Fault fault : {Fault::None, Fault::Drop}) {
      SCOPED_TRACE(e.name + (fault == Fault::None ? ", taken" : ", reply lost"));
      fnd::UserDefaults::standard().removeObjectForKey(e.defaultKey);
      // Flushes the removal to disk before writes start failing.
      ASSERT_TRUE(fnd::UserDefaults::standard().synchronize());
      server.setFault("PUT", kInfo, fault);
      // The read-back reply the editor can use when the PUT's reply is dropped.
      server.on("GET", kInfo, Json{{"status", 0}, {"msg", ""}, {"result", {{e.field, e.sent}}}});
      heard.clear();
      open(e.editor);
      change(e.editor);
      // Writes fail only from here, after the edit and before the pop that saves it.
      fnd::failWritesUnder(home.path());
      leave();
      settleNetwork();
      // A second settle covers the read-back request that can follow a lost reply.
      settleNetwork();
      // An empty path lets writes succeed again before the next case.
      fnd::failWritesUnder({});
      EXPECT_EQ(hudText(), e.notKept);
      ASSERT_FALSE(heard.empty());
      EXPECT_EQ(heard.back(), e.handed) << "the row shows what the server holds";
      ui::ProgressHUD::dismiss();
      runFor(6);
    }
  }
}

// Each editor's save under each way its reply goes wrong: the failure is said, the row shows what
// the server holds, and where that is the old value the user's second save is the same submission.
class ProfileEditorWriteFaultsTest : public ProfileEditorsTest, public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  void SetUp() override {
    ProfileEditorsTest::SetUp();
    // All requests go through the proxy, so its spoils apply to the editor's PUT.
    net::setServerAddress(faults.proxy.baseUrl());
  }
  WriteFaultProxy faults{server};
};

TEST_P(ProfileEditorWriteFaultsTest, EachField) {
  const WriteSpoil spoil = GetParam().spoil;
  const std::vector<EditorCase>& editors = editorCases();
  for (const auto& e : editors) {
    SCOPED_TRACE(e.name);
    fnd::UserDefaults::standard().removeObjectForKey(e.defaultKey);
    WriteLedger ledger;
    // The ledger answers every PUT with status 0; its row count tells whether a write was applied.
    ledger.serve(server, "PUT", kInfo, [](const FixtureServer::Request&, std::size_t) {
      return Json{{"status", 0}, {"msg", "ok"}, {"result", nullptr}};
    });
    const WriteLedger* held = &ledger;
    // Sex is stored as the code "1" while its `storedText` is a label; the other editors store the
    // same text they show.
    const std::string field = e.field, before = e.name == "sex" ? "1" : e.storedText, after = e.sent;
    server.on("GET", kInfo, [held, field, before, after](const FixtureServer::Request&) {
      // The read-back returns the new value only once the ledger has a row, so it reflects whether
      // the spoiled PUT arrived.
      const Json profile = {{"status", 0}, {"msg", ""}, {"result", {{field, held->rows() > 0 ? after : before}}}};
      return FixtureServer::Reply{200, "application/json", profile.dump()};
    });
    auto edit = [&] {
      heard.clear();
      open(e.editor);
      change(e.editor);
      leave();
      settleNetwork();
      // Settling twice covers the PUT and any read-back that follows it.
      settleNetwork();
      headless->settle();
    };
    const std::size_t sentBefore = faults.idsSent("PUT", kInfo).size();
    // Only the first PUT is spoiled; `heal` later lets requests through again.
    faults.spoilFirst(spoil, "PUT", kInfo);
    edit();
    EXPECT_EQ(hudText(), "服务器繁忙");
    // A spoil that still reaches the server leaves one applied write; the others leave none.
    EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), reachesServer(spoil) ? e.handed : e.storedText) << "the row shows what the server holds";
    EXPECT_EQ(stored(e.defaultKey), reachesServer(spoil) ? e.sent : (e.name == "sex" ? "1" : e.storedText));

    runFor(6);
    faults.heal();
    // The edit is repeated only when the row went back to the old value.
    if (heard.back() != e.handed) edit();
    EXPECT_EQ(ledger.rows(), 1u);
    EXPECT_EQ(heard.back(), e.handed);
    EXPECT_EQ(stored(e.defaultKey), e.sent);
    const auto ids = faults.idsSent("PUT", kInfo);
    // Every PUT sent in this case carries the id of the first one.
    for (std::size_t i = sentBefore; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[sentBefore]);
    // Returns to the root so the next editor starts from the same stack.
    nav->popToRootViewController(false);
  }
}

// One instance runs per spoil and is named by `writeSpoilName`.
INSTANTIATE_TEST_SUITE_P(Spoils, ProfileEditorWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

}  // namespace
