#include "Circle/Detail/QVDetailReply.h"

#include <string>

#include "Core/QVTaskReplyStatus.h"
#include "widgets/ProgressHUD.h"

namespace QVDetailReply {

bool accepted(const fnd::Json& reply, std::string_view fallback) {
  if (QVTaskReplyStatus::succeeded(reply)) return true;
  if (QVTaskReplyStatus::isForcedLogout(reply)) return false;
  std::string text = fnd::textValue(reply, "msg");
  if (text.empty()) text = fallback;
  if (!text.empty()) ui::ProgressHUD::showError(text, ui::ProgressHUDMaskType::Dark);
  return false;
}

}  // namespace QVDetailReply
