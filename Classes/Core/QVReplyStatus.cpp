/*
 * Reads the server's reply envelope ("status", "msg", "result") and shows refusals on the
 * ProgressHUD. showError and showInfo share showRefusal and differ only in the HUD function passed
 * to it. A forced-logout status shows nothing; otherwise the message falls back to the caller's
 * text, and an empty one shows nothing.
 */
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
  std::string text = message(reply);
  if (text.empty()) text = fallback;
  if (!text.empty()) show(text, ui::ProgressHUDMaskType::Dark);
}

}  // namespace

// A reply that is not an object is never a success.
bool succeeded(const fnd::Json& reply) { return reply.is_object() && fnd::intValue(reply, "status") == 0; }

std::optional<int64_t> status(const fnd::Json& reply) {
  // A missing "status" gives none, told apart from a status that is present.
  if (!fnd::member(reply, "status")) return std::nullopt;
  return fnd::intValue(reply, "status");
}

std::string message(const fnd::Json& reply) { return fnd::textValue(reply, "msg"); }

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

const fnd::Json& result(const fnd::Json& reply) {
  // A static null returned by reference when "result" is missing, so the reference stays valid
  // after the call.
  static const fnd::Json none;
  const fnd::Json* result = fnd::member(reply, "result");
  return result ? *result : none;
}

fnd::Json resultArray(const fnd::Json& reply) {
  const fnd::Json& rows = result(reply);
  // Returns a copy; a missing or non-array result gives a fresh empty array.
  return rows.is_array() ? rows : fnd::Json::array();
}

}  // namespace QVReplyStatus
