#include "QVTaskDetailController.h"

#include "UiTestSupport.h"
#include "foundation/Date.h"
#include "services/Pedometer.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class QVTaskDetailControllerTest : public UiTest {
 protected:
  QVTaskDetailControllerTest() : UiTest(1767751200) {}  // 2026-01-07 02:00 UTC
  void SetUp() override {
    UiTest::SetUp();
    svc::Pedometer::setAvailable(true);
    if (const char* tz = std::getenv("TZ")) zone_ = tz;
  }
  void TearDown() override {
    if (zone_) ::setenv("TZ", zone_->c_str(), 1);
    else ::unsetenv("TZ");
    fnd::resetDeviceTimeZone();
    svc::Pedometer::useSimulatedWalk();
    svc::Pedometer::setAvailable(std::nullopt);
    UiTest::TearDown();
  }

 private:
  std::optional<std::string> zone_;
};

TEST_F(QVTaskDetailControllerTest, TitledWithTheTaskItIsHanded) {
  auto page = std::make_shared<QVTaskDetailController>();
  QVTaskUserModel walking;
  walking.task_id = 3000;
  walking.task_name = "每天走路";
  page->setDetailTaskUserModel(walking);
  EXPECT_EQ(page->title(), "每天走路");
  EXPECT_FALSE(page->deviceBindingArray());
}

TEST_F(QVTaskDetailControllerTest, CatchUpPageReadsYesterdayAndLivesUntilTheCountIsBack) {
  // 2026-01-07 10:00 in China: yesterday runs from 2026-01-06 00:00 to 2026-01-07 00:00 there.
  ::setenv("TZ", "Asia/Shanghai", 1);
  fnd::resetDeviceTimeZone();
  std::mutex mutex;
  std::vector<std::pair<double, double>> asked;
  svc::Pedometer::setSource([&](double from, double to) -> std::variant<int64_t, svc::PedometerError> {
    std::lock_guard lock(mutex);
    asked.emplace_back(from, to);
    return int64_t{4321};
  });
  auto page = std::make_shared<QVTaskDetailController>();
  std::weak_ptr<QVTaskDetailController> weak = page;
  page->readYesterdaySportDataOfSensor();
  page.reset();
  EXPECT_FALSE(weak.expired()) << "the page's own query keeps it";
  EXPECT_TRUE(runUntil([&] { return weak.expired(); })) << "and nothing else, once the count is back";
  std::lock_guard lock(mutex);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::pair<double, double>{1767628800, 1767715200}));
}

TEST_F(QVTaskDetailControllerTest, AFailedReadStillLetsThePageGo) {
  svc::Pedometer::setAvailable(false);
  auto page = std::make_shared<QVTaskDetailController>();
  std::weak_ptr<QVTaskDetailController> weak = page;
  page->readYesterdaySportDataOfSensor();
  page.reset();
  EXPECT_TRUE(runUntil([&] { return weak.expired(); }));
}

}  // namespace
