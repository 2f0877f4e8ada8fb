#pragma once
// The reminders of one task: GET "/rest/3.0/task/user/remind/" with "task_id" and the signed-in
// account's token. The block gets the whole reply, whose status it may test, and the records of
// "result" in the order received (none when "result" is not an array).
#include "Core/QVHTTPSessionManager.h"
#include "Task/Home/QVRemindModel.h"

#include <functional>
#include <vector>

class QVRemindRequest {
 public:
  using Loaded = std::function<void(const fnd::Json& reply, std::vector<QVRemindModel> reminds)>;

  static void GETRemindsWithTaskID(int taskID, Loaded success, QVHTTPSessionManager::Failure failure);
  static std::vector<QVRemindModel> remindsOfReply(const fnd::Json& reply);
};
