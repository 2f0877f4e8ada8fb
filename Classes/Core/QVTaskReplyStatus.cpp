/*
 * The task screens' reply rule: success is status 0 read straight from the reply, a forced-logout
 * status stays silent, and a refusal shows "msg" or the fallback in the information style.
 */
#include "Core/QVTaskReplyStatus.h"

#include <string>

#include "Core/QVHTTPSessionManager.h"
#include "widgets/ProgressHUD.h"

namespace QVTaskReplyStatus {

// Unlike QVReplyStatus::succeeded, no object check is made here.
bool succeeded(const fnd::Json& reply) { return fnd::intValue(reply, "status") == 0; }

bool isForcedLogout(const fnd::Json& reply) {
  const auto status = fnd::intValue(reply, "status");
  return status == kStatusSignedInElsewhere || status == kStatusLoginAbnormal;
}

void showRefusal(const fnd::Json& reply, std::string_view fallback) {
  if (isForcedLogout(reply)) return;
  std::string text = fnd::textValue(reply, "msg");
  if (text.empty()) text = fallback;
  if (text.empty()) return;
  ui::ProgressHUD::showInfo(text, ui::ProgressHUDMaskType::Dark);
}

}  // namespace QVTaskReplyStatus
