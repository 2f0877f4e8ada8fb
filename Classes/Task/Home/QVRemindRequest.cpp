#include "Task/Home/QVRemindRequest.h"

#include "Core/QVAccount.h"

#include <nlohmann/json.hpp>

#include <utility>

void QVRemindRequest::GETRemindsWithTaskID(int taskID, Loaded success, QVHTTPSessionManager::Failure failure) {
  fnd::Json params = {{"task_id", taskID}, {"token", QVAccount::currentToken()}};
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/user/remind/", params, true, true, true,
      [success = std::move(success)](const net::TaskPtr&, const fnd::Json& reply) {
        if (success) success(reply, remindsOfReply(reply));
      },
      std::move(failure));
}

std::vector<QVRemindModel> QVRemindRequest::remindsOfReply(const fnd::Json& reply) {
  const fnd::Json* result = fnd::member(reply, "result");
  return result ? fnd::mapArray<QVRemindModel>(*result) : std::vector<QVRemindModel>{};
}
