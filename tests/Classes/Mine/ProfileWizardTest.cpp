/*
 * Walks a new user through the profile wizard (guide, sex, birthday, height, weight) to the habit
 * picker on a headless screen, and checks what each page stores in user defaults and what the
 * health post sends. SetUp saves an account and stubs the label GET and the health POST with
 * successful replies, so every test starts with a server that answers. Each test builds its own
 * navigation stack, with startAtTheGuide or with startAt for a single page, and reads the page on
 * top through top<Page>(). turn moves a picker wheel by a real tap rather than by setting the row,
 * so the page's own selection handling runs.
 */
#include "../Main/LoginScreenTestSupport.h"
#include "QVAccount.h"
#include "QVAgeController.h"
#include "QVGuideController.h"
#include "QVHeightController.h"
#include "QVNavigationController.h"
#include "QVSelectController.h"
#include "QVSexController.h"
#include "QVWeightController.h"
#include "foundation/UserDefaults.h"
#include "ui/Label.h"
#include "ui/PickerView.h"

namespace {

using fnd::Json;
using Fault = FixtureServer::Fault;
// The wizard's last page posts the profile to kHealth; the habit picker asks kLabels for its chips
// as soon as it shows.
const char* kHealth = "/rest/3.0/user/info/health/";
const char* kLabels = "/rest/3.0/task/label/";

class ProfileWizardTest : public LoginScreenTest {
 protected:
  void SetUp() override {
    LoginScreenTest::SetUp();
    // The first test expects its token "tokW" in the health post's query.
    QVAccount::accountWithDict({{"token", "tokW"}, {"user_id", 7}, {"sex", "-1"}})->save();
    // Default replies for every test; ProfilePostOutcomes replaces the POST reply and fault case
    // by case.
    server.on("GET", kLabels, Json{{"status", 0}, {"msg", ""}, {"result", Json::array()}});
    server.on("POST", kHealth, Json{{"status", 0}, {"msg", "ok"}, {"result", Json::object()}});
  }

  // The guide at the root, its cover skipped, as a new user finds it.
  void startAtTheGuide() {
    auto guide = std::make_shared<QVGuideController>();
    nav = std::make_shared<QVNavigationController>(guide);
    window->setRootViewController(nav);
    headless->settle();
    // The guide opens on a cover; skipping it leaves the page whose "nextBtn" leads to the sex
    // page.
    ASSERT_TRUE(headless->tapIdentifier("skipClickEvent"));
  }
  // Starts the wizard at `page`, as the page before it would.
  void startAt(std::shared_ptr<ui::ViewController> page) {
    // A blank root sits under the page, so the page is pushed onto a stack just as it would be
    // from the page before it.
    nav = std::make_shared<QVNavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(nav);
    // Pages reached through the flow show white (the first test checks this), so a page started
    // directly is given the same background.
    page->view()->setBackgroundColor(ui::Color::white());
    nav->pushViewController(page, false);
    headless->settle();
  }
  template <class Page>
  std::shared_ptr<Page> top() {
    // Runs the clock first so a push started by the last tap has finished; the cast yields null
    // when another page is on top, which is why callers can ASSERT_TRUE on the result.
    runFor(0.5);
    headless->settle();
    return std::dynamic_pointer_cast<Page>(nav->topViewController());
  }
  // A tap on the row just below (+1) or above (−1) a wheel's band turns it one row, as a finger does.
  void turn(ui::PickerView& picker, int component, int by) {
    // Target row is the current one plus by. For example, the height wheel at 160cm turned +1
    // twice goes to rows for 161 and then 162.
    const int row = picker.selectedRowInComponent(component) + by;
    ui::Rect r = picker.rowRect(row, component);
    // The row centre is converted to screen coordinates (no target view), which is where headless
    // taps land.
    ui::Point p = picker.convertPointTo(r.center(), nullptr);
    ASSERT_TRUE(headless->tap(p));
    // Confirms the tap really moved the wheel and did not miss the row.
    ASSERT_EQ(picker.selectedRowInComponent(component), row);
  }
  static std::string stored(const char* key) {
    // An absent key reads as "(none)", so a value that was never stored can be compared as a plain
    // string.
    return fnd::UserDefaults::standard().stringForKey(key).value_or("(none)");
  }

  std::shared_ptr<QVNavigationController> nav;
};

TEST_F(ProfileWizardTest, GuideLeadsThroughSexBirthdayHeightAndWeightToTheHabitPicker) {
  startAtTheGuide();
  ASSERT_TRUE(headless->tapIdentifier("nextBtn"));
  ASSERT_TRUE(top<QVSexController>());
  ASSERT_TRUE(headless->tapIdentifier("maleBtn"));
  // The sex is stored as soon as the button is tapped, before the next page's checks.
  EXPECT_EQ(stored("sex"), "1");

  auto age = top<QVAgeController>();
  ASSERT_TRUE(age);
  EXPECT_EQ(age->title(), "年龄");
  EXPECT_EQ(age->view()->backgroundColor(), ui::Color::white());
  // The wheels start on 1986-06-06 when the user never touches them.
  EXPECT_EQ(age->datePicker->visibleText(), "1986年 6月 6日");
  ASSERT_TRUE(headless->tapIdentifier("ageNextBtn"));
  // Stored as yyyymmdd, the same text later sent as "birthday".
  EXPECT_EQ(stored("age"), "19860606") << "an untouched birthday";

  auto height = top<QVHeightController>();
  ASSERT_TRUE(height);
  EXPECT_EQ(height->title(), "身高");
  EXPECT_EQ(height->view()->backgroundColor(), ui::Color::white());
  EXPECT_EQ(height->showLabel->text(), "160cm");
  turn(*height->heightPicker, 0, +1);
  turn(*height->heightPicker, 0, +1);
  EXPECT_EQ(height->showLabel->text(), "162cm");
  ASSERT_TRUE(headless->tapIdentifier("heightNextBtn"));

  auto weight = top<QVWeightController>();
  ASSERT_TRUE(weight);
  EXPECT_EQ(weight->title(), "体重");
  // The height picked on the previous page, 160 + 2 rows, is handed to the weight page.
  EXPECT_EQ(weight->height, 162);
  EXPECT_EQ(weight->showLabel->text(), "50kg");
  // One row above the 50kg start gives 49.
  turn(*weight->weightPicker, 0, -1);
  EXPECT_EQ(weight->showLabel->text(), "49kg");
  ASSERT_TRUE(headless->tapIdentifier("weightNextBtn"));

  auto picker = top<QVSelectController>();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->view()->backgroundColor(), ui::Color::white());
  // Guide, sex, age, height, weight and the picker, all still on the stack.
  EXPECT_EQ(nav->viewControllers().size(), 6u);
  ASSERT_TRUE(server.waitForRequests("GET", kLabels, 1)) << "the picker asks for its chips at once";
  ASSERT_TRUE(server.waitForRequests("POST", kHealth, 1));
  // Lets the post's reply arrive, so the stored values and the HUD below reflect it.
  settleNetwork();
  // Every field goes as a string in the query: the account token, the stored sex and birthday, and
  // the two wheel values.
  EXPECT_EQ(server.lastRequest("POST", kHealth)->query,
            (std::map<std::string, std::string>{
                {"token", "tokW"}, {"sex", "1"}, {"birthday", "19860606"}, {"height", "162"}, {"weight", "49"}}));
  EXPECT_EQ(stored("height"), "162");
  EXPECT_EQ(stored("weight"), "49");
  // A successful post leaves no HUD behind.
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
}

// Year, month and day depend on each other: the wheels keep to real dates from 1916-01-01 to
// 2011-01-01, and the stored text is the date shown.
TEST_F(ProfileWizardTest, BirthdayWheelsKeepToRealDatesInRange) {
  struct Case {
    std::string name;
    std::vector<std::pair<int, int>> turns;  // (component, row) in order
    std::string shown;
    std::string stored;
  };
  // Rows count from zero: year row = year − 1916, month row = month − 1, day row = day − 1. In
  // "leap day", 1988 Feb 29 becomes 28 once the year moves to 1987; in "last year", Sep 21
  // collapses to Jan 1 once 2011 is picked.
  const std::vector<Case> cases = {
      {"picked", {{0, 1990 - 1916}, {1, 11}, {2, 30}}, "1990年 12月 31日", "19901231"},
      {"leap day to a common year",
       {{0, 1988 - 1916}, {1, 1}, {2, 28}, {0, 1987 - 1916}},
       "1987年 2月 28日",
       "19870228"},
      {"the 31st into a short month", {{1, 0}, {2, 30}, {1, 3}}, "1986年 4月 30日", "19860430"},
      {"last year holds one day", {{1, 8}, {2, 20}, {0, 2011 - 1916}}, "2011年 1月 1日", "20110101"},
      {"earliest", {{0, 0}, {1, 0}, {2, 0}}, "1916年 1月 1日", "19160101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto age = std::make_shared<QVAgeController>();
    // A fresh age page for each case, so no earlier turn carries over.
    startAt(age);
    for (auto [component, row] : c.turns) {
      // Moving the wheel in code is followed by an explicit call to the page's selection handler,
      // which is where the other wheels get fixed up.
      age->datePicker->selectRow(row, component);
      age->pickerViewDidSelectRow(*age->datePicker, row, component);
    }
    EXPECT_EQ(age->datePicker->visibleText(), c.shown);
    // Only 2011 limits the month wheel, to a single row.
    EXPECT_EQ(age->datePicker->numberOfRowsInComponent(1), c.stored == "20110101" ? 1 : 12);
    ASSERT_TRUE(headless->tapIdentifier("ageNextBtn"));
    EXPECT_EQ(stored("age"), c.stored);
  }
}

// Whatever the server says, the profile is kept; only a lost post is reported. The picker does
// not wait for it.
TEST_F(ProfileWizardTest, ProfilePostOutcomes) {
  struct Case {
    std::string name;
    Json reply;
    Fault fault;
    std::string shown;
    std::string storedWeight;
  };
  // A reply of any status keeps the weight (50 + 8 rows = 58); a dropped post or an HTTP 500 shows
  // the error text and keeps none.
  const std::vector<Case> cases = {
      {"refused", Json{{"status", 430001}, {"msg", "参数错误"}, {"result", nullptr}}, Fault::None, "", "58"},
      {"dropped", Json::object(), Fault::Drop, "上传用户信息失败", "(none)"},
      {"server error", Json::object(), Fault::Status500, "上传用户信息失败", "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that a case which stores nothing reads "(none)".
    fnd::UserDefaults::standard().removeObjectForKey("weight");
    // Posts already counted, so the wait below is for exactly this case's post.
    const size_t sent = server.count("POST", kHealth);
    server.on("POST", kHealth, c.reply);
    // Fault::None restores a normal reply after an earlier case's fault.
    server.setFault("POST", kHealth, c.fault);
    auto weight = std::make_shared<QVWeightController>();
    // Set here in place of the height page.
    weight->setHeight(171);
    startAt(weight);
    for (int i = 0; i < 8; ++i) turn(*weight->weightPicker, 0, +1);
    ASSERT_TRUE(headless->tapIdentifier("weightNextBtn"));
    // The picker is already on top before the post is answered.
    EXPECT_TRUE(top<QVSelectController>());
    ASSERT_TRUE(server.waitForRequests("POST", kHealth, sent + 1));
    settleNetwork();
    EXPECT_EQ(hudText(), c.shown);
    // Style and mask are checked only when a HUD is expected.
    if (!c.shown.empty()) {
      EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Error);
      EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
    }
    EXPECT_EQ(stored("weight"), c.storedWeight);
    EXPECT_TRUE(top<QVSelectController>()) << "the picker stays";
    // Advances the clock before the next case, so timed effects of this case have run out first.
    runFor(6);
  }
}

}  // namespace
