#include "Mine/Message/QVMessageController.h"

#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Discovery/QVHealthAssistantController.h"
#include "FixtureServer.h"
#include "MessageTestSupport.h"
#include "Mine/Message/QVActivityNoticeController.h"
#include "Mine/Message/QVIntegralDetailController.h"
#include "Mine/Message/QVMessageCell.h"
#include "Mine/Message/QVNoticeTime.h"
#include "Mine/Message/QVSystemMessageController.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>

namespace {

using nlohmann::json;
using message_tests::kNow;

class QVMessageControllerTest : public UiTest {
 protected:
  QVMessageControllerTest() : UiTest(kNow) {}

  void SetUp() override {
    UiTest::SetUp();
    ui::Application::setScreenSize({375, 667});
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    server.on("GET", "/rest/3.0/notice/", json{{"status", 0}, {"msg", ""}, {"result", json::array()}});
    QVAccount::accountWithDict({{"token", "tokA"}, {"user_id", 7}})->save();
    showKeyWindow();
    centre = std::make_shared<QVMessageController>();
    nav = std::make_shared<QVNavigationController>(centre);
    tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({std::make_shared<ui::ViewController>(), nav});
    tabs->setSelectedIndex(1);
    window->setRootViewController(tabs);
    headless = std::make_unique<host::Headless>();
    headless->settle();
  }
  void TearDown() override {
    tabs.reset();
    nav.reset();
    centre.reset();
    runUntil([] { return net::networkActivityCount() == 0; }, 10);
    headless.reset();
    UiTest::TearDown();
  }

  std::shared_ptr<QVMessageCell> row(int r) {
    headless->settle();
    return std::dynamic_pointer_cast<QVMessageCell>(centre->tableView()->cellForRowAtIndexPath({0, r}));
  }
  static std::string text(const std::weak_ptr<ui::Label>& label) { return label.lock()->text(); }
  static bool shows(const std::weak_ptr<ui::View>& view) { return !view.lock()->isHidden(); }
  ui::TabBarItem& item() { return nav->tabBarItem(); }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<QVMessageController> centre;
  std::shared_ptr<QVNavigationController> nav;
  std::shared_ptr<ui::TabBarController> tabs;
};

TEST_F(QVMessageControllerTest, WithoutDefaultsTheRowsShowOnlyIconAndTitle) {
  EXPECT_EQ(centre->title(), "消息");
  ASSERT_EQ(centre->tableView()->numberOfRowsInSection(0), 4);
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"积分动态", "icon_jifendongtai"},
      {"健康小助手", "icon_jiankangxiaozhushou"},
      {"活动通知", "icon_@"},
      {"系统消息", "icon_xitongxiaoxi"},
  };
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    auto cell = row(r);
    ASSERT_TRUE(cell);
    EXPECT_EQ(text(cell->titleLabel), expected[std::size_t(r)].first);
    auto image = cell->iconImageView.lock()->image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name(), expected[std::size_t(r)].second);
    EXPECT_EQ(text(cell->subTitleLabel), "");
    EXPECT_EQ(text(cell->timeLabel), "");
    EXPECT_FALSE(shows(cell->identifierView));
    EXPECT_EQ(shows(cell->bottomView), r < 3) << "no line under the last row";
    EXPECT_DOUBLE_EQ(centre->tableView()->rectForRowAtIndexPath({0, r}).height(), 70);
  }
}

TEST_F(QVMessageControllerTest, RowsShowTheDefaultsAsTheyStandAfterABroadcast) {
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setString("healthContent", "今天记得量血压");
  defaults.setString("healthTime", "202603100905");
  defaults.setInteger("healthCount", 12);
  defaults.setString("messageContent", "");
  defaults.setString("messageTime", "201903030905");
  defaults.setString("systemCount", "2");
  // Nothing reloads until the broadcast.
  EXPECT_EQ(text(row(1)->subTitleLabel), "");
  fnd::NotificationCenter::defaultCenter().post("pushNotification", nullptr, json{{"type", "10"}});

  auto health = row(1);
  EXPECT_EQ(text(health->subTitleLabel), "今天记得量血压");
  EXPECT_EQ(text(health->timeLabel), "今天 09:05");
  EXPECT_TRUE(shows(health->identifierView));
  EXPECT_EQ(text(health->identifyLabel), "12");
  EXPECT_GE(health->identifierView.lock()->frame().width(), 14) << "the badge grows with its digits";
  auto system = row(3);
  EXPECT_EQ(text(system->subTitleLabel), "");
  EXPECT_EQ(text(system->timeLabel), "3-03 09:05");
  EXPECT_EQ(text(system->identifyLabel), "2");
  EXPECT_FALSE(shows(row(0)->identifierView));

  // Cleared elsewhere: the next appearance shows it.
  defaults.removeObjectForKey("healthContent");
  defaults.setInteger("healthCount", 0);
  centre->viewWillAppear(false);
  EXPECT_EQ(text(row(1)->subTitleLabel), "");
  EXPECT_FALSE(shows(row(1)->identifierView));
}

TEST_F(QVMessageControllerTest, ATapClearsTheRowsCounterLowersTheTotalAndOpensItsList) {
  using Check = std::function<bool(const std::shared_ptr<ui::ViewController>&)>;
  auto plainList = [](auto* tag) -> Check {
    using List = std::remove_pointer_t<decltype(tag)>;
    return [](const std::shared_ptr<ui::ViewController>& vc) {
      auto list = std::dynamic_pointer_cast<List>(vc);
      return list && list->tableView()->style() == ui::TableViewStyle::Plain;
    };
  };
  auto groupedList = [](auto* tag) -> Check {
    using List = std::remove_pointer_t<decltype(tag)>;
    return [](const std::shared_ptr<ui::ViewController>& vc) {
      auto list = std::dynamic_pointer_cast<List>(vc);
      return list && list->tableView()->style() == ui::TableViewStyle::Grouped;
    };
  };
  struct Case {
    const char* name;
    int row;
    std::optional<int> sum, count;  // none: the key is absent
    std::optional<std::string> badgeBefore;
    int sumAfter;
    std::optional<std::string> badgeAfter;
    Check opened;
  };
  const std::vector<Case> cases = {
      {"some left", 1, 5, 2, "5", 3, "3", groupedList((QVHealthAssistantController*)nullptr)},
      {"all read", 1, 2, 2, "2", 0, std::nullopt, groupedList((QVHealthAssistantController*)nullptr)},
      {"total behind its counter", 2, 1, 3, "1", 0, std::nullopt, groupedList((QVActivityNoticeController*)nullptr)},
      {"total missing", 3, std::nullopt, 4, std::nullopt, 0, std::nullopt,
       groupedList((QVSystemMessageController*)nullptr)},
      {"nothing unread", 0, 4, 0, "4", 4, "4", plainList((QVIntegralDetailController*)nullptr)},
      {"counter missing", 3, 4, std::nullopt, "4", 4, "4", groupedList((QVSystemMessageController*)nullptr)},
  };
  auto& defaults = fnd::UserDefaults::standard();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* counterKey = QVMessageController::kRowKeys[c.row].counter;
    defaults.removeObjectForKey("messageSumCount");
    defaults.removeObjectForKey(counterKey);
    if (c.sum) defaults.setInteger("messageSumCount", *c.sum);
    if (c.count) defaults.setInteger(counterKey, *c.count);
    item().setBadgeValue(c.badgeBefore);

    headless->settle();
    const auto tapped = headless->tapText(centre->rowTitles()[std::size_t(c.row)]);
    ASSERT_TRUE(tapped) << tapped.why;
    runFor(0.5);
    EXPECT_EQ(defaults.integerForKey("messageSumCount"), c.sumAfter);
    EXPECT_EQ(item().badgeValue(), c.badgeAfter);
    if (c.count && *c.count > 0) {
      EXPECT_EQ(defaults.objectForKey(counterKey), json(0));
    } else {
      EXPECT_EQ(defaults.objectForKey(counterKey).has_value(), c.count.has_value()) << "untouched";
      EXPECT_EQ(defaults.objectForKey("messageSumCount").has_value(), c.sum.has_value()) << "untouched";
    }
    EXPECT_TRUE(c.opened(nav->topViewController()));
    nav->popToRootViewController(false);
    runFor(0.5);
    runUntil([] { return net::networkActivityCount() == 0; }, 10);
  }
}

TEST(QVNoticeTime, TodayYesterdayOrMonthDayWithoutYear) {
  // 2026-03-10 09:30 UTC; the texts follow the device zone.
  struct Case {
    const char* zone;
    std::string t, text;
  };
  const std::vector<Case> cases = {
      {"UTC", "202603100905", "今天 09:05"},
      {"UTC", "202603090905", "昨天 09:05"},
      {"UTC", "202603080905", "3-08 09:05"},
      {"UTC", "201903030905", "3-03 09:05"},   // another year, no year shown
      {"UTC", "202503100905", "3-10 09:05"},   // today's date a year ago
      {"UTC", "202612031105", "12-03 11:05"},  // a month of two digits keeps both
      {"UTC", "20260310090599", "今天 09:05"},  // characters past the twelfth are not read
      {"UTC", "20260310", "今天"},
      {"UTC", "2026031009", "今天 09"},
      {"UTC", "20190303090", "3-03 09:0"},
      {"UTC", "2019030", "3-0"},
      {"UTC", "201903", "3"},
      {"UTC", "2019", ""},
      {"UTC", "", ""},
      {"Asia/Shanghai", "202603101730", "今天 17:30"},  // 17:30 there is 09:30 UTC
      {"Pacific/Honolulu", "202603092330", "今天 23:30"},
      {"Pacific/Honolulu", "202603100905", "3-10 09:05"},  // tomorrow there
  };
  const char* saved = std::getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t + " " + c.zone);
    ::setenv("TZ", c.zone, 1);
    fnd::resetDeviceTimeZone();
    EXPECT_EQ(QVNoticeTimeText(c.t, kNow), c.text);
  }
  if (saved) {
    ::setenv("TZ", savedZone.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  fnd::resetDeviceTimeZone();
}

}  // namespace
