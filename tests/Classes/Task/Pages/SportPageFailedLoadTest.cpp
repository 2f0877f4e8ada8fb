// The sport pages under faulty replies: a failed day-records, device-values or reminder reply is
// no empty one. The steps, distance, ring, history strip and the reminder button keep what the
// phone counted and what earlier replies said.
#include "FaultyReplies.h"
#include "SportPageTestSupport.h"
#include "Task/Pages/QVStepCircleView.h"
#include "Task/Pages/QVTaskCommonController.h"
#include "Task/Pages/QVTaskDetailController.h"
#include "services/Pedometer.h"
#include "ui/Button.h"

namespace {

using namespace sportpage;

Json reminders() {
  return Json::array({{{"task_id", kTaskIdWalkSteps}, {"ct", "k1"}, {"days", "1111100"}, {"time", "0800"}, {"status", "1"}},
                      {{"task_id", kTaskIdWalkSteps}, {"ct", "k2"}, {"days", "0000011"}, {"time", "0900"}, {"status", "1"}}});
}

class SportPageFailedLoadTest : public SportPageTest, public ::testing::WithParamInterface<FaultyReply> {
 protected:
  struct Shown {
    std::string steps, km, met, remind;
    double ring;
    std::size_t days, reminders;
    bool operator==(const Shown&) const = default;
  };
  Shown shown() const {
    return {text(page->stepsStr), text(page->kmL), text(page->bottomComOnLabel),
            page->setRemindBtn.lock()->title(ui::ControlState::Normal).value_or(""), page->stepCircleView.lock()->persentage(),
            page->stepsTaskDict.size(), page->RemindListArray.size()};
  }
};

TEST_P(SportPageFailedLoadTest, TheWalkingPageKeepsWhatItKnew) {
  // The phone counted 980 and uploaded them; the server said so and knew two reminders.
  svc::Pedometer::setDailySteps({{"20260107", 980}});
  dayRecords({{"20260106", day(12000)}, {"20260107", day(980)}});
  server.on("GET", kRemind, ok(reminders()));
  open(task(kTaskIdWalkSteps, "1000"));
  const Shown before = shown();
  ASSERT_EQ(before.steps, "980");
  ASSERT_EQ(before.km, "0.75千米");
  ASSERT_EQ(before.remind, "更改提醒设置");
  ASSERT_EQ(before.days, 2u);
  ASSERT_EQ(before.reminders, 2u);

  serveFaulty(server, "GET", kDayData, GetParam(), ResultKind::Object);
  serveFaulty(server, "GET", kRemind, GetParam(), ResultKind::Array);
  reload();
  reappear();
  EXPECT_EQ(shown(), before);
}

TEST_P(SportPageFailedLoadTest, TheRunningPageKeepsTheDevicesValues) {
  dayRecords({{"20260107", day(30)}});
  server.on("GET", kRemote, ok({{"20260107", day(42)}}));
  open(task(kTaskIdRunning, "100"));
  page->timingGetHardwareData();
  settle();
  ASSERT_EQ(text(page->stepsStr), "42分钟");
  serveFaulty(server, "GET", kRemote, GetParam(), ResultKind::Object);
  page->timingGetHardwareData();
  settle();
  EXPECT_EQ(text(page->stepsStr), "42分钟");
  EXPECT_NEAR(page->stepCircleView.lock()->persentage(), 0.42, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Faults, SportPageFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace
