/*
 * Tests that drive the profile wizard on a headless screen against a fixture server. SetUp saves
 * an account with token tokW and stubs the label GET and the health POST. startAtTheGuide and
 * startAt put pages into a navigation stack, top<Page>() lets a push finish before casting the top
 * page, and drag swipes a ruler and waits for it to settle. The first test walks guide, sex,
 * birthday, height and weight to the habit picker and checks the upload. The others check the
 * height and weight rounding, the birthday picker's range, and each outcome of the upload.
 */
#include "../../App/LoginScreenTestSupport.h"
#include <cmath>

#include "App/QVGuideController.h"
#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Mine/QVAgeController.h"
#include "Mine/QVHeightController.h"
#include "Mine/QVSexController.h"
#include "Mine/QVWeightController.h"
#include "Mine/QVWizardColors.h"
#include "Task/Select/QVSelectController.h"
#include "foundation/UserDefaults.h"
#include "ui/DatePicker.h"
#include "ui/Label.h"
#include "ViewLookup.h"

namespace {

using fnd::Json;
using Fault = FixtureServer::Fault;
const char* kHealth = "/rest/3.0/user/info/health/";
const char* kLabels = "/rest/3.0/task/label/";

class ProfileWizardTest : public LoginScreenTest {
 protected:
  void SetUp() override {
    LoginScreenTest::SetUp();
    // The token tokW saved here is what the health POST must carry in the first test's query
    // check; sex "-1" is the account's value before the wizard stores its own.
    QVAccount::accountWithDict({{"token", "tokW"}, {"user_id", 7}, {"sex", "-1"}})->save();
    // An empty label list answers the picker's chip request, so the last page has a reply without
    // any chips.
    server.on("GET", kLabels, Json{{"status", 0}, {"msg", ""}, {"result", Json::array()}});
    // The default reply is a success; ProfilePostOutcomes replaces it and sets a fault for each of
    // its cases.
    server.on("POST", kHealth, Json{{"status", 0}, {"msg", "ok"}, {"result", Json::object()}});
  }

  // The guide at the root, its cover skipped, as a new user finds it.
  void startAtTheGuide() {
    auto guide = std::make_shared<QVGuideController>();
    nav = std::make_shared<QVNavigationController>(guide);
    window->setRootViewController(nav);
    headless->settle();
    // Skipping the cover leaves the guide's next button ready for the first tap of the
    // walk-through.
    ASSERT_TRUE(headless->tapIdentifier("skipClickEvent"));
  }
  // Starts the wizard at `page`, as the page before it would.
  void startAt(std::shared_ptr<ui::ViewController> page) {
    // A plain controller sits at the root, so the page under test is pushed onto a stack and is
    // not the root itself.
    nav = std::make_shared<QVNavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(nav);
    page->view()->setBackgroundColor(ui::Color::white());
    // The push is not animated, so settle() alone lays the page out.
    nav->pushViewController(page, false);
    headless->settle();
  }
  template <class Page>
  std::shared_ptr<Page> top() {
    // Half a second lets a push animation end before the top is read. The cast gives null when the
    // top is another page type, and the tests assert on that.
    runFor(0.5);
    headless->settle();
    return std::dynamic_pointer_cast<Page>(nav->topViewController());
  }
  // A slow finger drag across a ruler, `by` points from its middle; the content comes to rest
  // with a tick under the marker.
  void drag(ui::View& ruler, ui::Point by) {
    // The swipe starts at the ruler's centre in screen coordinates, so `by` is measured from the
    // marker's place.
    const ui::Point from = ruler.convertToScreen(ruler.bounds().center());
    ASSERT_TRUE(headless->swipe(from, {from.x + by.x, from.y + by.y}, 2, 40));
    // Three seconds of clock let the content decelerate and snap to a tick before it is read.
    runFor(3);
    headless->settle();
  }
  static std::string heightLabel(QVHeightController& page) { return viewNamed<ui::Label>(page, "showLabel")->text(); }
  static std::string weightLabel(QVWeightController& page) { return viewNamed<ui::Label>(page, "showLabel")->text(); }
  // "(none)" marks a key that is not set, so a test can tell a missing value from a stored one.
  static std::string stored(const char* key) {
    return fnd::UserDefaults::standard().stringForKey(key).value_or("(none)");
  }

  std::shared_ptr<QVNavigationController> nav;
};

TEST_F(ProfileWizardTest, GuideLeadsThroughSexBirthdayHeightAndWeightToTheHabitPicker) {
  startAtTheGuide();
  ASSERT_TRUE(headless->tapIdentifier("nextBtn"));
  auto sex = top<QVSexController>();
  ASSERT_TRUE(sex);
  ASSERT_TRUE(headless->tapIdentifier("maleBtn"));
  // The sex is stored as "1" on the tap itself, before any later page.
  EXPECT_EQ(stored("sex"), "1");
  EXPECT_EQ(viewNamed(*sex, "maleView")->backgroundColor(), QVWizardColors::kChosen);
  EXPECT_EQ(viewNamed(*sex, "femaleView")->backgroundColor(), ui::Color::white());

  // No next button is tapped on the sex page: the choice alone moves the wizard to the birthday.
  auto age = top<QVAgeController>();
  ASSERT_TRUE(age);
  EXPECT_EQ(age->title(), "年龄");
  EXPECT_EQ(age->view()->backgroundColor(), ui::Color::white());
  EXPECT_EQ(viewNamed<ui::DatePicker>(*age, "datePicker")->visibleText(), "1986年 6月 6日");
  ASSERT_TRUE(headless->tapIdentifier("ageNextBtn"));
  // The untouched default of 6 June 1986 is stored as yyyyMMdd, giving 19860606.
  EXPECT_EQ(stored("age"), "19860606") << "an untouched birthday";

  auto height = top<QVHeightController>();
  ASSERT_TRUE(height);
  EXPECT_EQ(height->title(), "身高");
  EXPECT_EQ(height->view()->backgroundColor(), ui::Color::white());
  EXPECT_EQ(heightLabel(*height), "160cm");
  // The ruler stands upright: a finger moving down brings the higher values to the marker.
  drag(*viewNamed<QVRuler>(*height, "ruler"), {0, 40});
  const double picked = height->pickedHeight();
  EXPECT_GT(picked, 160);
  // The end of the drag snaps to a tick, so the value read has no fractional part.
  EXPECT_EQ(picked, std::floor(picked)) << "a tick under the marker";
  EXPECT_EQ(heightLabel(*height), std::to_string(int(picked)) + "cm");
  ASSERT_TRUE(headless->tapIdentifier("heightNextBtn"));

  auto weight = top<QVWeightController>();
  ASSERT_TRUE(weight);
  EXPECT_EQ(weight->title(), "体重");
  // The weight page receives the height as a whole number of centimetres.
  EXPECT_EQ(weight->handedHeight(), int(picked));
  EXPECT_EQ(weightLabel(*weight), "50kg");
  // The weight ruler lies flat, so a drag to the left brings higher values to the marker.
  drag(*viewNamed<QVRuler>(*weight, "ruler"), {-40, 0});
  EXPECT_GT(weight->pickedWeight(), 50);
  EXPECT_EQ(weightLabel(*weight), std::to_string(weight->pickedWeight()) + "kg");
  EXPECT_EQ(stored("weight"), "(none)") << "the wizard stores nothing before the upload";
  ASSERT_TRUE(headless->tapIdentifier("weightNextBtn"));

  auto picker = top<QVSelectController>();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->view()->backgroundColor(), ui::Color::white());
  // Six pages: guide, sex, birthday, height, weight and the picker, which is pushed on top of the
  // rest.
  EXPECT_EQ(nav->viewControllers().size(), 6u);
  ASSERT_TRUE(server.waitForRequests("GET", kLabels, 1)) << "the picker asks for its chips at once";
  ASSERT_TRUE(server.waitForRequests("POST", kHealth, 1));
  settleNetwork();
  const std::string h = std::to_string(int(picked)), w = std::to_string(weight->pickedWeight());
  // The query holds exactly these five keys, with the sex and birthday stored earlier and the
  // height and weight just picked.
  EXPECT_EQ(server.lastRequest("POST", kHealth)->query,
            (std::map<std::string, std::string>{
                {"token", "tokW"}, {"sex", "1"}, {"birthday", "19860606"}, {"height", h}, {"weight", w}}));
  // The height and weight are stored only after the upload's success reply.
  EXPECT_EQ(stored("height"), h);
  EXPECT_EQ(stored("weight"), w);
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
}

// Heights go on rounded up, weights truncated.
TEST_F(ProfileWizardTest, TheHeightGoesOnRoundedUpAndTheWeightTruncated) {
  auto height = std::make_shared<QVHeightController>();
  startAt(height);
  auto& upright = *viewNamed<QVRuler>(*height, "ruler")->rulerScrollView;
  // The ruler's value is set directly and the page's delegate method is called, so no drag is
  // needed.
  upright.rulerValue = 170.2;
  height->QVRuler(upright);
  EXPECT_EQ(heightLabel(*height), "170cm");
  ASSERT_TRUE(headless->tapIdentifier("heightNextBtn"));
  auto weight = top<QVWeightController>();
  ASSERT_TRUE(weight);
  // 170.2 shows as 170cm but is handed on as 171: the label drops the fraction while the handed
  // height is rounded up.
  EXPECT_EQ(weight->handedHeight(), 171);
  auto& s = *viewNamed<QVRuler>(*weight, "ruler")->rulerScrollView;
  s.rulerValue = 64.9;
  weight->QVRuler(s);
  // 64.9 becomes 64, because the weight is truncated.
  EXPECT_EQ(weight->pickedWeight(), 64);
}

TEST_F(ProfileWizardTest, TheBirthdayPickerKeepsToItsRangeAndStoresThePickedDay) {
  auto age = std::make_shared<QVAgeController>();
  startAt(age);
  ui::DatePicker& picker = *viewNamed<ui::DatePicker>(*age, "datePicker");
  EXPECT_EQ(picker.locale(), "zh-Hans");
  // The picker accepts birthdays from 1 January 1916 to 1 January 2011.
  EXPECT_EQ(picker.minimumDate(), fnd::parseDate("19160101", "yyyyMMdd"));
  EXPECT_EQ(picker.maximumDate(), fnd::parseDate("20110101", "yyyyMMdd"));
  ui::PickerView& wheels = picker.wheels();
  // This is the centre of the row just below the selected day in the third wheel (component 2).
  // Tapping it moves the day forward by one, from 6 to 7.
  const ui::Point below = wheels.convertToScreen(wheels.rowRect(wheels.selectedRowInComponent(2) + 1, 2).center());
  ASSERT_TRUE(headless->tap(below));
  // One second lets the wheel come to rest before its text is read.
  runFor(1);
  EXPECT_EQ(picker.visibleText(), "1986年 6月 7日");
  ASSERT_TRUE(headless->tapIdentifier("ageNextBtn"));
  EXPECT_EQ(stored("age"), "19860607");
}

// Only status 0 stores the height and weight; anything else says the upload failed. The picker
// does not wait for it.
TEST_F(ProfileWizardTest, ProfilePostOutcomes) {
  // Each case pairs a reply and a transport fault with the HUD text expected and the weight
  // expected in storage.
  struct Case {
    std::string name;
    Json reply;
    Fault fault;
    std::string shown;
    std::string storedWeight;
  };
  const std::vector<Case> cases = {
      {"stored", Json{{"status", 0}, {"msg", "ok"}, {"result", nullptr}}, Fault::None, "", "50"},
      {"refused", Json{{"status", 400002}, {"msg", "体重须在20到300之间"}, {"result", nullptr}}, Fault::None,
       "上传用户信息失败", "(none)"},
      {"dropped", Json::object(), Fault::Drop, "上传用户信息失败", "(none)"},
      {"server error", Json::object(), Fault::Status500, "上传用户信息失败", "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing both keys makes "(none)" mean that this case stored nothing.
    fnd::UserDefaults::standard().removeObjectForKey("weight");
    fnd::UserDefaults::standard().removeObjectForKey("height");
    // The count taken before the tap lets the wait below look for exactly one more POST.
    const size_t sent = server.count("POST", kHealth);
    server.on("POST", kHealth, c.reply);
    server.setFault("POST", kHealth, c.fault);
    auto weight = std::make_shared<QVWeightController>();
    // The page uploads 171 as the height and stores it on success.
    weight->setHeight(171);
    startAt(weight);
    ASSERT_TRUE(headless->tapIdentifier("weightNextBtn"));
    // The picker is pushed at once, before the upload has been answered.
    EXPECT_TRUE(top<QVSelectController>());
    ASSERT_TRUE(server.waitForRequests("POST", kHealth, sent + 1));
    settleNetwork();
    EXPECT_EQ(hudText(), c.shown);
    if (!c.shown.empty()) {
      ASSERT_TRUE(ui::ProgressHUD::current());
      EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Error);
      EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
    }
    EXPECT_EQ(stored("weight"), c.storedWeight);
    // The height is stored exactly when the weight is: 171 on success, nothing otherwise.
    EXPECT_EQ(stored("height"), c.storedWeight == "(none)" ? "(none)" : "171");
    EXPECT_TRUE(top<QVSelectController>()) << "the picker stays";
    // Six seconds of clock pass before the next case opens a fresh page.
    runFor(6);
  }
}

}  // namespace
