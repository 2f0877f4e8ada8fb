/*
 * Turns a reply into accept or refuse: status 0 passes, a forced logout fails silently, and any
 * other refusal shows its message, else the fallback, before failing.
 */
#include "Circle/Detail/QVDetailReply.h"

#include <string>

#include "Core/QVReplyStatus.h"
#include "widgets/ProgressHUD.h"

namespace QVDetailReply {

bool accepted(const fnd::Json& reply, std::string_view fallback) {
  if (QVReplyStatus::succeeded(reply)) return true;
  if (QVReplyStatus::isForcedLogout(reply)) return false;
  std::string text = QVReplyStatus::message(reply);
  if (text.empty()) text = fallback;
  if (!text.empty()) ui::ProgressHUD::showError(text, ui::ProgressHUDMaskType::Dark);
  return false;
}

}  // namespace QVDetailReply
