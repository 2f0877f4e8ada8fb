// The reminder list under faulty replies: every appearance asks again, and a failed load says
// "查询失败" once and keeps the reminders shown, as a dropped connection does.
#include "FaultyReplies.h"
#include "RemindScreenTestSupport.h"
#include "Task/Remind/QVRemindListController.h"
#include "widgets/GifIndicator.h"

namespace {

// Runs once per entry of faultyReplies(), each naming a way the reply can go wrong.
class RemindListFailedLoadTest : public RemindScreenTest, public ::testing::WithParamInterface<FaultyReply> {};

TEST_P(RemindListFailedLoadTest, AFailedLoadSaysSoOnceAndKeepsTheReminders) {
  server.on("GET", kRemindPath,
            envelope({record("kEvery", "1111111", "2100", "1"), record("kWeekend", "0000011", "930", "0")}));
  auto list = std::make_shared<QVRemindListController>();
  list->setTask_id(3000);
  list->setTarget_id(30001);
  push(list);
  awaitReply("GET", kRemindPath, 1);
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 2);

  // From here the reminder route answers with the parameter's fault; the first load already filled
  // two rows.
  serveFaulty(server, "GET", kRemindPath, GetParam(), ResultKind::Array);
  // Pushing another screen and popping it makes the list appear again, which starts the second
  // load.
  push(std::make_shared<ui::ViewController>());
  nav->popViewController(true);
  awaitReply("GET", kRemindPath, 2);
  EXPECT_EQ(hudText(), "查询失败");
  ASSERT_TRUE(ui::ProgressHUD::current());
  EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Error);
  EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  // The failed load leaves both earlier rows in place.
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2u);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  clearMessage();
  settleNetwork();
  // After the message has gone and the network has settled, no new message shows and no third
  // request is made.
  EXPECT_FALSE(ui::ProgressHUD::isVisible()) << "once an appearance";
  EXPECT_EQ(server.count("GET", kRemindPath), 2u);
}

INSTANTIATE_TEST_SUITE_P(Faults, RemindListFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace
