/*
 * Reads a circle reply's envelope: whether it succeeded, what refusal text to show, and its
 * "result" list.
 */
#include "Core/QVCircleReply.h"

#include <string>

#include "Core/QVHTTPSessionManager.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

namespace QVCircleReply {

bool succeeded(const fnd::Json& reply) { return reply.is_object() && fnd::intValue(reply, "status") == 0; }

void showRefusal(const fnd::Json& reply, std::string_view fallback) {
  const auto status = fnd::intValue(reply, "status");
  // handleSessionStatus already answers these two statuses with its alert or logout, so no error
  // joins it.
  if (status == kStatusSignedInElsewhere || status == kStatusLoginAbnormal) return;
  std::string text = fnd::textValue(reply, "msg");
  if (text.empty()) text = fallback;
  // With both the msg and the fallback empty, nothing is shown.
  if (!text.empty()) ui::ProgressHUD::showError(text, ui::ProgressHUDMaskType::Dark);
}

fnd::Json resultArray(const fnd::Json& reply) {
  if (reply.is_object()) {
    auto it = reply.find("result");
    if (it != reply.end() && it->is_array()) return *it;
  }
  return fnd::Json::array();
}

}  // namespace QVCircleReply
