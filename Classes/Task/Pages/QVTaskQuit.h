#pragma once
// Quitting a task from its page: "您确定要终止任务吗？" over the page; "确定" sends PUT
// "/rest/3.0/task/user/", unless a quit is under way (QVRequestGate). Taken: the notifications of
// the reminders (as they are at "确定") are cancelled, even once the page has gone, "任务已终止"
// shows and the page pops 1.5 seconds later. Refused: "msg" or "操作失败" (QVReplyStatus); no
// reply: the page's failure text. Page and notifications then stay. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "Core/QVRequestGate.h"
#include "Task/Home/QVRemindModel.h"

namespace ui {
class ViewController;
}

class QVTaskQuit {
 public:
  explicit QVTaskQuit(std::string failureText);

  // `page` holds this; its alert's "确定" does nothing once the page is gone.
  void ask(ui::ViewController& page, std::weak_ptr<const std::vector<QVRemindModel>> reminders, int taskID,
           int targetID);

 private:
  void send(std::weak_ptr<ui::ViewController> page, std::weak_ptr<const std::vector<QVRemindModel>> reminders,
            int taskID, int targetID);

  std::string failureText_;
  QVRequestGate gate_;
};
