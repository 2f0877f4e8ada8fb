#include "QVEyeExercisesView.h"
#include "QVLimitSnacksView.h"
#include "QVMealsView.h"
#include "QVMendStayUpView.h"
#include "QVSleepOnTimeView.h"
#include "QVSpineExerciseView.h"
#include "QVTakephotosFruitView.h"
#include "UiTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "ui/Label.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace {

class CheckInPanelTest : public UiTest {
 protected:
  CheckInPanelTest() : UiTest(1767777900) {}  // 2026-01-07 09:25 UTC
};

TEST_F(CheckInPanelTest, FactoriesLoadEachPanelFromItsInterfaceFile) {
  struct Case {
    std::function<std::shared_ptr<QVCheckInPanel>()> make;
    const char* kind;
  };
  const Case cases[] = {
      {[] { return QVMealsView::createMealsView(); }, "一日三餐"},
      {[] { return QVTakephotosFruitView::createTakePhotosFruitView(); }, "拍水果"},
      {[] { return QVSleepOnTimeView::createSleepView(); }, "按时睡觉"},
      {[] { return QVLimitSnacksView::CreatLimitSnacksView(); }, "少吃零食"},
      {[] { return QVMendStayUpView::CreatMendStayUpView(); }, "不熬夜"},
      {[] { return QVSpineExerciseView::creatSpineExerciseView(); }, "脊椎操"},
      {[] { return QVEyeExercisesView::creatExercisesView(); }, "眼保健操"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto panel = c.make();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->kindLabel.lock()->text(), std::string(c.kind) + " 今日 --");
    EXPECT_TRUE(panel->calls().empty());
  }
}

TEST_F(CheckInPanelTest, ShowsTodaysValue) {
  auto panel = QVLimitSnacksView::CreatLimitSnacksView();
  QVQueryTaskData today;
  today.dv = 3;
  panel->setQuerytaskmodel(today);
  EXPECT_EQ(panel->kindLabel.lock()->text(), "少吃零食 今日 3");
  panel->setQuerytaskmodel(std::nullopt);
  EXPECT_EQ(panel->kindLabel.lock()->text(), "少吃零食 今日 --");
}

TEST_F(CheckInPanelTest, SleepPanelFollowsTheDataSourceBroadcast) {
  auto panel = QVSleepOnTimeView::createSleepView();
  auto line = panel->sleepDataSourceLabel();
  ASSERT_TRUE(line);
  auto post = [](const char* name, int id) {
    fnd::NotificationCenter::defaultCenter().post("DataSourceDeviceName", nullptr,
                                                  {{"deviceName", name}, {"deviceId", id}});
  };
  post("睡眠仪", 1203001);
  EXPECT_FALSE(line->isHidden());
  EXPECT_EQ(line->text(), "数据来源：睡眠仪 (更新时间：9:25)");
  EXPECT_EQ(panel->sleepDid(), 1203001);
  post("手机", 1000000);
  EXPECT_TRUE(line->isHidden());
  EXPECT_EQ(panel->sleepDid(), 1000000);

  std::weak_ptr<QVSleepOnTimeView> weak = panel;
  panel.reset();
  EXPECT_TRUE(weak.expired()) << "the observation does not keep the panel";
  post("睡眠仪", 1203001);  // nobody left to hear it
}

}  // namespace
