// Settings: its rows, the image cache's size and its clearing with the toast, and the about page.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "Core/QVAccount.h"
#include "Core/QVAppInfo.h"
#include "Core/QVPalette.h"
#include "Mine/QVAccountBindingController.h"
#include "Mine/Setup/QVAboutController.h"
#include "Mine/Setup/QVMeSetupCell.h"
#include "Mine/Setup/QVSetupController.h"
#include "ScreenTestHost.h"
#include "ViewLookup.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/AlertController.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"

namespace {

namespace fs = std::filesystem;

class QVSetupControllerTest : public ScreenTestHost {
 protected:
  void prepare() override {
    net::setServerAddress(server.baseUrl());
    // The image host goes to the fixture server too, so no picture request leaves the test.
    net::setImageHost(server.baseUrl());
    QVAccount::accountWithDict({{"token", "tokS"}, {"user_id", 7}, {"user_name", "小明"}})->save();
  }

  // Cached pictures of these sizes in bytes, in the image loader's disk cache.
  static void fillCache(std::initializer_list<std::size_t> sizes) {
    const fs::path dir = net::ImageLoader::shared().diskCacheDirectory();
    fs::create_directories(dir);
    int n = 0;
    for (std::size_t size : sizes)
      std::ofstream(dir / ("picture" + std::to_string(n++)), std::ios::binary) << std::string(size, 'x');
  }

  std::shared_ptr<QVSetupController> openSettings() {
    // Grouped style, which gives section 1 its header.
    settings = std::make_shared<QVSetupController>(ui::TableViewStyle::Grouped);
    nav->pushViewController(settings, false);
    settleScreens();
    return settings;
  }
  void settleScreens() {
    runFor(0.5);
    settle();
    headless->settle();
  }
  std::shared_ptr<QVMeSetupCell> row(int section, int r) {
    // Forces layout so the row's cell exists; the cast returns null for any other cell type.
    settings->tableView()->layoutIfNeeded();
    return std::dynamic_pointer_cast<QVMeSetupCell>(settings->tableView()->cellForRowAtIndexPath({section, r}));
  }
  std::string cacheText() {
    auto cell = row(1, 0);
    // "no row" distinguishes a missing cell from an empty label in a failure message.
    return cell ? cell->cleanCacheLabel.lock()->text() : "no row";
  }
  void tapRow(int section, int r) {
    auto cell = row(section, r);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(headless->tap(cell->convertToScreen({cell->bounds().midX(), cell->bounds().midY()})));
    runFor(0.5);
    headless->settle();
  }
  std::shared_ptr<ui::View> toast() {
    // Toasts are added to the navigation controller's view, not to the page, so they are searched
    // for there.
    for (const auto& v : nav->view()->subviews())
      if (v->identifier() == "cacheToast") return v;
    return nullptr;
  }
  int toasts() {
    int n = 0;
    for (const auto& v : nav->view()->subviews()) n += v->identifier() == "cacheToast";
    return n;
  }

  std::shared_ptr<QVSetupController> settings;
};

TEST_F(QVSetupControllerTest, RowsShowTheirIconsTitlesAndTheCacheSizeAndOpenTheirPages) {
  // 1,000,000 + 1,310,000 = 2,310,000 bytes, shown as "2.3M".
  fillCache({1'000'000, 1'310'000});
  openSettings();
  EXPECT_EQ(settings->title(), "设置");
  EXPECT_EQ(settings->tableView()->backgroundColor(), QVPalette::kBackground);
  ASSERT_EQ(settings->tableView()->numberOfSections(), 2);
  EXPECT_EQ(settings->tableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(settings->tableView()->numberOfRowsInSection(1), 2);
  struct Row {
    int section, row;
    const char* icon;
    const char* title;
    const char* detail;
  };
  const Row rows[] = {{0, 0, "icon_Bind-on-Account", "账号绑定", ""},
                      {1, 0, "icon_clear", "清除缓存", "2.3M"},
                      {1, 1, "icon_about", "关于Quovia", ""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.title);
    auto cell = row(r.section, r.row);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->iconPicimageView.lock()->image(), ui::Image::named(r.icon));
    EXPECT_EQ(cell->nameLabel.lock()->text(), r.title);
    EXPECT_EQ(cell->cleanCacheLabel.lock()->text(), r.detail);
    EXPECT_EQ(cell->separatorInset(), (ui::EdgeInsets{}));
  }
  // The gap above the second group is 10 points high.
  EXPECT_EQ(settings->tableView()->rectForHeaderInSection(1).size.height, 10);

  tapRow(0, 0);
  EXPECT_TRUE(std::dynamic_pointer_cast<QVAccountBindingController>(nav->topViewController()));
  // Back to settings before the next row is tapped.
  nav->popViewController(false);
  settleScreens();
  tapRow(1, 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<QVAboutController>(nav->topViewController()));
}

TEST_F(QVSetupControllerTest, TheCacheSizeIsInDecimalMegabytesWithOneDecimal) {
  struct Case {
    std::size_t bytes;
    const char* shown;
  };
  // Sizes are divided by 1,000,000 and rounded to one decimal: 999,999 → 0.999999 → "1.0M", and
  // 12,345,678 → "12.3M".
  const Case cases[] = {{0, "0.0M"}, {2'310'000, "2.3M"}, {999'999, "1.0M"}, {12'345'678, "12.3M"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Emptied before each case so only this case's file counts; 0 bytes writes no file at all.
    net::ImageLoader::shared().clearDisk();
    if (c.bytes) fillCache({c.bytes});
    openSettings();
    EXPECT_EQ(cacheText(), c.shown);
    nav->popViewController(false);
    settleScreens();
  }
}

TEST_F(QVSetupControllerTest, CancelLeavesTheCacheAndConfirmEmptiesItAndSlidesTheToastOutAndBack) {
  fillCache({2'310'000});
  openSettings();

  tapRow(1, 0);
  auto* alert = ui::AlertController::current();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "");
  EXPECT_EQ(alert->message(), "确定清除？");
  ASSERT_TRUE(headless->tapText("取消"));
  runFor(0.5);
  // Cancel leaves every byte on disk, and the label unchanged.
  EXPECT_EQ(net::ImageLoader::shared().diskCacheSize(), 2'310'000u);
  EXPECT_EQ(cacheText(), "2.3M");
  EXPECT_FALSE(toast());

  tapRow(1, 0);
  ASSERT_TRUE(headless->tapText("确定"));
  runFor(0.35);  // the alert goes, then its action runs
  EXPECT_EQ(net::ImageLoader::shared().diskCacheSize(), 0u);
  EXPECT_EQ(cacheText(), "0.0M");
  auto shown = toast();
  ASSERT_TRUE(shown);
  // Beneath the bar, so it starts hidden behind it.
  const auto& views = nav->view()->subviews();
  auto at = std::find(views.begin(), views.end(), shown);
  ASSERT_NE(at + 1, views.end());
  EXPECT_EQ(*(at + 1), nav->navigationBar());
  // Halfway through its drop, at 24 + 41; 355 is the 375-point screen less 10 on each side.
  EXPECT_EQ(shown->frame(), (ui::Rect{10, 24 + 41, 355, 40}));  // on its way down
  EXPECT_EQ(shown->cornerRadius(), 10);
  EXPECT_EQ(shown->backgroundColor(), ui::Color::black().withAlpha(0.5f));
  ASSERT_EQ(shown->subviews().size(), 2u);
  // Icon and label sit side by side around the screen centre 187.5: the icon at 147.5, the label
  // 40 wide at 167.5.
  EXPECT_EQ(shown->subviews()[0]->frame(), (ui::Rect{187.5 - 40, 10, 17, 17}));
  auto label = std::dynamic_pointer_cast<ui::Label>(shown->subviews()[1]);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "已清除");
  EXPECT_EQ(label->frame(), (ui::Rect{187.5 - 20, 10, 40, 20}));

  runFor(1.0);
  // After a second it is back at 24, rising behind the bar again.
  EXPECT_EQ(shown->frame(), (ui::Rect{10, 24, 355, 40}));  // on its way back
  EXPECT_TRUE(toast());
  runFor(1.0);
  EXPECT_FALSE(toast());
  // Once gone it is also detached from its parent view.
  EXPECT_FALSE(shown->superview());
}

// Confirming works with an empty cache too; each confirmation adds its own toast rather than
// reusing the running one.
TEST_F(QVSetupControllerTest, ASecondConfirmationWhileTheToastRunsAddsASecondToast) {
  openSettings();
  for (int i = 0; i < 2; ++i) {
    tapRow(1, 0);
    ASSERT_TRUE(headless->tapText("确定"));
    runFor(0.35);
  }
  EXPECT_EQ(toasts(), 2);
  runFor(2.5);
  // Both toasts have finished and been removed within 2.5 s.
  EXPECT_EQ(toasts(), 0);
}

TEST_F(QVSetupControllerTest, TheAboutPageShowsTheBundleVersion) {
  // With no version set, the compiled-in "3.1.0" is shown; a set version replaces it.
  const std::optional<std::string> versions[] = {std::nullopt, "3.4.0"};
  for (const auto& version : versions) {
    SCOPED_TRACE(version.value_or("compiled-in"));
    QVAppInfo::setBundleShortVersionString(version);
    auto about = std::make_shared<QVAboutController>();
    nav->pushViewController(about, false);
    settleScreens();
    EXPECT_EQ(about->title(), "关于Quovia");
    EXPECT_EQ(about->view()->backgroundColor(), QVPalette::kBackground);
    auto* label = viewNamed<ui::Label>(*about, "VersionLabel");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Quovia " + version.value_or("3.1.0"));
    EXPECT_EQ(label->font().pointSize, 13);
    EXPECT_EQ(label->textColor(), QVPalette::kTextSecondary);
    nav->popViewController(false);
    settleScreens();
  }
  // Reset, since the version override is global and would otherwise reach later tests.
  QVAppInfo::setBundleShortVersionString(std::nullopt);
}

}  // namespace
