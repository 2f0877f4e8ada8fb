/*
 * Tests registering interface builders and loading them. Builders are registered at static
 * initialisation through BEXO_NIB or at run time through Nib::registerBuilder, and are run by
 * Nib::load, loadAs, instantiate and loadView. The fixture classes append to one shared list in
 * awakeFromNib, so a test can check awake order: subviews wake before their parent. Controller
 * builders receive the owner as a Responder pointer and assign its weak outlets and button targets
 * themselves. When checks are compiled in, an outlet that no loaded object keeps aborts the load.
 */
#include "ui/Nib.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "foundation/Checks.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

using namespace ui;

namespace {

// A function-local static, so every awakeFromNib call appends to the same list; the list outlives
// each test, so tests clear it before loading.
std::vector<std::string>& awakeOrder() {
  static std::vector<std::string> order;
  return order;
}

class Panel : public View, public NibAwakable {
 public:
  std::weak_ptr<Label> titleLabel;
  // The Panel builder assigns titleLabel before it returns, so the lock succeeds here while the
  // panel's subview tree keeps the label alive.
  void awakeFromNib() override {
    awakeOrder().push_back("panel");
    // Its outlets are connected by now.
    if (auto l = titleLabel.lock()) l->setTextColor(Color::red());
  }
};

class Badge : public Label, public NibAwakable {
 public:
  void awakeFromNib() override { awakeOrder().push_back("badge"); }
};

class LoginScreen : public ViewController {
 public:
  std::weak_ptr<TextField> phoneNumTextField;
  std::weak_ptr<Button> loginBtn;
  int logins = 0;
  // Runs when view() is first read; Nib::loadView runs the builder and installs the returned root
  // as this controller's view.
  void loadView() override { Nib::loadView(*this); }
  void loginBtnClick() { ++logins; }
};

}  // namespace

// Registered at static initialisation, as app classes do.
BEXO_NIB(Panel) {
  // spare makes this builder return two top-level objects, as the instantiate check expects;
  // loadAs yields the panel because it is the last object.
  auto spare = std::make_shared<View>();
  auto panel = std::make_shared<Panel>();
  panel->setFrame({0, 0, 375, 120});
  // Nib::outlet marks the label with the identifier "titleLabel", which is how viewWithIdentifier
  // finds it in the test below.
  auto label = Nib::outlet(std::make_shared<Label>(Rect{10, 10, 200, 20}), "titleLabel");
  label->setText("连续签到");
  panel->addSubview(label);
  panel->titleLabel = label;
  panel->addSubview(std::make_shared<Badge>());
  return {spare, panel};
}

BEXO_NIB(LoginScreen) {
  // The owner may be null or of another type, for example under a plain Nib::load; the cast then
  // gives null, and only the bare view tree is built.
  auto* screen = dynamic_cast<LoginScreen*>(owner);
  auto root = std::make_shared<View>(Rect{0, 0, 375, 667});
  auto phone = Nib::outlet(std::make_shared<TextField>(Rect{40, 200, 295, 40}), "phoneNumTextField");
  auto login = Nib::outlet(std::make_shared<Button>(Rect{40, 300, 295, 44}), "loginBtn");
  root->addSubview(phone);
  root->addSubview(login);
  if (screen) {
    screen->phoneNumTextField = phone;
    screen->loginBtn = login;
    // TouchUpInside on the button calls loginBtnClick on screen; the controller test sends that
    // event and sees logins become 1.
    login->addTarget(screen, &LoginScreen::loginBtnClick, ControlEvents::TouchUpInside);
  }
  return {root};
}

class NibTest : public UiTest {};

TEST_F(NibTest, StaticRegistrationMakesFilesKnown) {
  EXPECT_TRUE(Nib::exists("Panel"));
  EXPECT_TRUE(Nib::exists("LoginScreen"));
  EXPECT_FALSE(Nib::exists("QVNoSuchCell"));
  EXPECT_EQ(Nib::load("QVNoSuchCell"), nullptr);
}

TEST_F(NibTest, LoadGivesTheLastTopLevelObjectAwake) {
  awakeOrder().clear();
  auto objects = Nib::instantiate("Panel");
  ASSERT_EQ(objects.size(), 2u);
  // Cleared again so that the order checked below comes from loadAs alone.
  awakeOrder().clear();
  auto panel = Nib::loadAs<Panel>("Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(awakeOrder(), (std::vector<std::string>{"badge", "panel"}));  // subviews first
  auto label = panel->titleLabel.lock();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textColor(), Color::red());
  EXPECT_EQ(panel->viewWithIdentifier("titleLabel"), label.get());
  // Each load makes new objects.
  EXPECT_NE(Nib::loadAs<Panel>("Panel"), panel);
}

TEST_F(NibTest, ControllerFileSetsOutletsAndViewThroughTheOwner) {
  auto screen = std::make_shared<LoginScreen>();
  // Reading view() triggers loadView, which runs the LoginScreen builder with this screen as
  // owner.
  auto& v = screen->view();
  auto phone = screen->phoneNumTextField.lock();
  ASSERT_NE(phone, nullptr);
  EXPECT_EQ(phone->superview(), v.get());
  EXPECT_EQ(v->viewWithIdentifier("loginBtn"), screen->loginBtn.lock().get());
  screen->loginBtn.lock()->sendActionsForControlEvents(ControlEvents::TouchUpInside);
  EXPECT_EQ(screen->logins, 1);
  // Outlets are weak: the view tree owns the views.
  std::weak_ptr<View> weakView = v;
  // The outlets are weak, so dropping the controller leaves nothing to hold the root view.
  screen.reset();
  EXPECT_TRUE(weakView.expired());
}

TEST_F(NibTest, LaterRegistrationReplacesAndUnregisterForgets) {
  // Registering "Temp" a second time replaces its builder; loadAs<Button> succeeding shows that
  // the newer builder ran.
  Nib::registerBuilder("Temp", [](Responder*) { return std::vector<NibObject>{std::make_shared<Label>()}; });
  EXPECT_NE(Nib::loadAs<Label>("Temp"), nullptr);
  Nib::registerBuilder("Temp", [](Responder*) { return std::vector<NibObject>{std::make_shared<Button>()}; });
  EXPECT_NE(Nib::loadAs<Button>("Temp"), nullptr);
  Nib::unregisterBuilder("Temp");
  EXPECT_FALSE(Nib::exists("Temp"));
}

// A builder that marks an outlet but hands it to nothing leaves its owner's weak outlet empty
// once loaded: the checks stop at the load.
TEST_F(NibTest, AnOutletNothingKeepsAbortsTheLoad) {
  if (!BEXO_CHECKS_ON) GTEST_SKIP() << "checks are compiled away in this build";
  // The threadsafe style runs the death test in a freshly started child process rather than in a
  // fork of this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  class Forgetful : public LoginScreen {
    void loadView() override { Nib::loadView(*this, "ForgetfulScreen"); }
  };
  Nib::registerBuilder("ForgetfulScreen", [](Responder* owner) {
    auto* screen = dynamic_cast<LoginScreen*>(owner);
    auto root = std::make_shared<View>(Rect{0, 0, 375, 667});
    auto phone = Nib::outlet(std::make_shared<TextField>(Rect{40, 200, 295, 40}), "phoneNumTextField");
    auto login = Nib::outlet(std::make_shared<Button>(Rect{40, 300, 295, 44}), "loginBtn");
    root->addSubview(phone);  // the button is never added
    screen->phoneNumTextField = phone;
    // loginBtn is weak, and once the builder returns nothing holds the button, so the loader's
    // outlet check fails.
    screen->loginBtn = login;
    return std::vector<NibObject>{root};
  });
  // view() runs loadView, which aborts with a message naming both the interface file and the
  // outlet.
  EXPECT_DEATH((void)std::make_shared<Forgetful>()->view(),
               "interface file ForgetfulScreen: the outlet \"loginBtn\" is kept by none of its objects");
  // Removes the failing builder so that later loads cannot reach it.
  Nib::unregisterBuilder("ForgetfulScreen");
  // Outlets kept by the tree, or by a top-level object, load.
  auto screen = std::make_shared<LoginScreen>();
  (void)screen->view();
  EXPECT_TRUE(screen->loginBtn.lock());
}
