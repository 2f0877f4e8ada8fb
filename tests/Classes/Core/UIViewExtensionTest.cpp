#include "Core/UIViewExtension.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

using namespace UIViewExtension;

namespace {

struct Rows : ui::TableViewDataSource {
  int numberOfRowsInSection(ui::TableView*, int) override { return 3; }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tv, const ui::IndexPath& ip) override {
    return tv->dequeueReusableCell("row", ip);
  }
};

// A screen holding a table of three rows.
class ListScreen : public ui::ViewController {
 public:
  std::shared_ptr<ui::TableView> table;
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  void viewDidLoad() override {
    table = std::make_shared<ui::TableView>(view()->bounds());
    table->registerClass<ui::TableViewCell>("row");
    table->setDataSource(rows);
    view()->addSubview(table);
  }
};

}  // namespace

class UIViewExtensionTest : public UiTest {
 protected:
  std::shared_ptr<ui::Window> showWindow(std::shared_ptr<ui::ViewController> root, double level = ui::WindowLevelNormal) {
    auto w = std::make_shared<ui::Window>();
    w->setWindowLevel(level);
    if (root) w->setRootViewController(std::move(root));
    w->makeKeyAndVisible();
    return w;
  }
};

TEST_F(UIViewExtensionTest, ACellInAPushedScreenFindsItsNavigationController) {
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({nav});
  auto window = showWindow(tabs);
  auto list = std::make_shared<ListScreen>();
  nav->pushViewController(list, false);
  runFor(1);
  auto cell = list->table->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0));
  ASSERT_TRUE(cell);

  // The nearest navigation controller, not the tab bar controller further up.
  EXPECT_EQ(getCurrentNavController(*cell), nav);
  EXPECT_EQ(getCurrentViewController(*cell), nav);
  EXPECT_EQ(getCurrentNavController(*list->table), nav);
}

TEST_F(UIViewExtensionTest, NoNavigationControllerOutsideOne) {
  auto plain = std::make_shared<ui::ViewController>();
  auto window = showWindow(plain);

  auto onWindow = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
  window->addSubview(onWindow);
  EXPECT_EQ(getCurrentNavController(*onWindow), nullptr);
  EXPECT_EQ(getCurrentViewController(*onWindow), nullptr);

  auto inPlainScreen = std::make_shared<ui::View>();
  plain->view()->addSubview(inPlainScreen);
  EXPECT_EQ(getCurrentNavController(*inPlainScreen), nullptr);

  EXPECT_EQ(getCurrentNavController(*std::make_shared<ui::View>()), nullptr);  // in no tree at all
}

TEST_F(UIViewExtensionTest, TheSearchStartsAtTheSuperview) {
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  auto window = showWindow(nav);
  // The navigation controller's own view answers with the controller, but is not asked.
  EXPECT_EQ(nav->view()->nextResponder(), nav.get());
  EXPECT_EQ(getCurrentNavController(*nav->view()), nullptr);
  EXPECT_EQ(getCurrentNavController(*nav->topViewController()->view()), nav);
}

TEST_F(UIViewExtensionTest, CurrentVCIsTheNormalWindowsFrontController) {
  EXPECT_EQ(getCurrentVC(), nullptr);  // no key window

  auto root = std::make_shared<ui::ViewController>();
  auto normal = showWindow(root);
  auto overlay = std::make_shared<ui::View>(ui::Rect{0, 0, 20, 20});
  normal->addSubview(overlay);  // above the root's view, which stays the first subview
  EXPECT_EQ(getCurrentVC(), root);

  // A key window above the normal level hands over to the first normal one.
  auto alertRoot = std::make_shared<ui::ViewController>();
  auto alert = showWindow(alertRoot, ui::WindowLevelAlert);
  ASSERT_TRUE(alert->isKeyWindow());
  EXPECT_EQ(getCurrentVC(), root);

  // Without a normal window the key window is kept.
  normal->setHidden(true);
  EXPECT_EQ(getCurrentVC(), alertRoot);
}

TEST_F(UIViewExtensionTest, CurrentVCAsksTheFirstSubviewsNextResponder) {
  // A window without a root whose first subview is a controller's view.
  auto shown = std::make_shared<ui::ViewController>();
  auto window = showWindow(nullptr);
  window->addSubview(shown->view());
  EXPECT_EQ(getCurrentVC(), shown);

  // A plain first subview: the root view controller, here none.
  auto bare = showWindow(nullptr);
  bare->addSubview(std::make_shared<ui::View>());
  EXPECT_EQ(getCurrentVC(), nullptr);

  // No subview at all: the root view controller rather than a crash.
  auto empty = showWindow(nullptr);
  EXPECT_EQ(getCurrentVC(), nullptr);
}
