/*
 * Fetches one task's reminders and hands the caller both the raw reply and the mapped records.
 * remindsOfReply does the mapping on its own, so a reply can be mapped without making a request.
 */
#include "Task/Home/QVRemindRequest.h"

#include "Core/QVAccount.h"
#include "Core/QVReplyStatus.h"

#include <nlohmann/json.hpp>

#include <utility>

void QVRemindRequest::GETRemindsWithTaskID(int taskID, Loaded success, QVHTTPSessionManager::Failure failure) {
  fnd::Json params = {{"task_id", taskID}, {"token", QVAccount::currentToken()}};
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/user/remind/", params, true, true, true,
      [success = std::move(success)](const net::TaskPtr&, const fnd::Json& reply) {
        // The reply is mapped only when a success block was given; a null block makes the request
        // do nothing with its reply.
        if (success) success(reply, remindsOfReply(reply));
      },
      std::move(failure));
}

std::vector<QVRemindModel> QVRemindRequest::remindsOfReply(const fnd::Json& reply) {
  return fnd::mapArray<QVRemindModel>(QVReplyStatus::result(reply));
}
