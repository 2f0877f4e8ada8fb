#include "Core/QVReplyStatus.h"

#include <string>

#include <nlohmann/json.hpp>

#include "Core/QVHTTPSessionManager.h"
#include "widgets/ProgressHUD.h"

namespace QVReplyStatus {

namespace {

void showRefusal(const fnd::Json& reply, std::string_view fallback,
                 void (*show)(std::string_view, ui::ProgressHUDMaskType)) {
  if (isForcedLogout(reply)) return;
  std::string text = fnd::textValue(reply, "msg");
  if (text.empty()) text = fallback;
  if (!text.empty()) show(text, ui::ProgressHUDMaskType::Dark);
}

}  // namespace

bool succeeded(const fnd::Json& reply) { return reply.is_object() && fnd::intValue(reply, "status") == 0; }

bool isForcedLogout(const fnd::Json& reply) {
  const auto status = fnd::intValue(reply, "status");
  return status == kStatusSignedInElsewhere || status == kStatusLoginAbnormal;
}

void showError(const fnd::Json& reply, std::string_view fallback) {
  showRefusal(reply, fallback, &ui::ProgressHUD::showError);
}

void showInfo(const fnd::Json& reply, std::string_view fallback) {
  showRefusal(reply, fallback, &ui::ProgressHUD::showInfo);
}

fnd::Json resultArray(const fnd::Json& reply) {
  if (reply.is_object()) {
    auto it = reply.find("result");
    if (it != reply.end() && it->is_array()) return *it;
  }
  return fnd::Json::array();
}

}  // namespace QVReplyStatus
